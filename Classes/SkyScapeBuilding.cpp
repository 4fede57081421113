/*
 * Draws a building that grows with its level: a base picture, then a begin piece with repeated
 * floors and a construction picture on top, then a roof, and at the end one last picture in place
 * of the stack. processUpgrade picks the step. Begin piece and first floor are measured as they
 * are added, and later pieces are placed by those heights, so the order of creation matters. The
 * node pointers and _floors double as the growth state that savePictures reads and restorePictures
 * rebuilds.
 */
#include "SkyScapeBuilding.h"

#include "engine/core/Random.h"

#include <cstdio>

namespace {

constexpr float kBaseFactors[8] = {0.1f, 0.16f, 0.11f, 0.225f, 0.14f, 0.135f, 0.26f, 0.245f};
constexpr float kFloorFactors[8] = {0.21f, 0.21f, 0.138f, 0.15f, 0.14f, 0.145f, 0.185f, 0.245f};

// The format must take two strings and an int in that order. Results beyond 255 characters are
// cut.
std::string format(const char* fmt, const std::string& dir, const char* side, int n) {
    char name[256];
    std::snprintf(name, sizeof name, fmt, dir.c_str(), side, n);
    return name;
}

} // namespace

// Shapes outside 1 to 8 give 0, which updateBaseHeight takes as "keep the height as it is".
float SkyScapeBuilding::getBaseHeightFactor(int shape) {
    return shape >= 1 && shape <= 8 ? kBaseFactors[shape - 1] : 0.0f;
}

float SkyScapeBuilding::getFloorHeightFactor(int shape) {
    return shape >= 1 && shape <= 8 ? kFloorFactors[shape - 1] : 0.0f;
}

void SkyScapeBuilding::initialize(CityData* city) {
    BuildingBase::initialize(city);
    createBaseNode();
}

std::string SkyScapeBuilding::getBeginFrameName() const {
    return format("buildings/%s/b_1_%s_%d.png", getPathPrefix(), getLeft() ? "l" : "r", getShapeType());
}

std::string SkyScapeBuilding::getRepeatFrameName() const {
    return format("buildings/%s/b_2_%s_%d.png", getPathPrefix(), getLeft() ? "l" : "r", getShapeType());
}

std::string SkyScapeBuilding::getRoofFrameName() const {
    return format("buildings/%s/b_3_%s_%d.png", getPathPrefix(), getLeft() ? "l" : "r", getShapeType());
}

std::string SkyScapeBuilding::getConstFrameName() const {
    char name[256];
    std::snprintf(name, sizeof name, "buildings/%s/build_const_%s.png", getPathPrefix().c_str(),
                  getLeft() ? "l" : "r");
    return name;
}

std::string SkyScapeBuilding::getLastFrameName(int variant) const {
    char name[256];
    std::snprintf(name, sizeof name, "buildings/%s/b_end_%d.png", getPathPrefix().c_str(), variant);
    return name;
}

std::vector<std::string> SkyScapeBuilding::getUpgradePictures() const {
    std::vector<std::string> names{getBeginFrameName(), getRepeatFrameName(), getRoofFrameName(),
                                   getConstFrameName()};
    // All variants are listed because createLastNode draws one only when the building is finished.
    for (int variant = 1; variant <= getLastTypeCount(); ++variant)
        names.push_back(getLastFrameName(variant));
    return names;
}

// With a floor count of 5 and one call per level from 1: level 1 sets the begin piece, 2 and 3 add
// a floor each, 4 swaps the construction picture for the roof, and 5 clears the stack for the last
// picture.
void SkyScapeBuilding::processUpgrade() {
    int level = getLevel();
    int floors = getFloorCount();
    if (level == floors) {
        // clearNodes leaves the last picture alone, so one already standing keeps its variant. The
        // type changes even where no last picture is made.
        clearNodes();
        if (getGroupRoot() && !_lastNode) createLastNode();
        setType(BUILDINGTYPE_LARGE);
    } else if (level == floors - 1) {
        removeConstNode();
        createRoofNode();
    } else {
        if (_beginNode)
            addBuildingNode();
        else
            createBeginNode();
        if (!_constNode) createConstNode();
        updateConstPos();
    }
}

void SkyScapeBuilding::createBaseNode() {
    removeBaseNode();
    _baseNode = addPicture(getBaseFrameName(), "Could not found building base file : %s.", 1.0f);
    showBuilding(_baseNode);
}

void SkyScapeBuilding::removeBaseNode() {
    removePicture(_baseNode);
}

void SkyScapeBuilding::createBeginNode() {
    removeBaseNode();
    removeBeginNode();
    _beginNode = addPicture(getBeginFrameName(), "Could not found building begin file : %s.", 1.0f);
    if (!_beginNode) return;
    updateBaseHeight();
    showBuilding(_beginNode);
    showBuildEffect(0);
}

void SkyScapeBuilding::removeBeginNode() {
    removePicture(_beginNode);
}

void SkyScapeBuilding::addBuildingNode() {
    // With base height 45 and step 30 the floors stand at 45, 75 and 105. The first needs no step,
    // which is why the step can be measured from it afterwards.
    float y = _baseHeight + static_cast<float>(_floors.size()) * _floorHeight;
    eng::Sprite* floor =
        addPicture(getRepeatFrameName(), "Could not found building repeat file : %s.", 1.0f, y);
    if (!floor) return;
    _floors.push_back(floor);
    if (_floors.size() == 1) updateFloorHeight();
    showBuilding(floor);
}

void SkyScapeBuilding::removeBuildingNode(eng::Sprite* floor) {
    if (!floor) return;
    // Taken off the list before it leaves its parent, so _floors does not keep a pointer to a
    // detached sprite.
    std::erase(_floors, floor);
    floor->removeFromParent();
}

void SkyScapeBuilding::clearBuildingNodes() {
    // This ends only because addBuildingNode stores no null: removeBuildingNode returns early on
    // null and the list would not shrink.
    while (!_floors.empty())
        removeBuildingNode(_floors.back());
}

void SkyScapeBuilding::createConstNode() {
    removeConstNode();
    _constNode =
        addPicture(getConstFrameName(), "Could not found building const file : %s.", 1.0f, 0, 1000, true);
    showBuilding(_constNode);
}

void SkyScapeBuilding::removeConstNode() {
    removePicture(_constNode);
}

void SkyScapeBuilding::updateConstPos() {
    // Counts floor steps only, without the base height, as createRoofNode does: two floors of 30
    // give 60.
    if (_constNode) _constNode->setPositionY(static_cast<float>(_floors.size()) * _floorHeight);
}

void SkyScapeBuilding::createRoofNode() {
    removeRoofNode();
    float y = static_cast<float>(_floors.size()) * _floorHeight;
    _roofNode =
        addPicture(getRoofFrameName(), "Could not found building roof file : %s.", 1.0f, y, 1000, true);
    showBuilding(_roofNode);
}

void SkyScapeBuilding::removeRoofNode() {
    removePicture(_roofNode);
}

void SkyScapeBuilding::createLastNode(int variant) {
    removeLastNode();
    // Variant 0 asks for a random one; a restored building passes its saved number and gets the
    // same picture again.
    if (variant == 0) variant = eng::random().integer(1, getLastTypeCount());
    _lastNode = addPicture(getLastFrameName(variant), "Could not found building last file : %s.", 2.0f);
    if (!_lastNode) return;
    _lastVariant = variant;
    showBuilding(_lastNode);
    showBuildEffect(0);
}

void SkyScapeBuilding::removeLastNode() {
    removePicture(_lastNode);
}

void SkyScapeBuilding::updateBaseHeight() {
    float factor = getBaseHeightFactor(getShapeType());
    if (_beginNode && factor > 0) _baseHeight = _beginNode->boundingBox().size.height * factor;
}

void SkyScapeBuilding::updateFloorHeight() {
    float factor = getFloorHeightFactor(getShapeType());
    if (!_floors.empty() && factor > 0) _floorHeight = _floors.front()->boundingBox().size.height * factor;
}

void SkyScapeBuilding::clearNodes() {
    removeConstNode();
    removeRoofNode();
    clearBuildingNodes();
    removeBeginNode();
    removeBaseNode();
}

void SkyScapeBuilding::savePictures(SavedBuilding& out) const {
    out.base = _baseNode != nullptr;
    out.begin = _beginNode != nullptr;
    out.floors = static_cast<int>(_floors.size());
    out.crane = _constNode != nullptr;
    out.roof = _roofNode != nullptr;
    // 0 stands for no last picture, since variants count from 1.
    out.last = _lastNode ? _lastVariant : 0;
}

void SkyScapeBuilding::restorePictures(const SavedBuilding& in) {
    // Piece by piece as the growth stacked them, so each one finds the height it stands on.
    if (!in.base) removeBaseNode();
    // createBeginNode also sets the base height, so it has to run before the floors are stacked.
    if (in.begin) createBeginNode();
    for (int i = 0; i < in.floors; ++i)
        addBuildingNode();
    if (in.crane) {
        createConstNode();
        updateConstPos();
    }
    if (in.roof) createRoofNode();
    if (in.last > 0) createLastNode(in.last);
}

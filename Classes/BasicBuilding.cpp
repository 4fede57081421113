/*
 * Shows a lot or a level picture, and swaps one for the other as the building's type and level
 * change. Shapes come from a counter in CityManager that the buildings share, so the order in
 * which pictures are made decides which shape each gets. The shown level and shape are remembered
 * for saving, as they can lag behind the building's level.
 */
#include "BasicBuilding.h"

#include "CityManager.h"

#include <cstdio>

namespace {
const char* kCreateBuildKey = "createBuildNode";
}

void BasicBuilding::initialize(CityData* city) {
    BuildingBase::initialize(city);
    createBaseNode();
}

std::string BasicBuilding::getBuildFrameName(int level) const {
    return getBuildFrameName(level, takeBuildShape(level));
}

// Although const, each call moves the shared counter on, so call it once per picture. With four
// shapes, a counter at 5 is reset and gives shape 1.
int BasicBuilding::takeBuildShape(int level) const {
    CityManager* cities = CityManager::getInstance();
    int m = cities->getMediumShape();
    if (m > getTypeCount()) {
        cities->resetMediumShape();
        m = 1;
    }
    int shape = m;
    cities->increaseMediumShape();
    // The final level shows the group's own picture, so the four blocks always differ.
    if (level == getFloorCount()) shape = getGroup();
    return shape;
}

std::string BasicBuilding::getBuildFrameName(int level, int shape) const {
    char name[256];
    std::snprintf(name, sizeof name, "buildings/%s/%df_%s_%d.png", getPathPrefix().c_str(), level,
                  getLeft() ? "left" : "right", shape);
    return name;
}

// Lists every shape of the level, as the one to be shown is not known until the counter is read,
// and leaves the counter alone.
std::vector<std::string> BasicBuilding::getUpgradePictures() const {
    std::vector<std::string> names{getBaseFrameName()};
    for (int shape = 1; shape <= getTypeCount(); ++shape) {
        char name[256];
        std::snprintf(name, sizeof name, "buildings/%s/%df_%s_%d.png", getPathPrefix().c_str(), getLevel(),
                      getLeft() ? "left" : "right", shape);
        names.push_back(name);
    }
    return names;
}

void BasicBuilding::createBaseNode() {
    removeBaseNode();
    _baseNode = addPicture(getBaseFrameName(), "Could not found building base file : %s.", 1.0f, 0, 0, true);
    showBuilding(_baseNode);
}

void BasicBuilding::removeBaseNode() {
    removePicture(_baseNode);
}

void BasicBuilding::createBuildNode(float /*delay*/) {
    createBuildPicture(getLevel(), takeBuildShape(getLevel()));
}

void BasicBuilding::createBuildPicture(int level, int shape) {
    removeBuildNode();
    float width = getType() == BUILDINGTYPE_LARGE ? 2.0f : 1.0f;
    _buildNode =
        addPicture(getBuildFrameName(level, shape), "Could not found build file : %s", width, 0, 0, true);
    _buildLevel = level;
    _buildShape = shape;
    showBuilding(_buildNode);
}

void BasicBuilding::removeBuildNode() {
    removePicture(_buildNode);
}

void BasicBuilding::clearNodes() {
    unschedule(kCreateBuildKey);
    removeBuildNode();
}

void BasicBuilding::processUpgrade() {
    removeBaseNode();
    if (getType() == BUILDINGTYPE_LARGE) {
        // Also cancels a picture still waiting to be made; otherwise a block that is not the root
        // could show its own picture over the group's.
        clearNodes();
        // The root's double-width picture stands for the whole group.
        if (!getGroupRoot()) return;
    }
    if (getType() != BUILDINGTYPE_EMPTY) {
        // The new picture follows 0.15 seconds after the build effect starts.
        scheduleOnce([this] { createBuildNode(0); }, 0.15f, kCreateBuildKey);
        showBuildEffect(0);
    } else {
        removeBuildNode();
        if (!_baseNode) createBaseNode();
    }
}

void BasicBuilding::savePictures(SavedBuilding& out) const {
    out.base = _baseNode != nullptr;
    // A level of 0 stands for no level picture, which restorePictures tests for.
    out.build = _buildNode ? _buildLevel : 0;
    out.buildShape = _buildNode ? _buildShape : 0;
}

// Expects the lot made by initialize, and uses the saved shape so that restoring does not move the
// shared counter.
void BasicBuilding::restorePictures(const SavedBuilding& in) {
    if (!in.base) removeBaseNode();
    if (in.build > 0) createBuildPicture(in.build, in.buildShape);
}

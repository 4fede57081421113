/*
 * Builds and animates the town as children of one node: a grid of field cells, buildings on its
 * lots, and the rewards that arrive as it grows. Growth steps are queued; a step runs as timed
 * action chains, and the last block to land raises the reward level and starts the next step. The
 * scene tree owns the nodes while the lists here only point at them, so a node and its list entry
 * have to go together. Cells must exist first, since the rest is placed by looking up a cell.
 * Saving captures this state, and restoring rebuilds it without the grow-in.
 */
#include "CityNode.h"

#include "AudioManager.h"
#include "BasicBuilding.h"
#include "CityManager.h"
#include "CityPictures.h"
#include "FarmBuilding.h"
#include "FireWorksNode.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "ItemCoin.h"
#include "Orvantis.h"
#include "OutSideElmNode.h"
#include "RewardManager.h"
#include "SkyScapeBuilding.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Stage.h"

namespace {

// Shared by startMenu, which schedules the showcase 0.75 s ahead, and clearForGame, which cancels
// it. Without the cancel, a game started in that time would get the menu's buildings on its lots.
const char* kCreateMainBuildingsKey = "createMainBuildings";

template <class T> void eraseFrom(std::vector<T*>& list, T* node) {
    // Drops the pointer from the list and leaves the node itself alone; a pointer that is not
    // listed changes nothing.
    std::erase(list, node);
}

// The pictures that exist among `names`, loaded (and so decoding) for whoever keeps them.
std::vector<std::shared_ptr<eng::Texture>> loadPictures(const std::vector<std::string>& names) {
    // Missing or unloadable files are left out silently, so the result can be shorter than `names`
    // and its positions do not match. A name listed twice gives two entries.
    std::vector<std::shared_ptr<eng::Texture>> pictures;
    for (const std::string& name : names)
        if (eng::files().isResourceFile(name))
            if (auto picture = eng::textureCache().load(name)) pictures.push_back(std::move(picture));
    return pictures;
}

// The menu showcase's building in slot i (0 to 3).
std::string mainBuildingPicture(int i) {
    return "ui/main_build_" + std::to_string(i + 1) + ".png";
}

} // namespace

// --- set-up ---

void CityNode::initialize(eng::Size cellSize) {
    initVectors();
    initProperties(cellSize);
}

void CityNode::initVectors() {
    // Just the references go. Nodes still in the tree would stay there with no list pointing at
    // them, so a city that already holds something needs clearCity instead.
    _fields.clear();
    _lots.clear();
    _buildings.clear();
    _fireworks.clear();
    _vehicles.clear();
    _busStops.clear();
    _trafficLights.clear();
    _streetLamps.clear();
    _roadside.clear();
    _upTrees.clear();
    _coins.clear();
}

void CityNode::initProperties(eng::Size cellSize) {
    _cellSize = cellSize;
}

void CityNode::initCityData(CityData::CITYTYPE kind) {
    // The record belongs to the catalogue, which initManager must have filled. After an unknown
    // kind _cityData is null, and the methods below then treat the city as CITYTYPE_NONE with 0
    // floors.
    _cityData = CityManager::getInstance()->getCity(kind);
    if (!_cityData) eng::warnf("Could not found city data : %d", kind);
}

int CityNode::getRewardLevel() const {
    return RewardManager::getInstance()->getCurRewardLevel();
}

// Takes down everything a city may hold, from the newest things to the terrain.
void CityNode::clearCity() {
    // The badge goes first: removing it also clears _followedNode, so update has nothing left to
    // follow while the nodes disappear.
    removeNewBadge();
    removeLightHouse();
    removeShipNode();
    clearBuildingCoins();
    clearTrafficNodes();
    clearStreetLampNodes();
    clearUpTreeNodes();
    clearBusStopNodes();
    clearVehicleNodes();
    clearOutSideElmNodes();
    clearFireWorksNodes();
    // The buildings leave their list now but shrink for another 0.3 s, so they can still be in the
    // tree while the next city is being built.
    clearBuildingNodes();
    clearFieldNodes();
}

void CityNode::clearForGame() {
    // Clearing the city stops the jump chains whose last callback would have reset these. A _busy
    // left true would keep addUpgradeQueue from ever starting a step in the new game.
    _upgradeQueue = 0;
    _jumpingRoots = 0;
    _busy = false;
    _stepStart.reset();
    unschedule(kCreateMainBuildingsKey);
    hideMainBuildings();
    clearCity();
    // Read from GameManager, so the city type must be chosen there before this runs. It has to be
    // known before the cells are made, because each cell is initialized with it.
    initCityData(GameManager::getInstance()->getCityType());
}

void CityNode::startGame() {
    clearForGame();
    // Order matters: the buildings walk _lots, which createFieldNodes fills, and the fireworks
    // look their cells up. Without the cells both calls would place nothing.
    createFieldNodes();
    createBuildingNodes();
    createFireWorksNodes();
    showFieldNodes();
    prepareRewardPictures();
}

// --- terrain ---

FieldNode::FieldType CityNode::getFieldType(int x, int y) {
    using F = FieldNode;
    // The first matching test wins, so special slots stand before the general road rules. For x
    // and y from 0 to 6, sixteen slots fall through to FIELD_BASE: those where both x and y are 1,
    // 2, 4 or 5. For example (2, 5) is a lot, while (3, 5) is caught as a road.
    if (x == 0 && y == 0) return F::FIELD_CONER_DOWN;
    if (y == 7) return x == -2 ? F::FIELD_NONE : F::FIELD_GRASS;
    // Column -2 is the river with its own ends at y 6 and y 0; other negative columns are grass.
    // The tests after this block can take x as zero or more.
    if (x < 0) {
        if (x != -2) return F::FIELD_GRASS;
        if (y == 6) return F::FIELD_RIVER_UP;
        if (y == 0) return F::FIELD_RIVER_DOWN;
        return F::FIELD_RIVER;
    }
    if (x == 6 && y == 6) return F::FIELD_CONER_UP;
    if (x == 0 && y == 6) return F::FIELD_CONER_LEFT;
    if (x == 6 && y == 0) return F::FIELD_CONER_RIGHT;
    // The crossing must be tested before the x == 3 and y == 3 blocks, which would both take it
    // for a plain stretch of road.
    if (x == 3 && y == 3) return F::FIELD_ROAD_CROSS;
    if (x == 3) {
        if (y == 0) return F::FIELD_FORK_RIGHT_DOWN;
        if (y == 6) return F::FIELD_FORK_LEFT_UP;
        // A negative y falls through, so (3, -1) ends as grass below instead of carrying the road
        // on.
        if (y >= 0) return F::FIELD_ROAD_LEFT;
    }
    if (y == 3) {
        if (x == 0) return F::FIELD_FORK_LEFT_DOWN;
        if (x == 6) return F::FIELD_FORK_RIGHT_UP;
        if (x >= 0) return F::FIELD_ROAD_RIGHT;
    }
    // Has to come before the plain x == 6 and x == 0 tests, which would swallow these four slots.
    if ((x == 0 || x == 6) && (y == 1 || y == 5)) return F::FIELD_ROAD_WALK_LEFT;
    if (y == 6) return F::FIELD_ROAD_RIGHT;
    if (x == 6) return F::FIELD_ROAD_LEFT;
    if (x == 0) return F::FIELD_ROAD_LEFT;
    if (y == 0) return F::FIELD_ROAD_RIGHT;
    if (y < 0) return F::FIELD_GRASS;
    return F::FIELD_BASE;
}

eng::Vec2 CityNode::projectSlot(eng::Size cell, float contentWidth, int x, int y) {
    // Isometric projection: x - y moves sideways and x + y moves up, half a cell per step. With
    // cells of 100 × 50 and a content width of 1000, slot (2, 1) lies at 500 + 1 × 50 = 550 across
    // and 3 × 25 + 25 + 50 = 150 up. Slots with equal x and y lie on the centre line.
    return {contentWidth * 0.5f + static_cast<float>(x - y) * cell.width * 0.5f,
            static_cast<float>(x + y) * cell.height * 0.5f + cell.height * 0.5f + cell.height};
}

eng::Vec2 CityNode::getFieldPosition(int x, int y) const {
    // Uses the city's content width at the time of the call. Nodes already placed do not move when
    // it changes, so the width has to be set before the cells are created.
    return projectSlot(_cellSize, contentSize().width, x, y);
}

void CityNode::createFieldNodes() {
    // The loop order fixes the order of _fields and _lots: by x, then by y. Buildings are created
    // in lot order, and restoreBuildingNodes matches saved buildings by position, so another order
    // would put saved states on the wrong lots.
    for (int x = kMinSlotX; x <= kMaxSlotX; ++x)
        for (int y = kMinSlotY; y <= kMaxSlotY; ++y)
            createFieldNode(x, y);
}

void CityNode::createFieldNode(int x, int y) {
    FieldNode::FieldType type = getFieldType(x, y);
    int order = getSlotOrder(x, y);
    auto field = FieldNode::create();
    field->setAnchorPoint({0.5f, 0.5f});
    field->setContentSize(_cellSize);
    field->setPosition(getFieldPosition(x, y));
    field->initialize(type, x, y, _cityData);
    field->setOrder(order);
    // Cells start hidden; showFieldNodes pops them in, while restoreCity turns them on at once.
    field->setVisible(false);
    FieldNode* cell = addChild(std::move(field), order);
    _fields.push_back(cell);
    // Lots are listed a second time for createBuildingNodes; both lists point at the same node.
    if (type == FieldNode::FIELD_BASE) _lots.push_back(cell);
}

void CityNode::clearFieldNodes() {
    // Cleared first because its pointers are the same cells that are about to be removed.
    _lots.clear();
    while (!_fields.empty()) {
        FieldNode* cell = _fields.back();
        _fields.pop_back();
        removeFieldNode(cell);
    }
}

void CityNode::removeFieldNode(FieldNode* field) {
    if (field) field->removeFromParent();
}

FieldNode* CityNode::getFieldNode(int x, int y) const {
    // A linear search that returns null outside the grid. Callers use that null as the test for
    // whether a slot exists.
    for (FieldNode* cell : _fields)
        if (cell->getSlotX() == x && cell->getSlotY() == y) return cell;
    return nullptr;
}

void CityNode::showFieldNodes() {
    // Counts the hidden cells up front; each round below turns exactly one of them visible, so the
    // search for a hidden cell finds one in every round. An empty field gives 0 rounds, and the
    // range 0 to -1 is not asked for.
    size_t hidden = 0;
    for (FieldNode* cell : _fields)
        hidden += cell->isVisible() ? 0 : 1;
    const int count = static_cast<int>(_fields.size());
    for (size_t i = 0; i < hidden; ++i) {
        FieldNode* cell = nullptr;
        // Draws again until a hidden cell comes up, which gives a random order without a shuffled
        // copy. Towards the end most draws hit cells already shown.
        do {
            cell = _fields[static_cast<size_t>(eng::random().integer(0, count - 1))];
        } while (cell->isVisible());
        cell->setScale(0);
        // Visible now, though still at scale 0: the flag marks the cell as taken for the draws
        // that follow.
        cell->setVisible(true);
        auto pop = eng::EaseElasticOut::create(eng::ScaleTo::create(1.0, 1.0f), 0.3);
        // Cells start 10 ms apart, so number 50 starts after 0.5 s.
        auto delay = eng::DelayTime::create(static_cast<double>(i) * 0.01);
        // Every pop takes one second, so the cell that starts last also ends last and can report
        // for all. With no hidden cell, showFieldNodesDone is not called.
        if (i + 1 == hidden)
            cell->runAction(eng::Sequence::create(std::move(delay), std::move(pop),
                                                  eng::CallFunc::create([this] { showFieldNodesDone(); })));
        else
            cell->runAction(eng::Sequence::create(std::move(delay), std::move(pop)));
    }
}

void CityNode::showFieldNodesDone() {
    // The skyscraper town starts with its lamps and back-row trees.
    if (_cityData && _cityData->getCityType() == CityData::CITYTYPE_SKYSCAPE) {
        // Called directly and not through spawnRewardItem, so no reward row is looked up.
        // restoreCity does not come through here; its saved lists already hold whatever was
        // placed, and a second set would double it.
        spawnStreetLampNodes(RewardData::REWARDTYPE_STREETLAMP);
        spawnUpTreeNodes(RewardData::REWARDTYPE_UPTREE, 3);
        eng::stage().events().post(Events::GAME_CHANGED);
    }
}

// --- buildings ---

int CityNode::getBuildingGroup(int x, int y) {
    // Each block of 2 × 2 lots is one group: (2, 4) is front and high, so group 2. Roads and
    // anything outside the blocks give 0, which the growth loop from 1 to 4 passes over.
    bool front = x == 1 || x == 2;
    bool back = x == 4 || x == 5;
    bool low = y == 1 || y == 2;
    bool high = y == 4 || y == 5;
    if (front && low) return 1;
    if (front && high) return 2;
    if (back && low) return 3;
    if (back && high) return 4;
    return 0;
}

bool CityNode::isGroupRoot(int x, int y) {
    // The root is the lot with the lowest x and y of its block: (1, 1), (1, 4), (4, 1) and (4, 4)
    // for groups 1 to 4. It alone carries the callbacks of a jump, so a block needs exactly one.
    return (x == 1 || x == 4) && (y == 1 || y == 4);
}

void CityNode::createBuildingNodes(bool instant) {
    int kind = _cityData ? _cityData->getCityType() : CityData::CITYTYPE_NONE;
    for (FieldNode* lot : _lots) {
        std::unique_ptr<BuildingBase> building;
        if (kind == CityData::CITYTYPE_BASIC)
            building = BasicBuilding::create();
        else if (kind == CityData::CITYTYPE_FARM)
            building = FarmBuilding::create();
        else if (kind == CityData::CITYTYPE_SKYSCAPE)
            building = SkyScapeBuilding::create();
        // A city without a kind, such as the menu's, gets no buildings.
        if (!building) continue;
        int x = lot->getSlotX();
        int y = lot->getSlotY();
        building->setAnchorPoint({0.5f, 0.5f});
        building->setContentSize(_cellSize);
        building->setPosition(getFieldPosition(x, y));
        // The index equals the building's place in _buildings, because it is pushed further down
        // in the same round.
        building->setIndex(static_cast<int>(_buildings.size()));
        building->setSlotX(x);
        building->setSlotY(y);
        // 500 above its own cell: over decorations of that cell at offsets 109 to 112, and one
        // below the roadside offset of 501.
        building->setOrder(lot->getOrder() + 500);
        building->setGroup(getBuildingGroup(x, y));
        building->setGroupRoot(isGroupRoot(x, y));
        // Set before initialize, so that it already holds for pictures made there.
        building->setInstant(instant);
        building->initialize(_cityData);
        int order = building->getOrder();
        BuildingBase* placed = addChild(std::move(building), order);
        _buildings.push_back(placed);
        // Needs the group and shapes of the neighbours placed so far. Later members of the block
        // are checked against this one in their turn.
        if (kind == CityData::CITYTYPE_SKYSCAPE) updateBuildType(placed);
    }
}

void CityNode::clearBuildingNodes() {
    while (!_buildings.empty()) {
        BuildingBase* building = _buildings.back();
        _buildings.pop_back();
        // Ends a jump in progress, so its callbacks cannot change a growth step of the next city.
        building->stopAllActions();
        // The list is already empty at this point; the tree keeps the node alive until the
        // callback removes it 0.3 s later.
        building->runAction(
            eng::Sequence::create(eng::ScaleTo::create(0.3, 0.0f),
                                  eng::CallFunc::create([this, building] { removeBuildingNode(building); })));
    }
}

void CityNode::removeBuildingNode(BuildingBase* building) {
    if (building) building->removeFromParent();
}

void CityNode::updateBuildType(BuildingBase* building) {
    if (!building) return;
    int r;
    // Draws until the shape is free in the block, so getTypeCount must be larger than the number
    // of neighbours. With the base class's 6 shapes and blocks of 4, the three others take at most
    // three and at least three stay free.
    do {
        r = eng::random().integer(1, building->getTypeCount());
    } while (!isPossibleBuildType(building, r));
    building->setShapeType(r);
}

bool CityNode::isPossibleBuildType(BuildingBase* building, int shape) const {
    for (BuildingBase* other : _buildings) {
        // Skips the building itself, whose current shape would otherwise count as taken. Other
        // blocks are not compared, so the same shape may appear once in each.
        if (other == building) continue;
        if (other->getGroup() == building->getGroup() && other->getShapeType() == shape) return false;
    }
    return true;
}

// --- growth ---

std::vector<BuildingBase*> CityNode::groupBuildings(int group) const {
    // Returns a copy of the pointers in list order; an absent group gives an empty vector.
    std::vector<BuildingBase*> out;
    for (BuildingBase* b : _buildings)
        if (b->getGroup() == group) out.push_back(b);
    return out;
}

bool CityNode::isGroupPresent(int group) const {
    for (BuildingBase* b : _buildings)
        if (b->getGroup() == group) return true;
    return false;
}

BuildingBase* CityNode::getRootBuildingNode(int group) const {
    for (BuildingBase* b : _buildings)
        if (b->getGroup() == group && b->getGroupRoot()) return b;
    return nullptr;
}

bool CityNode::isAllUpgradeDone() const {
    // One building above the floor count is enough, as a step raises all groups together. With 11
    // floors and a first level of 1, eleven steps lead to level 12, and the twelfth step finds the
    // city complete.
    int floors = _cityData ? _cityData->getFloorCount() : 0;
    for (BuildingBase* b : _buildings)
        if (b->getLevel() > floors) return true;
    return false;
}

bool CityNode::isAllLargeBuilding() const {
    for (BuildingBase* b : _buildings)
        if (b->getType() != BuildingBase::BUILDINGTYPE_LARGE) return false;
    // Also true for a city without buildings.
    return true;
}

void CityNode::addUpgradeQueue(int count) {
    _upgradeQueue += count;
    // During a step the count just grows; endJumpEvent starts the waiting steps one after the
    // other.
    if (!_busy) updateUpgradeQueue();
}

void CityNode::updateUpgradeQueue() {
    if (_upgradeQueue < 1) return;
    // A game saved during the step keeps the city as it is now and owes the step again.
    _stepStart = captureCity();
    for (BuildingBase* b : _buildings)
        b->setWillUpgrade(true);
    // Taken off before the step runs, so saveCity adds the running one back: with 3 queued, 2
    // remain here and 2 + 1 = 3 are saved.
    --_upgradeQueue;
    processUpgradeQueue();
}

void CityNode::processUpgradeQueue() {
    // The target type is noted now and becomes the real type in processUpgrade, at the end of the
    // jump up.
    for (BuildingBase* b : _buildings)
        b->setWillType(BuildingBase::BUILDINGTYPE_LARGE);
    processUpgradeEvent();
}

void CityNode::prepareUpgradePictures() {
    // Loading starts with the step, and the pictures are first needed 0.6 s later, after the 0.1 s
    // delay and the 0.5 s jump.
    std::vector<std::string> names = BuildingBase::getBuildEffectPictures();
    for (BuildingBase* b : _buildings)
        for (std::string& name : b->getUpgradePictures())
            names.push_back(std::move(name));
    // Holding the textures keeps them loaded through the step; endJumpEvent lets them go.
    _upgradePictures = loadPictures(names);
}

void CityNode::prepareRewardPictures() {
    std::vector<std::string> names{"envs/new_badge.png", "items/coin/1.png", "items/coin/2.png",
                                   "items/coin/3.png"};
    // The lots, which buildings cover as they rise: a game started again from this one's end shows
    // them from its first frame.
    if (_cityData) names.push_back(BuildingBase::getBaseFrameName(_cityData->getCityType()));
    // Empty table entries are skipped, here and for the vehicle words below.
    for (const char* decoration : kDecorationPictures)
        if (*decoration) names.emplace_back(decoration);
    for (int n = 2; n <= kTurbineFrames; ++n)
        names.push_back(turbineFramePicture(n));
    for (const char* vehicle : kVehicleWords)
        for (const char* ending : kVehicleDirEndings)
            if (*vehicle) names.push_back(std::string("vehicles/") + vehicle + ending);
    // The new set is loaded before the assignment drops the old one, so a picture in both is not
    // released in between.
    _keptPictures = loadPictures(names);
}

void CityNode::processUpgradeEvent() {
    prepareUpgradePictures();
    // Zeroed before the loop, in which each jumping group adds its root. No chain can end before
    // all groups are counted, since the chains begin with a delay.
    _jumpingRoots = 0;
    bool first = true;
    for (int group = 1; group <= 4; ++group) {
        // `first` goes to the first group that exists, not always group 1, so the sounds and the
        // shake of a step come once and not once per block.
        if (!isGroupPresent(group)) continue;
        beginJumpEvent(group, first);
        first = false;
    }
}

void CityNode::beginJumpEvent(int group, bool first) {
    // Levels change in endJumpEvent and not during this loop, so all groups of a step take the
    // same branch. At the limit _busy stays false and no jump runs; each block shakes its root and
    // throws one coin.
    if (isAllUpgradeDone()) {
        for (BuildingBase* b : groupBuildings(group)) {
            if (!b->getGroupRoot()) continue;
            b->showLimitBuilding();
            spawnBuildingCoin(b);
        }
        return;
    }
    // Stays on until the last root has landed, which holds back further steps.
    _busy = true;
    bool skyscape = _cityData && _cityData->getCityType() == CityData::CITYTYPE_SKYSCAPE;
    for (BuildingBase* b : groupBuildings(group)) {
        FieldNode* cell = getFieldNode(b->getSlotX(), b->getSlotY());
        eng::Vec2 p = getFieldPosition(b->getSlotX(), b->getSlotY());
        float cellHeight = cell ? cell->boundingBox().size.height : _cellSize.height;
        // The height of the lift: with a cell 50 high, skyscrapers rise 37.5 and the other kinds
        // 75. The same value serves as the end point's offset and as the arc of the jump.
        float h = cellHeight * (skyscape ? 0.75f : 1.5f);
        eng::Vec2 raised(p.x, p.y + h);
        bool root = b->getGroupRoot();

        // The root's chain is the clock of its group: at 0.1 s the drawing order changes, at 0.6 s
        // the new pictures come, and at 1.8 s the levels rise. The pause of one second in the air
        // leaves time to see the new building.
        if (root) {
            ++_jumpingRoots;
            b->runAction(eng::Sequence::create(
                eng::DelayTime::create(0.1),
                eng::CallFunc::create([this, group, first] { upgradeOrder(group, first); }),
                eng::JumpTo::create(0.5, raised, h, 1),
                eng::CallFunc::create([this, group, first] { beginJumpEventDone(group, first); }),
                eng::DelayTime::create(1.0), eng::EaseElasticOut::create(eng::MoveTo::create(0.2, p), 0.5),
                eng::CallFunc::create([this, group, first] { endJumpEvent(group, first); })));
        } else {
            // The same timing without callbacks. These act on the whole group, so running them for
            // each of four buildings would raise the levels by four.
            b->runAction(eng::Sequence::create(
                eng::DelayTime::create(0.1), eng::JumpTo::create(0.5, raised, h, 1),
                eng::DelayTime::create(1.0), eng::EaseElasticOut::create(eng::MoveTo::create(0.2, p), 0.5)));
        }

        if (!cell) continue;
        // The cell drops in 0.05 s against the building's 0.2 s, so the ground lands at 1.65 s,
        // with sound and shake, while the building is still settling. The drawing order is
        // restored at that moment too.
        if (root) {
            cell->runAction(eng::Sequence::create(
                eng::DelayTime::create(0.1), eng::JumpTo::create(0.5, raised, h, 1),
                eng::DelayTime::create(1.0), eng::EaseElasticOut::create(eng::MoveTo::create(0.05, p), 0.5),
                eng::CallFunc::create([this, group, first] { endJumpEventDone(group, first); }),
                eng::CallFunc::create([this, group] { restoreOrder(group); })));
        } else {
            cell->runAction(eng::Sequence::create(
                eng::DelayTime::create(0.1), eng::JumpTo::create(0.5, raised, h, 1),
                eng::DelayTime::create(1.0), eng::EaseElasticOut::create(eng::MoveTo::create(0.05, p), 0.5)));
        }
    }
}

void CityNode::upgradeOrder(int group, bool first) {
    // The lifted block is drawn above everything around it.
    for (BuildingBase* b : groupBuildings(group)) {
        // The cell takes over its building's order and the building goes one higher, so the block
        // rises above its surroundings and the building still covers its own ground.
        if (FieldNode* cell = getFieldNode(b->getSlotX(), b->getSlotY())) cell->setLocalZOrder(b->getOrder());
        b->setLocalZOrder(b->getOrder() + 1);
    }
    // Sounds belong to the first group and need its root, here and in the two later callbacks.
    if (first && getRootBuildingNode(group)) AudioManager::getInstance()->playAudio(6);
}

void CityNode::beginJumpEventDone(int group, bool first) {
    // Runs at the end of the jump up. The flag was set by updateUpgradeQueue and is cleared in
    // endJumpEvent, so a building changes once per step.
    for (BuildingBase* b : groupBuildings(group))
        if (b->getWillUpgrade()) processUpgrade(b);
    if (first && getRootBuildingNode(group)) AudioManager::getInstance()->playAudio(10);
}

void CityNode::processUpgrade(BuildingBase* building) {
    if (!building) return;
    // Written first, so the building's own processUpgrade already finds its new type.
    building->setType(building->getWillType());
    building->processUpgrade();
}

void CityNode::endJumpEventDone(int group, bool first) {
    if (!first) return;
    if (getRootBuildingNode(group)) AudioManager::getInstance()->playAudio(9);
    // Stops actions of the city node itself, such as an earlier shake, so that two shakes do not
    // move it at once. The chains of the buildings and cells run on those nodes and go on.
    stopAllActions();
    runAction(ORVANTIS::ShakeTo::create(0.1f, 3.0f));
}

void CityNode::restoreOrder(int group) {
    // Undoes upgradeOrder, so the block is again sorted among its neighbours by slot.
    for (BuildingBase* b : groupBuildings(group)) {
        if (FieldNode* cell = getFieldNode(b->getSlotX(), b->getSlotY()))
            cell->setLocalZOrder(cell->getOrder());
        b->setLocalZOrder(b->getOrder());
    }
}

void CityNode::endJumpEvent(int group, bool /*first*/) {
    // Tested before the count goes down, so it is true for the first of four roots to land: 4
    // plays the fireworks and becomes 3, then 2, 1 and 0. A city with fewer than four groups plays
    // none.
    if (_jumpingRoots == 4) playFireWorksNodes();
    --_jumpingRoots;
    for (BuildingBase* b : groupBuildings(group)) {
        // Raised after the landing, so isAllUpgradeDone and getUpgradePictures see the old level
        // for the whole step.
        b->setLevel(b->getLevel() + 1);
        b->setWillUpgrade(false);
    }
    // The groups that land earlier stop here; the last one finishes the step for the whole city.
    if (_jumpingRoots != 0) return;
    // Cleared before the events are posted, so a listener called from post finds the step finished
    // and a save made there uses the new state.
    _busy = false;
    _stepStart.reset();
    _upgradePictures.clear();
    if (isAllLargeBuilding()) {
        RewardManager* rewards = RewardManager::getInstance();
        // Both events carry the level before the increase: at level 3 they report 3, and the next
        // step that qualifies reports 4.
        int level = rewards->getCurRewardLevel();
        eng::stage().events().post(Events::SHOW_LEVELUP, level);
        eng::stage().events().post(Events::SPAWN_REWARDITEM, level);
        rewards->increaseCurRewardLevel();
    }
    eng::stage().events().post(Events::GAME_CHANGED);
    // Comes last, so the finished step is fully reported before the next one takes its starting
    // state.
    if (_upgradeQueue > 0) updateUpgradeQueue();
}

// --- menu showcase ---

void CityNode::startMenu() {
    _followedNode = nullptr;
    clearCity();
    // The menu town has cells of its own kind and no real buildings; the showcase pictures stand
    // in their place.
    initCityData(CityData::CITYTYPE_NONE);
    createFieldNodes();
    showFieldNodes();
    // The showcase buildings rise in a moment: their pictures decode meanwhile. So do the lots a game
    // of any kind shows from its first frame.
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
        names.push_back(mainBuildingPicture(i));
    for (int kind : {CityData::CITYTYPE_BASIC, CityData::CITYTYPE_FARM, CityData::CITYTYPE_SKYSCAPE})
        names.push_back(BuildingBase::getBaseFrameName(kind));
    _keptPictures = loadPictures(names);
    // The wait lets the cells appear first and gives the pictures above time to decode.
    scheduleOnce([this] { createMainBuildings(0.75f); }, 0.75f, kCreateMainBuildingsKey);
}

void CityNode::loadMenuPictures(std::vector<std::shared_ptr<eng::Texture>>& into) const {
    // Works out the names from getFieldType alone, so no cells need to exist. Pictures are added
    // to those already in `into`, and one that is there already is not added twice, which matters
    // because many slots share a picture.
    std::vector<std::string> names;
    for (int x = kMinSlotX; x <= kMaxSlotX; ++x)
        for (int y = kMinSlotY; y <= kMaxSlotY; ++y)
            if (const char* file = FieldNode::getFileName(getFieldType(x, y)); file[0] != '\0')
                names.push_back(FieldNode::getPathPrefix(CityData::CITYTYPE_NONE) + file);
    for (auto& picture : loadPictures(names))
        if (std::find(into.begin(), into.end(), picture) == into.end()) into.push_back(std::move(picture));
}

void CityNode::createMainBuildings(float /*elapsed*/) {
    // Without this a second call would overwrite the pointers, and the earlier pictures would stay
    // in the tree.
    removeMainBuildings();
    // The root slots of the four blocks. The position in this table also picks the file, so (4, 1)
    // shows ui/main_build_2.png.
    const int kSlots[4][2] = {{1, 1}, {4, 1}, {1, 4}, {4, 4}};
    for (int i = 0; i < 4; ++i) {
        FieldNode* cell = getFieldNode(kSlots[i][0], kSlots[i][1]);
        if (!cell) continue;
        std::string name = mainBuildingPicture(i);
        if (!eng::files().isResourceFile(name)) {
            eng::warnf("Could not found file : %s", name.c_str());
            continue;
        }
        auto picture = eng::Sprite::create(name);
        if (!picture) continue;
        eng::Vec2 p = getFieldPosition(kSlots[i][0], kSlots[i][1]);
        picture->setAnchorPoint({0.5f, 0.0f});
        // Scaled to two cells across, the width of a block: with cells 100 wide, a picture of 400
        // gets 200 / 400 = 0.5. The test avoids a division by zero.
        if (picture->contentSize().width > 0)
            picture->setScale(_cellSize.width * 2 / picture->contentSize().width);
        // The front corner of the 2 × 2 block, as for the large buildings.
        picture->setPosition(p.x, p.y - _cellSize.height * 0.5f);
        picture->setVisible(false);
        _mainBuildings[i] = addChild(std::move(picture), cell->getOrder());
        showMainBuilding(_mainBuildings[i]);
    }
}

void CityNode::showMainBuilding(eng::Node* picture) {
    if (!picture) return;
    // The final height has to be read before the picture is flattened, or it would spring back to
    // 0.
    float s = picture->scaleY();
    picture->setScaleY(0);
    picture->setVisible(true);
    picture->runAction(eng::EaseElasticOut::create(eng::ScaleTo::create(1.0, picture->scaleX(), s), 0.3));
}

void CityNode::hideMainBuildings() {
    // The last existing picture takes the removal along, so flattened pictures never linger.
    int last = -1;
    for (int i = 0; i < 4; ++i)
        if (_mainBuildings[i]) last = i;
    for (int i = 0; i <= last; ++i) {
        eng::Sprite* picture = _mainBuildings[i];
        if (!picture) continue;
        // A picture may still be rising; its grow-in would work against the flattening.
        picture->stopAllActions();
        auto flatten = eng::ScaleTo::create(0.1, picture->scaleX(), 0.0f);
        // All pictures flatten in the same 0.1 s, so the callback on one of them comes when the
        // others are flat as well. If there is no picture, last stays -1 and nothing runs.
        if (i == last)
            picture->runAction(eng::Sequence::create(
                std::move(flatten), eng::CallFunc::create([this] { removeMainBuildings(); })));
        else
            picture->runAction(std::move(flatten));
    }
}

void CityNode::removeMainBuildings() {
    for (int i = 3; i >= 0; --i) {
        if (!_mainBuildings[i]) continue;
        _mainBuildings[i]->removeFromParent();
        // Cleared so that a later hide or remove does not touch the removed picture.
        _mainBuildings[i] = nullptr;
    }
}

// --- rewards ---

void CityNode::spawnRewardItem(int level) {
    int kind = _cityData ? _cityData->getCityType() : CityData::CITYTYPE_NONE;
    // The row depends on the city kind as well as the level. Without one, nothing is placed and no
    // sound plays.
    RewardData* data = RewardManager::getInstance()->getData(kind, level);
    if (!data) {
        eng::warnf("Could not found reward data : %d", level);
        return;
    }
    RewardData::REWARDTYPE type = data->getRewardType();
    switch (data->getRewardKind()) {
    case RewardData::REWARDKIND_VEHICLE:
        spawnVehicle(type);
        break;
    case RewardData::REWARDKIND_ROADSIDE:
        spawnSideLeftElmNode(type, 3);
        break;
    case RewardData::REWARDKIND_BUSSTOP:
        spawnBusStopNodes(type);
        break;
    case RewardData::REWARDKIND_TRAFFIC:
        spawnTrafficNodes(type);
        break;
    case RewardData::REWARDKIND_STREETLAMP:
        spawnStreetLampNodes(type);
        break;
    case RewardData::REWARDKIND_UPTREE:
        spawnUpTreeNodes(type, 3);
        break;
    default:
        break;
    }
    // Comes in addition to any sound the spawn method has played itself.
    AudioManager::getInstance()->playAudio(18);
}

// --- vehicles ---

void CityNode::spawnVehicle(RewardData::REWARDTYPE type) {
    using R = RewardData;
    using V = VehicleNode;
    struct Row {
        R::REWARDTYPE reward;
        V::VehicleType vehicle;
        int sound;
    };
    // Road vehicles with their arrival sounds. A reward missing from this table ends in the
    // warning below and places nothing.
    static const Row kVehicles[] = {
        {R::REWARDTYPE_SCHOOLBUS, V::VEHICLE_SCHOOLBUS, 26}, {R::REWARDTYPE_VAN, V::VEHICLE_VAN, 24},
        {R::REWARDTYPE_AMBULANCE, V::VEHICLE_AMBULANCE, 29}, {R::REWARDTYPE_SEDAN, V::VEHICLE_SEDAN, 24},
        {R::REWARDTYPE_POLICE, V::VEHICLE_POLICE, 28},       {R::REWARDTYPE_TAXI, V::VEHICLE_TAXI, 24},
        {R::REWARDTYPE_TRACTOR, V::VEHICLE_TRACTOR, 30},     {R::REWARDTYPE_TRUCK, V::VEHICLE_TRUCK, 27},
        {R::REWARDTYPE_ICECREAM, V::VEHICLE_ICECREAM, 31},
    };
    // The ship stays outside the table: it brings the lighthouse along and sails its own loop
    // instead of driving from cell to cell.
    if (type == R::REWARDTYPE_SHIP) {
        spawnLightHouse();
        spawnShipNode();
        AudioManager::getInstance()->playAudio(35);
        return;
    }
    for (const Row& row : kVehicles) {
        if (row.reward != type) continue;
        createVehicleNode(row.vehicle);
        AudioManager::getInstance()->playAudio(row.sound);
        return;
    }
    eng::warnf("Could not found vehicle type.");
}

VehicleNode* CityNode::createVehicleNode(VehicleNode::VehicleType kind) {
    // New vehicles enter at slot (1, 0) heading left. The badge is added here and not in
    // placeVehicleNode, because restoreCity uses that method for vehicles that are not new.
    VehicleNode* vehicle = placeVehicleNode(kind, 1, 0, VehicleNode::DIR_LEFT);
    markNewReward(vehicle);
    return vehicle;
}

VehicleNode* CityNode::placeVehicleNode(VehicleNode::VehicleType kind, int x, int y,
                                        VehicleNode::VehicleDir dir) {
    auto node = VehicleNode::create();
    node->setAnchorPoint({0.5f, 0.5f});
    node->setContentSize(_cellSize);
    node->setPosition(getFieldPosition(x, y));
    // The slot must be set before moveVehicle below, which works out the first target from it.
    node->setSlotX(x);
    node->setSlotY(y);
    node->initialize(kind);
    // Turned only when the direction after initialize differs from the wanted one, as it can for a
    // saved vehicle.
    if (node->getDir() != dir) node->updateConer(dir);
    // Holds just until moveVehicle sets the order that fits the target cell.
    VehicleNode* vehicle = addChild(std::move(node), 110);
    _vehicles.push_back(vehicle);
    moveVehicle(vehicle);
    return vehicle;
}

void CityNode::moveVehicle(VehicleNode* vehicle) {
    if (!vehicle) return;
    auto [nx, ny] = VehicleNode::getNextSlot(vehicle->getSlotX(), vehicle->getSlotY(), vehicle->getDir());
    FieldNode* cell = getFieldNode(nx, ny);
    // With no cell ahead nothing is started, so the vehicle stands still for good: each leg is
    // started by the end of the one before.
    if (!cell) {
        eng::warnf("::moveVehicle() - Could not found next field : %d, %d", nx, ny);
        return;
    }
    // The order of the target cell holds for the whole leg, from its first moment.
    vehicle->setLocalZOrder(VehicleNode::getDrawOrder(cell->getOrder(), vehicle->getDir()));
    // The slot fields keep the old cell until the leg ends. A save made on the way therefore
    // stores the cell just left, and a restored vehicle drives that leg from its start.
    int x = nx, y = ny;
    vehicle->runAction(eng::Sequence::create(
        eng::MoveTo::create(vehicle->getSpeedMeter(), getFieldPosition(nx, ny)),
        eng::CallFunc::create([this, vehicle, x, y] { moveVehicleDone(vehicle, x, y); })));
}

void CityNode::moveVehicleDone(VehicleNode* vehicle, int x, int y) {
    if (!vehicle) return;
    vehicle->setSlotX(x);
    vehicle->setSlotY(y);
    FieldNode* cell = getFieldNode(x, y);
    if (!cell) {
        eng::warnf("::moveVehicleDone() - Could not found next field : %d, %d", x, y);
        return;
    }
    // Direction changes happen on cells with a point node, and then if the cell offers a turn for
    // this heading. Elsewhere the vehicle goes straight on.
    if (cell->getPointNode()) {
        VehicleNode::VehicleDir exits[3];
        if (VehicleNode::getTurnChoices(cell->getType(), vehicle->getDir(), exits) > 0)
            vehicle->updateConer(VehicleNode::chooseDirection(cell->getType(), vehicle->getDir()));
    }
    // Closes the loop: each arrival starts the next leg. It does not nest, since moveVehicle just
    // sets an action going and returns.
    moveVehicle(vehicle);
}

void CityNode::removeVehicleNode(VehicleNode* vehicle) {
    if (!vehicle) return;
    // Must come before the removal, or update would read the position of a node that is gone.
    forgetFollowed(vehicle);
    eraseFrom(_vehicles, vehicle);
    vehicle->removeFromParent();
}

void CityNode::clearVehicleNodes() {
    while (!_vehicles.empty()) {
        VehicleNode* vehicle = _vehicles.back();
        // Off the list before the node goes, so the list does not keep a pointer to a removed
        // vehicle.
        _vehicles.pop_back();
        forgetFollowed(vehicle);
        vehicle->stopAllActions();
        vehicle->removeFromParent();
    }
}

// --- decorations ---

OutSideElmNode* CityNode::placeOutSideElm(int x, int y, int kind, int offset, bool growIn) {
    // Null means there is no such cell. The node is not entered in a list here; the caller must do
    // that, or clearCity would not find it.
    FieldNode* cell = getFieldNode(x, y);
    if (!cell) return nullptr;
    auto node = OutSideElmNode::create();
    node->setAnchorPoint({0.5f, 0.5f});
    node->setContentSize(_cellSize);
    node->setPosition(getFieldPosition(x, y));
    node->setSlotX(x);
    node->setSlotY(y);
    node->initialize(static_cast<OutSideElmNode::NODETYPE>(kind), growIn);
    return addChild(std::move(node), cell->getOrder() + offset);
}

void CityNode::markNewReward(eng::Node* node) {
    if (!node) return;
    // Must come before the next line: creating a badge first removes the old one, and that sets
    // _followedNode to null.
    createNewBadge(node->position());
    _followedNode = node;
}

void CityNode::forgetFollowed(eng::Node* node) {
    if (node && _followedNode == node) _followedNode = nullptr;
}

void CityNode::clearElmList(std::vector<OutSideElmNode*>& list) {
    while (!list.empty()) {
        OutSideElmNode* node = list.back();
        list.pop_back();
        forgetFollowed(node);
        node->removeFromParent();
    }
}

void CityNode::spawnSideLeftElmNode(RewardData::REWARDTYPE type, int count) {
    bool trees = type == RewardData::REWARDTYPE_TREE || type == RewardData::REWARDTYPE_FARMTREE;
    int lastKind = OutSideElmNode::ELM_NONE;
    for (int i = 0; i < count; ++i) {
        // Trees take the even slots and the others the odd ones, so both can line the same road:
        // with a count of 3, trees stand at y 0, 2, 4 and turbines at 1, 3, 5.
        int y = trees ? 2 * i : 2 * i + 1;
        if (!getFieldNode(-1, y)) {
            eng::warnf("Could not found target field : %d, %d", -1, y);
            break;
        }
        int kind;
        if (type == RewardData::REWARDTYPE_TREE)
            kind = eng::random().integer(OutSideElmNode::ELM_TREE_01, OutSideElmNode::ELM_TREE_02);
        else if (type == RewardData::REWARDTYPE_FARMTREE)
            kind = eng::random().integer(OutSideElmNode::ELM_FARM_TREE_01, OutSideElmNode::ELM_FARM_TREE_02);
        else if (type == RewardData::REWARDTYPE_SOLAR)
            kind = OutSideElmNode::ELM_SOLAR_POWER;
        else if (type == RewardData::REWARDTYPE_TURBINE)
            kind = OutSideElmNode::ELM_TURBINE;
        else
            break;
        OutSideElmNode* node = placeOutSideElm(-1, y, kind, 501);
        // Not null, because the cell was checked at the top of the loop.
        _roadside.push_back(node);
        lastKind = kind;
        // One badge per reward, on its first piece; a badge for each would just replace the one
        // before.
        if (i == 0) markNewReward(node);
    }
    // Relies on the tree kinds being numbered in one run from ELM_TREE_01 to ELM_FARM_TREE_02. If
    // nothing was placed, lastKind is still ELM_NONE.
    if (lastKind >= OutSideElmNode::ELM_TREE_01 && lastKind <= OutSideElmNode::ELM_FARM_TREE_02)
        AudioManager::getInstance()->playAudio(34);
    else if (lastKind == OutSideElmNode::ELM_SOLAR_POWER)
        AudioManager::getInstance()->playAudio(32);
    else if (lastKind == OutSideElmNode::ELM_TURBINE)
        AudioManager::getInstance()->playAudio(33);
}

void CityNode::spawnBusStopNodes(RewardData::REWARDTYPE /*type*/) {
    // Each row is x, y and kind, along the two edges where y or x is 6.
    const int kStops[4][3] = {{1, 6, OutSideElmNode::ELM_BUSSTOP_LEFT},
                              {4, 6, OutSideElmNode::ELM_BUSSTOP_LEFT},
                              {6, 5, OutSideElmNode::ELM_BUSSTOP_RIGHT},
                              {6, 1, OutSideElmNode::ELM_BUSSTOP_RIGHT}};
    for (int i = 0; i < 4; ++i) {
        OutSideElmNode* node = placeOutSideElm(kStops[i][0], kStops[i][1], kStops[i][2], 109);
        if (!node) continue;
        _busStops.push_back(node);
        if (i == 0) markNewReward(node);
    }
    AudioManager::getInstance()->playAudio(25);
}

void CityNode::spawnTrafficNodes(RewardData::REWARDTYPE /*type*/) {
    // The light on the front corner is drawn over the vehicles turning there.
    const int kLights[4][4] = {{0, 0, OutSideElmNode::ELM_TRAFFIC_DOWN, 112},
                               {6, 6, OutSideElmNode::ELM_TRAFFIC_CENTER, 109},
                               {6, 0, OutSideElmNode::ELM_TRAFFIC_RIGHT, 109},
                               {0, 6, OutSideElmNode::ELM_TRAFFIC_LEFT, 109}};
    // Each row is x, y, kind and drawing offset. decorationOffset repeats these offsets for a
    // restored city, so the two must change together.
    for (int i = 0; i < 4; ++i) {
        OutSideElmNode* node = placeOutSideElm(kLights[i][0], kLights[i][1], kLights[i][2], kLights[i][3]);
        if (!node) continue;
        _trafficLights.push_back(node);
        if (i == 0) markNewReward(node);
    }
}

void CityNode::spawnStreetLampNodes(RewardData::REWARDTYPE /*type*/) {
    // Lamps stand at the even places of row 7 and leave the odd ones to the trees of
    // spawnUpTreeNodes.
    const int kLamps[3] = {6, 4, 2};
    for (int i = 0; i < 3; ++i) {
        OutSideElmNode* node = placeOutSideElm(kLamps[i], 7, OutSideElmNode::ELM_STREETLAMP, 109);
        if (!node) continue;
        _streetLamps.push_back(node);
        if (i == 0) markNewReward(node);
    }
    AudioManager::getInstance()->playAudio(36);
}

void CityNode::spawnUpTreeNodes(RewardData::REWARDTYPE /*type*/, int count) {
    bool farm = _cityData && _cityData->getCityType() == CityData::CITYTYPE_FARM;
    for (int i = 0; i < count; ++i) {
        // The place follows from the trees already there: sizes 0, 1 and 2 give x 5, 3 and 1, and
        // a further batch goes on at -1. A missing cell adds no tree, so the remaining rounds ask
        // for the same x and skip as well.
        int x = 6 - (2 * static_cast<int>(_upTrees.size()) + 1);
        if (!getFieldNode(x, 7)) continue;
        int kind =
            farm ? eng::random().integer(OutSideElmNode::ELM_FARM_TREE_01, OutSideElmNode::ELM_FARM_TREE_02)
                 : OutSideElmNode::ELM_TREE_UP;
        OutSideElmNode* node = placeOutSideElm(x, 7, kind, 109);
        _upTrees.push_back(node);
        if (i == 0) {
            markNewReward(node);
            AudioManager::getInstance()->playAudio(34);
        }
    }
}

void CityNode::spawnLightHouse() {
    // There is one lighthouse at most, so a repeated ship reward keeps the old one.
    if (_lightHouse || !getFieldNode(-1, 6)) return;
    _lightHouse = placeOutSideElm(-1, 6, OutSideElmNode::ELM_LIGHTHOUSE, 111);
}

void CityNode::spawnShipNode() {
    startShipNode();
    // The ship stays null when the river cells are missing. Starting the voyage is separate from
    // the badge because restoreCity needs it without one.
    if (_ship) markNewReward(_ship);
}

void CityNode::startShipNode() {
    FieldNode* top = getFieldNode(-2, 6);
    FieldNode* belowTop = getFieldNode(-2, 5);
    FieldNode* bottom = getFieldNode(-2, 0);
    FieldNode* aboveBottom = getFieldNode(-2, 1);
    if (!top || !belowTop || !bottom || !aboveBottom) return;
    // The voyage runs between points half a cell inside the river's ends: y 5.5 down to y 0.5 in
    // slot terms.
    eng::Vec2 a = (getFieldPosition(-2, 6) + getFieldPosition(-2, 5)) * 0.5f;
    eng::Vec2 b = (getFieldPosition(-2, 0) + getFieldPosition(-2, 1)) * 0.5f;

    if (!_ship) {
        auto node = VehicleNode::create();
        node->setAnchorPoint({0.5f, 0.5f});
        node->setContentSize(_cellSize);
        node->setPosition(getFieldPosition(-2, 6));
        node->initialize(VehicleNode::VEHICLE_SHIP);
        node->hideVehicle(true);
        // Drawn just above the river's lowest cell. The order is not changed on the way, unlike
        // that of the road vehicles.
        _ship = addChild(std::move(node), bottom->getOrder() + 1);
    }
    // A repeated reward restarts the voyage instead of running a second one beside it.
    _ship->stopAllActions();
    // The function builds a fresh sequence for each round. One round lasts 27 s: 20 sailing, 2
    // waiting and 5 hidden, and the ship is put back to the start at the beginning of the next,
    // after it was hidden.
    _ship->runAction(eng::RepeatForever::create([this, a, b]() -> std::unique_ptr<eng::Action> {
        return eng::Sequence::create(eng::CallFunc::create([this, a] {
                                         if (_ship) _ship->setPosition(a);
                                     }),
                                     eng::CallFunc::create([this] { showShipNode(); }),
                                     eng::MoveTo::create(20, b), eng::DelayTime::create(2),
                                     eng::CallFunc::create([this] { hideShipNode(); }),
                                     eng::DelayTime::create(5));
    }));
}

void CityNode::showShipNode() {
    if (_ship) _ship->showVehicle();
}

void CityNode::hideShipNode() {
    if (_ship) _ship->hideVehicle(false);
}

void CityNode::clearOutSideElmNodes() {
    clearElmList(_roadside);
}

void CityNode::clearBusStopNodes() {
    clearElmList(_busStops);
}

void CityNode::clearTrafficNodes() {
    clearElmList(_trafficLights);
}

void CityNode::clearStreetLampNodes() {
    clearElmList(_streetLamps);
}

void CityNode::clearUpTreeNodes() {
    clearElmList(_upTrees);
}

void CityNode::removeLightHouse() {
    if (!_lightHouse) return;
    forgetFollowed(_lightHouse);
    _lightHouse->removeFromParent();
    // Null lets spawnLightHouse place a new one and tells captureCity that there is none.
    _lightHouse = nullptr;
}

void CityNode::removeShipNode() {
    if (!_ship) return;
    forgetFollowed(_ship);
    _ship->stopAllActions();
    _ship->removeFromParent();
    _ship = nullptr;
}

// --- coins ---

void CityNode::spawnBuildingCoin(BuildingBase* building) {
    if (!building) return;
    eng::Rect box = building->boundingBox();
    auto node = ItemCoin::create();
    node->setAnchorPoint({0.5f, 0.5f});
    node->setContentSize({_cellSize.width * 0.3f, _cellSize.width * 0.3f});
    // The top centre of the building's box, where the coin begins its jump.
    node->setPosition(box.origin.x + box.size.width * 0.5f, box.origin.y + box.size.height);
    node->initialize(ItemBase::ITEM_COIN);
    ItemCoin* coin = addChild(std::move(node), 1000);
    _coins.push_back(coin);
    // The jump has no offset, so the coin rises three building heights and is back at its start
    // after one second, where it is removed.
    coin->runAction(eng::Sequence::create(eng::JumpBy::create(1.0, {0, 0}, box.size.height * 3, 1),
                                          eng::CallFunc::create([this, coin] { removeBuildingCoin(coin); })));
}

void CityNode::removeBuildingCoin(ItemCoin* coin) {
    if (!coin) return;
    coin->stopAllActions();
    // Taken off the list as well, or clearBuildingCoins would later touch a removed coin.
    eraseFrom(_coins, coin);
    coin->removeFromParent();
}

void CityNode::clearBuildingCoins() {
    while (!_coins.empty()) {
        ItemCoin* coin = _coins.back();
        _coins.pop_back();
        coin->stopAllActions();
        coin->removeFromParent();
    }
}

// --- fireworks ---

void CityNode::createFireWorksNodes() {
    const int kSlots[4][2] = {{2, 2}, {2, 5}, {5, 2}, {5, 5}};
    FieldNode* cells[4];
    for (int i = 0; i < 4; ++i) {
        cells[i] = getFieldNode(kSlots[i][0], kSlots[i][1]);
        // All four cells are collected before the first node is made, so a city gets either the
        // full set or none.
        if (!cells[i]) return;
    }
    for (FieldNode* cell : cells) {
        eng::Rect box = cell->boundingBox();
        auto node = FireWorksNode::create();
        node->setAnchorPoint({0.5f, 0.5f});
        node->setContentSize(_cellSize * 2.5f);
        node->setPosition(cell->position().x, box.origin.y + box.size.height);
        node->initialize();
        // 900 above the cell, while its building stands at 500, so the sparks cover the building.
        _fireworks.push_back(addChild(std::move(node), cell->getOrder() + 900));
    }
}

void CityNode::playFireWorksNodes() {
    bool first = true;
    for (FireWorksNode* fireworks : _fireworks) {
        // With real() between 0 and 1, r runs from 0.1 to 1 and the value passed on from 0.05 to
        // 0.5, which sets the four apart from each other.
        double r = 0.1 + eng::random().real() * 0.9;
        fireworks->playAnimation(static_cast<float>(r * 0.5), first);
        first = false;
    }
}

void CityNode::clearFireWorksNodes() {
    while (!_fireworks.empty()) {
        FireWorksNode* fireworks = _fireworks.back();
        _fireworks.pop_back();
        fireworks->removeFromParent();
    }
}

// --- the "new" badge ---

void CityNode::createNewBadge(eng::Vec2 p) {
    // There is one badge at a time, and the newest reward takes it.
    removeNewBadge();
    const char* name = "envs/new_badge.png";
    if (!eng::files().isResourceFile(name)) {
        eng::warnf("Could not found file : %s", name);
        return;
    }
    auto badge = eng::Sprite::create(name);
    if (!badge) return;
    badge->setAnchorPoint({0.5f, 0.0f});
    // Fits the badge to one cell's width; a picture without width keeps scale 1 and avoids the
    // division by zero.
    float s = badge->contentSize().width > 0 ? _cellSize.width / badge->contentSize().width : 1.0f;
    badge->setScale(s);
    badge->setPosition(p.x, p.y + _cellSize.height * 0.25f);
    _newBadge = addChild(std::move(badge), 10000);
    // Just the width starts at 0; the height already has its final scale, so the badge unfolds
    // sideways.
    _newBadge->setScaleX(0);
    _newBadge->setVisible(true);
    _newBadge->runAction(eng::Sequence::create(eng::EaseElasticOut::create(eng::ScaleTo::create(0.3, s), 0.3),
                                               eng::DelayTime::create(3.0),
                                               eng::CallFunc::create([this] { hideNewBadge(); })));
}

void CityNode::hideNewBadge() {
    if (!_newBadge) return;
    _newBadge->runAction(eng::Sequence::create(eng::ScaleTo::create(0.2, 0.0f),
                                               eng::CallFunc::create([this] { removeNewBadge(); })));
}

void CityNode::removeNewBadge() {
    // Cleared even when there is no badge, so no stale pointer remains after a badge whose picture
    // was missing.
    _followedNode = nullptr;
    if (!_newBadge) return;
    _newBadge->stopAllActions();
    _newBadge->removeFromParent();
    _newBadge = nullptr;
}

void CityNode::updateNewBadge(eng::Vec2 p) {
    // Replaces the quarter-cell height of createNewBadge as soon as a node is being followed.
    if (_newBadge) _newBadge->setPosition(p.x, p.y + _cellSize.height * 0.75f);
}

void CityNode::update(float /*dt*/) {
    // Keeps the badge over a moving vehicle or ship; both pointers can be null independently.
    if (_newBadge && _followedNode) updateNewBadge(_followedNode->position());
}

// --- saved games ---

namespace {

constexpr DecorationList kDecorationLists[] = {DecorationList::Roadside, DecorationList::BusStop,
                                               DecorationList::Traffic, DecorationList::StreetLamp,
                                               DecorationList::UpTree};

// The drawing-order offset each reward gives its decorations.
int decorationOffset(DecorationList list, int kind) {
    // Must agree with the offsets in the spawn methods, or a restored decoration would be drawn in
    // another order than a fresh one.
    if (list == DecorationList::Roadside) return 501;
    if (list == DecorationList::Traffic && kind == OutSideElmNode::ELM_TRAFFIC_DOWN) return 112;
    return 109;
}

} // namespace

std::vector<OutSideElmNode*>* CityNode::decorationList(DecorationList list) {
    // The cast is legal because this object is not const; it saves a second copy of the switch.
    return const_cast<std::vector<OutSideElmNode*>*>(
        static_cast<const CityNode*>(this)->decorationList(list));
}

const std::vector<OutSideElmNode*>* CityNode::decorationList(DecorationList list) const {
    switch (list) {
    case DecorationList::Roadside:
        return &_roadside;
    case DecorationList::BusStop:
        return &_busStops;
    case DecorationList::Traffic:
        return &_trafficLights;
    case DecorationList::StreetLamp:
        return &_streetLamps;
    case DecorationList::UpTree:
        return &_upTrees;
    }
    return nullptr;
}

SavedBadge CityNode::badgeTarget() const {
    SavedBadge badge;
    // Without both a badge and a node to follow, the default value is saved.
    if (!_newBadge || !_followedNode) return badge;
    for (DecorationList list : kDecorationLists) {
        const auto& nodes = *decorationList(list);
        // The place in the list identifies the node, which works because restoreCity fills the
        // lists in the order they were saved.
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == _followedNode) return {SavedBadge::Decoration, list, static_cast<int>(i)};
    }
    for (size_t i = 0; i < _vehicles.size(); ++i)
        if (_vehicles[i] == _followedNode)
            return {SavedBadge::Vehicle, DecorationList::Roadside, static_cast<int>(i)};
    if (_followedNode == _ship) badge.target = SavedBadge::Ship;
    if (_followedNode == _lightHouse) badge.target = SavedBadge::LightHouse;
    return badge;
}

eng::Node* CityNode::badgeNode(const SavedBadge& badge) {
    // An index outside the list gives null, and the restored city then shows no badge.
    auto at = [&](auto& nodes) -> eng::Node* {
        return badge.index >= 0 && static_cast<size_t>(badge.index) < nodes.size()
                   ? nodes[static_cast<size_t>(badge.index)]
                   : nullptr;
    };
    switch (badge.target) {
    case SavedBadge::Decoration:
        return at(*decorationList(badge.list));
    case SavedBadge::Vehicle:
        return at(_vehicles);
    case SavedBadge::Ship:
        return _ship;
    case SavedBadge::LightHouse:
        return _lightHouse;
    case SavedBadge::None:
        break;
    }
    return nullptr;
}

SavedCity CityNode::captureCity() const {
    SavedCity c;
    c.rewardLevel = getRewardLevel();
    c.mediumShape = CityManager::getInstance()->getMediumShape();
    // Group, root and index are not saved, since createBuildingNodes works them out from the slot.
    // The order of this loop matters: restoreBuildingNodes pairs buildings by position.
    for (const BuildingBase* b : _buildings) {
        SavedBuilding s;
        s.x = b->getSlotX();
        s.y = b->getSlotY();
        s.type = b->getType();
        s.level = b->getLevel();
        s.left = b->getLeft();
        s.shape = b->getShapeType();
        b->savePictures(s);
        c.buildings.push_back(s);
    }
    for (DecorationList list : kDecorationLists)
        for (const OutSideElmNode* d : *decorationList(list))
            c.decorations.push_back({list, d->getSlotX(), d->getSlotY(), d->getType()});
    for (const VehicleNode* v : _vehicles)
        c.vehicles.push_back({v->getType(), v->getSlotX(), v->getSlotY(), v->getDir()});
    c.lightHouse = _lightHouse != nullptr;
    c.ship = _ship != nullptr;
    c.badge = badgeTarget();
    return c;
}

int CityNode::saveCity(SavedCity& out) const {
    out = captureCity();
    // A step changes the buildings, and when it ends the level; rewards come only after it (the
    // skyscraper town's first lamps may come during one), so the rest is taken as it is now.
    if (_busy && _stepStart) {
        // During a step the buildings are half changed, so the state from before it is saved. At
        // the city's limit _stepStart is set although no jump runs, which is why _busy is tested
        // too.
        out.buildings = _stepStart->buildings;
        out.rewardLevel = _stepStart->rewardLevel;
        out.mediumShape = _stepStart->mediumShape;
    }
    // The running step counts as still owed, because the saved buildings do not contain it.
    // restoreCity gets this number back as pendingGrowth.
    return _upgradeQueue + (_busy ? 1 : 0);
}

void CityNode::restoreCity(const SavedCity& in, int pendingGrowth) {
    clearForGame();
    // After clearForGame and before the buildings, so that they are made and restored with the
    // saved values already in place.
    RewardManager::getInstance()->setCurRewardLevel(in.rewardLevel);
    CityManager::getInstance()->setMediumShape(in.mediumShape);

    createFieldNodes();
    // Shown at once instead of through showFieldNodes, which would also end in showFieldNodesDone
    // and its starting lamps and trees.
    for (FieldNode* cell : _fields)
        cell->setVisible(true);
    restoreBuildingNodes(in.buildings);
    createFireWorksNodes();
    for (const SavedDecoration& d : in.decorations)
        if (OutSideElmNode* node = placeOutSideElm(d.x, d.y, d.kind, decorationOffset(d.list, d.kind), false))
            decorationList(d.list)->push_back(node);
    // The same place and offset as in spawnLightHouse, but without the grow-in.
    if (in.lightHouse) _lightHouse = placeOutSideElm(-1, 6, OutSideElmNode::ELM_LIGHTHOUSE, 111, false);
    // Not spawnShipNode, which would give an old ship a new badge. The voyage starts over from the
    // top of the river.
    if (in.ship) startShipNode();
    for (const SavedVehicle& v : in.vehicles)
        placeVehicleNode(static_cast<VehicleNode::VehicleType>(v.kind), v.x, v.y,
                         static_cast<VehicleNode::VehicleDir>(v.dir));
    // Has to wait until the lists, vehicles, ship and lighthouse are back, because the saved badge
    // names its node by place in them.
    if (eng::Node* node = badgeNode(in.badge)) markNewReward(node);
    prepareRewardPictures();
    // Last of all, because a step first captures the city as its starting state, and that must be
    // the fully restored one.
    if (pendingGrowth > 0) addUpgradeQueue(pendingGrowth);
}

void CityNode::restoreBuildingNodes(const std::vector<SavedBuilding>& saved) {
    createBuildingNodes(true);
    // Paired by position and not by the saved slot; if the counts differ, the surplus on either
    // side is left as it is.
    for (size_t i = 0; i < _buildings.size() && i < saved.size(); ++i) {
        BuildingBase* b = _buildings[i];
        const SavedBuilding& s = saved[i];
        b->setType(static_cast<BuildingBase::BUILDINGTYPE>(s.type));
        b->setLevel(s.level);
        b->setLeft(s.left);
        // Replaces the random shape a skyscraper was given on creation.
        b->setShapeType(s.shape);
        // Comes after the fields above, so the building can rebuild its pictures from its restored
        // type, level and shape.
        b->restorePictures(s);
    }
    // Switched off again for all buildings, including any without a saved state, so that the next
    // growth step is animated.
    for (BuildingBase* b : _buildings)
        b->setInstant(false);
}

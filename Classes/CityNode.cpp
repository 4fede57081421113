#include "CityNode.h"

#include "AudioManager.h"
#include "BasicBuilding.h"
#include "CityManager.h"
#include "FarmBuilding.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "Orvantis.h"
#include "RewardManager.h"
#include "SkyScapeBuilding.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Stage.h"

namespace {
const char* kCreateMainBuildingsKey = "createMainBuildings";
} // namespace

// --- set-up ---

void CityNode::initialize(eng::Size cellSize) {
    initVectors();
    initProperties(cellSize);
}

void CityNode::initVectors() {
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
    _cityData = CityManager::getInstance()->getCity(kind);
    if (!_cityData) eng::logf("Could not found city data : %d", kind);
}

int CityNode::getRewardLevel() const {
    return RewardManager::getInstance()->getCurRewardLevel();
}

// Takes down everything a city may hold, from the newest things to the terrain.
void CityNode::clearCity() {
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
    clearBuildingNodes();
    clearFieldNodes();
}

void CityNode::startGame() {
    _upgradeQueue = 0;
    _jumpingRoots = 0;
    _busy = false;
    unschedule(kCreateMainBuildingsKey);
    hideMainBuildings();
    clearCity();
    initCityData(GameManager::getInstance()->getCityType());
    createFieldNodes();
    createBuildingNodes();
    createFireWorksNodes();
    showFieldNodes();
}

// --- terrain ---

FieldNode::FieldType CityNode::getFieldType(int x, int y) {
    using F = FieldNode;
    if (x == 0 && y == 0) return F::FIELD_CONER_DOWN;
    if (y == 7) return x == -2 ? F::FIELD_NONE : F::FIELD_GRASS;
    if (x < 0) {
        if (x != -2) return F::FIELD_GRASS;
        if (y == 6) return F::FIELD_RIVER_UP;
        if (y == 0) return F::FIELD_RIVER_DOWN;
        return F::FIELD_RIVER;
    }
    if (x == 6 && y == 6) return F::FIELD_CONER_UP;
    if (x == 0 && y == 6) return F::FIELD_CONER_LEFT;
    if (x == 6 && y == 0) return F::FIELD_CONER_RIGHT;
    if (x == 3 && y == 3) return F::FIELD_ROAD_CROSS;
    if (x == 3) {
        if (y == 0) return F::FIELD_FORK_RIGHT_DOWN;
        if (y == 6) return F::FIELD_FORK_LEFT_UP;
        if (y >= 0) return F::FIELD_ROAD_LEFT;
    }
    if (y == 3) {
        if (x == 0) return F::FIELD_FORK_LEFT_DOWN;
        if (x == 6) return F::FIELD_FORK_RIGHT_UP;
        if (x >= 0) return F::FIELD_ROAD_RIGHT;
    }
    if ((x == 0 || x == 6) && (y == 1 || y == 5)) return F::FIELD_ROAD_WALK_LEFT;
    if (y == 6) return F::FIELD_ROAD_RIGHT;
    if (x == 6) return F::FIELD_ROAD_LEFT;
    if (x == 0) return F::FIELD_ROAD_LEFT;
    if (y == 0) return F::FIELD_ROAD_RIGHT;
    if (y < 0) return F::FIELD_GRASS;
    return F::FIELD_BASE;
}

eng::Vec2 CityNode::projectSlot(eng::Size cell, float contentWidth, int x, int y) {
    return {contentWidth * 0.5f + static_cast<float>(x - y) * cell.width * 0.5f,
            static_cast<float>(x + y) * cell.height * 0.5f + cell.height * 0.5f + cell.height};
}

eng::Vec2 CityNode::getFieldPosition(int x, int y) const {
    return projectSlot(_cellSize, contentSize().width, x, y);
}

void CityNode::createFieldNodes() {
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
    field->setVisible(false);
    FieldNode* cell = addChild(std::move(field), order);
    _fields.push_back(cell);
    if (type == FieldNode::FIELD_BASE) _lots.push_back(cell);
}

void CityNode::clearFieldNodes() {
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
    for (FieldNode* cell : _fields)
        if (cell->getSlotX() == x && cell->getSlotY() == y) return cell;
    return nullptr;
}

void CityNode::showFieldNodes() {
    size_t hidden = 0;
    for (FieldNode* cell : _fields)
        hidden += cell->isVisible() ? 0 : 1;
    const int count = static_cast<int>(_fields.size());
    for (size_t i = 0; i < hidden; ++i) {
        FieldNode* cell = nullptr;
        do {
            cell = _fields[static_cast<size_t>(eng::random().integer(0, count - 1))];
        } while (cell->isVisible());
        cell->setScale(0);
        cell->setVisible(true);
        auto pop = eng::EaseElasticOut::create(eng::ScaleTo::create(1.0, 1.0f), 0.3);
        auto delay = eng::DelayTime::create(static_cast<double>(i) * 0.01);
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
        spawnStreetLampNodes(RewardData::REWARDTYPE_STREETLAMP);
        spawnUpTreeNodes(RewardData::REWARDTYPE_UPTREE, 3);
    }
}

// --- buildings ---

int CityNode::getBuildingGroup(int x, int y) {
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
    return (x == 1 || x == 4) && (y == 1 || y == 4);
}

void CityNode::createBuildingNodes() {
    int kind = _cityData ? _cityData->getCityType() : CityData::CITYTYPE_NONE;
    for (FieldNode* lot : _lots) {
        std::unique_ptr<BuildingBase> building;
        if (kind == CityData::CITYTYPE_BASIC)
            building = BasicBuilding::create();
        else if (kind == CityData::CITYTYPE_FARM)
            building = FarmBuilding::create();
        else if (kind == CityData::CITYTYPE_SKYSCAPE)
            building = SkyScapeBuilding::create();
        if (!building) continue;
        int x = lot->getSlotX();
        int y = lot->getSlotY();
        building->setAnchorPoint({0.5f, 0.5f});
        building->setContentSize(_cellSize);
        building->setPosition(getFieldPosition(x, y));
        building->setIndex(static_cast<int>(_buildings.size()));
        building->setSlotX(x);
        building->setSlotY(y);
        building->setOrder(lot->getOrder() + 500);
        building->setGroup(getBuildingGroup(x, y));
        building->setGroupRoot(isGroupRoot(x, y));
        building->initialize(_cityData);
        int order = building->getOrder();
        BuildingBase* placed = addChild(std::move(building), order);
        _buildings.push_back(placed);
        if (kind == CityData::CITYTYPE_SKYSCAPE) updateBuildType(placed);
    }
}

void CityNode::clearBuildingNodes() {
    while (!_buildings.empty()) {
        BuildingBase* building = _buildings.back();
        _buildings.pop_back();
        building->stopAllActions();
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
    do {
        r = eng::random().integer(1, building->getTypeCount());
    } while (!isPossibleBuildType(building, r));
    building->setShapeType(r);
}

bool CityNode::isPossibleBuildType(BuildingBase* building, int shape) const {
    for (BuildingBase* other : _buildings) {
        if (other == building) continue;
        if (other->getGroup() == building->getGroup() && other->getShapeType() == shape) return false;
    }
    return true;
}

// --- growth ---

std::vector<BuildingBase*> CityNode::groupBuildings(int group) const {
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
    int floors = _cityData ? _cityData->getFloorCount() : 0;
    for (BuildingBase* b : _buildings)
        if (b->getLevel() > floors) return true;
    return false;
}

bool CityNode::isAllLargeBuilding() const {
    for (BuildingBase* b : _buildings)
        if (b->getType() != BuildingBase::BUILDINGTYPE_LARGE) return false;
    return true;
}

void CityNode::addUpgradeQueue(int count) {
    _upgradeQueue += count;
    if (!_busy) updateUpgradeQueue();
}

void CityNode::updateUpgradeQueue() {
    if (_upgradeQueue < 1) return;
    for (BuildingBase* b : _buildings)
        b->setWillUpgrade(true);
    --_upgradeQueue;
    processUpgradeQueue();
}

void CityNode::processUpgradeQueue() {
    for (BuildingBase* b : _buildings)
        b->setWillType(BuildingBase::BUILDINGTYPE_LARGE);
    processUpgradeEvent();
}

void CityNode::processUpgradeEvent() {
    _jumpingRoots = 0;
    bool first = true;
    for (int group = 1; group <= 4; ++group) {
        if (!isGroupPresent(group)) continue;
        beginJumpEvent(group, first);
        first = false;
    }
}

void CityNode::beginJumpEvent(int group, bool first) {
    if (isAllUpgradeDone()) {
        for (BuildingBase* b : groupBuildings(group)) {
            if (!b->getGroupRoot()) continue;
            b->showLimitBuilding();
            spawnBuildingCoin(b);
        }
        return;
    }
    _busy = true;
    bool skyscape = _cityData && _cityData->getCityType() == CityData::CITYTYPE_SKYSCAPE;
    for (BuildingBase* b : groupBuildings(group)) {
        FieldNode* cell = getFieldNode(b->getSlotX(), b->getSlotY());
        eng::Vec2 p = getFieldPosition(b->getSlotX(), b->getSlotY());
        float cellHeight = cell ? cell->boundingBox().size.height : _cellSize.height;
        float h = cellHeight * (skyscape ? 0.75f : 1.5f);
        eng::Vec2 raised(p.x, p.y + h);
        bool root = b->getGroupRoot();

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
            b->runAction(eng::Sequence::create(
                eng::DelayTime::create(0.1), eng::JumpTo::create(0.5, raised, h, 1),
                eng::DelayTime::create(1.0), eng::EaseElasticOut::create(eng::MoveTo::create(0.2, p), 0.5)));
        }

        if (!cell) continue;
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
        if (FieldNode* cell = getFieldNode(b->getSlotX(), b->getSlotY())) cell->setLocalZOrder(b->getOrder());
        b->setLocalZOrder(b->getOrder() + 1);
    }
    if (first && getRootBuildingNode(group)) AudioManager::getInstance()->playAudio(6);
}

void CityNode::beginJumpEventDone(int group, bool first) {
    for (BuildingBase* b : groupBuildings(group))
        if (b->getWillUpgrade()) processUpgrade(b);
    if (first && getRootBuildingNode(group)) AudioManager::getInstance()->playAudio(10);
}

void CityNode::processUpgrade(BuildingBase* building) {
    if (!building) return;
    building->setType(building->getWillType());
    building->processUpgrade();
}

void CityNode::endJumpEventDone(int group, bool first) {
    if (!first) return;
    if (getRootBuildingNode(group)) AudioManager::getInstance()->playAudio(9);
    stopAllActions();
    runAction(ORVANTIS::ShakeTo::create(0.1f, 3.0f));
}

void CityNode::restoreOrder(int group) {
    for (BuildingBase* b : groupBuildings(group)) {
        if (FieldNode* cell = getFieldNode(b->getSlotX(), b->getSlotY()))
            cell->setLocalZOrder(cell->getOrder());
        b->setLocalZOrder(b->getOrder());
    }
}

void CityNode::endJumpEvent(int group, bool /*first*/) {
    if (_jumpingRoots == 4) playFireWorksNodes();
    --_jumpingRoots;
    for (BuildingBase* b : groupBuildings(group)) {
        b->setLevel(b->getLevel() + 1);
        b->setWillUpgrade(false);
    }
    if (_jumpingRoots != 0) return;
    _busy = false;
    if (isAllLargeBuilding()) {
        RewardManager* rewards = RewardManager::getInstance();
        int level = rewards->getCurRewardLevel();
        eng::stage().events().post(Events::SHOW_LEVELUP, level);
        eng::stage().events().post(Events::SPAWN_REWARDITEM, level);
        rewards->increaseCurRewardLevel();
    }
    if (_upgradeQueue > 0) updateUpgradeQueue();
}

// --- not yet: rewards in the city ---

void CityNode::startMenu() {
    clearCity();
    initCityData(CityData::CITYTYPE_NONE);
    createFieldNodes();
    showFieldNodes();
}
void CityNode::spawnRewardItem(int) {}
void CityNode::update(float) {}
void CityNode::spawnVehicle(RewardData::REWARDTYPE) {}
VehicleNode* CityNode::createVehicleNode(VehicleNode::VehicleType) {
    return nullptr;
}
void CityNode::moveVehicle(VehicleNode*) {}
void CityNode::moveVehicleDone(VehicleNode*, int, int) {}
void CityNode::removeVehicleNode(VehicleNode*) {}
void CityNode::clearVehicleNodes() {}
void CityNode::spawnSideLeftElmNode(RewardData::REWARDTYPE, int) {}
void CityNode::spawnBusStopNodes(RewardData::REWARDTYPE) {}
void CityNode::spawnTrafficNodes(RewardData::REWARDTYPE) {}
void CityNode::spawnStreetLampNodes(RewardData::REWARDTYPE) {}
void CityNode::spawnUpTreeNodes(RewardData::REWARDTYPE, int) {}
void CityNode::spawnLightHouse() {}
void CityNode::spawnShipNode() {}
void CityNode::showShipNode() {}
void CityNode::hideShipNode() {}
void CityNode::clearOutSideElmNodes() {}
void CityNode::clearBusStopNodes() {}
void CityNode::clearTrafficNodes() {}
void CityNode::clearStreetLampNodes() {}
void CityNode::clearUpTreeNodes() {}
void CityNode::clearBuildingCoins() {}
void CityNode::clearFireWorksNodes() {}
void CityNode::removeLightHouse() {}
void CityNode::removeShipNode() {}
void CityNode::spawnBuildingCoin(BuildingBase*) {}
void CityNode::removeBuildingCoin(ItemCoin*) {}
void CityNode::createFireWorksNodes() {}
void CityNode::playFireWorksNodes() {}
void CityNode::createNewBadge(eng::Vec2) {}
void CityNode::hideNewBadge() {}
void CityNode::removeNewBadge() {}
void CityNode::updateNewBadge(eng::Vec2) {}
void CityNode::createMainBuildings(float) {}
void CityNode::showMainBuilding(eng::Node*) {}
void CityNode::hideMainBuildings() {}
void CityNode::removeMainBuildings() {}
OutSideElmNode* CityNode::placeOutSideElm(int, int, int, int, std::vector<OutSideElmNode*>&) {
    return nullptr;
}
void CityNode::clearElmList(std::vector<OutSideElmNode*>&) {}

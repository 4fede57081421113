// The isometric city beside the board: a 9 × 8 terrain grid, the sixteen buildings in four groups,
// the growth steps that raise them, and everything rewards bring (vehicles, decorations, the ship,
// coins, fireworks and the "new" badge). Also the terrain-only showcase of the main menu.
//
// Grid slots run x = -2..6 and y = 0..7; larger x + y lies further back. The layout rule, the
// projection and the drawing order are static and need no window.
#pragma once

#include "BuildingBase.h"
#include "CityData.h"
#include "FieldNode.h"
#include "RewardData.h"
#include "SavedGame.h"
#include "VehicleNode.h"

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

#include <memory>
#include <optional>
#include <vector>

class OutSideElmNode;
class ItemCoin;
class FireWorksNode;

class CityNode : public eng::Node {
public:
    static constexpr int kMinSlotX = -2;
    static constexpr int kMaxSlotX = 6;
    static constexpr int kMinSlotY = 0;
    static constexpr int kMaxSlotY = 7;

    static std::unique_ptr<CityNode> create() { return std::make_unique<CityNode>(); }

    void initialize(eng::Size cellSize);
    void initVectors();
    void initProperties(eng::Size cellSize);
    void initCityData(CityData::CITYTYPE kind);

    // --- entry points from the board ---
    void startMenu();
    // Loads (and so decodes) the pictures the menu's showcase island shows as it comes in.
    void loadMenuPictures(std::vector<std::shared_ptr<eng::Texture>>& into) const;
    void startGame();
    void addUpgradeQueue(int count);
    void spawnRewardItem(int level);
    // Called every frame by the board while a game is shown: the badge follows its node.
    void update(float dt) override;

    // --- saved games ---
    // The city as a saved game keeps it: during a growth step, its buildings and level as they stood
    // before the step, which is then owed again. Returns the number of growth steps owed (under way or
    // queued).
    int saveCity(SavedCity& out) const;
    // Puts up a saved city of the chosen kind at once, with no grow-in, then runs the owed growth.
    void restoreCity(const SavedCity& in, int pendingGrowth);

    // --- terrain ---
    static FieldNode::FieldType getFieldType(int x, int y);
    static int getSlotOrder(int x, int y) { return 14 - x - y; }
    // Centre of a slot for a cell size and the city's content width.
    static eng::Vec2 projectSlot(eng::Size cellSize, float contentWidth, int x, int y);
    eng::Vec2 getFieldPosition(int x, int y) const;
    void createFieldNodes();
    void createFieldNode(int x, int y);
    void clearFieldNodes();
    void removeFieldNode(FieldNode* field);
    FieldNode* getFieldNode(int x, int y) const;
    void showFieldNodes();
    void showFieldNodesDone();

    // --- buildings ---
    static int getBuildingGroup(int x, int y);
    static bool isGroupRoot(int x, int y);
    // The sixteen buildings on their lots; `instant` skips their grow-in.
    void createBuildingNodes(bool instant = false);
    void clearBuildingNodes();
    void removeBuildingNode(BuildingBase* building);
    void updateBuildType(BuildingBase* building);
    bool isPossibleBuildType(BuildingBase* building, int shape) const;

    // --- growth ---
    void updateUpgradeQueue();
    void processUpgradeQueue();
    void processUpgradeEvent();
    void beginJumpEvent(int group, bool first);
    void upgradeOrder(int group, bool first);
    void beginJumpEventDone(int group, bool first);
    void processUpgrade(BuildingBase* building);
    void endJumpEvent(int group, bool first);
    void endJumpEventDone(int group, bool first);
    void restoreOrder(int group);
    BuildingBase* getRootBuildingNode(int group) const;
    bool isAllUpgradeDone() const;
    bool isAllLargeBuilding() const;

    // --- vehicles ---
    void spawnVehicle(RewardData::REWARDTYPE type);
    // A new vehicle of a reward: enters at (1, 0) heading left, with the badge on it.
    VehicleNode* createVehicleNode(VehicleNode::VehicleType kind);
    // A vehicle on a cell heading one way, driving on from there.
    VehicleNode* placeVehicleNode(VehicleNode::VehicleType kind, int x, int y, VehicleNode::VehicleDir dir);
    void moveVehicle(VehicleNode* vehicle);
    void moveVehicleDone(VehicleNode* vehicle, int x, int y);
    void removeVehicleNode(VehicleNode* vehicle);
    void clearVehicleNodes();

    // --- decorations, coins, fireworks, badge ---
    void spawnSideLeftElmNode(RewardData::REWARDTYPE type, int count);
    void spawnBusStopNodes(RewardData::REWARDTYPE type);
    void spawnTrafficNodes(RewardData::REWARDTYPE type);
    void spawnStreetLampNodes(RewardData::REWARDTYPE type);
    void spawnUpTreeNodes(RewardData::REWARDTYPE type, int count);
    void spawnLightHouse();
    void spawnShipNode();
    // The ship and its endless voyage, without the badge.
    void startShipNode();
    void showShipNode();
    void hideShipNode();
    void clearOutSideElmNodes();
    void clearBusStopNodes();
    void clearTrafficNodes();
    void clearStreetLampNodes();
    void clearUpTreeNodes();
    void clearBuildingCoins();
    void clearFireWorksNodes();
    void removeLightHouse();
    void removeShipNode();
    void spawnBuildingCoin(BuildingBase* building);
    void removeBuildingCoin(ItemCoin* coin);
    void createFireWorksNodes();
    void playFireWorksNodes();
    void createNewBadge(eng::Vec2 p);
    void hideNewBadge();
    void removeNewBadge();
    void updateNewBadge(eng::Vec2 p);

    // --- menu showcase ---
    void createMainBuildings(float elapsed);
    void showMainBuilding(eng::Node* picture);
    void hideMainBuildings();
    void removeMainBuildings();

    // --- state, for the board and the state report ---
    int getRewardLevel() const;
    int getUpgradeQueue() const { return _upgradeQueue; }
    int getJumpingRoots() const { return _jumpingRoots; }
    bool isBusy() const { return _busy; }
    eng::Size getCellSize() const { return _cellSize; }
    CityData* getCityData() const { return _cityData; }
    const std::vector<FieldNode*>& getFieldNodes() const { return _fields; }
    const std::vector<FieldNode*>& getLotNodes() const { return _lots; }
    const std::vector<BuildingBase*>& getBuildingNodes() const { return _buildings; }
    const std::vector<VehicleNode*>& getVehicleNodes() const { return _vehicles; }
    const std::vector<FireWorksNode*>& getFireWorksNodes() const { return _fireworks; }
    const std::vector<OutSideElmNode*>& getBusStopNodes() const { return _busStops; }
    const std::vector<OutSideElmNode*>& getTrafficNodes() const { return _trafficLights; }
    const std::vector<OutSideElmNode*>& getStreetLampNodes() const { return _streetLamps; }
    const std::vector<OutSideElmNode*>& getOutSideElmNodes() const { return _roadside; }
    const std::vector<OutSideElmNode*>& getUpTreeNodes() const { return _upTrees; }
    const std::vector<ItemCoin*>& getBuildingCoins() const { return _coins; }
    OutSideElmNode* getLightHouse() const { return _lightHouse; }
    VehicleNode* getShipNode() const { return _ship; }
    eng::Sprite* getNewBadge() const { return _newBadge; }
    eng::Node* getFollowedNode() const { return _followedNode; }
    eng::Sprite* getMainBuilding(int index) const {
        return index >= 0 && index < 4 ? _mainBuildings[index] : nullptr;
    }

private:
    std::vector<BuildingBase*> groupBuildings(int group) const;
    bool isGroupPresent(int group) const;
    // Places one decoration on a cell, drawn at the cell's order + offset; null when the cell is not
    // on the grid.
    OutSideElmNode* placeOutSideElm(int x, int y, int kind, int offset, bool growIn = true);
    // The city as it stands now.
    SavedCity captureCity() const;
    std::vector<OutSideElmNode*>* decorationList(DecorationList list);
    const std::vector<OutSideElmNode*>* decorationList(DecorationList list) const;
    SavedBadge badgeTarget() const;
    eng::Node* badgeNode(const SavedBadge& badge);
    void restoreBuildingNodes(const std::vector<SavedBuilding>& saved);
    // Puts the badge on a new reward and lets it follow that node.
    void markNewReward(eng::Node* node);
    void forgetFollowed(eng::Node* node);
    void clearElmList(std::vector<OutSideElmNode*>& list);
    void clearCity();
    // Whatever stands goes (the menu's showcase flattens away) for a city of the game's kind.
    void clearForGame();
    // Loads every picture a growth step may show and keeps it until the step is over, so the
    // pictures are decoded and in their atlas page before the buildings change.
    void prepareUpgradePictures();
    // The same for what rewards bring (decorations, vehicles, coins, the badge), kept while the game
    // lasts: they are small, and a reward appears the moment it is placed. On the menu the same list
    // keeps the showcase buildings' pictures; on the menu and in a game, the lots of the next game.
    void prepareRewardPictures();

    eng::Sprite* _mainBuildings[4] = {nullptr, nullptr, nullptr, nullptr};
    std::vector<FieldNode*> _fields;
    std::vector<FieldNode*> _lots;
    std::vector<BuildingBase*> _buildings;
    std::vector<FireWorksNode*> _fireworks;
    int _upgradeQueue = 0;
    int _jumpingRoots = 0;
    bool _busy = false;
    std::vector<VehicleNode*> _vehicles;
    eng::Sprite* _newBadge = nullptr;
    eng::Node* _followedNode = nullptr;
    std::vector<OutSideElmNode*> _busStops;
    std::vector<OutSideElmNode*> _trafficLights;
    std::vector<OutSideElmNode*> _streetLamps;
    std::vector<OutSideElmNode*> _roadside;
    std::vector<OutSideElmNode*> _upTrees;
    std::vector<ItemCoin*> _coins;
    OutSideElmNode* _lightHouse = nullptr;
    VehicleNode* _ship = nullptr;
    eng::Size _cellSize;
    CityData* _cityData = nullptr;
    // The city as it stood when the growth step under way began (its buildings and levels are saved).
    std::optional<SavedCity> _stepStart;
    std::vector<std::shared_ptr<eng::Texture>> _upgradePictures;
    // Pictures kept decoded for what comes next: the rewards in play, the showcase on the menu.
    std::vector<std::shared_ptr<eng::Texture>> _keptPictures;
};

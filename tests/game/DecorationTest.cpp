/*
 * Checks what appears around the buildings: trees, turbines, bus stops, traffic lights, lamps, the
 * ship with its lighthouse, coins and fireworks. Much of it comes from spawnRewardItem, which
 * looks up the reward row of the current town by level, creates the elements, plays their sounds
 * and picks a node to follow. The city keeps a list for each sort, and the tests read these lists
 * and translate positions back into grid cells. Coins and fireworks belong to growth steps instead
 * and are driven through addUpgradeQueue.
 */
#include "CityFixture.h"

#include "FireWorksNode.h"
#include "ItemCoin.h"
#include "OutSideElmNode.h"

#include <set>

using E = OutSideElmNode;

class Decoration : public CityFixture {
protected:
    void SetUp() override {
        CityFixture::SetUp();
        addSoundFiles({"spawn_elm", "reward_tree", "reward_solar", "reward_windpower", "reward_busstop",
                       "reward_streetlamp", "reward_ship", "fireworks", "upgrade_begin"});
        addPicture("envs/new_badge.png", 40, 25);
    }

    // Runs frames the way the board does: stepping the stage and updating the city.
    void play(double s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) {
            // The stage moves first and the city updates second, so whatever update places
            // relative to a moving node uses that node's position of the same frame.
            steps(1);
            city->update(static_cast<float>(kDt));
        }
    }

    // Finds the cell of an element by exact position. No two cells share a position, so an element
    // yields at most one pair, and one standing off the cells yields none and makes the list too
    // short.
    static std::vector<std::pair<int, int>> slotsOf(CityNode* city, const std::vector<E*>& list) {
        std::vector<std::pair<int, int>> out;
        for (E* e : list) {
            for (FieldNode* cell : city->getFieldNodes())
                if (cell->position() == e->position()) out.push_back({cell->getSlotX(), cell->getSlotY()});
        }
        return out;
    }
};

TEST_F(Decoration, BasicLevelEightPlantsThreeRoadsideTrees) {
    startGame(CityData::CITYTYPE_BASIC);
    city->spawnRewardItem(8);
    const auto& trees = city->getOutSideElmNodes();
    ASSERT_EQ(trees.size(), 3u);
    std::vector<std::pair<int, int>> expected = {{-1, 0}, {-1, 2}, {-1, 4}};
    EXPECT_EQ(slotsOf(city, trees), expected);
    std::vector<int> orders;
    for (E* tree : trees) {
        // Either of two kinds is accepted, so tests must not rely on which one a tree gets. That
        // is also why the log counts of both pictures are added up below.
        EXPECT_TRUE(tree->getType() == E::ELM_TREE_01 || tree->getType() == E::ELM_TREE_02);
        orders.push_back(tree->localZOrder());
    }
    // The first number is the order of the cell, 14 - x - y: (-1, 0) gives 15, (-1, 2) gives 13
    // and (-1, 4) gives 11. The offset lifts the trees above the terrain.
    EXPECT_EQ(orders, (std::vector<int>{15 + 501, 13 + 501, 11 + 501}));
    // The whole group shares one reward sound and one spawn sound; they are not repeated for each
    // tree.
    EXPECT_EQ(playedStems(), (std::vector<std::string>{"reward_tree", "spawn_elm"}));
    EXPECT_EQ(city->getFollowedNode(), trees[0]);
    ASSERT_NE(city->getNewBadge(), nullptr);
    EXPECT_EQ(city->getNewBadge()->localZOrder(), 10000);
    EXPECT_EQ(countLog("Could not found outside element frame file : envs/tree_01.png") +
                  countLog("Could not found outside element frame file : envs/tree_02.png"),
              3);
}

TEST_F(Decoration, FarmLevelSevenTurnsThreeTurbines) {
    for (int n = 1; n <= 3; ++n)
        addPicture("envs/turbine_" + std::to_string(n) + ".png", 40, 80);
    startGame(CityData::CITYTYPE_FARM);
    city->spawnRewardItem(7);
    const auto& turbines = city->getOutSideElmNodes();
    ASSERT_EQ(turbines.size(), 3u);
    std::vector<std::pair<int, int>> expected = {{-1, 1}, {-1, 3}, {-1, 5}};
    EXPECT_EQ(slotsOf(city, turbines), expected);
    EXPECT_EQ(playedStems(), (std::vector<std::string>{"reward_windpower", "spawn_elm"}));
    E* turbine = turbines[0];
    ASSERT_NE(turbine->getBaseNode(), nullptr);
    EXPECT_EQ(turbine->getBaseNode()->anchorPoint(), eng::Vec2(0.5f, 0));
    EXPECT_EQ(turbine->getBaseNode()->scaleY(), 0.0f); // grows in from flat
    std::set<std::string> frames;
    // Half a second is enough for the turbine to show its three pictures, and the set counts each
    // of them once however often it returns.
    for (int i = 0; i < 30; ++i) {
        steps(1);
        frames.insert(turbine->getBaseNode()->texture()->key());
    }
    EXPECT_EQ(frames.size(), 3u);
    // Together with the 30 frames above this makes 1.5 s, by which time the growing must be over
    // and both axes back at full scale.
    steps(60);
    EXPECT_FLOAT_EQ(turbine->getBaseNode()->scaleY(), 1.0f);
    EXPECT_FLOAT_EQ(turbine->getBaseNode()->scaleX(), 1.0f);
}

TEST_F(Decoration, BusStopsAndTrafficLightsOnTheirCorners) {
    startGame(CityData::CITYTYPE_BASIC);
    city->spawnRewardItem(2);
    std::vector<int> orders;
    for (E* stop : city->getBusStopNodes())
        orders.push_back(stop->localZOrder());
    EXPECT_EQ(orders, (std::vector<int>{116, 113, 112, 116}));
    // The first and the last stop share the order 116 but differ in type, so the order alone does
    // not tell them apart.
    EXPECT_EQ(city->getBusStopNodes()[0]->getType(), E::ELM_BUSSTOP_LEFT);
    EXPECT_EQ(city->getBusStopNodes()[3]->getType(), E::ELM_BUSSTOP_RIGHT);
    EXPECT_EQ(playedStems(), (std::vector<std::string>{"reward_busstop", "spawn_elm"}));

    audio->clearCalls();
    city->spawnRewardItem(3);
    const auto& lights = city->getTrafficNodes();
    ASSERT_EQ(lights.size(), 4u);
    EXPECT_EQ(lights[0]->localZOrder(), 126);
    EXPECT_EQ(lights[0]->getType(), E::ELM_TRAFFIC_DOWN);
    EXPECT_EQ(lights[1]->localZOrder(), 2 + 109);
    EXPECT_EQ(city->getFollowedNode(), lights[0]);
    // The traffic lights have no reward sound of their own, so just the common spawn sound is
    // heard. The calls were cleared before, or the sounds of the bus stops would be in the list
    // too.
    EXPECT_EQ(playedStems(), std::vector<std::string>{"spawn_elm"});
}

TEST_F(Decoration, UpTreesFillTheBackRowAndLampsRepeatOnTheirCells) {
    startGame(CityData::CITYTYPE_BASIC);
    city->spawnUpTreeNodes(RewardData::REWARDTYPE_UPTREE, 3);
    // Six trees are asked for in total but the back row has four places, in every second column
    // from 5 down to -1. The second call fills the last one and drops the rest, yet it still plays
    // its sound.
    city->spawnUpTreeNodes(RewardData::REWARDTYPE_UPTREE, 3);
    std::vector<std::pair<int, int>> expected = {{5, 7}, {3, 7}, {1, 7}, {-1, 7}};
    EXPECT_EQ(slotsOf(city, city->getUpTreeNodes()), expected);
    EXPECT_EQ(countPlayed("reward_tree"), 2);

    // Lamps do not look for a free place: a second call puts three more on the same cells. They
    // use the even columns, between the trees.
    city->spawnStreetLampNodes(RewardData::REWARDTYPE_STREETLAMP);
    city->spawnStreetLampNodes(RewardData::REWARDTYPE_STREETLAMP);
    auto lamps = slotsOf(city, city->getStreetLampNodes());
    EXPECT_EQ(lamps, (std::vector<std::pair<int, int>>{{6, 7}, {4, 7}, {2, 7}, {6, 7}, {4, 7}, {2, 7}}));

    startGame(CityData::CITYTYPE_FARM);
    EXPECT_TRUE(city->getUpTreeNodes().empty());
    EXPECT_TRUE(city->getStreetLampNodes().empty());
    city->spawnRewardItem(5);
    ASSERT_EQ(city->getUpTreeNodes().size(), 3u);
    for (E* tree : city->getUpTreeNodes())
        EXPECT_TRUE(tree->getType() == E::ELM_FARM_TREE_01 || tree->getType() == E::ELM_FARM_TREE_02);
}

TEST_F(Decoration, SkyscraperTownStartsWithLampsAndTrees) {
    startGame(CityData::CITYTYPE_SKYSCAPE);
    EXPECT_TRUE(city->getStreetLampNodes().empty());
    // The list is empty right after the start and filled within two seconds. The second look, two
    // seconds later, makes sure this happens once and does not repeat.
    seconds(2);
    EXPECT_EQ(city->getStreetLampNodes().size(), 3u);
    EXPECT_EQ(city->getUpTreeNodes().size(), 3u);
    seconds(2);
    EXPECT_EQ(city->getStreetLampNodes().size(), 3u);
    city->spawnRewardItem(6);
    EXPECT_EQ(city->getUpTreeNodes().size(), 4u); // one more on (-1, 7), no cell for the rest
}

TEST_F(Decoration, ShipSailsTheRiverWithItsBadgeAndIsNeverDoubled) {
    startGame(CityData::CITYTYPE_BASIC);
    city->spawnRewardItem(11);
    VehicleNode* ship = city->getShipNode();
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(city->getLightHouse(), nullptr);
    // The slot order of (-1, 6) is 14 + 1 - 6 = 9, so the lighthouse ends at 120.
    EXPECT_EQ(city->getLightHouse()->localZOrder(), CityNode::getSlotOrder(-1, 6) + 111);
    EXPECT_EQ(ship->localZOrder(), 17);
    EXPECT_EQ(playedStems(), (std::vector<std::string>{"reward_ship", "spawn_elm"}));
    EXPECT_EQ(city->getFollowedNode(), ship);

    // The river runs between the middles of two pairs of cells: a is (50, 65) at the top and b is
    // (150, 15) at the bottom, so y falls during a voyage.
    eng::Vec2 a = (city->getFieldPosition(-2, 6) + city->getFieldPosition(-2, 5)) * 0.5f;
    eng::Vec2 b = (city->getFieldPosition(-2, 0) + city->getFieldPosition(-2, 1)) * 0.5f;
    int framesWithBadge = 0;
    // Four seconds are an upper limit; the loop ends as soon as the badge is gone, which should be
    // after 3.5 s.
    for (int i = 0; i < 240; ++i) {
        play(1.0 / 60);
        if (!city->getNewBadge()) break;
        ++framesWithBadge;
        EXPECT_EQ(city->getNewBadge()->position(), ship->position() + eng::Vec2(0, 15));
    }
    EXPECT_NEAR(framesWithBadge, 3.5 * 60, 2);
    EXPECT_GT(ship->position().y, b.y);
    EXPECT_LT(ship->position().y, a.y);

    // With a ship already sailing, the same reward must keep the existing node. The children are
    // counted as well, because a second ship or lighthouse outside the getters would go unnoticed
    // otherwise.
    city->spawnRewardItem(11);
    EXPECT_EQ(city->getShipNode(), ship);
    int ships = 0, lighthouses = 0;
    for (eng::Node* child : city->children()) {
        if (auto* v = dynamic_cast<VehicleNode*>(child)) ships += v->getType() == VehicleNode::VEHICLE_SHIP;
        if (auto* e = dynamic_cast<E*>(child)) lighthouses += e->getType() == E::ELM_LIGHTHOUSE;
    }
    EXPECT_EQ(ships, 1);
    EXPECT_EQ(lighthouses, 1);

    // One voyage: 20 s down the river, 2 s waiting, 5 s hidden, then from the top again.
    play(20.1);
    EXPECT_EQ(ship->position(), b);
    play(7);
    EXPECT_LT(ship->position().y, a.y);
    EXPECT_GT(ship->position().y, a.y - 1);
}

TEST_F(Decoration, MissingRewardRowSpawnsAndPlaysNothing) {
    startGame(CityData::CITYTYPE_BASIC);
    city->spawnRewardItem(12);
    EXPECT_EQ(countLog("Could not found reward data : 12"), 1);
    EXPECT_TRUE(playedStems().empty());
    startGame(CityData::CITYTYPE_NONE);
    city->spawnRewardItem(1);
    // The earlier message for level 12 begins with the same text, so this count again needs whole
    // messages to be compared.
    EXPECT_EQ(countLog("Could not found reward data : 1"), 1);
}

TEST_F(Decoration, CompleteCityTossesOneCoinPerRootThatRemovesItself) {
    startGame(CityData::CITYTYPE_BASIC);
    // Sets the final level directly instead of letting eleven steps run for almost 20 s. The city
    // now counts as complete, so the request below ends at once and tosses the coins.
    for (BuildingBase* b : city->getBuildingNodes())
        b->setLevel(12);
    city->addUpgradeQueue(1);
    const auto& coins = city->getBuildingCoins();
    ASSERT_EQ(coins.size(), 4u);
    BuildingBase* root = city->getRootBuildingNode(1);
    eng::Rect box = root->boundingBox();
    ItemCoin* coin = coins[0];
    // The coin starts at the top middle of its root building, and the rise below is measured from
    // that edge.
    EXPECT_EQ(coin->position(), eng::Vec2(box.midX(), box.maxY()));
    EXPECT_EQ(coin->contentSize(), eng::Size(12, 12));
    EXPECT_EQ(coin->localZOrder(), 1000);
    EXPECT_EQ(coin->getType(), ItemBase::ITEM_COIN);
    float top = 0;
    // Stops while the coin still exists: it flies up to three building heights above the roof
    // within these 50 frames. It removes itself during the 15 after that, so the pointer must not
    // be used from then on.
    for (int i = 0; i < 50; ++i) {
        steps(1);
        top = std::max(top, coin->position().y - box.maxY());
    }
    EXPECT_NEAR(top, 3 * box.size.height, 0.5f);
    steps(15);
    EXPECT_TRUE(city->getBuildingCoins().empty());
}

TEST_F(Decoration, FireworksPlayOnceAStepWithOneSound) {
    addPicture("effects/fireworks/frame_1.png", 100, 100);
    addPicture("effects/fireworks/frame_2.png", 100, 100);
    startGame(CityData::CITYTYPE_FARM);
    const auto& fireworks = city->getFireWorksNodes();
    ASSERT_EQ(fireworks.size(), 4u);
    FieldNode* cell = city->getFieldNode(2, 2);
    // The cell is at (200, 70), so the fireworks stand at (200, 80), half a cell height above it.
    EXPECT_EQ(fireworks[0]->position(), eng::Vec2(cell->position().x, cell->position().y + 10));
    EXPECT_EQ(fireworks[0]->localZOrder(), cell->getOrder() + 900);
    EXPECT_EQ(fireworks[0]->contentSize(), eng::Size(100, 50));

    city->addUpgradeQueue(2);
    // Brings the first step to its landing; the fireworks then start one by one, each after its
    // own delay.
    seconds(1.8);
    std::vector<double> started(4, -1);
    // The 45 frames are 0.75 s, longer than the greatest delay of 0.5 s. One that does not start
    // keeps its -1 and fails the lower bound below.
    for (int frame = 0; frame < 45; ++frame) {
        for (size_t i = 0; i < 4; ++i)
            if (started[i] < 0 && fireworks[i]->getBaseNode()->opacity() > 0) started[i] = frame / 60.0;
        steps(1);
    }
    for (double t : started) {
        EXPECT_GE(t, 0.05 - 1.0 / 60);
        EXPECT_LE(t, 0.5 + 1.0 / 60);
    }
    EXPECT_EQ(countPlayed("fireworks"), 1);
    // The total is now 4.55 s. The second step landed at 3.6 s and its last fireworks started by
    // about 4.1 s, so they have finished and are hidden again.
    seconds(2.0);
    EXPECT_EQ(countPlayed("fireworks"), 2);
    for (FireWorksNode* f : fireworks)
        EXPECT_FALSE(f->getBaseNode()->isVisible());
}

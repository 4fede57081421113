/*
 * Checks that vehicles keep to the city's roads, turn correctly and are drawn in the right order.
 * The first three tests need no running game: they step from cell to cell with `getNextSlot` and
 * ask `getTurnChoices` or `chooseDirection` for the way on at point cells. The others start a game
 * and let the city create and move real nodes, so time must pass in frames before a position or
 * picture is checked. A direction means the way the vehicle is heading, so the cell it came from
 * lies in the reverse direction.
 */
#include "CityFixture.h"

#include <map>

using V = VehicleNode;

namespace {

// The limits are checked first, so the field type is looked up just for cells on the grid. The
// range test needs the road types to stay next to each other in the enum, from `FIELD_ROAD_LEFT`
// to `FIELD_ROAD_CROSS`.
bool isRoad(int x, int y) {
    if (x < CityNode::kMinSlotX || x > CityNode::kMaxSlotX || y < CityNode::kMinSlotY ||
        y > CityNode::kMaxSlotY)
        return false;
    int t = CityNode::getFieldType(x, y);
    return t >= FieldNode::FIELD_ROAD_LEFT && t <= FieldNode::FIELD_ROAD_CROSS;
}

V::VehicleDir reverse(V::VehicleDir d) {
    switch (d) {
    case V::DIR_UP:
        return V::DIR_DOWN;
    case V::DIR_DOWN:
        return V::DIR_UP;
    case V::DIR_RIGHT:
        return V::DIR_LEFT;
    case V::DIR_LEFT:
        return V::DIR_RIGHT;
    }
    return d;
}

const V::VehicleDir kDirs[] = {V::DIR_UP, V::DIR_DOWN, V::DIR_RIGHT, V::DIR_LEFT};

} // namespace

class Vehicle : public CityFixture {};

// For each point cell and heading, the cell before it is found by stepping backwards. If that cell
// is a road, there must be exits, each leading to a road and none going back. If it is not, the
// table must offer nothing.
TEST_F(Vehicle, EveryPossibleArrivalOnAPointCellLeadsOnAlongTheRoads) {
    int rows = 0;
    for (int x = -2; x <= 6; ++x) {
        for (int y = 0; y <= 7; ++y) {
            FieldNode::FieldType type = CityNode::getFieldType(x, y);
            if (!isRoad(x, y) || !FieldNode::isPointType(type)) continue;
            for (V::VehicleDir d : kDirs) {
                auto [px, py] = V::getNextSlot(x, y, reverse(d));
                // Three places are enough: of four directions, the one back is never offered.
                V::VehicleDir exits[3];
                int count = V::getTurnChoices(type, d, exits);
                // Arrivals from off the road cannot happen and have no row.
                if (!isRoad(px, py)) {
                    EXPECT_EQ(count, 0) << x << "," << y << " dir " << d;
                    continue;
                }
                ASSERT_GT(count, 0) << x << "," << y << " dir " << d;
                ++rows;
                for (int i = 0; i < count; ++i) {
                    auto [nx, ny] = V::getNextSlot(x, y, exits[i]);
                    EXPECT_TRUE(isRoad(nx, ny)) << x << "," << y << " dir " << d << " exit " << exits[i];
                    EXPECT_NE(exits[i], reverse(d)) << x << "," << y;
                }
            }
        }
    }
    // The total keeps the loops from passing without having checked anything, and changes whenever
    // the road map gains or loses an arrival.
    EXPECT_EQ(rows, 24);
    V::VehicleDir exits[3];
    // The same corner seen from both ends: heading right it leads up, heading down it leads left.
    // The crossroads then fixes the order of the three exits for a vehicle heading left.
    ASSERT_EQ(V::getTurnChoices(FieldNode::FIELD_CONER_RIGHT, V::DIR_RIGHT, exits), 1);
    EXPECT_EQ(exits[0], V::DIR_UP);
    ASSERT_EQ(V::getTurnChoices(FieldNode::FIELD_CONER_RIGHT, V::DIR_DOWN, exits), 1);
    EXPECT_EQ(exits[0], V::DIR_LEFT);
    ASSERT_EQ(V::getTurnChoices(FieldNode::FIELD_ROAD_CROSS, V::DIR_LEFT, exits), 3);
    EXPECT_EQ(exits[0], V::DIR_UP);
    EXPECT_EQ(exits[1], V::DIR_LEFT);
    EXPECT_EQ(exits[2], V::DIR_DOWN);
}

// The drive starts at (1, 0) heading left, as a new car does. The heading changes just on point
// cells; on the others the vehicle goes straight on.
TEST_F(Vehicle, LongDriveStaysOnTheRoadAndNeverReverses) {
    int x = 1, y = 0;
    V::VehicleDir dir = V::DIR_LEFT;
    std::map<std::pair<int, int>, int> visits;
    for (int move = 0; move < 10000; ++move) {
        auto [nx, ny] = V::getNextSlot(x, y, dir);
        ASSERT_TRUE(isRoad(nx, ny)) << "move " << move << " to " << nx << "," << ny;
        x = nx, y = ny;
        ++visits[{x, y}];
        FieldNode::FieldType type = CityNode::getFieldType(x, y);
        if (!FieldNode::isPointType(type)) continue;
        V::VehicleDir next = V::chooseDirection(type, dir);
        ASSERT_NE(next, reverse(dir)) << "at " << x << "," << y;
        dir = next;
    }
    // Every road cell is reached sooner or later.
    int roads = 0;
    for (int cx = -2; cx <= 6; ++cx)
        for (int cy = 0; cy <= 7; ++cy)
            roads += isRoad(cx, cy);
    // Each visited cell was asserted to be a road, so equal counts mean that no road cell was left
    // out.
    EXPECT_EQ(static_cast<int>(visits.size()), roads);
}

// Heading down, the way back is up, so exactly three directions may turn up. Each is expected
// about 10000 times in 30000, and the tolerance of 0.02 allows 600 either way, far more than
// chance normally needs.
TEST_F(Vehicle, CrossroadsPicksEachExitAboutAThirdOfTheTime) {
    std::map<int, int> picks;
    const int n = 30000;
    for (int i = 0; i < n; ++i)
        ++picks[V::chooseDirection(FieldNode::FIELD_ROAD_CROSS, V::DIR_DOWN)];
    ASSERT_EQ(picks.size(), 3u);
    for (V::VehicleDir d : {V::DIR_DOWN, V::DIR_LEFT, V::DIR_RIGHT})
        EXPECT_NEAR(picks[d] / static_cast<double>(n), 1.0 / 3, 0.02) << d;
}

TEST_F(Vehicle, DrivesOneCellPerSpeedMeterAndTurnsAtTheCorner) {
    startGame(CityData::CITYTYPE_BASIC);
    VehicleNode* car = city->createVehicleNode(V::VEHICLE_SEDAN);
    ASSERT_EQ(city->getVehicleNodes().size(), 1u);
    EXPECT_GE(car->getSpeedMeter(), 0.8f);
    EXPECT_LT(car->getSpeedMeter(), 1.5f);
    EXPECT_EQ(car->getDir(), V::DIR_LEFT);
    EXPECT_EQ(car->localZOrder(), 124); // towards (0, 0): 14 + 110
    // Restart the first move at a speed of exactly one second per cell.
    car->stopAllActions();
    // A new car's speed lies anywhere from 0.8 up to 1.5, which would make the exact positions
    // below unpredictable. The move is started again so that it runs with the fixed speed.
    car->setSpeedMeter(1.0f);
    city->moveVehicle(car);

    seconds(0.5);
    EXPECT_EQ(car->position(), (city->getFieldPosition(1, 0) + city->getFieldPosition(0, 0)) * 0.5f);
    seconds(0.5);
    EXPECT_EQ(car->getSlotX(), 0);
    EXPECT_EQ(car->getSlotY(), 0);
    EXPECT_EQ(car->getDir(), V::DIR_UP);
    EXPECT_EQ(car->localZOrder(), 123); // towards (0, 1): 13 + 110
    // One frame per arrival is spent turning, so (0, 3) is reached a few frames after 4 s.
    steps(3 * 60 + 5);
    EXPECT_EQ(car->getSlotX(), 0);
    EXPECT_EQ(car->getSlotY(), 3);
    EXPECT_TRUE(car->getDir() == V::DIR_UP || car->getDir() == V::DIR_RIGHT);
    // At (0, 3) the choice between up and right is random, so the expected order depends on it.
    // With a field order of 10, left gives 10 + 110 = 120, while right and down give one more,
    // 121.
    EXPECT_EQ(car->localZOrder(), car->getDir() == V::DIR_RIGHT ? 121 : 120);
    EXPECT_EQ(V::getDrawOrder(10, V::DIR_RIGHT), 121);
    EXPECT_EQ(V::getDrawOrder(10, V::DIR_DOWN), 121);
    EXPECT_EQ(V::getDrawOrder(10, V::DIR_LEFT), 120);
}

// Several vehicles can share a sound, but each reward has its own vehicle type. The ship is kept
// apart from the road vehicles and brings the lighthouse with it; starting a new game removes both
// kinds of vehicle.
TEST_F(Vehicle, RewardTypesMapToVehiclesAndSounds) {
    addSoundFiles({"reward_car", "reward_icecream", "reward_schoolbus", "reward_ship"});
    startGame(CityData::CITYTYPE_BASIC);
    struct Case {
        RewardData::REWARDTYPE reward;
        V::VehicleType vehicle;
        const char* sound;
    } cases[] = {{RewardData::REWARDTYPE_VAN, V::VEHICLE_VAN, "reward_car"},
                 {RewardData::REWARDTYPE_TAXI, V::VEHICLE_TAXI, "reward_car"},
                 {RewardData::REWARDTYPE_ICECREAM, V::VEHICLE_ICECREAM, "reward_icecream"},
                 {RewardData::REWARDTYPE_SCHOOLBUS, V::VEHICLE_SCHOOLBUS, "reward_schoolbus"}};
    for (auto& c : cases) {
        audio->clearCalls();
        city->spawnVehicle(c.reward);
        EXPECT_EQ(city->getVehicleNodes().back()->getType(), c.vehicle);
        EXPECT_EQ(playedStems(), std::vector<std::string>{c.sound});
    }
    EXPECT_EQ(city->getVehicleNodes().size(), 4u);
    // No pictures were added in this test. A missing one is logged, yet the vehicle is still
    // created and counted.
    EXPECT_EQ(countLog("Could not found vehicle file : vehicles/van_left.png."), 1);

    // A reward that is no vehicle is logged and adds nothing, so the count stays at 4.
    city->spawnVehicle(RewardData::REWARDTYPE_TREE);
    EXPECT_EQ(countLog("Could not found vehicle type."), 1);
    EXPECT_EQ(city->getVehicleNodes().size(), 4u);

    city->spawnVehicle(RewardData::REWARDTYPE_SHIP);
    EXPECT_EQ(city->getVehicleNodes().size(), 4u); // the ship sails the river, not the road
    ASSERT_NE(city->getShipNode(), nullptr);
    EXPECT_EQ(city->getShipNode()->getDir(), V::DIR_DOWN);
    EXPECT_NE(city->getLightHouse(), nullptr);

    startGame(CityData::CITYTYPE_BASIC);
    EXPECT_TRUE(city->getVehicleNodes().empty());
    EXPECT_EQ(city->getShipNode(), nullptr);
}

TEST_F(Vehicle, PictureFollowsTheDirection) {
    addPicture("vehicles/sedan_left.png", 80, 80);
    addPicture("vehicles/sedan_up.png", 80, 80);
    EXPECT_EQ(V::getFrameName(V::VEHICLE_ICECREAM, V::DIR_DOWN), "vehicles/icecream_down.png");
    startGame(CityData::CITYTYPE_BASIC);
    VehicleNode* car = city->createVehicleNode(V::VEHICLE_SEDAN);
    ASSERT_NE(car->getPicture(), nullptr);
    // The picture is 80 pixels wide and drawn at half size, which makes it 40 wide.
    EXPECT_FLOAT_EQ(car->getPicture()->scale(), 0.5f);
    EXPECT_EQ(car->getPicture()->position(), eng::Vec2(20, 10));
    EXPECT_EQ(car->getPicture()->texture()->key().find("sedan_left") != std::string::npos, true);
    // A cell takes less than 1.5 s at any speed a new car can get, so after 1.6 s it has passed
    // the corner at (0, 0) and heads up. The next turn is three cells further on.
    seconds(1.6);
    ASSERT_NE(car->getPicture(), nullptr);
    EXPECT_NE(car->getPicture()->texture()->key().find("sedan_up"), std::string::npos);
}

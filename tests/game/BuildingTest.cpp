/*
 * Checks which lots form a group, which pictures a building asks for, and which nodes it shows as
 * its level rises. Some tests start a game and inspect the buildings the city made; others place
 * single buildings in the scene with makeBuilding and drive them by hand, setting type and level
 * before processUpgrade. Picture names depend on side, level and shape, and partly on a shape
 * counter in CityManager that all buildings share, so tests reset it before relying on a number.
 * Pictures exist only where a test adds them, which lets the same calls also show what happens
 * when they are missing.
 */
#include "CityFixture.h"

#include "BasicBuilding.h"
#include "FarmBuilding.h"
#include "SkyScapeBuilding.h"

#include <set>

class Building : public CityFixture {
protected:
    // Size and group are set before initialize. The scene owns the building and the caller gets a
    // borrowed pointer. B and kind are separate arguments, so the caller must pass the kind that
    // belongs to the class.
    template <class B> B* makeBuilding(int kind, int group = 1) {
        auto b = B::create();
        b->setContentSize(kCell);
        b->setGroup(group);
        B* raw = scene->addChild(std::move(b));
        raw->initialize(CityManager::getInstance()->getCity(kind));
        return raw;
    }
};

TEST_F(Building, GroupsAndRoots) {
    // Group 0 means that the slot belongs to no building group, and such a slot is never a root.
    // Slots off the field, such as (-1, 1), give 0 too. Group 3, for example, has its root at (4,
    // 1), while (5, 1) is only a member.
    struct Case {
        int x, y, group;
        bool root;
    } cases[] = {{1, 1, 1, true},  {2, 2, 1, false}, {1, 4, 2, true},  {1, 5, 2, false},
                 {4, 1, 3, true},  {5, 1, 3, false}, {4, 4, 4, true},  {4, 5, 4, false},
                 {3, 3, 0, false}, {0, 0, 0, false}, {1, 3, 0, false}, {-1, 1, 0, false}};
    for (auto& c : cases) {
        EXPECT_EQ(CityNode::getBuildingGroup(c.x, c.y), c.group) << c.x << ", " << c.y;
        EXPECT_EQ(CityNode::isGroupRoot(c.x, c.y), c.root) << c.x << ", " << c.y;
    }
}

TEST_F(Building, CityBuildsOneBuildingPerLotOfItsKind) {
    startGame(CityData::CITYTYPE_FARM);
    const auto& buildings = city->getBuildingNodes();
    ASSERT_EQ(buildings.size(), 16u);
    for (size_t i = 0; i < buildings.size(); ++i) {
        BuildingBase* b = buildings[i];
        // Buildings and lots are parallel lists: the same index must mean the same place.
        FieldNode* lot = city->getLotNodes()[i];
        EXPECT_NE(dynamic_cast<FarmBuilding*>(b), nullptr);
        EXPECT_EQ(b->getIndex(), static_cast<int>(i));
        EXPECT_EQ(b->getSlotX(), lot->getSlotX());
        EXPECT_EQ(b->getSlotY(), lot->getSlotY());
        // The building keeps its lot's order raised by 500, and uses the result as its z-order.
        EXPECT_EQ(b->getOrder(), lot->getOrder() + 500);
        EXPECT_EQ(b->localZOrder(), b->getOrder());
        EXPECT_EQ(b->getGroup(), CityNode::getBuildingGroup(b->getSlotX(), b->getSlotY()));
        EXPECT_EQ(b->getType(), BuildingBase::BUILDINGTYPE_EMPTY);
        EXPECT_EQ(b->getLevel(), 1);
        EXPECT_EQ(b->position(), lot->position());
    }
    // Starting again with no city type must also remove the 16 buildings of the game before.
    startGame(CityData::CITYTYPE_NONE);
    EXPECT_TRUE(city->getBuildingNodes().empty());
}

TEST_F(Building, SkyscraperGroupsHaveFourDistinctShapes) {
    // Shapes are drawn at random, so one seed could pass by luck.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        eng::random().seed(seed);
        startGame(CityData::CITYTYPE_SKYSCAPE);
        for (int g = 1; g <= 4; ++g) {
            std::set<int> shapes;
            for (BuildingBase* b : city->getBuildingNodes()) {
                if (b->getGroup() != g) continue;
                EXPECT_GE(b->getShapeType(), 1);
                EXPECT_LE(b->getShapeType(), 8);
                shapes.insert(b->getShapeType());
            }
            // The set drops duplicates: if two of a group's four buildings shared a shape, only 3
            // would remain.
            EXPECT_EQ(shapes.size(), 4u) << "seed " << seed << " group " << g;
        }
    }
}

TEST_F(Building, LevelPicturesTakeTheSharedShapeCounter) {
    BasicBuilding* b = makeBuilding<BasicBuilding>(CityData::CITYTYPE_BASIC);
    b->setLeft(false);
    b->setLevel(3);
    CityManager* cities = CityManager::getInstance();
    cities->resetMediumShape();
    // The counter is 1 after a reset, so three increases make it 4.
    for (int i = 0; i < 3; ++i)
        cities->increaseMediumShape();
    // Asking for a name is not a pure read: it uses the current counter and then moves it on, here
    // from 4 to 5.
    EXPECT_EQ(b->getBuildFrameName(3), "buildings/basic/3f_right_4.png");
    EXPECT_EQ(cities->getMediumShape(), 5);
    // There are four shapes, so 5 wraps round to 1 and the counter goes on to 2. The next call,
    // for the left side, therefore gets shape 2.
    EXPECT_EQ(b->getBuildFrameName(3), "buildings/basic/3f_right_1.png");
    EXPECT_EQ(cities->getMediumShape(), 2);
    b->setLeft(true);
    EXPECT_EQ(b->getBuildFrameName(4), "buildings/basic/4f_left_2.png");
    EXPECT_EQ(b->getTypeCount(), 4);
}

TEST_F(Building, FinalLevelShowsTheGroupsOwnShape) {
    FarmBuilding* b = makeBuilding<FarmBuilding>(CityData::CITYTYPE_FARM, 3);
    b->setLeft(true);
    // 3 is left out because it would give the same name as group 3 even if the counter were
    // wrongly used.
    for (int counter : {1, 2, 4, 5}) {
        CityManager::getInstance()->resetMediumShape();
        // Starts at 1 because the reset already leaves the counter there.
        for (int i = 1; i < counter; ++i)
            CityManager::getInstance()->increaseMediumShape();
        EXPECT_EQ(b->getBuildFrameName(11), "buildings/farm/11f_left_3.png");
    }
}

TEST_F(Building, TowerNamesAndHeights) {
    SkyScapeBuilding* b = makeBuilding<SkyScapeBuilding>(CityData::CITYTYPE_SKYSCAPE);
    b->setLeft(false);
    b->setShapeType(4);
    EXPECT_EQ(b->getBeginFrameName(), "buildings/build/b_1_r_4.png");
    EXPECT_EQ(b->getRepeatFrameName(), "buildings/build/b_2_r_4.png");
    EXPECT_EQ(b->getRoofFrameName(), "buildings/build/b_3_r_4.png");
    EXPECT_EQ(b->getConstFrameName(), "buildings/build/build_const_r.png");
    // The last picture is named by the number passed in, without side or shape; the base picture
    // has neither of them.
    EXPECT_EQ(b->getLastFrameName(2), "buildings/build/b_end_2.png");
    EXPECT_EQ(b->getBaseFrameName(), "buildings/build/build_base.png");

    addPicture("buildings/build/b_1_r_4.png", 40, 200);
    addPicture("buildings/build/b_2_r_4.png", 40, 100);
    b->createBeginNode();
    EXPECT_FLOAT_EQ(b->getBaseHeight(), 45);
    b->addBuildingNode();
    EXPECT_FLOAT_EQ(b->getFloorHeight(), 15);
    b->addBuildingNode();
    ASSERT_EQ(b->getFloors().size(), 2u);
    // Floors stack on the base: the first sits at 45, the second one floor height higher at 45 +
    // 15 = 60.
    EXPECT_FLOAT_EQ(b->getFloors()[0]->position().y, 45);
    EXPECT_FLOAT_EQ(b->getFloors()[1]->position().y, 60);

    // A shape outside 1 to 8 keeps the heights.
    b->setShapeType(9);
    b->updateBaseHeight();
    EXPECT_FLOAT_EQ(b->getBaseHeight(), 45);
}

TEST_F(Building, TowerGrowsFloorByFloorToItsLastPicture) {
    SkyScapeBuilding* b = makeBuilding<SkyScapeBuilding>(CityData::CITYTYPE_SKYSCAPE);
    b->setGroupRoot(true);
    b->setType(BuildingBase::BUILDINGTYPE_LARGE);
    // The test doesn't set a side, so the pictures are provided for both.
    for (const char* side : {"l", "r"}) {
        for (int piece = 1; piece <= 3; ++piece)
            addPicture("buildings/build/b_" + std::to_string(piece) + "_" + side + "_1.png", 40, 100);
        addPicture(std::string("buildings/build/build_const_") + side + ".png", 40, 60);
    }
    // The test doesn't choose which of the four last pictures is used, so all must exist.
    for (int v = 1; v <= 4; ++v)
        addPicture("buildings/build/b_end_" + std::to_string(v) + ".png", 80, 230);

    b->setLevel(1);
    b->processUpgrade();
    EXPECT_NE(b->getBeginNode(), nullptr);
    EXPECT_NE(b->getConstNode(), nullptr);
    // Each level from 2 to 9 adds one floor, so level 9 has eight. The construction piece climbs
    // with them by one floor height a level.
    for (int level = 2; level <= 9; ++level) {
        b->setLevel(level);
        b->processUpgrade();
        EXPECT_EQ(b->getFloors().size(), static_cast<size_t>(level - 1));
        EXPECT_FLOAT_EQ(b->getConstNode()->position().y, (level - 1) * b->getFloorHeight());
    }
    b->setLevel(10);
    b->processUpgrade();
    EXPECT_EQ(b->getConstNode(), nullptr);
    ASSERT_NE(b->getRoofNode(), nullptr);
    // The roof takes the place of the construction piece above the eight floors; level 10 adds no
    // height of its own.
    EXPECT_FLOAT_EQ(b->getRoofNode()->position().y, 8 * b->getFloorHeight());
    EXPECT_EQ(b->getRoofNode()->localZOrder(), 1000);
    b->setLevel(11);
    b->processUpgrade();
    // At level 11 the single last picture replaces all the stacked parts, so none may be left
    // behind it.
    EXPECT_EQ(b->getBeginNode(), nullptr);
    EXPECT_EQ(b->getRoofNode(), nullptr);
    EXPECT_TRUE(b->getFloors().empty());
    ASSERT_NE(b->getLastNode(), nullptr);
    EXPECT_FLOAT_EQ(b->getLastNode()->scale(), 1.0f); // 80 wide: twice the building
}

TEST_F(Building, MissingPicturesAreLoggedAndSkipped) {
    SkyScapeBuilding* tower = makeBuilding<SkyScapeBuilding>(CityData::CITYTYPE_SKYSCAPE);
    tower->setLeft(true);
    tower->setShapeType(2);
    tower->createBeginNode();
    tower->createRoofNode();
    tower->createConstNode();
    tower->createLastNode();
    tower->addBuildingNode();
    EXPECT_EQ(countLog("Could not found building base file : buildings/build/build_base.png."), 1);
    EXPECT_EQ(countLog("Could not found building begin file : buildings/build/b_1_l_2.png."), 1);
    EXPECT_EQ(countLog("Could not found building roof file : buildings/build/b_3_l_2.png."), 1);
    EXPECT_EQ(countLog("Could not found building const file : buildings/build/build_const_l.png."), 1);
    EXPECT_EQ(countLog("Could not found building repeat file : buildings/build/b_2_l_2.png."), 1);
    int last = 0;
    // The number of the last picture isn't known here, so only the start of the line is compared.
    // The comparison is true or false and adds 1 or 0.
    for (auto& l : logLines)
        last += l.rfind("Could not found building last file : buildings/build/b_end_", 0) == 0;
    EXPECT_EQ(last, 1);
    EXPECT_EQ(tower->childCount(), 0u);

    BasicBuilding* basic = makeBuilding<BasicBuilding>(CityData::CITYTYPE_BASIC);
    basic->setLeft(false);
    // With the counter back at 1, the expected name below ends in _1.
    CityManager::getInstance()->resetMediumShape();
    basic->createBuildNode(0);
    EXPECT_EQ(countLog("Could not found build file : buildings/basic/1f_right_1.png"), 1);
    EXPECT_EQ(basic->getBuildNode(), nullptr);
}

TEST_F(Building, BuildEffectOnlyForBuiltLots) {
    addPicture("effects/build/frame_1.png", 70, 70);
    addPicture("effects/build/frame_2.png", 70, 70);
    BasicBuilding* b = makeBuilding<BasicBuilding>(CityData::CITYTYPE_BASIC);
    // The building still has its initial empty type, so the call must do nothing.
    b->showBuildEffect(0);
    EXPECT_EQ(b->getBuildEffect(), nullptr);

    b->setType(BuildingBase::BUILDINGTYPE_LARGE);
    b->showBuildEffect(0);
    eng::Sprite* effect = b->getBuildEffect();
    ASSERT_NE(effect, nullptr);
    // 40 × 1.75 × 2 / 70 = 2.
    EXPECT_FLOAT_EQ(effect->scale(), 40 * 1.75f * 2 / 70);
    EXPECT_EQ(effect->position(), eng::Vec2(20, 20 + 14));
    EXPECT_EQ(effect->localZOrder(), -1);
    EXPECT_EQ(effect->opacity(), 0);
    // The frames have run out after 0.2 s, but the effect must still be there at 0.4 s because its
    // fade goes on. After the next wait the node is gone and this pointer must not be used.
    seconds(0.4);
    EXPECT_GT(effect->opacity(), 0);
    // Two frames last 0.2 s, the fade 0.8 s: the effect goes when the longer ends.
    seconds(0.45);
    EXPECT_EQ(b->getBuildEffect(), nullptr);
}

TEST_F(Building, BasicProcessUpgradeShowsOnePicturePerGroup) {
    addPicture("buildings/basic/build_base.png", 40, 36);
    addPicture("buildings/basic/1f_left_1.png", 80, 120);
    addPicture("buildings/basic/1f_right_1.png", 80, 120);
    BasicBuilding* root = makeBuilding<BasicBuilding>(CityData::CITYTYPE_BASIC);
    BasicBuilding* other = makeBuilding<BasicBuilding>(CityData::CITYTYPE_BASIC);
    // The only difference between the two buildings: the root shows the picture for the whole
    // group.
    root->setGroupRoot(true);
    ASSERT_NE(root->getBaseNode(), nullptr);
    CityManager::getInstance()->resetMediumShape();
    for (BasicBuilding* b : {root, other}) {
        b->setType(BuildingBase::BUILDINGTYPE_LARGE);
        b->processUpgrade();
        // Both lose their base picture on upgrading, even the one that shows nothing instead.
        EXPECT_EQ(b->getBaseNode(), nullptr);
    }
    seconds(0.1);
    EXPECT_EQ(root->getBuildNode(), nullptr); // appears 0.15 s later
    seconds(0.1);
    ASSERT_NE(root->getBuildNode(), nullptr);
    EXPECT_FLOAT_EQ(root->getBuildNode()->scaleX(), 1.0f); // double width of 80
    EXPECT_EQ(other->getBuildNode(), nullptr);
    // Up by one from 1: only the root took a shape, and the other building must not use one up.
    EXPECT_EQ(CityManager::getInstance()->getMediumShape(), 2);
}

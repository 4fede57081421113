#include "CityFixture.h"

class CityMenu : public CityFixture {
protected:
    void SetUp() override {
        CityFixture::SetUp();
        for (int i = 1; i <= 4; ++i)
            addPicture("ui/main_build_" + std::to_string(i) + ".png", 160, 200);
    }
    int showcasePictures() const {
        int n = 0;
        for (eng::Node* child : city->children()) {
            auto* s = dynamic_cast<eng::Sprite*>(child);
            n += s && s->texture() && s->texture()->key().find("main_build") != std::string::npos;
        }
        return n;
    }
};

TEST_F(CityMenu, ShowcaseStandsOnTheBlocksAfterTheTerrain) {
    city->startMenu();
    EXPECT_EQ(city->getCityData(), CityManager::getInstance()->getCity(CityData::CITYTYPE_NONE));
    EXPECT_EQ(city->getFieldNodes().size(), 72u);
    EXPECT_TRUE(city->getBuildingNodes().empty());
    seconds(0.7);
    EXPECT_EQ(showcasePictures(), 0);
    seconds(0.1);
    EXPECT_EQ(showcasePictures(), 4);
    seconds(1.2);
    eng::Sprite* first = city->getMainBuilding(0);
    ASSERT_NE(first, nullptr);
    eng::Vec2 slot = city->getFieldPosition(1, 1);
    EXPECT_EQ(first->position(), eng::Vec2(slot.x, slot.y - 10));
    EXPECT_FLOAT_EQ(first->boundingBox().size.width, 80);
    EXPECT_EQ(first->localZOrder(), 12);
    EXPECT_EQ(city->getMainBuilding(3)->position(), city->getFieldPosition(4, 4) - eng::Vec2(0, 10));
}

TEST_F(CityMenu, GameStartedEarlyNeverShowsTheShowcase) {
    city->startMenu();
    seconds(0.5);
    startGame(CityData::CITYTYPE_BASIC);
    for (int i = 0; i < 120; ++i) {
        steps(1);
        ASSERT_EQ(showcasePictures(), 0);
    }
}

TEST_F(CityMenu, EnteringTwiceLeavesFourPictures) {
    city->startMenu();
    seconds(1);
    city->startMenu();
    seconds(1);
    EXPECT_EQ(showcasePictures(), 4);
}

TEST_F(CityMenu, GameFlattensAndRemovesTheShowcase) {
    city->startMenu();
    seconds(2);
    startGame(CityData::CITYTYPE_SKYSCAPE);
    EXPECT_EQ(showcasePictures(), 4);
    seconds(0.05);
    EXPECT_LT(city->getMainBuilding(0)->scaleY(), city->getMainBuilding(0)->scaleX());
    seconds(0.1);
    EXPECT_EQ(showcasePictures(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(city->getMainBuilding(i), nullptr);
}

TEST_F(CityMenu, MenuClearsTheGamesCity) {
    startGame(CityData::CITYTYPE_BASIC);
    city->spawnRewardItem(1);
    city->spawnRewardItem(2);
    city->spawnRewardItem(11);
    city->startMenu();
    EXPECT_TRUE(city->getVehicleNodes().empty());
    EXPECT_TRUE(city->getBusStopNodes().empty());
    EXPECT_TRUE(city->getBuildingNodes().empty());
    EXPECT_TRUE(city->getFireWorksNodes().empty());
    EXPECT_EQ(city->getShipNode(), nullptr);
    EXPECT_EQ(city->getLightHouse(), nullptr);
    EXPECT_EQ(city->getFollowedNode(), nullptr);
    EXPECT_EQ(city->getFieldNodes().size(), 72u);
}

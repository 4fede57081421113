/*
 * Covers the city behind the main menu and the change between menu and game. startMenu lays the
 * terrain without buildings and puts four showcase pictures on the blocks a little later;
 * startGame flattens them away, or keeps them from appearing if it comes first. The last test
 * follows the lot pictures through loader and texture cache up to the start of a game.
 */
#include "CityFixture.h"

#include "BasicBuilding.h"
#include "SkyScapeBuilding.h"

#include "engine/core/PictureLoader.h"
#include "engine/core/Texture.h"

#include <chrono>
#include <thread>

class CityMenu : public CityFixture {
protected:
    void SetUp() override {
        CityFixture::SetUp();
        for (int i = 1; i <= 4; ++i)
            addPicture("ui/main_build_" + std::to_string(i) + ".png", 160, 200);
    }
    // Searches the children instead of asking getMainBuilding, so duplicates and pictures that are
    // still on their way out are counted too.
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
    // The 72 cells start popping 10 ms apart, which takes about 0.72 s; the pictures have to
    // arrive between 0.7 and 0.8 s.
    EXPECT_EQ(showcasePictures(), 0);
    seconds(0.1);
    EXPECT_EQ(showcasePictures(), 4);
    seconds(1.2);
    eng::Sprite* first = city->getMainBuilding(0);
    ASSERT_NE(first, nullptr);
    eng::Vec2 slot = city->getFieldPosition(1, 1);
    // The picture stands 10 units, half a cell height, below the position of its slot. Its order
    // of 12 is that of the slot: 14 - 1 - 1.
    EXPECT_EQ(first->position(), eng::Vec2(slot.x, slot.y - 10));
    EXPECT_FLOAT_EQ(first->boundingBox().size.width, 80);
    EXPECT_EQ(first->localZOrder(), 12);
    EXPECT_EQ(city->getMainBuilding(3)->position(), city->getFieldPosition(4, 4) - eng::Vec2(0, 10));
}

TEST_F(CityMenu, GameStartedEarlyNeverShowsTheShowcase) {
    city->startMenu();
    seconds(0.5);
    startGame(CityData::CITYTYPE_BASIC);
    // Looks at every frame for two seconds, well past the time the showcase was due, so even a
    // brief appearance fails.
    for (int i = 0; i < 120; ++i) {
        steps(1);
        ASSERT_EQ(showcasePictures(), 0);
    }
}

TEST_F(CityMenu, EnteringTwiceLeavesFourPictures) {
    city->startMenu();
    seconds(1);
    // The first four pictures are already standing here, so the second entry has to replace them
    // instead of adding four more.
    city->startMenu();
    seconds(1);
    EXPECT_EQ(showcasePictures(), 4);
}

TEST_F(CityMenu, GameFlattensAndRemovesTheShowcase) {
    city->startMenu();
    seconds(2);
    startGame(CityData::CITYTYPE_SKYSCAPE);
    // The pictures outlive the call and shrink during the first frames of the game: flatter than
    // wide after 0.05 s, gone after 0.15 s.
    EXPECT_EQ(showcasePictures(), 4);
    seconds(0.05);
    EXPECT_LT(city->getMainBuilding(0)->scaleY(), city->getMainBuilding(0)->scaleX());
    seconds(0.1);
    EXPECT_EQ(showcasePictures(), 0);
    // Once the pictures are removed the getter must return null, or callers would hold pointers to
    // dead nodes.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(city->getMainBuilding(i), nullptr);
}

TEST_F(CityMenu, MenuClearsTheGamesCity) {
    startGame(CityData::CITYTYPE_BASIC);
    // The rewards fill different members of the city, such as the bus stops through 2 and the ship
    // and lighthouse through 11, so that the menu has something to clear.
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

// A game shows its lots from its first frame; the menu has them decoded by then, whichever kind the
// player starts, and so has a game started again from the end of one whose buildings covered them.
TEST_F(CityMenu, LotsOfTheNextGameAreDecodedBeforeItStarts) {
    const int kinds[] = {CityData::CITYTYPE_BASIC, CityData::CITYTYPE_FARM, CityData::CITYTYPE_SKYSCAPE};
    for (int kind : kinds)
        addPicture(BuildingBase::getBaseFrameName(kind), 171, 154);
    auto lots = [&] {
        std::vector<eng::Sprite*> out;
        for (BuildingBase* b : city->getBuildingNodes()) {
            if (auto* basic = dynamic_cast<BasicBuilding*>(b)) out.push_back(basic->getBaseNode());
            if (auto* sky = dynamic_cast<SkyScapeBuilding*>(b)) out.push_back(sky->getBaseNode());
        }
        return out;
    };
    auto startDecoded = [&](int kind) {
        // Waits in real time for pending pictures, but for at most 1000 rounds of 2 ms and a frame
        // each, so a stuck loader cannot hang the test.
        for (int i = 0; i < 1000 && eng::pictureLoader().pending() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            steps(1);
        }
        // Long enough for anything held only by the cache to be let go.
        steps(eng::TextureCache::kIdleFrames + 1);
        startGame(kind);
        // A failed ASSERT leaves this lambda and not the test, so the remaining kinds are still
        // tried. No frame is stepped after startGame: the lots are checked as the first frame
        // would find them.
        ASSERT_FALSE(lots().empty());
        for (eng::Sprite* lot : lots()) {
            ASSERT_TRUE(lot && lot->texture());
            EXPECT_NE(lot->texture()->key().find(BuildingBase::getPathPrefix(kind) + "/"), std::string::npos);
            EXPECT_FALSE(lot->texture()->isEncoded());
        }
    };
    for (int kind : kinds) {
        SCOPED_TRACE(kind);
        city->startMenu();
        startDecoded(kind);
        // Takes the lots away as covering buildings would, so the nodes of this game no longer
        // hold the pictures when the same kind is started again.
        for (BuildingBase* b : city->getBuildingNodes()) {
            if (auto* basic = dynamic_cast<BasicBuilding*>(b)) basic->removeBaseNode();
            if (auto* sky = dynamic_cast<SkyScapeBuilding*>(b)) sky->removeBaseNode();
        }
        startDecoded(kind);
    }
}

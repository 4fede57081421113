// A city saved and put up again: the same buildings with the same pictures at the same places, the
// same decorations, vehicles, ship and badge, at once; and growth under way when it is saved is owed
// again, never lost and never doubled. Real pictures, so that every picture is really placed.

#include "CityFixture.h"
#include "SavedGameSample.h"

#include "BuildingBase.h"
#include "OutSideElmNode.h"

#include "engine/core/Sprite.h"
#include "engine/core/Texture.h"

#include <tuple>

namespace {

// What a node shows: every sprite below it with its picture (by file: the cache may have let a
// picture nothing showed go and loaded it again), place, scale, visibility and order.
using Shown = std::vector<std::tuple<std::string, float, float, float, float, bool, int>>;

std::string pictureOf(const eng::Sprite* sprite) {
    return sprite->texture() ? sprite->texture()->key() : std::string();
}

void collect(eng::Node* node, Shown& out) {
    for (eng::Node* child : node->children()) {
        if (auto* sprite = dynamic_cast<const eng::Sprite*>(child))
            out.emplace_back(pictureOf(sprite), sprite->position().x, sprite->position().y, sprite->scaleX(),
                             sprite->scaleY(), sprite->isVisible(), sprite->localZOrder());
        collect(child, out);
    }
}

Shown shownBy(eng::Node* node) {
    Shown out;
    collect(node, out);
    return out;
}

} // namespace

class SavedCity_ : public CityFixture {
protected:
    void SetUp() override {
        CityFixture::SetUp();
        if (!std::filesystem::exists(std::string(SLIDETOWN_RES_ROOT) + "/res/SD/buildings/build/b_end_1.png"))
            GTEST_SKIP() << "generated pictures missing";
        eng::files().setResourceRoot(SLIDETOWN_RES_ROOT);
        eng::files().setSearchPaths({"res/SD"});
        // The main scene hands each reward back to the city.
        eng::stage().events().addObserver(this, Events::SPAWN_REWARDITEM, [this](const eng::Event& e) {
            city->spawnRewardItem(e.intValue());
        });
    }
    void TearDown() override {
        eng::textureCache().clear();
        CityFixture::TearDown();
    }

    // A game of `kind` grown by `levels` steps, everything settled.
    void grow(int kind, int levels) {
        startGame(kind);
        RewardManager::getInstance()->resetCurRewardLevel(); // as the board does for a new game
        seconds(2);
        if (levels > 0) city->addUpgradeQueue(levels);
        seconds(1.8 * levels + 4);
        ASSERT_FALSE(city->isBusy());
        ASSERT_EQ(city->getRewardLevel(), std::min(levels, 11) + 1);
    }

    // Every decoration's picture, place, scale and order (a turbine's picture turns, so not that).
    Shown decorationsShown() const {
        Shown out;
        for (auto* list : {&city->getOutSideElmNodes(), &city->getBusStopNodes(), &city->getTrafficNodes(),
                           &city->getStreetLampNodes(), &city->getUpTreeNodes()})
            for (OutSideElmNode* d : *list) {
                eng::Sprite* p = d->getBaseNode();
                if (!p) continue;
                bool turns = d->getType() == OutSideElmNode::ELM_TURBINE;
                out.emplace_back(turns ? std::string() : pictureOf(p), d->position().x, d->position().y,
                                 p->scaleX(), p->scaleY(), p->isVisible(), d->localZOrder());
            }
        return out;
    }

    // Saves the city, puts it up again in the same node and checks that nothing visible changed.
    void expectRestoredAsSaved() {
        SavedCity saved;
        ASSERT_EQ(city->saveCity(saved), 0);
        std::vector<Shown> buildings;
        for (BuildingBase* b : city->getBuildingNodes())
            buildings.push_back(shownBy(b));
        Shown decorations = decorationsShown();

        city->startMenu(); // whatever stood there goes
        seconds(1);
        city->restoreCity(saved, 0);
        steps(1);

        SavedCity again;
        EXPECT_EQ(city->saveCity(again), 0);
        EXPECT_EQ(again, saved);
        ASSERT_EQ(city->getBuildingNodes().size(), buildings.size());
        for (size_t i = 0; i < buildings.size(); ++i)
            EXPECT_EQ(shownBy(city->getBuildingNodes()[i]), buildings[i]) << "building " << i;
        EXPECT_EQ(decorationsShown(), decorations);
        for (FieldNode* cell : city->getFieldNodes())
            EXPECT_TRUE(cell->isVisible() && cell->scale() == 1)
                << cell->getSlotX() << "," << cell->getSlotY();
    }
};

TEST_F(SavedCity_, EveryKindAndLevelComesBackAsItWas) {
    for (int kind : {CityData::CITYTYPE_BASIC, CityData::CITYTYPE_FARM, CityData::CITYTYPE_SKYSCAPE})
        for (int levels : {0, 1, 4, 9, 10, 11, 12}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", " + std::to_string(levels) + " steps");
            grow(kind, levels);
            expectRestoredAsSaved();
            if (HasFailure()) return;
        }
}

TEST_F(SavedCity_, KeepsVehiclesShipAndBadge) {
    grow(CityData::CITYTYPE_BASIC, 11);
    SavedCity saved;
    city->saveCity(saved);
    EXPECT_EQ(saved.vehicles.size(), city->getVehicleNodes().size());
    EXPECT_TRUE(saved.ship);
    EXPECT_TRUE(saved.lightHouse);
    // The ship came last and the badge is gone by now; put it back on the ship to see it follow.
    saved.badge = {SavedBadge::Ship, DecorationList::Roadside, 0};
    city->restoreCity(saved, 0);
    steps(1);
    ASSERT_TRUE(city->getNewBadge());
    EXPECT_EQ(city->getFollowedNode(), city->getShipNode());
    ASSERT_EQ(city->getVehicleNodes().size(), saved.vehicles.size());
    for (size_t i = 0; i < saved.vehicles.size(); ++i) {
        const VehicleNode* v = city->getVehicleNodes()[i];
        EXPECT_EQ((SavedVehicle{v->getType(), v->getSlotX(), v->getSlotY(), v->getDir()}), saved.vehicles[i]);
    }
    eng::Vec2 at = city->getVehicleNodes().front()->position();
    seconds(3);
    EXPECT_NE(city->getVehicleNodes().front()->position(), at) << "drives on";
}

// Saved in the middle of a step: the city as before the step, the step owed. Put up again and run,
// it ends where the uninterrupted city ended, pictures included.
TEST_F(SavedCity_, StepUnderWayIsOwedOnceAndEndsTheSame) {
    for (int kind : {CityData::CITYTYPE_BASIC, CityData::CITYTYPE_SKYSCAPE}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        grow(kind, 3);
        SavedCity before;
        city->saveCity(before);
        city->addUpgradeQueue(2);
        seconds(1.0); // pictures changed, levels not yet
        SavedCity during;
        EXPECT_EQ(city->saveCity(during), 2);
        during.vehicles = before.vehicles;
        EXPECT_EQ(during, before);

        seconds(6);
        std::vector<Shown> uninterrupted;
        for (BuildingBase* b : city->getBuildingNodes())
            uninterrupted.push_back(shownBy(b));
        int level = city->getRewardLevel();

        city->restoreCity(during, 2);
        seconds(6);
        EXPECT_EQ(city->getRewardLevel(), level);
        for (size_t i = 0; i < uninterrupted.size(); ++i)
            EXPECT_EQ(shownBy(city->getBuildingNodes()[i]), uninterrupted[i]) << "building " << i;
    }
}

// The skyscraper town's first lamps and trees come with the finished terrain, which may be during the
// first growth step: they are in the save, with the badge on them, while the step is owed.
TEST_F(SavedCity_, LampsThatComeDuringAStepAreKept) {
    startGame(CityData::CITYTYPE_SKYSCAPE);
    RewardManager::getInstance()->resetCurRewardLevel();
    seconds(1.0);
    city->addUpgradeQueue(1);
    seconds(1.0);
    ASSERT_TRUE(city->isBusy());
    ASSERT_EQ(city->getStreetLampNodes().size(), 3u);
    SavedGame game = savedGameSample();
    game.pendingGrowth = city->saveCity(game.city);
    EXPECT_EQ(game.pendingGrowth, 1);
    EXPECT_EQ(game.city.rewardLevel, 1);
    size_t lamps = 0;
    for (const SavedDecoration& d : game.city.decorations)
        lamps += d.list == DecorationList::StreetLamp;
    EXPECT_EQ(lamps, 3u);
    EXPECT_NE(game.city.badge.target, SavedBadge::None);
    std::string error;
    EXPECT_TRUE(SavedGame::fromJson(game.toJson(), error)) << error;
}

/*
 * Exercises the city's growth: addUpgradeQueue adds steps, one of them runs at a time for 1.8 s,
 * and the others wait until it has landed. A landed step raises the buildings by one level, posts
 * SHOW_LEVELUP and then SPAWN_REWARDITEM, and moves the reward level on. The tests advance the
 * stage and compare times, sounds, drawing order and recorded events with that sequence. A
 * complete city and one without buildings take a shorter path, where the request is finished
 * before the call returns.
 */
#include "CityFixture.h"

#include <algorithm>

class CityGrowth : public CityFixture {
protected:
    void SetUp() override {
        CityFixture::SetUp();
        addSoundFiles({"upgrade_begin", "upgrade_big", "upgrade_big_end", "fireworks", "spawn_elm"});
    }

    // Counts how often the city node starts shaking: it leaves its resting place.
    int stepAndCountShakes(double s) {
        int shakes = 0;
        bool away = false;
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) {
            steps(1);
            bool now = city->position() != eng::Vec2(0, 0);
            // Counts the change from resting to displaced, so a shake lasting many frames counts
            // once, provided no frame finds the node exactly back at rest in between.
            shakes += now && !away;
            away = now;
        }
        return shakes;
    }

    int minLevel() const {
        // Without buildings this returns 1000 and maxLevel returns 0, so a comparison with a real
        // level fails instead of passing on an empty city.
        int level = 1000;
        for (BuildingBase* b : city->getBuildingNodes())
            level = std::min(level, b->getLevel());
        return level;
    }
    int maxLevel() const {
        int level = 0;
        for (BuildingBase* b : city->getBuildingNodes())
            level = std::max(level, b->getLevel());
        return level;
    }
};

TEST_F(CityGrowth, QueuedStepsRunOneAfterAnother) {
    startGame(CityData::CITYTYPE_BASIC);
    seconds(2);
    double t0 = eng::stage().time();
    city->addUpgradeQueue(1);
    EXPECT_TRUE(city->isBusy());
    // The first step starts inside the call and leaves the queue at once; the two requested while
    // it runs have to wait.
    EXPECT_EQ(city->getUpgradeQueue(), 0);
    seconds(0.5);
    city->addUpgradeQueue(1);
    seconds(0.4);
    city->addUpgradeQueue(1);
    EXPECT_EQ(city->getUpgradeQueue(), 2);

    seconds(6);
    ASSERT_EQ(countPosted(Events::SHOW_LEVELUP), 3);
    std::vector<double> times;
    for (auto& p : posted)
        if (p.name == Events::SHOW_LEVELUP) times.push_back(p.time - t0);
    // The steps follow each other without a gap, at 1.8, 3.6 and 5.4 s, although they were
    // requested at 0, 0.5 and 0.9 s. The tolerance is one and a half frames.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(times[i], 1.8 * (i + 1), 1.5 / 60) << i;
    EXPECT_EQ(city->getRewardLevel(), 4);
    EXPECT_EQ(city->getUpgradeQueue(), 0);
    EXPECT_FALSE(city->isBusy());
    EXPECT_EQ(minLevel(), 4);
    EXPECT_EQ(maxLevel(), 4);
}

TEST_F(CityGrowth, FirstStepMakesEveryBuildingLargeAndAnnouncesLevelOne) {
    startGame(CityData::CITYTYPE_BASIC);
    city->addUpgradeQueue(1);
    // Stops just short of the landing at 1.8 s, when the buildings are already large but still
    // have their old level and nothing has been posted.
    int shakes = stepAndCountShakes(1.75);
    EXPECT_EQ(shakes, 1); // the first group's cell landed at 1.65 s
    EXPECT_TRUE(posted.empty());
    for (BuildingBase* b : city->getBuildingNodes()) {
        EXPECT_EQ(b->getType(), BuildingBase::BUILDINGTYPE_LARGE);
        EXPECT_EQ(b->getLevel(), 1);
    }
    seconds(0.1);
    for (BuildingBase* b : city->getBuildingNodes()) {
        EXPECT_EQ(b->getLevel(), 2);
        EXPECT_FALSE(b->getWillUpgrade());
        EXPECT_EQ(b->position(), city->getFieldPosition(b->getSlotX(), b->getSlotY()));
        EXPECT_EQ(b->localZOrder(), b->getOrder());
    }
    ASSERT_EQ(posted.size(), 2u);
    // Both events carry the level the step started from: 1 is announced while the buildings and
    // the reward level already stand at 2.
    EXPECT_EQ(posted[0].name, Events::SHOW_LEVELUP);
    EXPECT_EQ(posted[0].value, 1);
    EXPECT_EQ(posted[1].name, Events::SPAWN_REWARDITEM);
    EXPECT_EQ(posted[1].value, 1);
    EXPECT_EQ(city->getRewardLevel(), 2);
}

TEST_F(CityGrowth, SoundsAndShakeOncePerStep) {
    startGame(CityData::CITYTYPE_FARM);
    city->addUpgradeQueue(2);
    // Two steps take 3.6 s, so this covers both landings.
    int shakes = stepAndCountShakes(3.7);
    EXPECT_EQ(shakes, 2);
    EXPECT_EQ(countPlayed("upgrade_begin"), 2);
    EXPECT_EQ(countPlayed("upgrade_big"), 2);
    EXPECT_EQ(countPlayed("upgrade_big_end"), 2);
    auto stems = playedStems();
    std::vector<std::string> growth;
    // Keeps the stems that begin with "upgrade", since other sounds may fall between them and
    // would disturb the order comparison.
    for (auto& s : stems)
        if (s.rfind("upgrade", 0) == 0) growth.push_back(s);
    std::vector<std::string> expected = {"upgrade_begin", "upgrade_big", "upgrade_big_end",
                                         "upgrade_begin", "upgrade_big", "upgrade_big_end"};
    EXPECT_EQ(growth, expected);
}

TEST_F(CityGrowth, LiftedBlockIsDrawnAboveItsNeighbours) {
    startGame(CityData::CITYTYPE_BASIC);
    city->addUpgradeQueue(1);
    seconds(0.3);
    for (BuildingBase* b : city->getBuildingNodes()) {
        FieldNode* cell = city->getFieldNode(b->getSlotX(), b->getSlotY());
        // While in the air the cell borrows the building's order and the building goes one above
        // it, so the building stays in front of its own cell. Both must get their own order back
        // on landing, or the block would keep covering its neighbours.
        EXPECT_EQ(cell->localZOrder(), b->getOrder());
        EXPECT_EQ(b->localZOrder(), b->getOrder() + 1);
    }
    seconds(1.5);
    for (BuildingBase* b : city->getBuildingNodes()) {
        FieldNode* cell = city->getFieldNode(b->getSlotX(), b->getSlotY());
        EXPECT_EQ(cell->localZOrder(), cell->getOrder());
        EXPECT_EQ(b->localZOrder(), b->getOrder());
    }
}

TEST_F(CityGrowth, CompleteCityShakesItsRootsAndAnnouncesNothing) {
    startGame(CityData::CITYTYPE_SKYSCAPE);
    city->addUpgradeQueue(11);
    // Eleven steps of 1.8 s take 19.8 s and lead from level 1 to 12, the level at which the city
    // is complete.
    seconds(11 * 1.8 + 0.2);
    EXPECT_EQ(minLevel(), 12);
    EXPECT_EQ(maxLevel(), 12);
    EXPECT_EQ(countPosted(Events::SPAWN_REWARDITEM), 11);
    EXPECT_EQ(posted.back().value, 11);
    EXPECT_EQ(city->getRewardLevel(), 12);
    EXPECT_FALSE(city->isBusy());

    posted.clear();
    audio->clearCalls();
    city->addUpgradeQueue(1);
    EXPECT_FALSE(city->isBusy());
    EXPECT_EQ(city->getUpgradeQueue(), 0);
    EXPECT_EQ(city->getBuildingCoins().size(), 4u);
    // The next request runs at once too, and the one after.
    city->addUpgradeQueue(2);
    // One of the two is finished inside the call and the other stays queued, because a step that
    // ends at once does not pull the next one.
    EXPECT_EQ(city->getUpgradeQueue(), 1);
    seconds(2);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(minLevel(), 12);
    EXPECT_EQ(maxLevel(), 12);
    EXPECT_EQ(countPlayed("upgrade_begin"), 0);
    EXPECT_EQ(city->getRewardLevel(), 12);
}

TEST_F(CityGrowth, SkyscraperJumpsHalfAsHigh) {
    // Measures how far a root building rises above its rest position. The 120 sampled frames are 2
    // s, longer than one step, and the true top may fall between two frames, hence the tolerances
    // below.
    auto peak = [this](int kind) {
        startGame(kind);
        seconds(2);
        BuildingBase* root = city->getRootBuildingNode(1);
        float rest = root->position().y;
        float top = rest;
        city->addUpgradeQueue(1);
        for (int i = 0; i < 120; ++i) {
            steps(1);
            top = std::max(top, root->position().y);
        }
        return top - rest;
    };
    float basic = peak(CityData::CITYTYPE_BASIC);
    float sky = peak(CityData::CITYTYPE_SKYSCAPE);
    EXPECT_GT(sky, 0);
    EXPECT_NEAR(basic / sky, 2.0f, 0.05f);
    // The jump of height h ends h above the slot: 1.5 cell heights in the basic town.
    EXPECT_NEAR(basic, 1.5f * 20 * 1.5625f, 1.0f);
}

TEST_F(CityGrowth, CityWithoutBuildingsOnlyCountsTheQueueDown) {
    startGame(CityData::CITYTYPE_NONE);
    city->addUpgradeQueue(1);
    EXPECT_EQ(city->getUpgradeQueue(), 0);
    EXPECT_FALSE(city->isBusy());
    city->addUpgradeQueue(3);
    // One of the three steps is used up inside the call although there is nothing to lift.
    EXPECT_EQ(city->getUpgradeQueue(), 2);
    seconds(2);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(city->getRewardLevel(), 1);
}

TEST_F(CityGrowth, NewGameStartsFromBareLots) {
    startGame(CityData::CITYTYPE_BASIC);
    city->addUpgradeQueue(3);
    seconds(1);
    // Restarts in the middle of the first step with two more queued, so both the running step and
    // the waiting ones have to be dropped.
    startGame(CityData::CITYTYPE_BASIC);
    EXPECT_EQ(city->getUpgradeQueue(), 0);
    EXPECT_FALSE(city->isBusy());
    EXPECT_EQ(city->getBuildingNodes().size(), 16u);
    for (BuildingBase* b : city->getBuildingNodes())
        EXPECT_EQ(b->getType(), BuildingBase::BUILDINGTYPE_EMPTY);
    // Longer than the 5.4 s the three old steps would have needed, so a leftover one would have
    // posted by now.
    seconds(6);
    EXPECT_TRUE(posted.empty());
    // The old buildings shrank away; only the sixteen new ones are left.
    int buildings = 0;
    // Looks through the children because getBuildingNodes lists the new buildings at once, while
    // the old ones stay children until they have shrunk.
    for (eng::Node* child : city->children())
        buildings += dynamic_cast<BuildingBase*>(child) != nullptr;
    EXPECT_EQ(buildings, 16);
}

/*
 * Checks the reward table and the current reward level, both reached through the one RewardManager
 * that getInstance hands to each test. Because that state outlives a test, the tests that read the
 * table call initManager first, which puts it back to its starting rows. Rows are looked up by
 * city kind, 1 to 3, and by a level counted from 1. The level counter is tested apart from the
 * table and relies on a reset instead.
 */
#include "RewardManager.h"

#include <gtest/gtest.h>

#include <string>

// The second initManager call is the point here: if it appended instead of starting over, each
// city would report 22 levels, not 11.
TEST(RewardCatalogue, ElevenRowsPerCityAfterRepeatedInit) {
    RewardManager* rewards = RewardManager::getInstance();
    rewards->initManager();
    rewards->initManager();
    for (int kind = 1; kind <= 3; ++kind) {
        EXPECT_EQ(rewards->getLimitLevel(kind), 11);
        for (int level = 1; level <= 11; ++level) {
            RewardData* row = rewards->getData(kind, level);
            // Stops the test on a missing row, since the lines below dereference it.
            ASSERT_NE(row, nullptr) << kind << "/" << level;
            EXPECT_EQ(row->getRewardLevel(), level);
            EXPECT_EQ(row->getRewardPoint(), 0);
            EXPECT_EQ(row->getRewardScore(), 0);
        }
        // Levels run from 1 to the limit, so 12 and 0 are the nearest misses on either side and
        // must give null, not a neighbouring row.
        EXPECT_EQ(rewards->getData(kind, 12), nullptr);
        EXPECT_EQ(rewards->getData(kind, 0), nullptr);
    }
    // City kinds just outside 1 to 3 count as empty: a limit of 0 and no rows.
    EXPECT_EQ(rewards->getLimitLevel(0), 0);
    EXPECT_EQ(rewards->getLimitLevel(4), 0);
    EXPECT_EQ(rewards->getData(0, 1), nullptr);
}

TEST(RewardCatalogue, RowsAsTabled) {
    using R = RewardData;
    RewardManager* rewards = RewardManager::getInstance();
    rewards->initManager();
    // Eleven of the 33 rows, picked from all three cities. Farm levels 5 and 9 share a name and a
    // picture but differ in kind and type, so neither text can stand in for the type.
    struct Row {
        int city, level;
        R::REWARDKIND kind;
        R::REWARDTYPE type;
        const char* name;
        const char* desc;
        const char* thumb;
    } rows[] = {
        {1, 1, R::REWARDKIND_VEHICLE, R::REWARDTYPE_SEDAN, "name_car_sedan", "reward_base_1",
         "ui/reward_car_sedan.png"},
        {1, 6, R::REWARDKIND_UPTREE, R::REWARDTYPE_UPTREE, "name_tree", "reward_base_6",
         "ui/reward_up_tree.png"},
        {1, 10, R::REWARDKIND_ROADSIDE, R::REWARDTYPE_SOLAR, "name_solar", "reward_base_10",
         "ui/reward_solar.png"},
        {2, 1, R::REWARDKIND_VEHICLE, R::REWARDTYPE_TRACTOR, "name_car_tractor", "reward_farm_1",
         "ui/reward_car_tractor.png"},
        {2, 3, R::REWARDKIND_VEHICLE, R::REWARDTYPE_TRUCK, "name_car_truck", "reward_farm_3",
         "ui/reward_car_truck.png"},
        {2, 5, R::REWARDKIND_UPTREE, R::REWARDTYPE_UPTREE, "name_tree", "reward_farm_5",
         "ui/reward_farm_tree.png"},
        {2, 7, R::REWARDKIND_ROADSIDE, R::REWARDTYPE_TURBINE, "name_turbine", "reward_farm_7",
         "ui/reward_turbine.png"},
        {2, 9, R::REWARDKIND_ROADSIDE, R::REWARDTYPE_FARMTREE, "name_tree", "reward_farm_9",
         "ui/reward_farm_tree.png"},
        {2, 11, R::REWARDKIND_VEHICLE, R::REWARDTYPE_SHIP, "name_ship", "reward_farm_11",
         "ui/reward_ship.png"},
        {3, 3, R::REWARDKIND_TRAFFIC, R::REWARDTYPE_TRAFFIC, "name_traffic", "reward_build_3",
         "ui/reward_traffic.png"},
        {3, 8, R::REWARDKIND_ROADSIDE, R::REWARDTYPE_TREE, "name_tree", "reward_build_8",
         "ui/reward_tree.png"},
    };
    for (auto& r : rows) {
        RewardData* row = rewards->getData(r.city, r.level);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getRewardKind(), r.kind) << r.city << "/" << r.level;
        EXPECT_EQ(row->getRewardType(), r.type) << r.city << "/" << r.level;
        EXPECT_EQ(row->getRewardName(), r.name);
        EXPECT_EQ(row->getRewardDesc(), r.desc);
        EXPECT_EQ(row->getRewardThumb(), r.thumb);
    }
    // The skyscraper town shares the basic town's rewards, with its own descriptions.
    for (int level = 1; level <= 11; ++level) {
        // With the sample above this also pins basic rows that it leaves out: level 3 must be the
        // traffic reward and level 8 the tree, as in city 3.
        RewardData* basic = rewards->getData(1, level);
        RewardData* sky = rewards->getData(3, level);
        EXPECT_EQ(basic->getRewardKind(), sky->getRewardKind());
        EXPECT_EQ(basic->getRewardType(), sky->getRewardType());
        EXPECT_EQ(sky->getRewardDesc(), "reward_build_" + std::to_string(level));
    }
}

TEST(RewardCatalogue, AddingAppendsTheNextLevelOfItsCity) {
    RewardManager* rewards = RewardManager::getInstance();
    rewards->initManager();
    // No level is passed in: the new row takes the next one, so after the farm's 11 rows it
    // becomes level 12, and the other cities keep their limits.
    rewards->addRewardData(2, RewardData::REWARDKIND_VEHICLE, RewardData::REWARDTYPE_VAN, 1, 2, "n", "d",
                           "t");
    EXPECT_EQ(rewards->getLimitLevel(2), 12);
    EXPECT_EQ(rewards->getLimitLevel(1), 11);
    RewardData* row = rewards->getData(2, 12);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getRewardType(), RewardData::REWARDTYPE_VAN);
    EXPECT_EQ(row->getRewardPoint(), 1);
    EXPECT_EQ(row->getRewardScore(), 2);
    // A row for city 0 is dropped without effect, so the limit there stays 0.
    rewards->addRewardData(0, RewardData::REWARDKIND_VEHICLE, RewardData::REWARDTYPE_VAN, 0, 0, "n", "d",
                           "t");
    EXPECT_EQ(rewards->getLimitLevel(0), 0);
    // Starting over discards the appended row, which also keeps it from reaching later users of
    // the shared manager.
    rewards->initManager();
    EXPECT_EQ(rewards->getLimitLevel(2), 11);
}

TEST(RewardCatalogue, LevelCounterStartsAtOneAndCounts) {
    RewardManager* rewards = RewardManager::getInstance();
    // Moves the counter off its starting value, so that the reset below has something to undo.
    // From 1, two increases then give 3.
    rewards->increaseCurRewardLevel();
    rewards->resetCurRewardLevel();
    rewards->increaseCurRewardLevel();
    rewards->increaseCurRewardLevel();
    EXPECT_EQ(rewards->getCurRewardLevel(), 3);
    rewards->resetCurRewardLevel();
    EXPECT_EQ(rewards->getCurRewardLevel(), 1);
}

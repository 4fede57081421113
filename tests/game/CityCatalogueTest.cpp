/*
 * Checks the city catalogue kept by the CityManager singleton: the kinds it lists, how a known
 * kind is updated and how the medium-shape counter behaves beside it. The manager outlives a test,
 * so the tests that change a record or the counter put it back at the end.
 */
#include "CityManager.h"

#include <gtest/gtest.h>

TEST(CityCatalogue, HoldsFourKindsOnceEachAfterRepeatedInit) {
    CityManager* cities = CityManager::getInstance();
    cities->initManager();
    cities->initManager();
    EXPECT_EQ(cities->getCityCount(), 4u);
    struct Row {
        int kind, upgrade, floors;
    } rows[] = {{0, 0, 0}, {1, 0, 11}, {2, 0, 11}, {3, 1, 11}};
    for (auto& r : rows) {
        CityData* data = cities->getCity(r.kind);
        ASSERT_NE(data, nullptr) << r.kind;
        EXPECT_EQ(data->getCityType(), r.kind);
        EXPECT_EQ(data->getUpgradeType(), r.upgrade) << r.kind;
        EXPECT_EQ(data->getFloorCount(), r.floors) << r.kind;
    }
    EXPECT_EQ(cities->getCity(4), nullptr);
    EXPECT_EQ(cities->getCity(-1), nullptr);
}

TEST(CityCatalogue, AddingAKnownKindUpdatesItInPlace) {
    CityManager* cities = CityManager::getInstance();
    cities->initManager();
    CityData* farm = cities->getCity(2);
    // The pointer taken before this call must still be the record afterwards, so code holding it
    // sees the new values.
    cities->addCityData(2, 1, 5);
    EXPECT_EQ(cities->getCityCount(), 4u);
    EXPECT_EQ(cities->getCity(2), farm);
    EXPECT_EQ(farm->getUpgradeType(), 1);
    EXPECT_EQ(farm->getFloorCount(), 5);
    cities->initManager();
}

TEST(CityCatalogue, MediumShapeCounterIsNotBoundedByTheCatalogue) {
    CityManager* cities = CityManager::getInstance();
    cities->resetMediumShape();
    for (int i = 0; i < 3; ++i)
        cities->increaseMediumShape();
    // Three increases end at 4, so a reset leaves the counter at 1.
    EXPECT_EQ(cities->getMediumShape(), 4);
    cities->increaseMediumShape();
    cities->initManager(); // the counter lives across games and catalogue rebuilds
    EXPECT_EQ(cities->getMediumShape(), 5);
    cities->resetMediumShape();
}

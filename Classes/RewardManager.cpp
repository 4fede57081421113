/*
 * Holds the reward catalogue as three lists, one per city kind, and answers lookups by kind and
 * level. initManager fills the lists from static tables through addRewardData, which numbers the
 * levels by position, so table order decides which reward comes at which level. Until it has run,
 * lookups return null and the level limits are 0. Adding, looking up and counting all pick their
 * list through listOf, so a new city kind starts there.
 */
#include "RewardManager.h"

RewardManager* RewardManager::getInstance() {
    // Constructed on the first call and kept until the program ends; callers must not delete the
    // pointer.
    static RewardManager instance;
    return &instance;
}

// Forwards to the const overload so that the switch exists once. Casting const away is legal here
// because this object itself is not const.
RewardManager::List* RewardManager::listOf(CityData::CITYTYPE city) {
    return const_cast<List*>(static_cast<const RewardManager*>(this)->listOf(city));
}

const RewardManager::List* RewardManager::listOf(CityData::CITYTYPE city) const {
    switch (city) {
    case CityData::CITYTYPE_BASIC:
        return &_basicList;
    case CityData::CITYTYPE_FARM:
        return &_farmList;
    case CityData::CITYTYPE_SKYSCAPE:
        return &_skyscapeList;
    // Kinds without rewards give null, which the public methods turn into no action, a null row or
    // a limit of 0.
    default:
        return nullptr;
    }
}

void RewardManager::initManager() {
    using R = RewardData;
    // The level and description key are absent because both follow from the row's position.
    struct Row {
        R::REWARDKIND kind;
        R::REWARDTYPE type;
        const char* name;
        const char* thumb;
    };
    // The basic and skyscraper towns share their rewards; only the description keys differ.
    static const Row kTownRows[] = {
        {R::REWARDKIND_VEHICLE, R::REWARDTYPE_SEDAN, "name_car_sedan", "ui/reward_car_sedan.png"},
        {R::REWARDKIND_BUSSTOP, R::REWARDTYPE_BUSSTOP, "name_busstop", "ui/reward_busstop.png"},
        {R::REWARDKIND_TRAFFIC, R::REWARDTYPE_TRAFFIC, "name_traffic", "ui/reward_traffic.png"},
        {R::REWARDKIND_STREETLAMP, R::REWARDTYPE_STREETLAMP, "name_streetlamp", "ui/reward_streetlamp.png"},
        {R::REWARDKIND_VEHICLE, R::REWARDTYPE_SCHOOLBUS, "name_car_schoolbus", "ui/reward_car_schoolbus.png"},
        {R::REWARDKIND_UPTREE, R::REWARDTYPE_UPTREE, "name_tree", "ui/reward_up_tree.png"},
        {R::REWARDKIND_VEHICLE, R::REWARDTYPE_AMBULANCE, "name_car_ambulance", "ui/reward_car_ambulance.png"},
        {R::REWARDKIND_ROADSIDE, R::REWARDTYPE_TREE, "name_tree", "ui/reward_tree.png"},
        {R::REWARDKIND_VEHICLE, R::REWARDTYPE_POLICE, "name_car_police", "ui/reward_car_police.png"},
        {R::REWARDKIND_ROADSIDE, R::REWARDTYPE_SOLAR, "name_solar", "ui/reward_solar.png"},
        {R::REWARDKIND_VEHICLE, R::REWARDTYPE_SHIP, "name_ship", "ui/reward_ship.png"},
    };
    // The tractor stands at levels 1 and 6; the two entries differ only in their description keys.
    static const Row kFarmRows[] = {
        {R::REWARDKIND_VEHICLE, R::REWARDTYPE_TRACTOR, "name_car_tractor", "ui/reward_car_tractor.png"},
        {R::REWARDKIND_BUSSTOP, R::REWARDTYPE_BUSSTOP, "name_busstop", "ui/reward_busstop.png"},
        {R::REWARDKIND_VEHICLE, R::REWARDTYPE_TRUCK, "name_car_truck", "ui/reward_car_truck.png"},
        {R::REWARDKIND_STREETLAMP, R::REWARDTYPE_STREETLAMP, "name_streetlamp", "ui/reward_streetlamp.png"},
        {R::REWARDKIND_UPTREE, R::REWARDTYPE_UPTREE, "name_tree", "ui/reward_farm_tree.png"},
        {R::REWARDKIND_VEHICLE, R::REWARDTYPE_TRACTOR, "name_car_tractor", "ui/reward_car_tractor.png"},
        {R::REWARDKIND_ROADSIDE, R::REWARDTYPE_TURBINE, "name_turbine", "ui/reward_turbine.png"},
        {R::REWARDKIND_VEHICLE, R::REWARDTYPE_AMBULANCE, "name_car_ambulance", "ui/reward_car_ambulance.png"},
        {R::REWARDKIND_ROADSIDE, R::REWARDTYPE_FARMTREE, "name_tree", "ui/reward_farm_tree.png"},
        {R::REWARDKIND_VEHICLE, R::REWARDTYPE_POLICE, "name_car_police", "ui/reward_car_police.png"},
        {R::REWARDKIND_VEHICLE, R::REWARDTYPE_SHIP, "name_ship", "ui/reward_ship.png"},
    };

    // Used only with the three kinds that have a list, so the pointer needs no test.
    auto fill = [this](CityData::CITYTYPE city, const Row* rows, const char* descPrefix) {
        List* list = listOf(city);
        // Clearing restarts the numbering at 1; without it a second initManager would append
        // levels 12 to 22. It also frees the old rows, so pointers from getData do not survive
        // this call.
        list->clear();
        // Each table must have at least eleven rows. Row 0 becomes level 1 with "reward_base_1",
        // row 10 level 11 with "reward_base_11".
        for (int i = 0; i < 11; ++i) {
            std::string desc = descPrefix + std::to_string(i + 1);
            addRewardData(city, rows[i].kind, rows[i].type, 0, 0, rows[i].name, desc.c_str(), rows[i].thumb);
        }
        list->shrink_to_fit();
    };
    fill(CityData::CITYTYPE_BASIC, kTownRows, "reward_base_");
    fill(CityData::CITYTYPE_FARM, kFarmRows, "reward_farm_");
    fill(CityData::CITYTYPE_SKYSCAPE, kTownRows, "reward_build_");
}

void RewardManager::addRewardData(CityData::CITYTYPE city, RewardData::REWARDKIND kind,
                                  RewardData::REWARDTYPE type, int point, int score, const char* nameKey,
                                  const char* descKey, const char* thumb) {
    List* list = listOf(city);
    if (!list) return;
    // The next level follows from the list's length: with four rows present the new one is level
    // 5.
    int level = static_cast<int>(list->size()) + 1;
    RewardData* data = getData(city, level);
    if (!data) {
        auto created = std::make_shared<RewardData>();
        created->setRewardLevel(level);
        // Taken before the move below; moving the shared pointer leaves the record at the same
        // address, so data stays valid.
        data = created.get();
        list->push_back(std::move(created));
    }
    data->setRewardKind(kind);
    data->setRewardType(type);
    data->setRewardPoint(point);
    data->setRewardScore(score);
    // A null key becomes an empty text, since a std::string must not be built from a null pointer.
    data->setRewardName(nameKey ? nameKey : "");
    data->setRewardDesc(descKey ? descKey : "");
    data->setRewardThumb(thumb ? thumb : "");
}

// Searches by the stored level, so level 0 or one past the end gives null. The pointer is borrowed
// from the list.
RewardData* RewardManager::getData(CityData::CITYTYPE city, int level) const {
    const List* list = listOf(city);
    if (!list) return nullptr;
    for (auto& row : *list)
        if (row->getRewardLevel() == level) return row.get();
    return nullptr;
}

// Levels run from 1 without gaps, so the number of rows is also the highest level.
int RewardManager::getLimitLevel(CityData::CITYTYPE city) const {
    const List* list = listOf(city);
    return list ? static_cast<int>(list->size()) : 0;
}

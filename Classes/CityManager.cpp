/*
 * Keeps one record per city kind and finds it by a linear search.
 */
#include "CityManager.h"

CityManager* CityManager::getInstance() {
    static CityManager instance;
    return &instance;
}

void CityManager::initManager() {
    // Destroys the old records, so pointers that getCity handed out before this call become
    // invalid.
    _cities.clear();
    addCityData(CityData::CITYTYPE_NONE, CityData::UPGRADETYPE_WHOLE, 0);
    addCityData(CityData::CITYTYPE_BASIC, CityData::UPGRADETYPE_WHOLE, 11);
    addCityData(CityData::CITYTYPE_FARM, CityData::UPGRADETYPE_WHOLE, 11);
    addCityData(CityData::CITYTYPE_SKYSCAPE, CityData::UPGRADETYPE_FLOORS, 11);
    _cities.shrink_to_fit();
}

void CityManager::addCityData(CityData::CITYTYPE city, CityData::UPGRADETYPE upgrade, int floorCount) {
    // A known kind is updated in place, so pointers to its record stay valid; unique_ptr keeps
    // them valid when the vector grows too.
    CityData* data = getCity(city);
    if (!data) {
        auto created = std::make_unique<CityData>();
        created->setCityType(city);
        data = created.get();
        _cities.push_back(std::move(created));
    }
    data->setUpgradeType(upgrade);
    data->setFloorCount(floorCount);
}

CityData* CityManager::getCity(CityData::CITYTYPE city) const {
    for (auto& data : _cities)
        if (data->getCityType() == city) return data.get();
    return nullptr;
}

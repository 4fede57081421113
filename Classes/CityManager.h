// The catalogue of city kinds and the medium shape counter that rotates the large pictures of the
// basic and farm towns (it carries on from one game to the next).
#pragma once

#include "CityData.h"

#include <memory>
#include <vector>

class CityManager {
public:
    static CityManager* getInstance();

    void initManager();
    // Adds a kind, or updates the record already there.
    void addCityData(CityData::CITYTYPE city, CityData::UPGRADETYPE upgrade, int floorCount);
    // The record of a kind, owned by the catalogue; null for an unknown kind.
    CityData* getCity(CityData::CITYTYPE city) const;

    int getMediumShape() const { return _mediumShape; }
    void increaseMediumShape() { ++_mediumShape; }
    void resetMediumShape() { _mediumShape = 1; }
    void setMediumShape(int shape) { _mediumShape = shape; }

    size_t getCityCount() const { return _cities.size(); }

private:
    int _mediumShape = 1;
    std::vector<std::unique_ptr<CityData>> _cities;
};

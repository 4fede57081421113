// One row of the city catalogue: a city kind, how its buildings grow and the level of their final form.
#pragma once

class CityData {
public:
    typedef int CITYTYPE;
    enum : int {
        CITYTYPE_NONE = 0,
        CITYTYPE_BASIC = 1,
        CITYTYPE_FARM = 2,
        CITYTYPE_SKYSCAPE = 3,
    };
    typedef int UPGRADETYPE;
    enum : int {
        UPGRADETYPE_WHOLE = 0,
        UPGRADETYPE_FLOORS = 1,
    };

    virtual ~CityData() = default;

    virtual CITYTYPE getCityType() const { return _cityType; }
    virtual void setCityType(CITYTYPE type) { _cityType = type; }
    virtual UPGRADETYPE getUpgradeType() const { return _upgradeType; }
    virtual void setUpgradeType(UPGRADETYPE type) { _upgradeType = type; }
    virtual int getFloorCount() const { return _floorCount; }
    virtual void setFloorCount(int count) { _floorCount = count; }

private:
    CITYTYPE _cityType = CITYTYPE_NONE;
    UPGRADETYPE _upgradeType = UPGRADETYPE_WHOLE;
    int _floorCount = 0;
};

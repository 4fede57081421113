// The eleven level rewards of each playable city kind, and the level the running game has reached.
#pragma once

#include "CityData.h"
#include "RewardData.h"

#include <memory>
#include <vector>

class RewardManager {
public:
    static RewardManager* getInstance();

    void initManager();
    // Appends the next level of a city's list (or updates that level when it is already there).
    void addRewardData(CityData::CITYTYPE city, RewardData::REWARDKIND kind, RewardData::REWARDTYPE type,
                       int point, int score, const char* nameKey, const char* descKey, const char* thumb);
    // The row of a level, owned by the catalogue; null for an unknown city or level.
    RewardData* getData(CityData::CITYTYPE city, int level) const;
    // Number of levels of a city kind; 0 for kinds without rewards.
    int getLimitLevel(CityData::CITYTYPE city) const;

    int getCurRewardLevel() const { return _curRewardLevel; }
    void increaseCurRewardLevel() { ++_curRewardLevel; }
    void resetCurRewardLevel() { _curRewardLevel = 1; }
    void setCurRewardLevel(int level) { _curRewardLevel = level; }

private:
    using List = std::vector<std::shared_ptr<RewardData>>;
    List* listOf(CityData::CITYTYPE city);
    const List* listOf(CityData::CITYTYPE city) const;

    int _curRewardLevel = 1;
    List _basicList;
    List _farmList;
    List _skyscapeList;
};

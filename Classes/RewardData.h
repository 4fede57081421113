// One level reward of a city kind: what appears in the city and the texts that announce it.
#pragma once

#include <string>

// A plain record that RewardManager fills and owns, one for each level of a city kind. It does no
// checking of its own, and a new record holds level 0 and the two NONE values until the setters
// are called.
class RewardData {
public:
    // The broad group a reward belongs to. Several types can share one kind: sedan, tractor and
    // ship are all entered as VEHICLE, tree and solar as ROADSIDE.
    enum REWARDKIND : int {
        REWARDKIND_NONE = 0,
        REWARDKIND_VEHICLE = 2,
        REWARDKIND_ROADSIDE = 3,
        REWARDKIND_BUSSTOP = 5,
        REWARDKIND_TRAFFIC = 6,
        REWARDKIND_STREETLAMP = 7,
        REWARDKIND_UPTREE = 8,
    };
    // The exact item within a kind.
    enum REWARDTYPE : int {
        REWARDTYPE_NONE = 0,
        REWARDTYPE_TREE = 2,
        REWARDTYPE_FARMTREE = 3,
        REWARDTYPE_SOLAR = 4,
        REWARDTYPE_TURBINE = 5,
        REWARDTYPE_SCHOOLBUS = 6,
        REWARDTYPE_VAN = 7,
        REWARDTYPE_AMBULANCE = 8,
        REWARDTYPE_SEDAN = 9,
        REWARDTYPE_POLICE = 10,
        REWARDTYPE_TAXI = 11,
        REWARDTYPE_TRACTOR = 12,
        REWARDTYPE_TRUCK = 13,
        REWARDTYPE_ICECREAM = 14,
        REWARDTYPE_BUSSTOP = 15,
        REWARDTYPE_TRAFFIC = 16,
        REWARDTYPE_SHIP = 17,
        REWARDTYPE_STREETLAMP = 18,
        REWARDTYPE_UPTREE = 19,
    };

    virtual ~RewardData() = default;

    // Counted from 1 within a city kind; 0 means not set.
    virtual int getRewardLevel() const { return _rewardLevel; }
    virtual void setRewardLevel(int level) { _rewardLevel = level; }
    virtual REWARDKIND getRewardKind() const { return _rewardKind; }
    virtual void setRewardKind(REWARDKIND kind) { _rewardKind = kind; }
    virtual REWARDTYPE getRewardType() const { return _rewardType; }
    virtual void setRewardType(REWARDTYPE type) { _rewardType = type; }
    // Holds a text key such as "name_busstop", not the words to display; the description works the
    // same way.
    virtual std::string getRewardName() const { return _rewardName; }
    virtual void setRewardName(std::string name) { _rewardName = std::move(name); }
    virtual std::string getRewardDesc() const { return _rewardDesc; }
    virtual void setRewardDesc(std::string desc) { _rewardDesc = std::move(desc); }
    // Resource path of the picture, for example "ui/reward_ship.png".
    virtual std::string getRewardThumb() const { return _rewardThumb; }
    virtual void setRewardThumb(std::string thumb) { _rewardThumb = std::move(thumb); }
    virtual int getRewardScore() const { return _rewardScore; }
    virtual void setRewardScore(int score) { _rewardScore = score; }
    virtual int getRewardPoint() const { return _rewardPoint; }
    virtual void setRewardPoint(int point) { _rewardPoint = point; }

private:
    int _rewardLevel = 0;
    REWARDKIND _rewardKind = REWARDKIND_NONE;
    REWARDTYPE _rewardType = REWARDTYPE_NONE;
    std::string _rewardName;
    std::string _rewardDesc;
    std::string _rewardThumb;
    int _rewardScore = 0;
    int _rewardPoint = 0;
};

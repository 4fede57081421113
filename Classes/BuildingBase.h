// What every building of a lot shares: its slot, group, level and state, the grow-in of a new
// picture, the dust of a build and the shake at the city's limit.
#pragma once

#include "CityData.h"
#include "SavedGame.h"

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

#include <memory>
#include <string>
#include <vector>

class BuildingBase : public eng::Node {
public:
    enum BUILDINGTYPE : int {
        BUILDINGTYPE_EMPTY = 0,
        BUILDINGTYPE_SMALL = 1,
        BUILDINGTYPE_LARGE = 2,
    };

    virtual BUILDINGTYPE getType() const { return _type; }
    virtual void setType(BUILDINGTYPE type) { _type = type; }
    virtual BUILDINGTYPE getPrevType() const { return _prevType; }
    virtual void setPrevType(BUILDINGTYPE type) { _prevType = type; }
    virtual int getLevel() const { return _level; }
    virtual void setLevel(int level) { _level = level; }
    virtual int getIndex() const { return _index; }
    virtual void setIndex(int index) { _index = index; }
    virtual int getSlotX() const { return _slotX; }
    virtual void setSlotX(int x) { _slotX = x; }
    virtual int getSlotY() const { return _slotY; }
    virtual void setSlotY(int y) { _slotY = y; }
    virtual bool getLeft() const { return _left; }
    virtual void setLeft(bool left) { _left = left; }
    virtual int getGroup() const { return _group; }
    virtual void setGroup(int group) { _group = group; }
    virtual bool getGroupRoot() const { return _groupRoot; }
    virtual void setGroupRoot(bool root) { _groupRoot = root; }
    virtual int getOrder() const { return _order; }
    virtual void setOrder(int order) { _order = order; }
    virtual bool getReady() const { return _ready; }
    virtual void setReady(bool ready) { _ready = ready; }
    virtual bool getNeedSound() const { return _needSound; }
    virtual void setNeedSound(bool need) { _needSound = need; }
    virtual int getShapeType() const { return _shapeType; }
    virtual void setShapeType(int shape) { _shapeType = shape; }
    virtual bool getWillUpgrade() const { return _willUpgrade; }
    virtual void setWillUpgrade(bool will) { _willUpgrade = will; }
    virtual BUILDINGTYPE getWillType() const { return _willType; }
    virtual void setWillType(BUILDINGTYPE type) { _willType = type; }

    // Grow-in of a new picture: rises from flat with an elastic spring and a small shake.
    virtual void showBuilding(eng::Node* picture);
    virtual void showBuildEffect(float delay);
    virtual void showBuildEffectDone();
    virtual void initialize(CityData* city);
    virtual void clearNodes() {}
    virtual void processUpgrade() {}
    virtual void processFloor() {}
    // Shakes every picture once: the city is complete and cannot grow further.
    virtual void showLimitBuilding();
    virtual int getTypeCount() const { return 6; }
    // Every picture the coming growth step may give the building (whichever shape it takes), so the
    // city can have them decoded while the buildings jump.
    virtual std::vector<std::string> getUpgradePictures() const { return {}; }
    // The frames of the dust a growth step raises.
    static std::vector<std::string> getBuildEffectPictures();

    // What the building shows, for a saved game, and that state rebuilt on a new building at once,
    // without any grow-in (the slot, kind and level fields are set by the city).
    virtual void savePictures(SavedBuilding& /*out*/) const {}
    virtual void restorePictures(const SavedBuilding& /*in*/) {}
    // While on, new pictures stand at once: no grow-in and no dust (a restored city).
    void setInstant(bool instant) { _instant = instant; }
    bool isInstant() const { return _instant; }

    // Picture directory word of the city kind: "basic", "farm" or "build".
    std::string getPathPrefix() const;
    static std::string getPathPrefix(int kind);
    // The lot every building shows from a game's first frame.
    std::string getBaseFrameName() const;
    static std::string getBaseFrameName(int kind);
    int getFloorCount() const { return _city ? _city->getFloorCount() : 0; }
    CityData* getCityData() const { return _city; }
    eng::Sprite* getBuildEffect() const { return _buildEffect; }

protected:
    // Makes one picture of the building: bottom centre on (width / 2, y), `widthFactor` times the
    // building's width. Logs `message` with the name and returns null when the file is missing.
    eng::Sprite* addPicture(const std::string& name, const char* message, float widthFactor, float y = 0,
                            int z = 0, bool invisible = false);
    static void removePicture(eng::Sprite*& picture);

private:
    BUILDINGTYPE _type = BUILDINGTYPE_EMPTY;
    BUILDINGTYPE _prevType = BUILDINGTYPE_EMPTY;
    int _level = 1;
    int _index = -1;
    int _slotX = -1;
    int _slotY = -1;
    bool _left = false;
    int _group = -1;
    bool _groupRoot = false;
    int _order = 0;
    bool _ready = true;
    bool _needSound = false;
    int _shapeType = 1;
    bool _willUpgrade = false;
    BUILDINGTYPE _willType = BUILDINGTYPE_EMPTY;
    CityData* _city = nullptr;
    eng::Sprite* _buildEffect = nullptr;
    bool _instant = false;
};

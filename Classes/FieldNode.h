// One terrain cell of the city grid: its kind, slot, drawing order and picture.
#pragma once

#include "CityData.h"

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

#include <memory>
#include <string>

class FieldNode : public eng::Node {
public:
    enum FieldType : int {
        FIELD_NONE = 0,
        FIELD_BASE = 1,
        FIELD_GRASS = 2,
        FIELD_RESERVED = 3,
        FIELD_ROAD_LEFT = 4,
        FIELD_ROAD_RIGHT = 5,
        FIELD_ROAD_WALK_LEFT = 6,
        FIELD_ROAD_WALK_RIGHT = 7,
        FIELD_CONER_UP = 8,
        FIELD_CONER_DOWN = 9,
        FIELD_CONER_LEFT = 10,
        FIELD_CONER_RIGHT = 11,
        FIELD_FORK_LEFT_UP = 12,
        FIELD_FORK_LEFT_DOWN = 13,
        FIELD_FORK_RIGHT_UP = 14,
        FIELD_FORK_RIGHT_DOWN = 15,
        FIELD_ROAD_CROSS = 16,
        FIELD_RIVER_UP = 17,
        FIELD_RIVER_DOWN = 18,
        FIELD_RIVER = 19,
    };

    static std::unique_ptr<FieldNode> create() { return std::make_unique<FieldNode>(); }

    void initialize(FieldType type, int x, int y, CityData* city);
    void createFieldNode(FieldType type);
    void removeFieldNode();
    // "fields/" and the terrain directory of the city kind.
    std::string getPathPrefix() const;
    static std::string getPathPrefix(int cityType);

    // The picture file of a kind; empty for kinds without one.
    static const char* getFileName(FieldType type);
    // Corners, junctions, the crossroads and the river: where a vehicle may turn.
    static bool isPointType(FieldType type) { return type > FIELD_ROAD_WALK_RIGHT; }

    virtual FieldType getType() const { return _type; }
    virtual void setType(FieldType type) { _type = type; }
    virtual bool getPointNode() const { return _pointNode; }
    virtual void setPointNode(bool point) { _pointNode = point; }
    virtual int getSlotX() const { return _slotX; }
    virtual void setSlotX(int x) { _slotX = x; }
    virtual int getSlotY() const { return _slotY; }
    virtual void setSlotY(int y) { _slotY = y; }
    virtual int getOrder() const { return _order; }
    virtual void setOrder(int order) { _order = order; }

    eng::Sprite* getSprite() const { return _sprite; }

private:
    FieldType _type = FIELD_NONE;
    bool _pointNode = false;
    int _slotX = -1;
    int _slotY = -1;
    int _order = 0;
    eng::Sprite* _sprite = nullptr;
    CityData* _city = nullptr;
};

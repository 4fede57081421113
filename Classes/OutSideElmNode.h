// One decoration standing on a cell: a tree, solar panels, a turbine, a bus stop, a traffic light,
// a street lamp or the lighthouse. Its picture grows in from flat; the turbine keeps turning.
#pragma once

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

#include <memory>
#include <string>

class OutSideElmNode : public eng::Node {
public:
    enum NODETYPE : int {
        ELM_NONE = 0,
        ELM_TREE_01 = 1,
        ELM_TREE_02 = 2,
        ELM_FARM_TREE_01 = 3,
        ELM_FARM_TREE_02 = 4,
        ELM_SOLAR_POWER = 5,
        ELM_BUSSTOP_LEFT = 6,
        ELM_BUSSTOP_RIGHT = 7,
        ELM_TRAFFIC_CENTER = 8,
        ELM_TRAFFIC_DOWN = 9,
        ELM_TRAFFIC_LEFT = 10,
        ELM_TRAFFIC_RIGHT = 11,
        ELM_TURBINE = 12,
        ELM_ADPANNEL = 13,
        ELM_LIGHTHOUSE = 14,
        ELM_STREETLAMP = 15,
        ELM_TREE_UP = 16,
    };

    static std::unique_ptr<OutSideElmNode> create() { return std::make_unique<OutSideElmNode>(); }

    // The picture grows in from flat, or stands at once (a restored city).
    void initialize(NODETYPE type, bool growIn = true);
    void createBaseNode(NODETYPE type, bool growIn = true);
    void removeBaseNode();
    void playTurbineAnim();
    // The picture of a kind; empty for ELM_NONE.
    static std::string getFrameName(NODETYPE type);

    virtual NODETYPE getType() const { return _type; }
    virtual void setType(NODETYPE type) { _type = type; }
    // The city cell it stands on.
    virtual int getSlotX() const { return _slotX; }
    virtual void setSlotX(int x) { _slotX = x; }
    virtual int getSlotY() const { return _slotY; }
    virtual void setSlotY(int y) { _slotY = y; }

    eng::Sprite* getBaseNode() const { return _baseNode; }

private:
    NODETYPE _type = ELM_NONE;
    int _slotX = 0;
    int _slotY = 0;
    eng::Sprite* _baseNode = nullptr;
};

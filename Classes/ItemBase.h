// Something the city tosses up for a moment; only knows its item type.
#pragma once

#include "engine/core/Node.h"

#include <memory>

class ItemBase : public eng::Node {
public:
    typedef int ITEMTYPE;
    enum : int {
        ITEM_NONE = 0,
        ITEM_COIN = 1,
    };

    virtual void initialize(ITEMTYPE type) { _type = type; }

    virtual ITEMTYPE getType() const { return _type; }
    virtual void setType(ITEMTYPE type) { _type = type; }

private:
    ITEMTYPE _type = ITEM_NONE;
};

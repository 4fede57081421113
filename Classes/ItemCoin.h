// A spinning coin that a complete city's buildings toss when asked to grow further.
#pragma once

#include "ItemBase.h"

#include "engine/core/Sprite.h"

#include <memory>

class ItemCoin : public ItemBase {
public:
    static std::unique_ptr<ItemCoin> create() { return std::make_unique<ItemCoin>(); }

    void initialize(ITEMTYPE type) override;
    void createBaseNode();
    void removeBaseNode();
    void playAnimation();

    eng::Sprite* getBaseNode() const { return _baseNode; }

private:
    eng::Sprite* _baseNode = nullptr;
};

/*
 * Fits a coin picture into the node's box and loops it through its spin pictures; the content size
 * must be set before initialize, because the picture is fitted to it.
 */
#include "ItemCoin.h"

#include "GamePicture.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

void ItemCoin::initialize(ITEMTYPE type) {
    ItemBase::initialize(type);
    createBaseNode();
    playAnimation();
}

void ItemCoin::createBaseNode() {
    removeBaseNode();
    auto picture = GamePicture::createFitted("items/coin/1.png", contentSize(), {0.5f, 0.5f},
                                             "Could not found file : %s");
    if (!picture) return;
    _baseNode = addChild(std::move(picture));
}

void ItemCoin::removeBaseNode() {
    if (!_baseNode) return;
    _baseNode->removeFromParent();
    _baseNode = nullptr;
}

void ItemCoin::playAnimation() {
    if (!_baseNode) return;
    // Picture 2 is listed again after 3, so the loop swings 1, 2, 3, 2 and meets 1 again without a
    // jump.
    auto spin = eng::Animation::fromNames(
        {"items/coin/1.png", "items/coin/2.png", "items/coin/3.png", "items/coin/2.png"}, 0.1);
    if (spin->frames.empty()) return;
    _baseNode->runAction(eng::RepeatForever::create([spin] { return eng::Animate::create(spin); }));
}

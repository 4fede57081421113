#include "ItemCoin.h"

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
    const char* name = "items/coin/1.png";
    if (!eng::files().isResourceFile(name)) {
        eng::logf("Could not found file : %s", name);
        return;
    }
    auto picture = eng::Sprite::create(name);
    if (!picture) return;
    eng::Size cs = contentSize();
    picture->setAnchorPoint({0.5f, 0.5f});
    if (picture->contentSize().width > 0) picture->setScale(cs.width / picture->contentSize().width);
    picture->setPosition(cs.width * 0.5f, cs.height * 0.5f);
    _baseNode = addChild(std::move(picture));
}

void ItemCoin::removeBaseNode() {
    if (!_baseNode) return;
    _baseNode->removeFromParent();
    _baseNode = nullptr;
}

void ItemCoin::playAnimation() {
    if (!_baseNode) return;
    auto spin = eng::Animation::fromNames(
        {"items/coin/1.png", "items/coin/2.png", "items/coin/3.png", "items/coin/2.png"}, 0.1);
    if (spin->frames.empty()) return;
    _baseNode->runAction(eng::RepeatForever::create([spin] { return eng::Animate::create(spin); }));
}

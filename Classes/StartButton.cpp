#include "StartButton.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace {

constexpr const char* kHoverName = "ui/button_start_h.png";

} // namespace

void StartButton::initialize(BUTTONTYPE type) {
    setType(type);
    createBaseNode(type);
    createIconNode(type);
    updateRect();
}

const char* StartButton::getBaseName(BUTTONTYPE type) {
    switch (type) {
    case BUTTON_BASIC:
        return "ui/button_start_1.png";
    case BUTTON_FARM:
        return "ui/button_start_2.png";
    case BUTTON_SKYSCAPE:
        return "ui/button_start_3.png";
    default:
        return nullptr;
    }
}

const char* StartButton::getIconName(BUTTONTYPE type) {
    switch (type) {
    case BUTTON_BASIC:
        return "ui/icon_start_basic.png";
    case BUTTON_FARM:
        return "ui/icon_start_farm.png";
    case BUTTON_SKYSCAPE:
        return "ui/icon_start_building.png";
    default:
        return nullptr;
    }
}

void StartButton::createBaseNode(BUTTONTYPE type) {
    removeBaseNode();
    const char* name = getBaseName(type);
    if (!name || !eng::files().isResourceFile(name)) {
        eng::logf("Could not found file : %s", name ? name : "");
        return;
    }
    auto base = eng::Sprite::create(name);
    if (!base || base->contentSize().width <= 0) return;
    float scale = contentSize().width / base->contentSize().width;
    base->setAnchorPoint({0, 0});
    base->setScale(scale);
    base->setPosition(0, 0);
    setContentSize({base->contentSize().width * scale, base->contentSize().height * scale});
    _baseNode = addChild(std::move(base), 0);

    if (!eng::files().isResourceFile(kHoverName)) {
        eng::logf("Could not found hover file : %s", kHoverName);
        return;
    }
    auto hover = eng::Sprite::create(kHoverName);
    if (!hover) return;
    hover->setAnchorPoint({0, 0});
    hover->setScale(scale);
    hover->setPosition(0, 0);
    hover->setOpacity(0);
    _hoverNode = addChild(std::move(hover), 1);
}

void StartButton::createIconNode(BUTTONTYPE type) {
    removeIconNode();
    const char* name = getIconName(type);
    if (!name || !eng::files().isResourceFile(name)) {
        eng::logf("Could not found file : %s", name ? name : "");
        return;
    }
    auto icon = eng::Sprite::create(name);
    if (!icon) return;
    // Drawn to the same frame as the base.
    icon->setAnchorPoint({0, 0});
    icon->setPosition(0, 0);
    icon->setScale(_baseNode                       ? _baseNode->scale()
                   : icon->contentSize().width > 0 ? contentSize().width / icon->contentSize().width
                                                   : 1.0f);
    _iconNode = addChild(std::move(icon), 2);
}

void StartButton::updateRect() {
    float w = contentSize().width, h = contentSize().height;
    _triangle1 = {eng::Vec2(0.0476f * w, 0), eng::Vec2(0.0476f * w, 0.3888f * h), eng::Vec2(w, 0.972f * h)};
    _triangle2 = {eng::Vec2(0.0476f * w, 0), eng::Vec2(w, 0.972f * h), eng::Vec2(w, 0.583f * h)};
}

void StartButton::select() {
    if (!_hoverNode) return;
    _hoverNode->stopAllActions();
    _hoverNode->runAction(eng::FadeTo::create(0.1, 255));
}

void StartButton::unselect() {
    if (!_hoverNode) return;
    _hoverNode->stopAllActions();
    _hoverNode->runAction(eng::FadeTo::create(0.1, 0));
}

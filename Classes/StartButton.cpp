#include "StartButton.h"

#include "engine/core/Actions.h"

namespace {

constexpr const char* kHoverName = "ui/button_start_h.png";

} // namespace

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
    createFacePictures(getBaseName(type), kHoverName, {0, 0}, {255, 255, 255});
}

void StartButton::createIconNode(BUTTONTYPE type) {
    removeIconNode();
    auto icon = loadIcon(getIconName(type));
    if (!icon) return;
    // Drawn to the same frame as the base.
    icon->setAnchorPoint({0, 0});
    icon->setPosition(0, 0);
    icon->setScale(_baseNode                       ? _baseNode->scale()
                   : icon->contentSize().width > 0 ? contentSize().width / icon->contentSize().width
                                                   : 1.0f);
    _iconNode = addChild(std::move(icon), kIconZ);
}

void StartButton::updateRect() {
    float w = contentSize().width, h = contentSize().height;
    _triangle1 = {eng::Vec2(0.0476f * w, 0), eng::Vec2(0.0476f * w, 0.3888f * h), eng::Vec2(w, 0.972f * h)};
    _triangle2 = {eng::Vec2(0.0476f * w, 0), eng::Vec2(w, 0.972f * h), eng::Vec2(w, 0.583f * h)};
}

void StartButton::select() {
    restartAction(_hoverNode, eng::FadeTo::create(0.1, 255));
}

void StartButton::unselect() {
    restartAction(_hoverNode, eng::FadeTo::create(0.1, 0));
}

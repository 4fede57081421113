/*
 * Picks the pictures for one city kind and leaves building, fading and hit testing to FaceButton.
 * The base differs by kind while the hover picture is shared, and the two triangles passed to the
 * constructor meet along one diagonal, so together they form a single slanted parallelogram. The
 * base should be created before the icon, because the icon copies the base's scale.
 */
#include "StartButton.h"


namespace {

constexpr const char* kHoverName = "ui/button_start_h.png";

// The slanted front of the block; a press only fades the hover picture in.
const FaceButton::Shape kShape{{eng::Vec2(0.0476f, 0), eng::Vec2(0.0476f, 0.3888f), eng::Vec2(1, 0.972f)},
                               {eng::Vec2(0.0476f, 0), eng::Vec2(1, 0.972f), eng::Vec2(1, 0.583f)},
                               false,
                               {0, 0}};

} // namespace

StartButton::StartButton() : FaceButton(kShape) {}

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
    // Removed before loading, so a failed load leaves the button without an icon instead of with
    // the previous kind's.
    removeIconNode();
    auto icon = loadIcon(getIconName(type));
    if (!icon) return;
    // Drawn to the same frame as the base.
    icon->setAnchorPoint({0, 0});
    icon->setPosition(0, 0);
    // Without a base the icon is fitted to the button's width: a 400 wide picture on a 100 wide
    // button gets 0.25. A picture of zero width keeps scale 1, which avoids dividing by zero.
    icon->setScale(_baseNode                       ? _baseNode->scale()
                   : icon->contentSize().width > 0 ? contentSize().width / icon->contentSize().width
                                                   : 1.0f);
    addIcon(std::move(icon));
}

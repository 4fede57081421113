/*
 * Supplies the pictures, colours and press shape that make a FaceButton into a board button,
 * chosen by its type number. The icon table also decides which types exist: a type without an icon
 * gets no base picture either. A new type therefore needs an entry in both getIconName and
 * getTypeColor.
 */
#include "BlockButton.h"


namespace {

constexpr const char* kBaseName = "ui/button_tilefield_l.png";
constexpr const char* kHoverName = "ui/button_tilefield_l_h.png";

// The side face of the block; a press swaps the base for the hover picture and nudges the icon.
const FaceButton::Shape kShape{{eng::Vec2(0, 0.318f), eng::Vec2(0, 0.954f), eng::Vec2(0.8695f, 0.636f)},
                               {eng::Vec2(0, 0.318f), eng::Vec2(0.8695f, 0.636f), eng::Vec2(0.8695f, 0)},
                               true,
                               {0.0575f, 0.015f}};

} // namespace

BlockButton::BlockButton() : FaceButton(kShape) {}

const char* BlockButton::getIconName(BUTTONTYPE type) {
    switch (type) {
    case BUTTON_GAME_OPTION:
    case BUTTON_MAIN_OPTION:
        return "ui/icon_tile_option.png";
    case BUTTON_HOME:
        return "ui/icon_tile_home.png";
    // Both restart buttons share this icon but differ in colour: type 3 gets {96, 96, 132} and
    // type 10 gets {82, 114, 114}.
    case BUTTON_RESTART:
    case BUTTON_RESTART_MENU:
        return "ui/icon_tile_restart.png";
    case BUTTON_LEADERBOARD:
        return "ui/icon_tile_leaderboard.png";
    case BUTTON_SHARE:
        return "ui/icon_tile_share.png";
    case BUTTON_GALLERY:
        return "ui/icon_tile_gallery.png";
    default:
        return nullptr;
    }
}

eng::Color3B BlockButton::getTypeColor(BUTTONTYPE type) {
    switch (type) {
    case BUTTON_GAME_OPTION:
    case BUTTON_HOME:
    case BUTTON_RESTART:
    case BUTTON_MAIN_OPTION:
        return {96, 96, 132};
    case BUTTON_LEADERBOARD:
        return {113, 82, 115};
    case BUTTON_SHARE:
    case BUTTON_GALLERY:
    case BUTTON_RESTART_MENU:
        return {82, 114, 114};
    default:
        return {255, 255, 255};
    }
}

void BlockButton::createBaseNode(BUTTONTYPE type) {
    // Types outside the table have no base picture name at all.
    createFacePictures(getIconName(type) ? kBaseName : "", kHoverName, {0.5f, 0.5f}, getTypeColor(type));
}

void BlockButton::createIconNode(BUTTONTYPE type) {
    // The former icon goes first, so a repeated call does not stack icons and a type without one
    // ends up bare.
    removeIconNode();
    auto icon = loadIcon(getIconName(type));
    // The height is a divisor below, so an empty picture must stop here.
    if (!icon || icon->contentSize().height <= 0) return;
    eng::Size cs = contentSize();
    icon->setAnchorPoint({0.5f, 0.5f});
    // Height sets the scale and width follows: a picture 64 high on a button 32 high is scaled by
    // 0.5.
    icon->setScale(cs.height / icon->contentSize().height);
    icon->setPosition(cs.width / 2, cs.height / 2);
    icon->setOpacity(200);
    addIcon(std::move(icon));
}

#include "BlockButton.h"

#include "engine/core/Actions.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace {

constexpr const char* kBaseName = "ui/button_tilefield_l.png";
constexpr const char* kHoverName = "ui/button_tilefield_l_h.png";

} // namespace

void BlockButton::initialize(BUTTONTYPE type) {
    setType(type);
    createBaseNode(type);
    createIconNode(type);
    updateRect();
}

const char* BlockButton::getIconName(BUTTONTYPE type) {
    switch (type) {
    case BUTTON_GAME_OPTION:
    case BUTTON_MAIN_OPTION:
        return "ui/icon_tile_option.png";
    case BUTTON_HOME:
        return "ui/icon_tile_home.png";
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
    removeBaseNode();
    // Types outside the table have no base picture name at all.
    const char* baseName = getIconName(type) ? kBaseName : "";
    if (!eng::files().isResourceFile(baseName)) {
        eng::logf("Could not found file : %s", baseName);
        return;
    }
    auto base = eng::Sprite::create(baseName);
    if (!base || base->contentSize().width <= 0) return;
    float scale = contentSize().width / base->contentSize().width;
    base->setAnchorPoint({0.5f, 0.5f});
    base->setScale(scale);
    setContentSize({base->contentSize().width * scale, base->contentSize().height * scale});
    eng::Size cs = contentSize();
    base->setPosition(cs.width / 2, cs.height / 2);
    base->setColor(getTypeColor(type));
    _baseNode = addChild(std::move(base), 0);

    if (!eng::files().isResourceFile(kHoverName)) {
        eng::logf("Could not found hover file : %s", kHoverName);
        return;
    }
    auto hover = eng::Sprite::create(kHoverName);
    if (!hover) return;
    hover->setAnchorPoint({0.5f, 0.5f});
    hover->setScale(scale);
    hover->setPosition(cs.width / 2, cs.height / 2);
    hover->setColor(getTypeColor(type));
    hover->setOpacity(0);
    _hoverNode = addChild(std::move(hover), 1);
}

void BlockButton::createIconNode(BUTTONTYPE type) {
    removeIconNode();
    const char* name = getIconName(type);
    if (!name || !eng::files().isResourceFile(name)) {
        eng::logf("Could not found file : %s", name ? name : "");
        return;
    }
    auto icon = eng::Sprite::create(name);
    if (!icon || icon->contentSize().height <= 0) return;
    eng::Size cs = contentSize();
    icon->setAnchorPoint({0.5f, 0.5f});
    icon->setScale(cs.height / icon->contentSize().height);
    icon->setPosition(cs.width / 2, cs.height / 2);
    icon->setOpacity(200);
    _iconNode = addChild(std::move(icon), 2);
}

void BlockButton::updateRect() {
    float w = contentSize().width, h = contentSize().height;
    _triangle1 = {eng::Vec2(0, 0.318f * h), eng::Vec2(0, 0.954f * h), eng::Vec2(0.8695f * w, 0.636f * h)};
    _triangle2 = {eng::Vec2(0, 0.318f * h), eng::Vec2(0.8695f * w, 0.636f * h), eng::Vec2(0.8695f * w, 0)};
}

void BlockButton::select() {
    eng::Size cs = contentSize();
    if (_hoverNode) {
        _hoverNode->stopAllActions();
        _hoverNode->runAction(eng::FadeTo::create(0.1, 255));
    }
    if (_baseNode) {
        _baseNode->stopAllActions();
        _baseNode->runAction(eng::FadeTo::create(0.1, 0));
    }
    if (_iconNode) {
        _iconNode->stopAllActions();
        _iconNode->runAction(eng::MoveTo::create(
            0.1, {cs.width / 2 + 0.0575f * cs.width, cs.height / 2 + 0.015f * cs.height}));
    }
}

void BlockButton::unselect() {
    eng::Size cs = contentSize();
    if (_hoverNode) {
        _hoverNode->stopAllActions();
        _hoverNode->runAction(eng::FadeTo::create(0.1, 0));
    }
    if (_baseNode) {
        _baseNode->stopAllActions();
        _baseNode->runAction(eng::FadeTo::create(0.1, 255));
    }
    if (_iconNode) {
        _iconNode->stopAllActions();
        _iconNode->runAction(eng::MoveTo::create(0.1, {cs.width / 2, cs.height / 2}));
    }
}

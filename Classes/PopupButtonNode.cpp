/*
 * Builds a popup button from up to three optional parts: a tinted frame chosen by direction, a
 * text chosen by type, and a close icon. Each part is created from the button's content size, so
 * that size must be set before initialize(). Pressing darkens the frame and shrinks the text and
 * icon to 90%; releasing animates them back to their resting values.
 */
#include "PopupButtonNode.h"

#include "GameConstants.h"
#include "LayerBase.h"
#include "StringManager.h"

#include "engine/core/Actions.h"

namespace {

constexpr eng::Color3B kFrameColor{24, 89, 93};
constexpr eng::Color3B kIconFrameColor{89, 64, 29};

eng::Color3B darker(eng::Color3B c, int by) {
    // Stops at 0 instead of wrapping round. Taking 15 from (24, 89, 93) gives (9, 74, 78); taking
    // 30 would leave red at 0.
    auto ch = [by](uint8_t v) { return static_cast<uint8_t>(v > by ? v - by : 0); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

} // namespace

void PopupButtonNode::initialize(BUTTONTYPE type, DIRTYPE dir) {
    // The type is stored first because getBaseColor() reads it while the frame is being made.
    setType(type);
    createFrameNode(type, dir);
    createTextNode(type, dir);
    createIconNode(type, dir);
}

eng::Color3B PopupButtonNode::getBaseColor() const {
    return _type == BUTTON_CLOSE_ICON ? kIconFrameColor : kFrameColor;
}

const char* PopupButtonNode::getTextKey(BUTTONTYPE type) {
    switch (type) {
    case BUTTON_RETRY:
        return "button_retry";
    case BUTTON_CONTINUE:
        return "button_continue_clear";
    case BUTTON_RATE:
        return "button_rate";
    case BUTTON_CLOSE:
        return "button_close";
    case BUTTON_OK:
        return "button_ok";
    case BUTTON_YES:
        return "button_yes";
    case BUTTON_NO:
        return "button_no";
    case BUTTON_CANCEL:
        return "button_cancel";
    default:
        // Null means the type has no text, as with the close icon, and createTextNode() then adds
        // no label.
        return nullptr;
    }
}

float PopupButtonNode::getFontScale(BUTTONTYPE type) {
    // A fraction of the button's height: at a height of 100 the rate button's font size is 25 and
    // the others' is 30.
    return type == BUTTON_RATE ? 0.25f : 0.3f;
}

const char* PopupButtonNode::getFrameName(DIRTYPE dir) {
    switch (dir) {
    case DIRTYPE_LEFT:
        return "ui/frame_button_left.png";
    case DIRTYPE_RIGHT:
        return "ui/frame_button_right.png";
    case DIRTYPE_UP:
        return "ui/frame_button_up.png";
    case DIRTYPE_DOWN:
        return "ui/frame_button_down.png";
    default:
        return nullptr;
    }
}

void PopupButtonNode::createFrameNode(BUTTONTYPE /*type*/, DIRTYPE dir) {
    removeFrameNode();
    const char* name = getFrameName(dir);
    // An unknown direction leaves the button without a frame, though its text or icon is still
    // created.
    if (!name) return;
    auto frame = LayerBase::createNineSlicePicture(name);
    if (!frame) return;
    eng::Size cs = contentSize();
    frame->setAnchorPoint({0.5f, 0.5f});
    frame->setContentSize(cs);
    frame->setPosition(cs.width / 2, cs.height / 2);
    frame->setColor(getBaseColor());
    _frameNode = addChild(std::move(frame));
}

void PopupButtonNode::createTextNode(BUTTONTYPE type, DIRTYPE /*dir*/) {
    removeTextNode();
    const char* key = getTextKey(type);
    if (!key) return;
    eng::Size cs = contentSize();
    auto label =
        eng::Label::create(StringManager::getInstance()->getString(key), kFontBold,
                           getFontScale(type) * cs.height, cs, eng::HAlign::Center, eng::VAlign::Center);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(cs.width / 2, cs.height / 2);
    // The continue button stands out with yellow text, a red glow and full opacity; other texts
    // are slightly see-through.
    if (type == BUTTON_CONTINUE) {
        label->setTextColor({255, 255, 0, 255});
        label->enableGlow({255, 0, 0, 255});
        label->setOpacity(255);
    } else {
        label->setOpacity(200);
    }
    _textNode = addChild(std::move(label));
}

void PopupButtonNode::createIconNode(BUTTONTYPE type, DIRTYPE /*dir*/) {
    removeIconNode();
    if (type != BUTTON_CLOSE_ICON) return;
    auto icon = LayerBase::createPicture("ui/icon_close.png");
    if (!icon) return;
    eng::Size cs = contentSize();
    icon->setAnchorPoint({0.5f, 0.5f});
    icon->setPosition(cs.width / 2, cs.height / 2);
    _iconNode = addChild(std::move(icon));
    // The scale can only be set after _iconNode is assigned, since iconScale() measures that node
    // and returns 1 without it.
    _iconNode->setScale(iconScale());
}

float PopupButtonNode::iconScale() const {
    // The width check also prevents a division by zero for an empty picture.
    if (!_iconNode || _iconNode->contentSize().width <= 0) return 1;
    // Fits the icon by width alone: a 120 wide picture on a 60 wide button gets 0.5.
    return contentSize().width / _iconNode->contentSize().width;
}

void PopupButtonNode::removeFrameNode() {
    if (!_frameNode) return;
    _frameNode->removeFromParent();
    _frameNode = nullptr;
}

void PopupButtonNode::removeTextNode() {
    if (!_textNode) return;
    _textNode->removeFromParent();
    _textNode = nullptr;
}

void PopupButtonNode::removeIconNode() {
    if (!_iconNode) return;
    _iconNode->removeFromParent();
    _iconNode = nullptr;
}

void PopupButtonNode::select() {
    // The target comes from the base colour, not the current tint, so repeated presses do not get
    // darker and darker.
    restartAction(_frameNode, eng::TintTo::create(0.1, darker(getBaseColor(), 15)));
    restartAction(_textNode, eng::ScaleTo::create(0.1, 0.9f));
    // The icon shrinks from its fitted scale, so one resting at 0.5 goes to 0.45, not 0.9.
    restartAction(_iconNode, eng::ScaleTo::create(0.1, iconScale() * 0.9f));
}

// The targets are fixed resting values, so this also suits a button that was not pressed;
// OptionLayer calls it on all its listed buttons at each release.
void PopupButtonNode::unselect() {
    restartAction(_frameNode, eng::TintTo::create(0.2, getBaseColor()));
    restartAction(_textNode, eng::ScaleTo::create(0.1, 1.0f));
    restartAction(_iconNode, eng::ScaleTo::create(0.2, iconScale()));
}

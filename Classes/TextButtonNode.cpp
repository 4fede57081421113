/*
 * Lays a tinted frame and a centred caption over the button's content size and darkens the frame
 * while the button is selected. Both parts are measured when they are created, so a later change
 * of size needs createFrameNode and createTextNode again. A type without a text key gets a frame
 * but no caption.
 */
#include "TextButtonNode.h"

#include "GameConstants.h"
#include "LayerBase.h"
#include "StringManager.h"

#include "engine/core/Actions.h"

namespace {

constexpr eng::Color3B kFrameColor{71, 114, 58};
constexpr eng::Color3B kPressedColor{56, 99, 43};

} // namespace

void TextButtonNode::initialize(BUTTONTYPE type) {
    // Stored because unselect later asks for the frame colour by _type.
    setType(type);
    createFrameNode(type);
    createTextNode(type);
}

eng::Color3B TextButtonNode::getFrameColor(BUTTONTYPE /*type*/) {
    return kFrameColor;
}

const char* TextButtonNode::getTextKey(BUTTONTYPE type) {
    switch (type) {
    case BUTTON_LEADERBOARD:
        return "button_leaderboard";
    case BUTTON_MOREAPP:
        return "button_moreapp";
    case BUTTON_SHARE:
        return "button_share";
    case BUTTON_HELP:
        return "button_help";
    default:
        return nullptr;
    }
}

void TextButtonNode::createFrameNode(BUTTONTYPE type) {
    // Removing the old frame first makes the method repeatable; if the picture cannot be loaded,
    // _frameNode stays null.
    removeFrameNode();
    auto frame = LayerBase::createNineSlicePicture("ui/button_scale.png");
    if (!frame) return;
    eng::Size cs = contentSize();
    frame->setAnchorPoint({0.5f, 0.5f});
    frame->setContentSize(cs);
    frame->setPosition(cs.width / 2, cs.height / 2);
    frame->setColor(getFrameColor(type));
    _frameNode = addChild(std::move(frame));
}

void TextButtonNode::createTextNode(BUTTONTYPE type) {
    removeTextNode();
    const char* key = getTextKey(type);
    if (!key) return;
    eng::Size cs = contentSize();
    // The font follows the height, so a button 100 high gets size 35, and the label box is the
    // whole button so that the alignment centres the text.
    auto label = eng::Label::create(StringManager::getInstance()->getString(key), kFontBold,
                                    0.35f * cs.height, cs, eng::HAlign::Center, eng::VAlign::Center);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(cs.width / 2, cs.height / 2);
    label->setOpacity(200);
    _textNode = addChild(std::move(label));
}

void TextButtonNode::removeFrameNode() {
    if (!_frameNode) return;
    _frameNode->removeFromParent();
    _frameNode = nullptr;
}

void TextButtonNode::removeTextNode() {
    if (!_textNode) return;
    _textNode->removeFromParent();
    _textNode = nullptr;
}

void TextButtonNode::select() {
    restartAction(_frameNode, eng::TintTo::create(0.1, kPressedColor));
}

// Returns to the colour createFrameNode used, over 0.2 seconds against 0.1 for the press.
void TextButtonNode::unselect() {
    restartAction(_frameNode, eng::TintTo::create(0.2, getFrameColor(_type)));
}

/*
 * Lays out a modal box inside the layer's content size, plays its entrance and turns a press on a
 * button into a call of the matching stored action. Setup runs from the frame to the text to the
 * buttons, because the later pieces take their size and place from the rectangle the frame leaves
 * in _frameRect. Text and buttons are created hidden and wait for onShowDone to bring them in. A
 * touch is remembered in _pressed between its begin and its end, and the action runs only at the
 * end.
 */
#include "MessageBoxLayer.h"

#include "AudioManager.h"
#include "GameConstants.h"
#include "PopupButtonNode.h"

#include "engine/core/Actions.h"

void MessageBoxLayer::onInitialize(LAYERTYPE type, MESSAGEBOXTYPE kind, const std::string& text,
                                   std::function<void()> first, std::function<void()> second) {
    setLayerType(type);
    createFrameNode();
    createMessageNode(text);
    createButtonNodes(kind);
    _action1 = std::move(first);
    _action2 = std::move(second);
}

eng::Rect MessageBoxLayer::frameBox() const {
    return _frameRect;
}

// On a layer 1000 wide and 1600 high the frame is asked to be 800 by 560, with its lower left
// corner at (100, 520).
void MessageBoxLayer::createFrameNode() {
    removeFrameNode();
    eng::Size cs = contentSize();
    eng::Size frameSize{0.8f * cs.width, 0.56f * cs.width};
    _frameRect = {cs.width / 2 - frameSize.width / 2, cs.height / 2 - frameSize.height / 2, frameSize.width,
                  frameSize.height};
    createPopupFrame(frameSize, frameSize.height + cs.width - frameSize.width, _frameNode, _overlayNode);
    // The sprite's real bounds replace the computed ones, so text and buttons follow the frame as
    // it was actually made.
    if (_frameNode) _frameRect = _frameNode->boundingBox();
}

void MessageBoxLayer::createMessageNode(const std::string& text) {
    removeMessageNode();
    eng::Rect f = frameBox();
    float w = f.size.width, h = f.size.height;
    // The bottom 0.2 * w of the frame is kept for the buttons: an 800 by 560 frame leaves a text
    // box of 720 by 400 and a font size of 48.
    eng::Size box{0.9f * w, h - 0.2f * w};
    auto label = eng::Label::create(text, kFontBold, 0.12f * box.height, box, eng::HAlign::Center,
                                    eng::VAlign::Center);
    label->setAnchorPoint({0.5f, 0});
    label->setPosition(f.minX() + w / 2, f.minY() + 0.2f * w);
    label->setLineSpacing(9);
    label->setTextColor({255, 255, 255, 255});
    label->setVisible(false);
    _messageNode = addChild(std::move(label), 2);
}

void MessageBoxLayer::createButtonNodes(MESSAGEBOXTYPE kind) {
    removeButtonNodes();
    switch (kind) {
    case MESSAGEBOX_CLOSE:
        createSingleButton(PopupButtonNode::BUTTON_CLOSE);
        break;
    case MESSAGEBOX_OK:
        createSingleButton(PopupButtonNode::BUTTON_OK);
        break;
    case MESSAGEBOX_YESNO:
        createTwoButton(PopupButtonNode::BUTTON_YES, PopupButtonNode::BUTTON_NO);
        break;
    case MESSAGEBOX_OKCANCEL:
        createTwoButton(PopupButtonNode::BUTTON_OK, PopupButtonNode::BUTTON_CANCEL);
        break;
    // An unknown kind gets no button, which leaves the player nothing to press in the box.
    default:
        break;
    }
}

void MessageBoxLayer::createSingleButton(int type) {
    eng::Rect f = frameBox();
    float w = f.size.width;
    auto button = PopupButtonNode::create();
    // Anchored at its top edge, the button hangs down from the line on which the text box stands.
    button->setAnchorPoint({0.5f, 1});
    button->setContentSize({w, 0.2f * w});
    button->setPosition(f.minX() + w / 2, f.minY() + 0.2f * w);
    button->initialize(type, DIRTYPE_DOWN);
    button->setVisible(false);
    _button1 = addChild(std::move(button), 2);
}

// The two buttons split the strip in half and meet at the frame's middle; type1 goes left and runs
// the first action, type2 goes right and runs the second.
void MessageBoxLayer::createTwoButton(int type1, int type2) {
    eng::Rect f = frameBox();
    float w = f.size.width;
    auto first = PopupButtonNode::create();
    first->setAnchorPoint({0, 1});
    first->setContentSize({w / 2, 0.2f * w});
    first->setPosition(f.minX(), f.minY() + 0.2f * w);
    first->initialize(type1, DIRTYPE_LEFT);
    first->setVisible(false);
    _button1 = addChild(std::move(first), 2);

    auto second = PopupButtonNode::create();
    second->setAnchorPoint({1, 1});
    second->setContentSize({w / 2, 0.2f * w});
    second->setPosition(f.minX() + w, f.minY() + 0.2f * w);
    second->initialize(type2, DIRTYPE_RIGHT);
    second->setVisible(false);
    _button2 = addChild(std::move(second), 2);
}

void MessageBoxLayer::removeFrameNode() {
    removeNode(_frameNode);
    removeNode(_overlayNode);
}

void MessageBoxLayer::removeMessageNode() {
    removeNode(_messageNode);
}

void MessageBoxLayer::removeButtonNodes() {
    removeNode(_button2);
    removeNode(_button1);
}

void MessageBoxLayer::onShowDone() {
    LayerBase::onShowDone();
    AudioManager::getInstance()->playAudio(2);
    showPopupFrame(_frameNode, _overlayNode, {});
    popVertically(_messageNode, 0.05, 0.1);
    popVertically(_button1, 0, 0.1);
    // _button2 is null in a box set up with one button.
    popVertically(_button2, 0, 0.1);
}

bool MessageBoxLayer::onTouchBegin(const eng::Touch& touch) {
    eng::Vec2 p = toLayerSpace(touch);
    _pressed = 0;
    if (_button1 && _button1->containsPoint(p)) {
        _pressed = 1;
        _button1->select();
    } else if (_button2 && _button2->containsPoint(p)) {
        _pressed = 2;
        _button2->select();
    }
    // While displayed the box is modal: a miss is still claimed.
    return _pressed != 0 || getDisplay();
}

// The highlight stays as it is while the finger moves; only the release position counts.
void MessageBoxLayer::onTouchDrag(const eng::Touch& /*touch*/) {}

void MessageBoxLayer::onTouchEnd(const eng::Touch& touch) {
    eng::Vec2 p = toLayerSpace(touch);
    if (_button1) _button1->unselect();
    if (_button2) _button2->unselect();
    // The press is copied and cleared before any action runs, since an action may replace this
    // box; no member is touched after the callback.
    int pressed = _pressed;
    _pressed = 0;
    // The release must land on the button that was pressed: pressing the first and letting go over
    // the second runs nothing.
    if (pressed == 1 && _button1 && _button1->containsPoint(p))
        onExecuteButton1_Callback();
    else if (pressed == 2 && _button2 && _button2->containsPoint(p))
        onExecuteButton2_Callback();
}

void MessageBoxLayer::onExecuteButton1_Callback() {
    // Copy: the action may replace this box, and with it the stored action.
    if (auto action = _action1) action();
}

void MessageBoxLayer::onExecuteButton2_Callback() {
    // An empty action is skipped, so the press then has no effect.
    if (auto action = _action2) action();
}

std::vector<LayerBase::ButtonInfo> MessageBoxLayer::getButtonInfos() const {
    std::vector<ButtonInfo> infos;
    for (PopupButtonNode* b : {_button1, _button2})
        if (b && b->isVisible()) infos.push_back(buttonInfo(b->getType(), b));
    return infos;
}

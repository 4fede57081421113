/*
 * Builds an options popup and runs its buttons. Setup lays out the frame first, then places hidden
 * buttons relative to the frame's rectangle, and the entrance pops them in once the frame has been
 * shown. A press is remembered by id between touch begin and touch end, and the action runs only
 * when the release lands on the same button. The ids from getTouchOrder() drive the entrance, the
 * hit test and the button report alike, so a button left out of that list takes part in none of
 * them.
 */
#include "OptionLayer.h"

#include "AudioManager.h"
#include "PopupButtonNode.h"
#include "ServiceManager.h"
#include "SwitchButtonNode.h"
#include "TextButtonNode.h"

#include "engine/core/Actions.h"
#include "engine/core/Stage.h"

#include <algorithm>

void OptionLayer::onInitialize(LAYERTYPE type) {
    setLayerType(type);
    createFrameNode();
    createButtonNodes();
}

void OptionLayer::createFrameNode() {
    removeFrameNode();
    eng::Size cs = contentSize();
    // Both sides scale with the layer's width, not its height. With a width of 640 and a
    // getFrameHeight() of 1.0 the frame is 480 by 640 and starts at x = 80.
    float w = 0.75f * cs.width, h = getFrameHeight() * cs.width;
    _frameRect = {cs.width / 2 - w / 2, cs.height / 2 - h / 2, w, h};
    createPopupFrame({w, h}, h + cs.width - w, _frameNode, _overlayNode);
    // The buttons are laid out from the real frame's box; the computed rectangle stays in use only
    // when no frame was made.
    if (_frameNode) _frameRect = _frameNode->boundingBox();
}

void OptionLayer::createButtonNodes() {
    // Old buttons go first, so a second call replaces them instead of stacking a new set on top.
    removeButtonNodes();
    float x = _frameRect.minX(), y = _frameRect.minY(), w = _frameRect.size.width, h = _frameRect.size.height;

    auto close = PopupButtonNode::create();
    close->setAnchorPoint({1, 1});
    // The size has to be set before initialize(), because the button sizes its frame, text and
    // icon from it.
    close->setContentSize({w / 8, w / 8});
    close->setPosition(x + w, y + h);
    close->initialize(PopupButtonNode::BUTTON_CLOSE_ICON, DIRTYPE_UP);
    close->setVisible(false);
    _closeButton = addChild(std::move(close), 2);

    auto rate = PopupButtonNode::create();
    rate->setAnchorPoint({0.5f, 1});
    rate->setContentSize({w, 0.2f * w});
    // The anchor is the top edge, so a button 0.2w high placed at y + 0.2w sits exactly on the
    // frame's bottom edge.
    rate->setPosition(x + w / 2, y + 0.2f * w);
    rate->initialize(PopupButtonNode::BUTTON_RATE, DIRTYPE_DOWN);
    rate->setVisible(false);
    _rateButton = addChild(std::move(rate), 2);

    auto* audio = AudioManager::getInstance();
    float switchY = _rateButton->boundingBox().maxY() + 0.03f * w;
    auto makeSwitch = [&](int type, float sx, bool on) {
        auto sw = SwitchButtonNode::create();
        sw->setAnchorPoint({0.5f, 0});
        sw->setContentSize({0.25f * w, 0.15f * w});
        sw->setPosition(sx, switchY);
        sw->initialize(type, on ? SwitchButtonNode::STATE_ON : SwitchButtonNode::STATE_OFF);
        sw->setVisible(false);
        return addChild(std::move(sw), 2);
    };
    // The centres lie 0.175w either side of the middle. For w = 480 the switches span 96 to 216
    // and 264 to 384 from the frame's left edge, leaving a gap of 48.
    _audioSwitch = makeSwitch(SwitchButtonNode::BUTTON_SFX, x + 0.325f * w, audio->isEnableAudio());
    _musicSwitch = makeSwitch(SwitchButtonNode::BUTTON_BGM, x + 0.675f * w, audio->isEnableMusic());

    // The text column hangs from the close button's lower edge and grows downwards, with no check
    // against the switches below. A subclass that adds types or lowers the frame must make sure
    // they still fit.
    float top = _closeButton->boundingBox().minY();
    for (int type : getTextButtonTypes()) {
        auto text = TextButtonNode::create();
        text->setAnchorPoint({0.5f, 1});
        text->setContentSize({0.7f * w, 0.1575f * w});
        text->setPosition(x + w / 2, top);
        text->initialize(type);
        text->setVisible(false);
        TextButtonNode* raw = addChild(std::move(text), 2);
        _textButtons.push_back(raw);
        // The gap is 15% of a button's height: for w = 480 a button is 75.6 high, the gap 11.34,
        // and the next top lies 86.94 lower.
        top = raw->boundingBox().minY() - 0.15f * raw->boundingBox().size.height;
    }
}

void OptionLayer::removeFrameNode() {
    removeNode(_frameNode);
    removeNode(_overlayNode);
}

void OptionLayer::removeButtonNodes() {
    while (!_textButtons.empty()) {
        removeNode(_textButtons.back());
        _textButtons.pop_back();
    }
    removeNode(_musicSwitch);
    removeNode(_audioSwitch);
    removeNode(_rateButton);
    removeNode(_closeButton);
    // Forgets a press in progress, so its release cannot run a button that was created after it.
    _pressed = 0;
}

ButtonBase* OptionLayer::getButton(int id) const {
    switch (id) {
    case ID_CLOSE:
        return _closeButton;
    case ID_RATE:
        return _rateButton;
    case ID_SFX:
        return _audioSwitch;
    case ID_BGM:
        return _musicSwitch;
    default:
        // Text buttons are found by type, so type 3 answers to id 23. If a type is listed twice,
        // the first one is returned for both.
        for (TextButtonNode* t : _textButtons)
            if (t && 20 + t->getType() == id) return t;
        return nullptr;
    }
}

void OptionLayer::onShowDone() {
    LayerBase::onShowDone();
    showFrameNode();
}

void OptionLayer::showFrameNode() {
    // The buttons' entrance is passed as the completion step of the frame's.
    showPopupFrame(_frameNode, _overlayNode, [this] { showButtonNode(); });
}

void OptionLayer::showButtonNode() {
    std::vector<int> delayed = getDelayedButtons();
    for (int id : getTouchOrder()) {
        bool wait = std::find(delayed.begin(), delayed.end(), id) != delayed.end();
        popVertically(getButton(id), wait ? 0.05 : 0, 0.1);
    }
}

bool OptionLayer::onTouchBegin(const eng::Touch& touch) {
    eng::Vec2 p = toLayerSpace(touch);
    _pressed = 0;
    for (int id : getTouchOrder()) {
        ButtonBase* b = getButton(id);
        // The first hit wins, so where buttons overlap the earlier id in the touch order takes the
        // press.
        if (b && b->containsPoint(p)) {
            _pressed = id;
            b->select();
            return true;
        }
    }
    return false;
}

void OptionLayer::onTouchDrag(const eng::Touch& /*touch*/) {}

void OptionLayer::onTouchEnd(const eng::Touch& touch) {
    eng::Vec2 p = toLayerSpace(touch);
    // Every listed button is released, not just the pressed one, so no highlight outlasts the
    // touch.
    for (int id : getTouchOrder())
        if (ButtonBase* b = getButton(id)) b->unselect();
    // The id is copied and cleared before the action runs, so the action starts with no press
    // pending.
    int pressed = _pressed;
    _pressed = 0;
    ButtonBase* b = getButton(pressed);
    // Sliding off the button before lifting the finger cancels the press.
    if (b && b->containsPoint(p)) runButton(pressed);
}

void OptionLayer::runButton(int id) {
    switch (id) {
    case ID_CLOSE:
        closeOption();
        break;
    case ID_RATE:
        rateGame();
        break;
    case ID_SFX:
        toggleAudio();
        break;
    case ID_BGM:
        toggleMusic();
        break;
    default:
        runTextButton(id);
        break;
    }
}

void OptionLayer::closeOption() {
    // Only announces the wish to close; this method does not hide or remove the layer itself.
    eng::stage().events().post(getCloseEvent());
}

void OptionLayer::rateGame() {
    ServiceManager::getInstance()->openStore();
}

void OptionLayer::moreApps() {
    ServiceManager::getInstance()->moreApps();
}

void OptionLayer::toggleAudio() {
    auto* audio = AudioManager::getInstance();
    bool old = audio->isEnableAudio();
    audio->enableAudio(!old);
    // The switch shows the new state, the opposite of the one read above.
    if (_audioSwitch)
        _audioSwitch->updateState(old ? SwitchButtonNode::STATE_OFF : SwitchButtonNode::STATE_ON);
}

void OptionLayer::toggleMusic() {
    auto* audio = AudioManager::getInstance();
    bool old = audio->isEnableMusic();
    audio->enableMusic(!old);
    // Music also has to start or stop at once, whereas the effects toggle only changes its
    // setting.
    if (old)
        audio->stopMusic();
    else
        audio->playMusic();
    if (_musicSwitch)
        _musicSwitch->updateState(old ? SwitchButtonNode::STATE_OFF : SwitchButtonNode::STATE_ON);
}

std::vector<LayerBase::ButtonInfo> OptionLayer::getButtonInfos() const {
    std::vector<ButtonInfo> infos;
    for (int id : getTouchOrder())
        if (ButtonBase* b = getButton(id); b && b->isVisible()) infos.push_back(buttonInfo(id, b));
    return infos;
}

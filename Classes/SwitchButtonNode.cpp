/*
 * Builds a two-state switch from a track, a knob, a caption and a backing panel, then animates the
 * track's colour and the knob's place when the state changes. initialize works from the track
 * outwards: the track fixes the node's height and the knob's scale, and the remaining parts are
 * laid out from those. A part whose picture fails to load stays null, and the layout falls back to
 * the plain content size.
 */
#include "SwitchButtonNode.h"

#include "GameConstants.h"
#include "LayerBase.h"
#include "StringManager.h"

#include "engine/core/Actions.h"

namespace {

constexpr eng::Color3B kPanelColor{87, 87, 87};

} // namespace

const char* SwitchButtonNode::getCaptionKey(BUTTONTYPE type) {
    switch (type) {
    case BUTTON_SFX:
        return "button_sfx";
    case BUTTON_BGM:
        return "button_bgm";
    default:
        return nullptr;
    }
}

void SwitchButtonNode::initialize(BUTTONTYPE type, STATE state) {
    setType(type);
    setState(state);
    eng::Size cs = contentSize();

    if (auto track = LayerBase::createPicture("ui/button_switch_frame.png")) {
        track->setAnchorPoint({0.5f, 0});
        if (track->contentSize().width > 0) track->setScale(cs.width / track->contentSize().width);
        track->setPosition(cs.width / 2, 0);
        _buttonFrameNode = addChild(std::move(track));
        eng::Rect box = _buttonFrameNode->boundingBox();
        // The track fills the lower half and the caption the upper: a track of 100 by 40 makes the
        // node 100 by 80. cs is read again because all later positions depend on the new height.
        setContentSize({box.size.width, 2 * box.size.height});
        cs = contentSize();
    }
    // Without a track the switch keeps the size it was given, and the track band is its lower half.
    float trackHeight = _buttonFrameNode ? _buttonFrameNode->boundingBox().size.height : cs.height / 2;
    // The knob takes the track's scale so that both pictures keep their relative size.
    float trackScale = _buttonFrameNode ? _buttonFrameNode->scale() : 1.0f;

    if (auto knob = LayerBase::createPicture("ui/button_switch_switch.png")) {
        knob->setAnchorPoint({0.5f, 0.5f});
        knob->setScale(trackScale);
        _switchNode = addChild(std::move(knob));
        // Placed only after it is scaled and stored in _switchNode, because getSwitchPos reads the
        // knob's scaled width from there. Earlier, the width would count as 0 and the knob's
        // centre would land on the track's very end.
        _switchNode->setPosition(getSwitchPos(state));
    }

    if (const char* key = getCaptionKey(type)) {
        auto label =
            eng::Label::create(StringManager::getInstance()->getString(key), kFontBold, 0.5f * trackHeight,
                               {cs.width, cs.height / 2}, eng::HAlign::Center, eng::VAlign::Center);
        label->setAnchorPoint({0.5f, 0.5f});
        // Centres the caption in the upper half: with a height of 80 and a track of 40 it sits at
        // y = 60.
        label->setPosition(cs.width / 2, cs.height - trackHeight / 2);
        label->setOpacity(200);
        _textNode = addChild(std::move(label));
    }

    if (auto panel = LayerBase::createNineSlicePicture("ui/pannel_scale_base.png")) {
        panel->setAnchorPoint({0.5f, 0.5f});
        // Centred and a tenth larger than the switch, so a 100 by 80 node gets a rim of 5 at the
        // sides and 4 above and below.
        panel->setContentSize({1.1f * cs.width, 1.1f * cs.height});
        panel->setPosition(cs.width / 2, cs.height / 2);
        panel->setColor(kPanelColor);
        _panelNode = addChild(std::move(panel), -1);
    }

    // The knob already stands at its target, so at this point the visible change is the track
    // fading to its state colour.
    updateState(state);
}

void SwitchButtonNode::updateState(STATE state) {
    updateSwitch(state);
    updateButtonFrameColor(state);
}

void SwitchButtonNode::updateSwitch(STATE state) {
    if (!_switchNode) return;
    restartAction(_switchNode, eng::EaseIn::create(eng::MoveTo::create(0.15, getSwitchPos(state)), 3));
}

void SwitchButtonNode::updateButtonFrameColor(STATE state) {
    restartAction(_buttonFrameNode, eng::TintTo::create(0.3, getButtonFrameColor(state)));
}

eng::Color3B SwitchButtonNode::getButtonFrameColor(STATE state) {
    switch (state) {
    case STATE_ON:
        return {35, 196, 92};
    case STATE_OFF:
        return {253, 87, 63};
    default:
        return {255, 255, 255};
    }
}

// Keeps the knob inside the track by holding its centre half a knob width from the end. With a
// track from 0 to 100 and a knob 30 wide, on gives x = 85 and off gives x = 15. An unknown state
// gives x = 0.
eng::Vec2 SwitchButtonNode::getSwitchPos(STATE state) const {
    eng::Rect track = _buttonFrameNode ? _buttonFrameNode->boundingBox()
                                       : eng::Rect(0, 0, contentSize().width, contentSize().height / 2);
    float k = _switchNode ? _switchNode->boundingBox().size.width : 0;
    float y = track.minY() + track.size.height / 2;
    switch (state) {
    case STATE_ON:
        return {track.minX() + track.size.width - k / 2, y};
    case STATE_OFF:
        return {track.minX() + k / 2, y};
    default:
        return {0, y};
    }
}

void SwitchButtonNode::removeButtonFrameNode() {
    if (!_buttonFrameNode) return;
    _buttonFrameNode->removeFromParent();
    _buttonFrameNode = nullptr;
}

void SwitchButtonNode::removeSwitchNode() {
    if (!_switchNode) return;
    _switchNode->removeFromParent();
    _switchNode = nullptr;
}

void SwitchButtonNode::removeTextNode() {
    if (!_textNode) return;
    _textNode->removeFromParent();
    _textNode = nullptr;
}

void SwitchButtonNode::removePanelNode() {
    if (!_panelNode) return;
    _panelNode->removeFromParent();
    _panelNode = nullptr;
}

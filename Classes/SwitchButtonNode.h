// An on/off switch with a caption: a track tinted by state and a knob that slides to its end.
#pragma once

#include "ButtonBase.h"

#include "engine/core/Label.h"
#include "engine/core/Sprite.h"

#include <memory>

class SwitchButtonNode : public ButtonBase {
public:
    typedef int BUTTONTYPE;
    enum : int {
        BUTTON_SFX = 1,
        BUTTON_BGM = 2,
    };
    typedef int STATE;
    enum : int {
        STATE_ON = 0,
        STATE_OFF = 1,
    };

    static std::unique_ptr<SwitchButtonNode> create() { return std::make_unique<SwitchButtonNode>(); }

    // The content width must be set first; the height follows the track.
    void initialize(BUTTONTYPE type, STATE state);
    // Changes the look only; the stored state stays the one given to initialize.
    void updateState(STATE state);
    void updateSwitch(STATE state);
    void updateButtonFrameColor(STATE state);

    virtual BUTTONTYPE getType() const { return _type; }
    virtual void setType(BUTTONTYPE type) { _type = type; }
    virtual STATE getState() const { return _state; }
    virtual void setState(STATE state) { _state = state; }

    static eng::Color3B getButtonFrameColor(STATE state);
    eng::Vec2 getSwitchPos(STATE state) const;
    static const char* getCaptionKey(BUTTONTYPE type);

    void removeButtonFrameNode();
    void removeSwitchNode();
    void removeTextNode();
    void removePanelNode();

    eng::Sprite* getPanelNode() const { return _panelNode; }
    eng::Sprite* getButtonFrameNode() const { return _buttonFrameNode; }
    eng::Sprite* getSwitchNode() const { return _switchNode; }
    eng::Label* getTextNode() const { return _textNode; }

private:
    BUTTONTYPE _type = 0;
    STATE _state = STATE_OFF;
    eng::Sprite* _panelNode = nullptr;
    eng::Sprite* _buttonFrameNode = nullptr;
    eng::Sprite* _switchNode = nullptr;
    eng::Label* _textNode = nullptr;
};

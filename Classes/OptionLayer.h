// What the two option screens share: the frame, the close and rate buttons, the sound-effects and
// music switches, a column of text buttons, the entrance and the press-and-release handling.
// GameOptionLayer and MainOptionLayer differ in the frame's height, their text buttons and the
// order their buttons are tested.
#pragma once

#include "LayerBase.h"

#include "engine/core/Sprite.h"

#include <memory>
#include <vector>

class ButtonBase;
class PopupButtonNode;
class SwitchButtonNode;
class TextButtonNode;

class OptionLayer : public LayerBase {
public:
    // Button ids (the pressed button and the state report): popup buttons by their type, text
    // buttons 20 + type, switches 30 + type.
    enum : int {
        ID_RATE = 4,
        ID_CLOSE = 12,
        ID_LEADERBOARD = 21,
        ID_MOREAPP = 23,
        ID_SHARE = 24,
        ID_HELP = 25,
        ID_SFX = 31,
        ID_BGM = 32,
    };

    // The content size must be set first.
    void onInitialize(LAYERTYPE type);
    void onShowDone() override;

    bool onTouchBegin(const eng::Touch& touch) override;
    void onTouchDrag(const eng::Touch& touch) override;
    void onTouchEnd(const eng::Touch& touch) override;
    std::vector<ButtonInfo> getButtonInfos() const override;

    void closeOption();
    void rateGame();
    void moreApps();
    void toggleAudio();
    void toggleMusic();

    void createFrameNode();
    void createButtonNodes();
    void removeFrameNode();
    void removeButtonNodes();
    void showFrameNode();
    void showButtonNode();

    eng::Sprite* getOverlayNode() const { return _overlayNode; }
    eng::Sprite* getFrameNode() const { return _frameNode; }
    PopupButtonNode* getCloseButton() const { return _closeButton; }
    PopupButtonNode* getRateButton() const { return _rateButton; }
    SwitchButtonNode* getAudioSwitch() const { return _audioSwitch; }
    SwitchButtonNode* getMusicSwitch() const { return _musicSwitch; }
    const std::vector<TextButtonNode*>& getTextButtons() const { return _textButtons; }
    // The button of an id, or null.
    ButtonBase* getButton(int id) const;
    int getPressedButton() const { return _pressed; }

protected:
    // Frame height as a fraction of the screen width (the width is 0.75 of it).
    virtual float getFrameHeight() const = 0;
    // Text button types, top to bottom.
    virtual std::vector<int> getTextButtonTypes() const = 0;
    // Button ids in touch-test order.
    virtual std::vector<int> getTouchOrder() const = 0;
    // Ids of the buttons that wait 0.05 s in the entrance.
    virtual std::vector<int> getDelayedButtons() const = 0;
    virtual const char* getCloseEvent() const = 0;
    // Actions of the screen's own text buttons.
    virtual void runTextButton(int id) = 0;

private:
    void runButton(int id);

    int _pressed = 0;
    eng::Rect _frameRect;
    eng::Sprite* _overlayNode = nullptr;
    eng::Sprite* _frameNode = nullptr;
    PopupButtonNode* _closeButton = nullptr;
    PopupButtonNode* _rateButton = nullptr;
    SwitchButtonNode* _audioSwitch = nullptr;
    SwitchButtonNode* _musicSwitch = nullptr;
    std::vector<TextButtonNode*> _textButtons;
};

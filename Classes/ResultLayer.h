// What the two result screens share: the frame with its scores, the new-best label and ribbon, the
// title, the fireworks, the five-step entrance and the press-and-release handling of their buttons.
// GameOverLayer and GameClearLayer differ only in their title, buttons, sound and fireworks rule.
#pragma once

#include "LayerBase.h"

#include "engine/core/Label.h"
#include "engine/core/Particles.h"
#include "engine/core/Sprite.h"

#include <memory>
#include <vector>

class HudScore;
class PopupButtonNode;

class ResultLayer : public LayerBase {
public:
    // The content size must be set first.
    void onInitialize(LAYERTYPE type);
    void onShowDone() override;
    void onHideDone() override;

    bool onTouchBegin(const eng::Touch& touch) override;
    void onTouchDrag(const eng::Touch& touch) override;
    void onTouchEnd(const eng::Touch& touch) override;
    std::vector<ButtonInfo> getButtonInfos() const override;

    void createFrameNode();
    void createButtonNodes();
    void createScoreNodes();
    void createTitleNode();
    void createFireworksNode();
    void removeFrameNode();
    void removeButtonNodes();
    void removeScoreNodes();
    void removeTitleNode();
    void removeFireworksNode();

    void showFrameNode();
    void showButtonNode();
    void showTitleNode();
    void showScoreNode();
    void showBestEventNode();
    void showBestEventNodeDone();

    eng::Sprite* getOverlayNode() const { return _overlayNode; }
    eng::Sprite* getFrameNode() const { return _frameNode; }
    // The buttons in touch-test order.
    const std::vector<PopupButtonNode*>& getButtons() const { return _buttons; }
    HudScore* getCurScoreNode() const { return _curScoreNode; }
    HudScore* getBestScoreNode() const { return _bestScoreNode; }
    eng::Label* getHighScoreNode() const { return _highScoreNode; }
    eng::Sprite* getRibbonNode() const { return _ribbonNode; }
    eng::Sprite* getTitleNode() const { return _titleNode; }
    eng::ParticleSystem* getFireworks1() const { return _fireworks1; }
    eng::ParticleSystem* getFireworks2() const { return _fireworks2; }
    int getPressedButton() const { return _pressed; }

protected:
    struct ButtonSpec {
        int type;
        int dir;
    };
    virtual const char* getTitleName() const = 0;
    // Buttons in touch-test order: the action buttons first, the close button last.
    virtual std::vector<ButtonSpec> getButtonSpecs() const = 0;
    virtual int getFrameSound() const = 0;
    // Game clear fires always; game over only with a new best score.
    virtual bool firesAlways() const = 0;
    virtual void runButton(int type) = 0;

private:
    eng::Rect frameBox() const;
    void startFireworks();

    int _pressed = 0;
    eng::Rect _frameRect;
    eng::Sprite* _overlayNode = nullptr;
    eng::Sprite* _frameNode = nullptr;
    std::vector<PopupButtonNode*> _buttons;
    HudScore* _curScoreNode = nullptr;
    HudScore* _bestScoreNode = nullptr;
    eng::Label* _highScoreNode = nullptr;
    eng::Sprite* _ribbonNode = nullptr;
    eng::Sprite* _titleNode = nullptr;
    eng::ParticleSystem* _fireworks1 = nullptr;
    eng::ParticleSystem* _fireworks2 = nullptr;
};

// The help page: one picture in the game's language with a close button.
#pragma once

#include "LayerBase.h"

#include "engine/core/Sprite.h"

#include <memory>

class PopupButtonNode;

class HelpLayer : public LayerBase {
public:
    static std::unique_ptr<HelpLayer> create() { return std::make_unique<HelpLayer>(); }
    // The help picture of a language.
    static const char* getPictureName(bool korean) { return korean ? "ui/help_kr.png" : "ui/help_en.png"; }

    // The content size must be set first.
    void onInitialize(LAYERTYPE type);
    void onShowDone() override;
    // Posts HIDE_HELP.
    void closeHelp();

    bool onTouchBegin(const eng::Touch& touch) override;
    void onTouchDrag(const eng::Touch& touch) override;
    void onTouchEnd(const eng::Touch& touch) override;
    std::vector<ButtonInfo> getButtonInfos() const override;

    void createFrameNode();
    void createHelpNode();
    void createButtonNodes();
    void removeFrameNode();
    void removeHelpNode();
    void removeButtonNodes();

    eng::Sprite* getOverlayNode() const { return _overlayNode; }
    eng::Sprite* getFrameNode() const { return _frameNode; }
    eng::Sprite* getHelpNode() const { return _helpNode; }
    PopupButtonNode* getCloseButton() const { return _closeButton; }

private:
    int _pressed = 0;
    eng::Rect _frameRect;
    eng::Sprite* _overlayNode = nullptr;
    eng::Sprite* _frameNode = nullptr;
    eng::Sprite* _helpNode = nullptr;
    PopupButtonNode* _closeButton = nullptr;
};

// The game's modal question or notice: a text and one or two buttons whose actions the creator hands
// in. The box never closes itself; an action that wants it gone asks the main scene.
#pragma once

#include "LayerBase.h"

#include "engine/core/Label.h"
#include "engine/core/Sprite.h"

#include <functional>
#include <memory>
#include <string>

class PopupButtonNode;

class MessageBoxLayer : public LayerBase {
public:
    typedef int MESSAGEBOXTYPE;
    enum : int {
        MESSAGEBOX_CLOSE = 1,
        MESSAGEBOX_OK = 2,
        MESSAGEBOX_YESNO = 3,
        MESSAGEBOX_OKCANCEL = 4,
    };

    static std::unique_ptr<MessageBoxLayer> create() { return std::make_unique<MessageBoxLayer>(); }

    // The content size must be set first; the text is shown as given.
    void onInitialize(LAYERTYPE type, MESSAGEBOXTYPE kind, const std::string& text,
                      std::function<void()> first, std::function<void()> second);
    void onShowDone() override;

    bool onTouchBegin(const eng::Touch& touch) override;
    void onTouchDrag(const eng::Touch& touch) override;
    void onTouchEnd(const eng::Touch& touch) override;
    std::vector<ButtonInfo> getButtonInfos() const override;

    void onExecuteButton1_Callback();
    void onExecuteButton2_Callback();

    void createFrameNode();
    void createMessageNode(const std::string& text);
    void createButtonNodes(MESSAGEBOXTYPE kind);
    void createSingleButton(int type);
    void createTwoButton(int type1, int type2);
    void removeFrameNode();
    void removeMessageNode();
    void removeButtonNodes();

    eng::Sprite* getOverlayNode() const { return _overlayNode; }
    eng::Sprite* getFrameNode() const { return _frameNode; }
    eng::Label* getMessageNode() const { return _messageNode; }
    PopupButtonNode* getButton1() const { return _button1; }
    PopupButtonNode* getButton2() const { return _button2; }

private:
    // The frame's box; the whole layer when the frame picture is missing, so the box still lays out.
    eng::Rect frameBox() const;

    std::function<void()> _action1;
    std::function<void()> _action2;
    int _pressed = 0;
    eng::Rect _frameRect;
    eng::Sprite* _overlayNode = nullptr;
    eng::Sprite* _frameNode = nullptr;
    eng::Label* _messageNode = nullptr;
    PopupButtonNode* _button1 = nullptr;
    PopupButtonNode* _button2 = nullptr;
};

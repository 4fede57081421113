// The option screens' wide text button: a green nine-slice frame with a localised caption.
#pragma once

#include "ButtonBase.h"

#include "engine/core/Label.h"
#include "engine/core/Sprite.h"

#include <memory>

class TextButtonNode : public ButtonBase {
public:
    typedef int BUTTONTYPE;
    enum : int {
        BUTTON_LEADERBOARD = 1,
        BUTTON_MOREAPP = 3,
        BUTTON_SHARE = 4,
        BUTTON_HELP = 5,
    };

    static std::unique_ptr<TextButtonNode> create() { return std::make_unique<TextButtonNode>(); }

    // The content size must be set first.
    void initialize(BUTTONTYPE type);
    void select() override;
    void unselect() override;

    virtual BUTTONTYPE getType() const { return _type; }
    virtual void setType(BUTTONTYPE type) { _type = type; }

    static eng::Color3B getFrameColor(BUTTONTYPE type);
    // The text key of a type; null for a type without text.
    static const char* getTextKey(BUTTONTYPE type);

    void createFrameNode(BUTTONTYPE type);
    void createTextNode(BUTTONTYPE type);
    void removeFrameNode();
    void removeTextNode();

    eng::Sprite* getFrameNode() const { return _frameNode; }
    eng::Label* getTextNode() const { return _textNode; }

private:
    BUTTONTYPE _type = 0;
    eng::Sprite* _frameNode = nullptr;
    eng::Label* _textNode = nullptr;
};

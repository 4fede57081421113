// The pop-up screens' button: a tinted nine-slice frame facing one direction, a localised text and,
// for the close kind, an icon.
#pragma once

#include "ButtonBase.h"

#include "engine/core/Label.h"
#include "engine/core/Sprite.h"

#include <memory>

class PopupButtonNode : public ButtonBase {
public:
    typedef int BUTTONTYPE;
    enum : int {
        BUTTON_RETRY = 1,
        BUTTON_CONTINUE = 3,
        BUTTON_RATE = 4,
        BUTTON_CLOSE = 7,
        BUTTON_OK = 8,
        BUTTON_YES = 9,
        BUTTON_NO = 10,
        BUTTON_CANCEL = 11,
        BUTTON_CLOSE_ICON = 12,
    };

    static std::unique_ptr<PopupButtonNode> create() { return std::make_unique<PopupButtonNode>(); }

    // The content size must be set first.
    void initialize(BUTTONTYPE type, DIRTYPE dir);
    void select() override;
    void unselect() override;

    virtual BUTTONTYPE getType() const { return _type; }
    virtual void setType(BUTTONTYPE type) { _type = type; }

    eng::Color3B getBaseColor() const;
    // The text key of a type; null for a type without text.
    static const char* getTextKey(BUTTONTYPE type);
    static float getFontScale(BUTTONTYPE type);
    static const char* getFrameName(DIRTYPE dir);

    void createFrameNode(BUTTONTYPE type, DIRTYPE dir);
    void createTextNode(BUTTONTYPE type, DIRTYPE dir);
    void createIconNode(BUTTONTYPE type, DIRTYPE dir);
    void removeFrameNode();
    void removeTextNode();
    void removeIconNode();

    eng::Sprite* getFrameNode() const { return _frameNode; }
    eng::Label* getTextNode() const { return _textNode; }
    eng::Sprite* getIconNode() const { return _iconNode; }

private:
    float iconScale() const;

    BUTTONTYPE _type = 0;
    eng::Sprite* _frameNode = nullptr;
    eng::Label* _textNode = nullptr;
    eng::Sprite* _iconNode = nullptr;
};

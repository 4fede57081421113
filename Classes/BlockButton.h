// A board button drawn as the side face of an isometric block with an icon; hit by two triangles
// that cover the slanted face, not by its box.
#pragma once

#include "ButtonBase.h"

#include "engine/core/Sprite.h"

#include <memory>

class BlockButton : public ButtonBase {
public:
    typedef int BUTTONTYPE;
    enum : int {
        BUTTON_GAME_OPTION = 1,
        BUTTON_HOME = 2,
        BUTTON_RESTART = 3,
        BUTTON_MAIN_OPTION = 4,
        BUTTON_LEADERBOARD = 5,
        BUTTON_SHARE = 6,
        BUTTON_GALLERY = 9,
        BUTTON_RESTART_MENU = 10,
    };

    static std::unique_ptr<BlockButton> create() { return std::make_unique<BlockButton>(); }

    // The content width must be set first; the height follows the base picture.
    void initialize(BUTTONTYPE type);
    void select() override;
    void unselect() override;
    void updateRect();
    bool isCollideButton(eng::Vec2 p) const override;
    eng::Vec2 getTapPoint() const override;

    virtual BUTTONTYPE getType() const { return _type; }
    virtual void setType(BUTTONTYPE type) { _type = type; }

    static eng::Color3B getTypeColor(BUTTONTYPE type);
    // The icon picture of a type; null for a type outside the table.
    static const char* getIconName(BUTTONTYPE type);

    void createBaseNode(BUTTONTYPE type);
    void createIconNode(BUTTONTYPE type);
    void removeBaseNode();
    void removeIconNode();

    const Triangle& getTriangle1() const { return _triangle1; }
    const Triangle& getTriangle2() const { return _triangle2; }
    eng::Sprite* getBaseNode() const { return _baseNode; }
    eng::Sprite* getHoverNode() const { return _hoverNode; }
    eng::Sprite* getIconNode() const { return _iconNode; }

private:
    BUTTONTYPE _type = 0;
    Triangle _triangle1{};
    Triangle _triangle2{};
    eng::Sprite* _baseNode = nullptr;
    eng::Sprite* _hoverNode = nullptr;
    eng::Sprite* _iconNode = nullptr;
};

// A board button drawn as the side face of an isometric block with an icon; hit by two triangles
// that cover the slanted face, not by its box.
#pragma once

#include "FaceButton.h"

#include "engine/core/Sprite.h"

#include <memory>

class BlockButton : public FaceButton {
public:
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

    BlockButton();
    static std::unique_ptr<BlockButton> create() { return std::make_unique<BlockButton>(); }

    static eng::Color3B getTypeColor(BUTTONTYPE type);
    // The icon picture of a type; null for a type outside the table.
    static const char* getIconName(BUTTONTYPE type);

    void createBaseNode(BUTTONTYPE type) override;
    void createIconNode(BUTTONTYPE type) override;
};

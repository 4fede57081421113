// The block-shaped board button that starts a game with one city kind; hit by two triangles that
// cover its slanted face.
#pragma once

#include "FaceButton.h"

#include "engine/core/Sprite.h"

#include <memory>

class StartButton : public FaceButton {
public:
    enum : int {
        BUTTON_BASIC = 100,
        BUTTON_FARM = 101,
        BUTTON_SKYSCAPE = 102,
    };

    StartButton();
    static std::unique_ptr<StartButton> create() { return std::make_unique<StartButton>(); }

    // Pictures of a type; null for a type outside 100–102.
    static const char* getBaseName(BUTTONTYPE type);
    static const char* getIconName(BUTTONTYPE type);

    void createBaseNode(BUTTONTYPE type) override;
    void createIconNode(BUTTONTYPE type) override;
};

// The city's pictures that fill their node's width: checked, logged in the game's words when
// missing, anchored and placed by one rule.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Sprite.h"

#include <memory>
#include <string>

class GamePicture {
public:
    // The picture scaled to box's width, anchored at `anchor` and standing on the same fraction of
    // the box. Null when the file is missing (logged with missingFormat, which takes the name).
    static std::unique_ptr<eng::Sprite> createFitted(const std::string& name, eng::Size box, eng::Vec2 anchor,
                                                     const char* missingFormat);
};

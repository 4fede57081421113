// Input as the game sees it: one touch at a time in design units (y up), and keys.
#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <functional>

namespace eng {

class Node;

struct Touch {
    int id = 0;
    Vec2 location;         // design units, y up
    Vec2 previousLocation; // location at the previous event of this touch
    Vec2 startLocation;    // where the touch began
};

struct TouchListener {
    // Return false to refuse the touch; the next listener is asked.
    std::function<bool(const Touch&)> onBegan;
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;
};

enum class Key {
    Unknown,
    Back, // Escape, Backspace, the phone's and the browser's back
    Left,
    Right,
    Up,
    Down,
    Letter, // see KeyEvent::letter (lower case)
    F11,
    Enter,
    Space,
};

enum KeyModifier : uint8_t { kModShift = 1, kModCtrl = 2, kModAlt = 4, kModSuper = 8 };

struct KeyEvent {
    Key key = Key::Unknown;
    char letter = 0;       // for Key::Letter
    uint8_t modifiers = 0; // KeyModifier bits
    bool repeat = false;   // auto-repeat of a held key
};

struct KeyListener {
    std::function<void(const KeyEvent&)> onPressed;
    std::function<void(const KeyEvent&)> onReleased;
};

} // namespace eng

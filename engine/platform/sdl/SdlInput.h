// Turns SDL events into the stage's input and application hooks: the left mouse button and touch
// fingers become the one touch (a second finger is ignored while a touch is in progress), keys become
// KeyEvents (Escape, Backspace and AC Back are the back key), focus and minimising call the
// background and foreground hooks.
#pragma once

#include "engine/core/Input.h"
#include "engine/core/Math.h"

#include <SDL2/SDL_events.h>

#include <functional>
#include <optional>

namespace eng {

// The key event for an SDL key, or nullopt for keys the game does not use.
std::optional<KeyEvent> keyEventFromSdl(SDL_Keycode key, Uint16 mod, bool repeat);

class SdlInput {
public:
    // Window point (screen units, origin top-left) → frame pixel.
    using ToFrame = std::function<Vec2(Vec2 windowPoint)>;
    explicit SdlInput(ToFrame toFrame) : _toFrame(std::move(toFrame)) {}

    struct Outcome {
        bool quit = false;    // the window was closed
        bool resized = false; // the drawable size may have changed
    };
    // Handles one event; `windowSize` maps normalised finger positions.
    void handle(const SDL_Event& e, Size windowSize, Outcome& out);
    bool inBackground() const { return _background; }

private:
    void pointerDown(int id, Vec2 windowPoint);
    void pointerMove(int id, Vec2 windowPoint);
    void pointerUp(int id, Vec2 windowPoint);
    void setBackground(bool bg);

    ToFrame _toFrame;
    int _pointer = -1; // our id of the pointer that owns the touch: 0 the mouse, 1 + finger index
    SDL_FingerID _finger = 0;
    bool _background = false;
};

} // namespace eng

/*
 * Turns SDL events into the stage's touches, key presses and background changes, and sets flags
 * for quit and resize in the caller's Outcome. handle() sorts the events; mouse and finger both go
 * through pointerDown, pointerMove and pointerUp, as pointers 0 and 1. They share _pointer, the
 * one touch the stage has accepted, negative when there is none, so a second pointer is ignored
 * until the first ends or is cancelled.
 */
#include "engine/platform/sdl/SdlInput.h"

#include "engine/core/Stage.h"

#include <SDL2/SDL.h>

namespace eng {

std::optional<KeyEvent> keyEventFromSdl(SDL_Keycode key, Uint16 mod, bool repeat) {
    KeyEvent e;
    e.repeat = repeat;
    if (mod & KMOD_SHIFT) e.modifiers |= kModShift;
    if (mod & KMOD_CTRL) e.modifiers |= kModCtrl;
    if (mod & KMOD_ALT) e.modifiers |= kModAlt;
    if (mod & KMOD_GUI) e.modifiers |= kModSuper;
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:
        e.key = Key::Back;
        break;
    case SDLK_LEFT:
        e.key = Key::Left;
        break;
    case SDLK_RIGHT:
        e.key = Key::Right;
        break;
    case SDLK_UP:
        e.key = Key::Up;
        break;
    case SDLK_DOWN:
        e.key = Key::Down;
        break;
    case SDLK_F11:
        e.key = Key::F11;
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        e.key = Key::Enter;
        break;
    case SDLK_SPACE:
        e.key = Key::Space;
        break;
    default:
        // SDL's letter keycodes run in order from a to z and ignore Shift: Shift+C arrives as
        // SDLK_c, 2 past SDLK_a, and gives 'c' with kModShift set.
        if (key >= SDLK_a && key <= SDLK_z) {
            e.key = Key::Letter;
            e.letter = static_cast<char>('a' + (key - SDLK_a));
            break;
        }
        return std::nullopt;
    }
    return e;
}

void SdlInput::pointerDown(int id, Vec2 p) {
    if (_pointer >= 0) return; // one touch at a time
    Stage& st = stage();
    st.touchBegan(id, st.frameToDesign(_toFrame(p)));
    // A refused touch leaves the stage free; only track what it took.
    if (st.touchInProgress()) _pointer = id;
}

void SdlInput::pointerMove(int id, Vec2 p) {
    if (id != _pointer) return;
    Stage& st = stage();
    st.touchMoved(id, st.frameToDesign(_toFrame(p)));
}

void SdlInput::pointerUp(int id, Vec2 p) {
    if (id != _pointer) return;
    // Freed before the stage hears of the end, so code it runs in touchEnded already finds no
    // pointer held.
    _pointer = -1;
    Stage& st = stage();
    st.touchEnded(id, st.frameToDesign(_toFrame(p)));
}

void SdlInput::setBackground(bool bg) {
    // Losing focus and then being minimized sends two events for one change; the stage hears only
    // of the first.
    if (bg == _background) return;
    _background = bg;
    if (bg) {
        // A touch in progress cannot finish while we are away.
        if (_pointer >= 0) {
            stage().touchCancelled(_pointer, {});
            _pointer = -1;
        }
        stage().enterBackground();
    } else {
        stage().enterForeground();
    }
}

void SdlInput::handle(const SDL_Event& e, Size windowSize, Outcome& out) {
    // SDL gives finger positions as fractions of the window, mouse positions in window units: x
    // 0.5 in a window 400 wide becomes 200, the same scale as the mouse.
    auto fingerPoint = [&](float x, float y) { return Vec2{x * windowSize.width, y * windowSize.height}; };
    switch (e.type) {
    case SDL_QUIT:
        out.quit = true;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out.quit = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            setBackground(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            setBackground(false);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A resize by the user sends both events; setting the flag twice costs nothing, and
        // handle() never clears it.
        case SDL_WINDOWEVENT_RESIZED:
            out.resized = true;
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Mouse events SDL makes up from touches are skipped, since the finger events below
        // already carry those touches.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            pointerDown(0, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
            pointerMove(0, {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            pointerUp(0, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        break;
    case SDL_FINGERDOWN:
        if (_pointer < 0) {
            // Noted before the stage decides: if it refuses the touch, _pointer stays negative and
            // the id left here is not matched.
            _finger = e.tfinger.fingerId;
            pointerDown(1, fingerPoint(e.tfinger.x, e.tfinger.y));
        }
        break;
    case SDL_FINGERMOTION:
        if (_pointer == 1 && e.tfinger.fingerId == _finger)
            pointerMove(1, fingerPoint(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_FINGERUP:
        if (_pointer == 1 && e.tfinger.fingerId == _finger)
            pointerUp(1, fingerPoint(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_KEYDOWN:
        if (auto k = keyEventFromSdl(e.key.keysym.sym, e.key.keysym.mod, e.key.repeat != 0))
            stage().keyPressed(*k);
        break;
    case SDL_KEYUP:
        if (auto k = keyEventFromSdl(e.key.keysym.sym, e.key.keysym.mod, false)) stage().keyReleased(*k);
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        setBackground(true);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        setBackground(false);
        break;
    default:
        break;
    }
}

} // namespace eng

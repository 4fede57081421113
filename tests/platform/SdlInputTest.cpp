/*
 * Checks how SDL key, pointer and window events become the engine's key events, its single touch
 * and its background or foreground calls. The first test calls the key translation directly. For
 * the others, the fixture is the stage's application and also registers listeners, so whatever an
 * event causes is written as text into one list, and comparing that list checks content and order
 * together. Positions go from window points through frame pixels to design units, with y turned to
 * point up. The stage is reached through a global accessor, so the fixture resets it before and
 * after its tests.
 */
#include "PlatformTestSupport.h"

#include "engine/core/Application.h"
#include "engine/core/Stage.h"
#include "engine/platform/sdl/SdlInput.h"

#include <SDL2/SDL.h>

using namespace eng;

namespace {

TEST(SdlKeysTest, MapsTheKeysTheGameUses) {
    struct Case {
        SDL_Keycode sdl;
        Key key;
        char letter;
    } cases[] = {
        {SDLK_ESCAPE, Key::Back, 0}, {SDLK_BACKSPACE, Key::Back, 0}, {SDLK_AC_BACK, Key::Back, 0},
        {SDLK_LEFT, Key::Left, 0},   {SDLK_RIGHT, Key::Right, 0},    {SDLK_UP, Key::Up, 0},
        {SDLK_DOWN, Key::Down, 0},   {SDLK_F11, Key::F11, 0},        {SDLK_RETURN, Key::Enter, 0},
        {SDLK_SPACE, Key::Space, 0}, {SDLK_a, Key::Letter, 'a'},     {SDLK_z, Key::Letter, 'z'},
    };
    for (const Case& c : cases) {
        auto e = keyEventFromSdl(c.sdl, KMOD_NONE, false);
        ASSERT_TRUE(e) << SDL_GetKeyName(c.sdl);
        EXPECT_EQ(e->key, c.key) << SDL_GetKeyName(c.sdl);
        // A 0 in the table means no letter: just the Key::Letter cases carry one.
        EXPECT_EQ(e->letter, c.letter);
    }
    // Left Ctrl and right Shift must come out as the plain kModCtrl and kModShift flags, with no
    // trace of the side.
    auto e = keyEventFromSdl(SDLK_s, KMOD_LCTRL | KMOD_RSHIFT, true);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->modifiers, kModCtrl | kModShift);
    EXPECT_TRUE(e->repeat);
    // A key outside the mapping gives an empty result, which is why the results above are asserted
    // before they are dereferenced.
    EXPECT_FALSE(keyEventFromSdl(SDLK_F1, KMOD_NONE, false));
}

class SdlInputTest : public ::testing::Test, public Application {
protected:
    void SetUp() override {
        Stage::reset();
        stage().setFrameSize({640, 960}); // 2 pixels per design unit, nothing cropped
        stage().setApplication(this);
        TouchListener l;
        l.onBegan = [this](const Touch& t) { return events.push_back("began " + at(t)), true; };
        l.onMoved = [this](const Touch& t) { events.push_back("moved " + at(t)); };
        l.onEnded = [this](const Touch& t) { events.push_back("ended " + at(t)); };
        l.onCancelled = [this](const Touch&) { events.push_back("cancelled"); };
        stage().addTouchListener(l);
        KeyListener k;
        k.onPressed = [this](const KeyEvent& e) { events.push_back("press " + std::to_string(int(e.key))); };
        k.onReleased = [this](const KeyEvent& e) {
            events.push_back("release " + std::to_string(int(e.key)));
        };
        stage().addKeyListener(k);
    }
    // The listeners capture this and the stage holds it as its application, so the reset has to
    // happen while the fixture still exists.
    void TearDown() override { Stage::reset(); }
    bool onLaunch() override { return true; }
    void onBackground() override { events.push_back("background"); }
    void onForeground() override { events.push_back("foreground"); }

    // The cast cuts off fractions, so 9.99 would read as 9; the test positions are chosen to land
    // on whole units.
    static std::string at(const Touch& t) {
        return std::to_string(static_cast<int>(t.location.x)) + "," +
               std::to_string(static_cast<int>(t.location.y));
    }
    // SDL_Event is a union, so only the member that belongs to the type is filled in. Motion
    // carries a mask of the held buttons, while down and up name one button.
    SDL_Event mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y, e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.x = x, e.button.y = y, e.button.button = SDL_BUTTON_LEFT;
        }
        return e;
    }
    // Here x and y are fractions of the window, not window points as for the mouse.
    SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id, e.tfinger.x = x, e.tfinger.y = y;
        return e;
    }
    SDL_Event window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    void feed(const SDL_Event& e) { input.handle(e, {320, 480}, out); }

    // The window is half the frame's pixels (a high-DPI screen).
    SdlInput input{[](Vec2 p) { return p * 2.0f; }};
    SdlInput::Outcome out;
    std::vector<std::string> events;
};

TEST_F(SdlInputTest, MouseAndFingersBecomeOneTouchInDesignUnits) {
    // Point (10, 470) doubles to pixel (20, 940), which at 2 pixels per unit is 10 across and 470
    // down, so y is 480 - 470 = 10.
    feed(mouse(SDL_MOUSEBUTTONDOWN, 10, 470));   // near the bottom-left: design y is up
    feed(finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f)); // a second pointer is ignored
    feed(mouse(SDL_MOUSEMOTION, 20, 460));
    feed(finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
    feed(mouse(SDL_MOUSEBUTTONUP, 30, 450));
    // The mouse is up, so a finger can take over: 0.25 * 320 = 80 across, and 0.75 * 480 = 360
    // down gives y 480 - 360 = 120.
    feed(finger(SDL_FINGERDOWN, 3, 0.25f, 0.75f));
    feed(finger(SDL_FINGERMOTION, 4, 0.9f, 0.9f)); // another finger
    feed(finger(SDL_FINGERUP, 3, 0.5f, 0.25f));
    EXPECT_EQ(events, (std::vector<std::string>{"began 10,10", "moved 20,20", "ended 30,30", "began 80,120",
                                                "ended 160,360"}));
}

TEST_F(SdlInputTest, BackKeysFocusAndClosing) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    feed(key);
    key.type = SDL_KEYUP;
    feed(key);
    feed(mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    feed(window(SDL_WINDOWEVENT_FOCUS_LOST));
    feed(window(SDL_WINDOWEVENT_MINIMIZED));  // already away: no second call
    feed(mouse(SDL_MOUSEBUTTONUP, 100, 100)); // the touch was cancelled
    feed(window(SDL_WINDOWEVENT_RESTORED));
    feed(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    // The 1 is the numeric value of Key::Back, so renumbering the enum changes this text. Two
    // events for leaving and two for returning give one call each, and the touch is cancelled
    // before the background call.
    EXPECT_EQ(events, (std::vector<std::string>{"press 1", "release 1", "began 100,380", "cancelled",
                                                "background", "foreground"}));
    EXPECT_FALSE(out.quit);
    feed(window(SDL_WINDOWEVENT_CLOSE));
    EXPECT_TRUE(out.quit);
}

} // namespace

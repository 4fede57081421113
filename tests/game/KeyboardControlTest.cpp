// The key-to-swipe table: which presses stand for a swipe and which never do.
#include "KeyboardControl.h"

#include <gtest/gtest.h>

using Dir = KeyboardControl::Direction;

namespace {

eng::KeyEvent key(eng::Key k, char letter = 0, uint8_t mods = 0, bool repeat = false) {
    eng::KeyEvent e;
    e.key = k;
    e.letter = letter;
    e.modifiers = mods;
    e.repeat = repeat;
    return e;
}

} // namespace

TEST(KeyboardControl, KeyPressesMapToSwipesOnlyWhenPlainAndFresh) {
    using eng::Key;
    struct Case {
        eng::KeyEvent e;
        Dir want;
    };
    const Case cases[] = {
        {key(Key::Left), Dir::Left},
        {key(Key::Right), Dir::Right},
        {key(Key::Up), Dir::Up},
        {key(Key::Down), Dir::Down},
        {key(Key::Letter, 'a'), Dir::Left},
        {key(Key::Letter, 'd'), Dir::Right},
        {key(Key::Letter, 'w'), Dir::Up},
        {key(Key::Letter, 's'), Dir::Down},
        {key(Key::Letter, 'h'), Dir::Left},
        {key(Key::Letter, 'l'), Dir::Right},
        {key(Key::Letter, 'k'), Dir::Up},
        {key(Key::Letter, 'j'), Dir::Down},
        // Held keys repeat; only the first press counts.
        {key(Key::Left, 0, 0, true), Dir::None},
        {key(Key::Letter, 'j', 0, true), Dir::None},
        // Any modifier turns the key into something else (a shortcut, a capital letter).
        {key(Key::Left, 0, eng::kModShift), Dir::None},
        {key(Key::Letter, 'a', eng::kModCtrl), Dir::None},
        {key(Key::Up, 0, eng::kModAlt), Dir::None},
        {key(Key::Letter, 'l', eng::kModSuper), Dir::None},
        // Keys that press nothing.
        {key(Key::Enter), Dir::None},
        {key(Key::Space), Dir::None},
        {key(Key::Back), Dir::None},
        {key(Key::F11), Dir::None},
        {key(Key::Letter, 'q'), Dir::None},
        {key(Key::Unknown), Dir::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyboardControl::directionForKey(c.e), c.want)
            << "key " << static_cast<int>(c.e.key) << " '" << (c.e.letter ? c.e.letter : ' ') << "' mods "
            << int(c.e.modifiers) << " repeat " << c.e.repeat;
}

// Keyboard play for desktop players: the arrow keys, W A S D and h j k l stand for a 30-unit drag
// on the board, and reach it only where such a drag would (no pop-up in front, no touch under way,
// the board taking moves). Escape and Backspace stay the back key, which the main scene handles.
#pragma once

#include "PlayLayer.h"

#include "engine/core/Input.h"

class MainScene;

class KeyboardControl {
public:
    using Direction = SwipeTracker::Direction;

    // Registers the key listener on the current stage (replacing an earlier one of this stage).
    static void install();

    // The swipe a key press stands for: None for other keys, a held modifier or an auto-repeat.
    static Direction directionForKey(const eng::KeyEvent& key);
    // Whether a drag that began now would reach the board and be acted on.
    static bool boardTakesSwipe(const MainScene& scene);
    // Handles one key press on the scene; true when it swiped.
    static bool onKeyPressed(MainScene& scene, const eng::KeyEvent& key);
};

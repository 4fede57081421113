// Keyboard play through the real program: the arrow keys, W A S D and h j k l move the board as a
// swipe would, and only where a swipe would reach it; held modifiers, Enter and Space do nothing.

#include "Scenario.h"

#include "BlockButton.h"
#include "GameConstants.h"
#include "LayerBase.h"
#include "StartButton.h"

#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Taps the basic town's start button of a fresh menu; the game is on by 4.5 s. Each test names its
// own run, as tests may run side by side.
std::string startGame(const std::string& test) {
    Scenario menu("keyboard_menu_" + test);
    if (menu.run("at 3 dump menu.json\nat 3.1 quit\n") != 0) ADD_FAILURE() << menu.log();
    return "at 3.2 tap " +
           Scenario::tapOf(menu.dump("menu.json"), LayerBase::LAYER_PLAY, StartButton::BUTTON_BASIC) + "\n";
}

// One input line per move, 0.4 s apart from 5 s on, then a dump at the end.
std::string moves(const std::vector<std::string>& lines, const std::string& dump) {
    std::string s;
    double t = 5;
    for (const std::string& l : lines) {
        s += "at " + std::to_string(t) + " " + l + "\n";
        t += 0.4;
    }
    return s + "at " + std::to_string(t + 0.5) + " dump " + dump + "\nat " + std::to_string(t + 0.6) +
           " quit\n";
}

} // namespace

TEST(Keyboard, EveryKeySetMovesTheBoardAsTheSameSwipes) {
    const std::string start = startGame("sets");
    const std::vector<std::string> dirs = {"left", "down", "right", "up", "left", "down", "right", "down"};
    std::vector<std::string> swipes;
    for (auto& d : dirs)
        swipes.push_back("swipe " + d);
    Scenario ref("keyboard_ref");
    ASSERT_EQ(ref.run(start + moves(swipes, "end.json")), 0) << ref.log();
    json expected = ref.dump("end.json");
    ASSERT_GT(expected["board"]["tiles"].size(), 4u);
    ASSERT_GT(expected["score"].get<int>(), 0);

    struct KeySet {
        const char* name;
        const char *left, *right, *up, *down;
    };
    for (KeySet k : {KeySet{"arrows", "left", "right", "up", "down"}, KeySet{"wasd", "a", "d", "w", "s"},
                     KeySet{"hjkl", "h", "l", "k", "j"}}) {
        std::vector<std::string> keys;
        for (auto& d : dirs)
            keys.push_back(std::string("key ") + (d == "left"    ? k.left
                                                  : d == "right" ? k.right
                                                  : d == "up"    ? k.up
                                                                 : k.down));
        Scenario s(std::string("keyboard_") + k.name);
        ASSERT_EQ(s.run(start + moves(keys, "end.json")), 0) << s.log();
        json got = s.dump("end.json");
        EXPECT_EQ(got["board"]["tiles"], expected["board"]["tiles"]) << k.name;
        EXPECT_EQ(got["score"], expected["score"]) << k.name;
    }
}

TEST(Keyboard, KeysThatMustNotMoveTheBoard) {
    const std::string start = startGame("still");
    Scenario base("keyboard_still");
    ASSERT_EQ(base.run(start + moves({}, "game.json")), 0) << base.log();
    json game = base.dump("game.json");
    ASSERT_EQ(game["state"], GAMESTATE_PLAY);
    ASSERT_EQ(game["board"]["tiles"].size(), 2u);

    // Held Control, Enter and Space: the game goes on untouched.
    Scenario s("keyboard_ignored");
    ASSERT_EQ(s.run(start + moves({"key ctrl+left", "key ctrl+a", "key ctrl+j", "key ctrl+up", "key enter",
                                   "key space", "key ctrl+s"},
                                  "after.json")),
              0)
        << s.log();
    json after = s.dump("after.json");
    EXPECT_EQ(after["state"], GAMESTATE_PLAY);
    EXPECT_EQ(after["board"]["tiles"], game["board"]["tiles"]);
    EXPECT_EQ(after["score"], 0);
    EXPECT_EQ(after["screens"], game["screens"]);
}

TEST(Keyboard, PopUpsInFrontKeepTheBoardStill) {
    const std::string start = startGame("popup");
    Scenario base("keyboard_popup_base");
    ASSERT_EQ(base.run(start + moves({}, "game.json")), 0) << base.log();
    json game = base.dump("game.json");
    const std::string options =
        "tap " + Scenario::tapOf(game, LayerBase::LAYER_PLAY, BlockButton::BUTTON_GAME_OPTION);

    struct Case {
        const char* name;
        std::string open;
        int screen;
    };
    for (const Case& c : {Case{"exit_question", "key back", LayerBase::LAYER_MESSAGEBOX},
                          Case{"options", options, LayerBase::LAYER_GAMEOPTION}}) {
        Scenario s(std::string("keyboard_") + c.name);
        // Enter must not confirm the question either.
        ASSERT_EQ(
            s.run(start + moves({c.open, "key left", "key a", "key j", "key enter", "key space", "key up"},
                                "after.json")),
            0)
            << s.log();
        json after = s.dump("after.json");
        EXPECT_TRUE(Scenario::hasScreen(after, c.screen)) << c.name;
        EXPECT_EQ(after["state"], GAMESTATE_PLAY) << c.name;
        EXPECT_EQ(after["board"]["tiles"], game["board"]["tiles"]) << c.name;
    }

    // Closed again with the back key, the next key moves the board.
    Scenario s("keyboard_popup_closed");
    ASSERT_EQ(
        s.run(start + moves({"key back", "key left", "key back", "key down", "key right"}, "after.json")), 0)
        << s.log();
    json after = s.dump("after.json");
    EXPECT_FALSE(Scenario::hasScreen(after, LayerBase::LAYER_MESSAGEBOX));
    EXPECT_NE(after["board"]["tiles"], game["board"]["tiles"]);
}

TEST(Keyboard, MenuIgnoresMoveKeysEnterAndSpace) {
    Scenario s("keyboard_in_menu");
    ASSERT_EQ(
        s.run("at 3 dump before.json\nat 3.2 key left\nat 3.4 key w\nat 3.6 key enter\nat 3.8 key space\n"
              "at 4 key l\nat 5 dump after.json\nat 5.1 quit\n"),
        0)
        << s.log();
    json before = s.dump("before.json"), after = s.dump("after.json");
    EXPECT_EQ(after["state"], GAMESTATE_MAIN);
    EXPECT_TRUE(after["board"]["tiles"].empty());
    EXPECT_EQ(after["buttons"], before["buttons"]);
    EXPECT_EQ(after["screens"], before["screens"]);
}

TEST(Keyboard, BackgroundFreezesTheGameUntilItComesBack) {
    const std::string start = startGame("background");
    Scenario s("keyboard_background");
    // The move starts, then the window loses focus in the same frame.
    ASSERT_EQ(s.run(start + "at 5 key left\nat 5 background\nat 6 dump away.json\nat 7 key down\n"
                            "at 7.5 dump still.json\nat 8 foreground\nat 8.5 dump back.json\nat 9 key down\n"
                            "at 9.5 dump moved.json\nat 9.6 quit\n"),
              0)
        << s.log();
    json away = s.dump("away.json"), still = s.dump("still.json"), back = s.dump("back.json"),
         moved = s.dump("moved.json");
    // Nothing runs in the background: the slide waits half-way and the board takes no keys.
    EXPECT_TRUE(away["board"]["inputLocked"].get<bool>());
    EXPECT_EQ(away["board"]["tiles"].size(), 2u);
    EXPECT_EQ(still["board"], away["board"]);
    // Back in front, the move ends with its new tile and the next key plays.
    // Two opening tiles, one fewer if they merged, and the new one.
    EXPECT_FALSE(back["board"]["inputLocked"].get<bool>());
    EXPECT_EQ(back["board"]["record"]["moveCount"], 1);
    EXPECT_EQ(back["board"]["tiles"].size(), back["score"] == 0 ? 3u : 2u);
    EXPECT_NE(moved["board"]["tiles"], back["board"]["tiles"]);
}

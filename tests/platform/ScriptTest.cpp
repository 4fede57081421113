/*
 * Tests script parsing, playback and frame holding. The parser tests feed text to parseScript and
 * check either the sorted events or the error message. The player tests go on from there: the
 * fixture registers itself as the stage's application and listener, runs the parsed events through
 * a ScriptPlayer at 60 frames a second, and logs what the stage hands back with the frame it
 * arrived in. Those tests share the global stage, which is reset before and after each one. The
 * clock tests need no stage and drive ScriptClock directly, one call per loop pass.
 */
#include "PlatformTestSupport.h"

#include "engine/core/Application.h"
#include "engine/core/Stage.h"
#include "engine/platform/Script.h"

using namespace eng;
using Kind = ScriptEvent::Kind;

namespace {

TEST(ScriptParserTest, ReadsEveryCommandWithCommentsAndBlankLines) {
    std::string error;
    auto events = parseScript(R"(# a comment line

at 0 tap 160 240        # trailing comment
at 0.5 drag 10 20 30 40 0.25
at 1 swipe left
at 1 swipe up
at 1.5 key back
at 1.5 key ctrl+z
at 2 background
at 2.5 foreground
at 3 screenshot out/shot.png
at 3 dump out/state.json
at 4 quit
at 5 kill
at 5 flush
)",
                              error);
    ASSERT_TRUE(events) << error;
    // The comment line and the blank line give no event, so only the thirteen commands count.
    ASSERT_EQ(events->size(), 13u);
    const auto& e = *events;
    EXPECT_EQ(e[0].kind, Kind::Tap);
    EXPECT_EQ(e[0].line, 3);
    EXPECT_EQ(e[0].from, (Vec2{160, 240}));
    EXPECT_EQ(e[1].kind, Kind::Drag);
    EXPECT_EQ(e[1].to, (Vec2{30, 40}));
    EXPECT_DOUBLE_EQ(e[1].duration, 0.25);
    EXPECT_EQ(e[2].kind, Kind::Swipe);
    // For a swipe, the field to holds a unit direction, not an end point: left is -1 in x, and up
    // is +1 in y because y grows upwards.
    EXPECT_EQ(e[2].to, (Vec2{-1, 0}));
    EXPECT_EQ(e[3].to, (Vec2{0, 1}));
    EXPECT_EQ(e[4].key.key, Key::Back);
    // A letter key is split up: key says only that it is a letter, letter holds which one, and
    // modifiers holds the ctrl part.
    EXPECT_EQ(e[5].key.key, Key::Letter);
    EXPECT_EQ(e[5].key.letter, 'z');
    EXPECT_EQ(e[5].key.modifiers, kModCtrl);
    EXPECT_EQ(e[6].kind, Kind::Background);
    EXPECT_EQ(e[7].kind, Kind::Foreground);
    EXPECT_EQ(e[8].file, "out/shot.png");
    EXPECT_EQ(e[9].kind, Kind::Dump);
    EXPECT_EQ(e[10].kind, Kind::Quit);
    EXPECT_EQ(e[11].kind, Kind::Kill);
    EXPECT_EQ(e[12].kind, Kind::Flush);
}

TEST(ScriptParserTest, SortsByTimeKeepingTheFileOrderForEqualTimes) {
    std::string error;
    auto events = parseScript("at 2 quit\nat 1 screenshot a.png\nat 1 dump b.json\nat 0 key escape\n", error);
    ASSERT_TRUE(events);
    ASSERT_EQ(events->size(), 4u);
    EXPECT_EQ((*events)[0].line, 4);
    EXPECT_EQ((*events)[1].line, 2);
    EXPECT_EQ((*events)[2].line, 3);
    EXPECT_EQ((*events)[3].line, 1);
}

TEST(ScriptParserTest, BadLinesNameTheirLineAndTheProblem) {
    // Each text must be rejected with an error that starts as given. The two huge times fail
    // differently: 1e400 does not fit a double and is a bad time, while 1e300 is a valid number
    // but exceeds the limit of a day.
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"tap 1 2", "line 1: expected 'at TIME COMMAND'"},
        {"at", "line 1: expected 'at TIME COMMAND'"},
        {"# ok\nat soon tap 1 2", "line 2: bad time 'soon'"},
        {"at -1 quit", "line 1: bad time '-1'"},
        {"at 1 tapp 1 2", "line 1: unknown command 'tapp'"},
        {"at 1 tap 1", "line 1: usage: at T tap X Y"},
        {"at 1 tap 1 2 3", "line 1: usage: at T tap X Y"},
        {"at 1 tap 1 y", "line 1: bad number 'y'"},
        {"\n\nat 1 drag 1 2 3 4", "line 3: usage: at T drag X1 Y1 X2 Y2 DURATION"},
        {"at 1 drag 1 2 3 4 -1", "line 1: drag duration must not be negative"},
        {"at 1 swipe sideways", "line 1: unknown swipe direction 'sideways'"},
        {"at 1 key hyper", "line 1: unknown key 'hyper'"},
        {"at 1 screenshot", "line 1: usage: at T screenshot FILE.png"},
        {"at 1 quit now", "line 1: usage: at T quit"},
        {"at 1e400 quit", "line 1: bad time '1e400'"},
        {"at 1e300 quit", "line 1: time 1e300 is later than a day (86400 s)"},
        {"at 86400.5 quit", "line 1: time 86400.5 is later than a day"},
        {"at 1 drag 1 2 3 4 1e9", "line 1: drag duration is longer than a day"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseScript(c.text, error)) << c.text;
        // Only the start is compared, so a case may leave out the tail of a long message.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text << " gave: " << error;
    }
}

// Records the touches and keys the stage hands out, and the application hooks.
class ScriptPlayerTest : public ::testing::Test, public Application {
protected:
    void SetUp() override {
        Stage::reset();
        // A frame wider than the design: the visible area is cropped on both sides.
        stage().setFrameSize({640, 1440});
        stage().setApplication(this);
        TouchListener l;
        // The comma operator runs the void log first and then makes true the listener's answer.
        l.onBegan = [this](const Touch& t) { return log("began", t), true; };
        l.onMoved = [this](const Touch& t) { log("moved", t); };
        l.onEnded = [this](const Touch& t) { log("ended", t); };
        stage().addTouchListener(l);
        KeyListener k;
        k.onPressed = [this](const KeyEvent& e) { keys.push_back("down" + std::to_string(int(e.key))); };
        k.onReleased = [this](const KeyEvent& e) { keys.push_back("up" + std::to_string(int(e.key))); };
        stage().addKeyListener(k);
    }
    // The stage was given this fixture's address and lambdas that capture it, so the reset is done
    // while the fixture still exists.
    void TearDown() override { Stage::reset(); }

    bool onLaunch() override { return true; }
    void onBackground() override { hooks.push_back("background"); }
    void onForeground() override { hooks.push_back("foreground"); }

    // The frame comes from the member that play counts up, which is how a callback deep inside the
    // stage knows when it ran.
    void log(const char* what, const Touch& t) { touches.push_back({frame, what, t.location}); }

    // Runs the player over frames of 1/60 s until it is done (or a limit).
    void play(const std::string& text, ScriptPlayer::Hooks h = {}) {
        std::string error;
        auto events = parseScript(text, error);
        // A fatal assertion returns from play only; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(events) << error;
        ScriptPlayer player(std::move(*events), std::move(h));
        // The loop counts in the member, not a local, so listeners and hooks can read it. The
        // limit of 600 frames is 10 s of script time, which ends the loop even if the player never
        // finishes.
        for (frame = 0; frame < 600 && !player.finished(); ++frame) {
            // The time is divided out afresh rather than summed, so rounding errors don't build
            // up: frame 30 is exactly 0.5 s. Ticking before the step keeps an event and its
            // effects under the same frame number.
            player.tick(frame / 60.0);
            stage().step(1.0 / 60);
        }
        // The player is local to play, so its count is copied out for the test to check.
        failures = player.failures();
    }

    struct Logged {
        int frame;
        std::string what;
        Vec2 at;
    };
    std::vector<Logged> touches;
    std::vector<std::string> keys, hooks;
    int frame = 0;
    int failures = 0;
};

TEST_F(ScriptPlayerTest, TapIsDownAndUpOneFrameApartInVisibleCoordinates) {
    Vec2 origin = stage().visibleOrigin();
    ASSERT_GT(origin.x, 0); // the crop is what the test is about
    play("at 0.5 tap 10 20\n");
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].what, "began");
    // 0.5 s at 60 frames a second is frame 30; the release follows one frame later.
    EXPECT_EQ(touches[0].frame, 30);
    EXPECT_EQ(touches[1].what, "ended");
    EXPECT_EQ(touches[1].frame, 31);
    for (auto& t : touches) {
        // Script coordinates count from the corner of the visible area, so the stage location is
        // the visible origin plus the script's point.
        EXPECT_FLOAT_EQ(t.at.x, origin.x + 10);
        EXPECT_FLOAT_EQ(t.at.y, origin.y + 20);
    }
}

TEST_F(ScriptPlayerTest, DragMovesEveryFrameAndEndsAtItsEndPoint) {
    play("at 0 drag 0 0 60 30 0.1\n");
    ASSERT_GE(touches.size(), 3u);
    EXPECT_EQ(touches.front().what, "began");
    EXPECT_EQ(touches.back().what, "ended");
    EXPECT_EQ(touches.back().frame, 6); // 0.1 s after the start
    Vec2 o = stage().visibleOrigin();
    EXPECT_FLOAT_EQ(touches.back().at.x, o.x + 60);
    EXPECT_FLOAT_EQ(touches.back().at.y, o.y + 30);
    // The drag begins in frame 0, moves once in each of frames 1 to 5 and ends in frame 6, so a
    // touch's index equals its frame. The loop skips the first and last entries, checked above.
    for (size_t i = 1; i + 1 < touches.size(); ++i) {
        EXPECT_EQ(touches[i].what, "moved");
        EXPECT_EQ(touches[i].frame, static_cast<int>(i));
        EXPECT_GE(touches[i].at.x, touches[i - 1].at.x);
    }
}

TEST_F(ScriptPlayerTest, SwipeIsSixtyUnitsFromTheCentreOfTheVisibleArea) {
    play("at 0 swipe down\n");
    ASSERT_GE(touches.size(), 2u);
    Vec2 centre =
        stage().visibleOrigin() + Vec2{stage().visibleSize().width / 2, stage().visibleSize().height / 2};
    EXPECT_FLOAT_EQ(touches.front().at.x, centre.x);
    EXPECT_FLOAT_EQ(touches.front().at.y, centre.y);
    EXPECT_FLOAT_EQ(touches.back().at.x, centre.x);
    // Down lowers y, by 60 units over 6 frames, or 0.1 s.
    EXPECT_FLOAT_EQ(touches.back().at.y, centre.y - 60);
    EXPECT_EQ(touches.back().frame, 6);
}

// The tap at 0.1 s falls inside the drag, which lasts until 0.5 s. It must not begin another
// touch, and the final touch must end at the drag's x of 10, not the tap's 50.
TEST_F(ScriptPlayerTest, OverlappingGesturesDoNotMakeASecondTouch) {
    play("at 0 drag 0 0 10 10 0.5\nat 0.1 tap 50 50\n");
    int began = 0;
    for (auto& t : touches)
        began += t.what == "began";
    EXPECT_EQ(began, 1);
    EXPECT_EQ(touches.back().what, "ended");
    EXPECT_FLOAT_EQ(touches.back().at.x, stage().visibleOrigin().x + 10);
}

TEST_F(ScriptPlayerTest, KeysHooksAndRequestsRunAtTheirTime) {
    std::vector<std::string> requests;
    ScriptPlayer::Hooks h;
    h.screenshot = [&](const std::string& f) {
        return requests.push_back(std::to_string(frame) + " " + f), true;
    };
    // Returning false reports a failed dump, which the player must count without stopping the
    // script.
    h.dump = [&](const std::string& f) { return requests.push_back(std::to_string(frame) + " " + f), false; };
    bool quit = false, killed = false;
    h.quit = [&] { quit = true; };
    // 1.5 s is frame 90, so the flag is set only if the kill hook runs exactly on time. The script
    // still goes on to the quit at 2 s.
    h.kill = [&] { killed = frame == 90; };
    play("at 0 key back\nat 0.25 background\nat 0.5 foreground\nat 1 screenshot a.png\nat 1 dump b.json\nat "
         "1.5 kill\nat 2 quit\n",
         h);
    EXPECT_EQ(keys, (std::vector<std::string>{"down1", "up1"}));
    EXPECT_EQ(hooks, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_EQ(requests, (std::vector<std::string>{"60 a.png", "60 b.json"}));
    EXPECT_EQ(failures, 1); // the dump reported failure
    EXPECT_TRUE(quit);
    EXPECT_TRUE(killed);
    // The quit runs in frame 120, and the loop adds one more before it sees that the player has
    // finished.
    EXPECT_EQ(frame, 121);
}

// While the worker is behind, the script's frame stands still and its events wait; then they run.
// A hold runs out after its cap and stays out until the worker catches up.
TEST(ScriptClockTest, StandsStillWhileTheWorkerIsBehindUpToItsCap) {
    struct Case {
        const char* behind; // one loop pass each: 'b' the worker is behind
        std::vector<uint64_t> frames;
    };
    const Case cases[] = {
        {"......", {0, 1, 2, 3, 4, 5}},
        {"..bb..", {0, 1, 1, 1, 2, 3}},
        {".bbbbbb..", {0, 0, 0, 0, 1, 2, 3, 4, 5}}, // a cap of 3: the fourth pass runs on
        {".bbb.bbb.", {0, 0, 0, 0, 1, 1, 1, 1, 2}}, // each hold has its own cap
    };
    for (const Case& c : cases) {
        // A fresh clock per case starts again at frame 0. With a cap of 3, three passes in a row
        // may repeat a frame; a fourth one behind advances it.
        ScriptClock clock(3);
        std::vector<uint64_t> frames;
        for (const char* b = c.behind; *b; ++b)
            frames.push_back(clock.next(*b == 'b'));
        EXPECT_EQ(frames, c.frames) << c.behind;
    }
    // With a cap of 1, the first pass behind is still a permitted hold, the second exceeds the cap
    // and sets ranOut, and a pass with the worker caught up clears it.
    ScriptClock clock(1);
    clock.next(false);
    clock.next(true);
    EXPECT_FALSE(clock.ranOut());
    clock.next(true);
    EXPECT_TRUE(clock.ranOut());
    clock.next(false);
    EXPECT_FALSE(clock.ranOut());
}

} // namespace

// Timed input for headless runs and reviews. One event per line, '#' starts a comment:
//   at T tap X Y                 down, and up one frame later
//   at T drag X1 Y1 X2 Y2 D      down, a move every frame for D seconds, up at the end point
//   at T swipe left|right|up|down   a 60-unit drag from the centre of the visible area over 0.1 s
//   at T key [ctrl+]NAME         pressed and released: back, escape, left, right, up, down, enter,
//                                space, f11, or a letter a–z
//   at T background | foreground | quit
//   at T kill                    the process ends at once by SIGKILL, saving nothing (crash tests)
//   at T flush                   waits until the files handed to the writer are on disk (a headless
//                                run outpaces real time; this stands for the moments a write takes)
//   at T screenshot FILE.png | dump FILE.json
// T is seconds since launch; points are design units of the visible area (origin bottom-left, y up).
#pragma once

#include "engine/core/Input.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct ScriptEvent {
    enum class Kind { Tap, Drag, Swipe, Key, Background, Foreground, Screenshot, Dump, Quit, Kill, Flush };
    Kind kind = Kind::Quit;
    int line = 0;
    double time = 0;
    Vec2 from, to;       // Tap uses `from`; Drag both; Swipe keeps its direction (unit vector) in `to`
    double duration = 0; // Drag, Swipe
    KeyEvent key;
    std::string file; // Screenshot, Dump
};

constexpr float kSwipeLength = 60;
constexpr double kSwipeDuration = 0.1;

// Events in time order (equal times keep the file's order). On failure returns nullopt and sets
// `error` to "line N: what is wrong".
std::optional<std::vector<ScriptEvent>> parseScript(const std::string& text, std::string& error);

// Plays parsed events into the stage, one loop pass at a time.
class ScriptPlayer {
public:
    struct Hooks {
        std::function<bool(const std::string& file)> screenshot;
        std::function<bool(const std::string& file)> dump;
        std::function<void()> quit;
        std::function<void()> kill;
        std::function<void()> flush;
    };
    ScriptPlayer(std::vector<ScriptEvent> events, Hooks hooks);

    // Appends events while the script plays (a driver that decides as it goes); they must not be due
    // before the events already there.
    void add(std::vector<ScriptEvent> events);
    // Runs what is due at `time` (seconds since launch), before the frame steps. Touch points are
    // turned into design units through the stage's visible origin.
    void tick(double time);
    // Nothing left to start and no gesture in progress.
    bool finished() const { return _next >= _events.size() && _gestures.empty(); }
    // How many screenshot or dump requests failed.
    int failures() const { return _failures; }

private:
    struct Gesture {
        int touchId;
        Vec2 from, to;
        double start, duration;
        bool tap;
        bool began = false;
    };
    void start(const ScriptEvent& e, double time);

    std::vector<ScriptEvent> _events;
    Hooks _hooks;
    size_t _next = 0;
    std::vector<Gesture> _gestures;
    int _nextTouchId = 100;
    int _failures = 0;
};

// The frame a window's script is at. A headless run's worker hands every job back by the next frame;
// a window's hands back writes at the disk's pace, and input the game holds until a write is on disk
// would then be made later than headless, so the game would part from the script's. While the
// worker holds a job a headless run would have back, the clock stands still (the window keeps
// stepping and drawing); at most `maxHeld` frames in a row, so a stuck job cannot hang a run.
class ScriptClock {
public:
    static constexpr int kMaxHeldFrames = 600;
    explicit ScriptClock(int maxHeld = kMaxHeldFrames) : _maxHeld(maxHeld) {}
    // The script's frame for this loop pass; `workerBehind` holds it where it was.
    uint64_t next(bool workerBehind);
    // Whether the last hold ran out before the worker caught up.
    bool ranOut() const { return _held > _maxHeld; }

private:
    int _maxHeld;
    int _held = 0;
    uint64_t _frame = 0;
    bool _started = false;
};

} // namespace eng

/*
 * Reads a text script into timed events and plays them into the stage as touches, keys and
 * application changes. parseScript checks each line and returns the events sorted by time;
 * ScriptPlayer then walks them with one index, starting what is due at each tick and keeping
 * touches that last longer than a tick in a gesture list. Screenshots, dumps, quitting, killing
 * and flushing go out through the hooks. ScriptClock stands apart from both: it counts script
 * frames and holds the count while the worker is behind.
 */
#include "engine/platform/Script.h"

#include "engine/core/Stage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace eng {
namespace {

// A day of game time: a script asking for later times (or longer drags) would never end.
constexpr double kMaxScriptTime = 24 * 60 * 60;

// The whole word must be a number, so "1.5s" is refused. The finite test also refuses "inf", "nan"
// and values too large for a double, such as "1e999", which strtod accepts.
bool toNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// The prefix is taken off first and works with each key name: "ctrl+z" gives the letter 'z' with
// kModCtrl set. Names are case-sensitive, so "Z" and "Left" are unknown.
std::optional<KeyEvent> keyFromName(std::string name) {
    KeyEvent e;
    if (name.rfind("ctrl+", 0) == 0) {
        e.modifiers |= kModCtrl;
        name = name.substr(5);
    }
    if (name == "back" || name == "escape")
        e.key = Key::Back;
    else if (name == "left")
        e.key = Key::Left;
    else if (name == "right")
        e.key = Key::Right;
    else if (name == "up")
        e.key = Key::Up;
    else if (name == "down")
        e.key = Key::Down;
    else if (name == "enter")
        e.key = Key::Enter;
    else if (name == "space")
        e.key = Key::Space;
    else if (name == "f11")
        e.key = Key::F11;
    else if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        e.key = Key::Letter;
        e.letter = name[0];
    } else
        return std::nullopt;
    return e;
}

} // namespace

std::optional<std::vector<ScriptEvent>> parseScript(const std::string& text, std::string& error) {
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Captures lineNo by reference, so the message names the line being read at the moment of the
    // call.
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        // The cut is made before the words are split, so a '#' inside a word ends the line there
        // too, and a file name cannot contain one.
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        if (w.empty()) continue;

        ScriptEvent e;
        e.line = lineNo;
        if (w[0] != "at") return fail("expected 'at TIME COMMAND', found '" + w[0] + "'");
        if (w.size() < 3) return fail("expected 'at TIME COMMAND'");
        if (!toNumber(w[1], e.time) || e.time < 0) return fail("bad time '" + w[1] + "'");
        if (e.time > kMaxScriptTime) return fail("time " + w[1] + " is later than a day (86400 s)");
        const std::string& cmd = w[2];
        const size_t args = w.size() - 3;
        auto needArgs = [&](size_t n, const char* usage) {
            if (args == n) return true;
            error = "line " + std::to_string(lineNo) + ": usage: at T " + usage;
            return false;
        };
        // `first` is an index into `w`, where arguments start at 3. Nothing here checks the length
        // of `w`, so needArgs has to succeed first; the `||` in the callers keeps that order.
        auto numbers = [&](size_t first, size_t count, double* out) {
            for (size_t i = 0; i < count; ++i)
                if (!toNumber(w[first + i], out[i])) {
                    error = "line " + std::to_string(lineNo) + ": bad number '" + w[first + i] + "'";
                    return false;
                }
            return true;
        };

        if (cmd == "tap") {
            double v[2];
            if (!needArgs(2, "tap X Y") || !numbers(3, 2, v)) return std::nullopt;
            e.kind = ScriptEvent::Kind::Tap;
            e.from = {static_cast<float>(v[0]), static_cast<float>(v[1])};
        } else if (cmd == "drag") {
            double v[5];
            if (!needArgs(5, "drag X1 Y1 X2 Y2 DURATION") || !numbers(3, 5, v)) return std::nullopt;
            if (v[4] < 0) return fail("drag duration must not be negative");
            if (v[4] > kMaxScriptTime) return fail("drag duration is longer than a day (86400 s)");
            e.kind = ScriptEvent::Kind::Drag;
            e.from = {static_cast<float>(v[0]), static_cast<float>(v[1])};
            e.to = {static_cast<float>(v[2]), static_cast<float>(v[3])};
            e.duration = v[4];
        } else if (cmd == "swipe") {
            if (!needArgs(1, "swipe left|right|up|down")) return std::nullopt;
            const std::string& d = w[3];
            e.kind = ScriptEvent::Kind::Swipe;
            // Start and end points stay open here, because the visible size is known only when the
            // swipe is played; `to` holds just the direction.
            e.duration = kSwipeDuration;
            if (d == "left")
                e.to = {-1, 0};
            else if (d == "right")
                e.to = {1, 0};
            else if (d == "up")
                e.to = {0, 1};
            else if (d == "down")
                e.to = {0, -1};
            else
                return fail("unknown swipe direction '" + d + "' (left, right, up or down)");
        } else if (cmd == "key") {
            if (!needArgs(1, "key NAME")) return std::nullopt;
            auto k = keyFromName(w[3]);
            if (!k) return fail("unknown key '" + w[3] + "'");
            e.kind = ScriptEvent::Kind::Key;
            e.key = *k;
        } else if (cmd == "background" || cmd == "foreground" || cmd == "quit" || cmd == "kill" ||
                   cmd == "flush") {
            if (!needArgs(0, cmd.c_str())) return std::nullopt;
            e.kind = cmd == "background"   ? ScriptEvent::Kind::Background
                     : cmd == "foreground" ? ScriptEvent::Kind::Foreground
                     : cmd == "quit"       ? ScriptEvent::Kind::Quit
                     : cmd == "kill"       ? ScriptEvent::Kind::Kill
                                           : ScriptEvent::Kind::Flush;
        } else if (cmd == "screenshot" || cmd == "dump") {
            bool shot = cmd == "screenshot";
            if (!needArgs(1, shot ? "screenshot FILE.png" : "dump FILE.json")) return std::nullopt;
            e.kind = shot ? ScriptEvent::Kind::Screenshot : ScriptEvent::Kind::Dump;
            e.file = w[3];
        } else {
            return fail("unknown command '" + cmd + "'");
        }
        events.push_back(std::move(e));
    }
    // tick stops at the first event that is not yet due, so the list has to be in time order. A
    // stable sort keeps "at 2 key left" ahead of a later line "at 2 key right".
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return events;
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptEvent> events, Hooks hooks)
    : _events(std::move(events)), _hooks(std::move(hooks)) {}

// The order is: move or end running gestures, start the due events, then put new touches down. A
// key event due at the same time as a tap is therefore delivered before the tap's touch begins,
// even if its line comes later.
void ScriptPlayer::tick(double time) {
    // Frame times are sums of 1/60; allow for rounding so "at 1" runs on frame 60.
    constexpr double kSlack = 1e-6;
    Stage& st = stage();
    // Gestures already under way advance first, so a tap's up comes one frame after its down.
    for (auto it = _gestures.begin(); it != _gestures.end();) {
        Gesture& g = *it;
        if (!g.began) {
            ++it;
            continue;
        }
        // A drag of zero duration counts as complete here, which avoids the division and ends it
        // on the tick after its touch began.
        double t = g.duration > 0 ? (time - g.start) / g.duration : 1.0;
        // The slack applies to the fraction of the way done, not to seconds. A drag gets a last
        // move to its exact end point before the touch is lifted, whatever the frame times were.
        if (g.tap || t + kSlack >= 1.0) {
            if (!g.tap) st.touchMoved(g.touchId, st.visibleToDesign(g.to));
            st.touchEnded(g.touchId, st.visibleToDesign(g.to));
            it = _gestures.erase(it);
            continue;
        }
        // A drag from x 100 to x 200 over 0.5 s that began at 2.0 is at t = 0.5 and x 150 when the
        // time is 2.25.
        Vec2 p = g.from + (g.to - g.from) * static_cast<float>(t);
        st.touchMoved(g.touchId, st.visibleToDesign(p));
        ++it;
    }
    // Several events can start in one tick, so a long step skips none. Gestures count from this
    // tick's time and not from the time written in the script, so a late start keeps its full
    // duration.
    while (_next < _events.size() && _events[_next].time <= time + kSlack)
        start(_events[_next++], time);
    for (auto& g : _gestures)
        if (!g.began) {
            g.began = true;
            st.touchBegan(g.touchId, st.visibleToDesign(g.from));
        }
}

void ScriptPlayer::add(std::vector<ScriptEvent> events) {
    // Nothing is sorted again: an event due earlier than the one before it would wait behind that
    // one. `_next` is an index, so it stays valid when the vector grows.
    for (ScriptEvent& e : events)
        _events.push_back(std::move(e));
}

void ScriptPlayer::start(const ScriptEvent& e, double time) {
    Stage& st = stage();
    switch (e.kind) {
    case ScriptEvent::Kind::Tap:
        // Each gesture takes a fresh touch id, so overlapping drags stay separate touches.
        _gestures.push_back({_nextTouchId++, e.from, e.from, time, 0, true});
        break;
    case ScriptEvent::Kind::Drag:
        _gestures.push_back({_nextTouchId++, e.from, e.to, time, e.duration, false});
        break;
    case ScriptEvent::Kind::Swipe: {
        Size vs = st.visibleSize();
        Vec2 centre{vs.width * 0.5f, vs.height * 0.5f};
        // In a visible area of 320 by 480, "swipe up" runs from (160, 240) to (160, 300).
        _gestures.push_back({_nextTouchId++, centre, centre + e.to * kSwipeLength, time, e.duration, false});
        break;
    }
    case ScriptEvent::Kind::Key:
        st.keyPressed(e.key);
        st.keyReleased(e.key);
        break;
    case ScriptEvent::Kind::Background:
        st.enterBackground();
        break;
    case ScriptEvent::Kind::Foreground:
        st.enterForeground();
        break;
    case ScriptEvent::Kind::Screenshot:
        // A missing hook counts as a failure too, so a run that cannot take screenshots does not
        // pass for one that did.
        if (!_hooks.screenshot || !_hooks.screenshot(e.file)) ++_failures;
        break;
    case ScriptEvent::Kind::Dump:
        if (!_hooks.dump || !_hooks.dump(e.file)) ++_failures;
        break;
    case ScriptEvent::Kind::Quit:
        if (_hooks.quit) _hooks.quit();
        break;
    case ScriptEvent::Kind::Kill:
        if (_hooks.kill) _hooks.kill();
        break;
    case ScriptEvent::Kind::Flush:
        if (_hooks.flush) _hooks.flush();
        break;
    }
}

// `_held` counts the passes held in a row and stops at `_maxHeld` + 1, the value ranOut looks for.
// With a limit of 2, a clock at frame 5 whose worker stays behind returns 5, 5, 6, 7: two holds,
// then it runs on.
uint64_t ScriptClock::next(bool workerBehind) {
    // A hold that ran out stays out until the worker catches up.
    if (!workerBehind)
        _held = 0;
    else if (_held <= _maxHeld)
        ++_held;
    bool hold = workerBehind && _held <= _maxHeld;
    // The first pass does not advance, so the script starts at frame 0 whether or not the worker
    // is behind.
    if (_started && !hold) ++_frame;
    _started = true;
    return _frame;
}

} // namespace eng

/*
 * Turns the argument list into an Options value and supplies the help text. Each pass of the loop
 * takes one option, splits off a value written after '=' and picks a branch, which asks takesValue
 * or noValue first and then checks the value itself. The first bad argument ends parsing with its
 * message in `error`. A repeated option overwrites its earlier value, so the last one wins. Help
 * and version are only flags here; acting on them is left to the caller.
 */
#include "engine/platform/CommandLine.h"

#include "engine/platform/Host.h"

#include <charconv>

namespace eng {
namespace {

// from_chars takes no leading blank and no sign for an unsigned type, and reports a number past 64
// bits as an error. The end check refuses trailing characters: "12a" stops at the 'a'. `out` may
// already hold 12 then, so use it only on true.
bool parseUnsigned(const std::string& s, uint64_t& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// "1080x1920" splits at index 4 into "1080" and "1920". Only the first x splits, so "1x2x3" fails
// on "2x3". w and h keep their values on failure.
bool parseSize(const std::string& s, int& w, int& h) {
    auto x = s.find_first_of("xX");
    uint64_t a = 0, b = 0;
    if (x == std::string::npos || !parseUnsigned(s.substr(0, x), a) || !parseUnsigned(s.substr(x + 1), b))
        return false;
    // Checked while still 64 bits wide, so the casts to int below cannot overflow.
    if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
    w = static_cast<int>(a), h = static_cast<int>(b);
    return true;
}

} // namespace

std::optional<Options> parseCommandLine(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i], value;
        // Kept apart from `value` because "--size=" does give a value, an empty one, and must not
        // take the next argument instead.
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            // The first '=' splits, so a value may contain more of them. Arguments with a single
            // dash are not split: "-h=1" ends up as an unknown option.
            if (auto eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                inlineValue = true;
            }
        }
        auto takesValue = [&](const char* what) {
            if (inlineValue) return true;
            if (i + 1 >= args.size()) {
                error = "option '" + arg + "' needs " + what;
                return false;
            }
            // Moves the loop's own index, so the value is not read again as an option. Whatever
            // follows is taken, even when it starts with "--".
            value = args[++i];
            return true;
        };
        auto noValue = [&] {
            if (!inlineValue) return true;
            error = "option '" + arg + "' takes no value";
            return false;
        };

        if (arg == "--headless") {
            if (!noValue()) return std::nullopt;
            o.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            if (!noValue()) return std::nullopt;
            o.help = true;
        } else if (arg == "--verbose") {
            if (!noValue()) return std::nullopt;
            o.verbose = true;
        } else if (arg == "--version") {
            if (!noValue()) return std::nullopt;
            o.version = true;
        } else if (arg == "--size") {
            if (!takesValue("a size WxH")) return std::nullopt;
            if (!parseSize(value, o.width, o.height)) {
                error = "bad size '" + value + "' (expected WxH, e.g. 1080x1920)";
                return std::nullopt;
            }
        } else if (arg == "--lang") {
            if (!takesValue("a language (en or ko)")) return std::nullopt;
            if (value != "en" && value != "ko") {
                error = "unknown language '" + value + "' (expected en or ko)";
                return std::nullopt;
            }
            o.lang = value;
        } else if (arg == "--data-dir") {
            if (!takesValue("a directory")) return std::nullopt;
            // Reached by "--data-dir=" or an empty argument; stored, it would look the same as the
            // option not being given.
            if (value.empty()) {
                error = "option '--data-dir' needs a directory";
                return std::nullopt;
            }
            o.dataDir = value;
        } else if (arg == "--seed") {
            uint64_t s = 0;
            if (!takesValue("a number")) return std::nullopt;
            if (!parseUnsigned(value, s)) {
                error = "bad seed '" + value + "' (expected a non-negative integer)";
                return std::nullopt;
            }
            // The optional field tells a given seed of 0 from no seed at all.
            o.seed = s;
        } else if (arg == "--script") {
            if (!takesValue("a file")) return std::nullopt;
            if (value.empty()) {
                error = "option '--script' needs a file";
                return std::nullopt;
            }
            o.script = value;
        } else if (arg == "--server") {
            if (!takesValue("an address")) return std::nullopt;
            // The scheme test is case-sensitive and comes on top of isOpenableUrl; both must pass.
            if ((value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) ||
                !isOpenableUrl(value)) {
                error = "bad server '" + value + "' (expected http://host:port or https://host)";
                return std::nullopt;
            }
            o.server = value;
        } else if (arg == "--name") {
            if (!takesValue("a name")) return std::nullopt;
            o.playerName = value;
        } else if (arg == "--frames") {
            uint64_t n = 0;
            if (!takesValue("a number")) return std::nullopt;
            if (!parseUnsigned(value, n)) {
                error = "bad frame count '" + value + "' (expected a non-negative integer)";
                return std::nullopt;
            }
            o.frames = n;
        } else if (arg.rfind("-", 0) == 0) {
            // `arg` has lost its value by now, so "--fast=3" is reported as '--fast'.
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        } else {
            error = "unexpected argument '" + arg + "'";
            return std::nullopt;
        }
    }
    return o;
}

// A new option needs its line here as well as a branch above; nothing ties the two together.
std::string usageText(const std::string& program) {
    return "usage: " + program +
           " [options]\n"
           "  --headless        no window and no sound device; offscreen GL, fixed 1/60 s frames\n"
           "  --size WxH        frame size in pixels (default: a portrait window fitting the screen)\n"
           "  --lang en|ko      language instead of the device's\n"
           "  --data-dir DIR    writable directory (default $XDG_DATA_HOME/slidetown, else\n"
           "                    ~/.local/share/slidetown)\n"
           "  --seed N          random seed\n"
           "  --script FILE     timed input, screenshots and state reports (see README)\n"
           "  --frames N        stop after N frames\n"
           "  --server URL      score server that replays and ranks finished games\n"
           "  --name NAME       the player's name on the server's leaderboards\n"
           "  --verbose         log everything (by default only warnings and errors)\n"
           "  --help            this text\n"
           "  --version         the version\n"
           "keys:\n"
           "  arrows, W A S D, h j k l   slide the tiles\n"
           "  Escape, Backspace          back (close a screen, leave a game, quit)\n"
           "  F11                        full screen on and off\n"
           "mouse or touch: swipe on the board to slide, tap the buttons\n";
}

} // namespace eng

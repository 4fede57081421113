/*
 * Reads the command line from left to right into an Options that starts from its defaults, and
 * supplies the help text. Each argument is split into a name and an optional inline value, then
 * matched against a chain of names. Options that need a value get it through the lambda next,
 * numeric ones through number, which also checks the range. The first bad argument ends the parse
 * with a message in error and no Options.
 */
#include "Options.h"

#include <charconv>

namespace server {
namespace {

// The whole text must be a decimal number in [lo, hi]: from_chars stops at the x of "80x", so the
// end check refuses it, and empty text fails outright. When this returns false, out may already
// hold a number that is out of range.
bool toInt(const std::string& text, long long lo, long long hi, long long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= lo && out <= hi;
}

} // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i], value;
        bool hasValue = false;
        // Only the first = splits, so --db=sqlite:a=b gives the value sqlite:a=b. Arguments
        // without the leading -- are left whole.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // An inline value wins, even an empty one. Otherwise the next argument is taken whatever
        // it looks like, and advancing i keeps the loop from reading it again as an option.
        auto next = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= args.size()) {
                error = "option '" + arg + "' needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto number = [&](long long lo, long long hi, long long& out) {
            if (!next()) return false;
            if (toInt(value, lo, hi, out)) return true;
            error = "bad value for " + arg + ": '" + value + "'";
            return false;
        };
        long long n = 0;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--skip-replay") {
            o.api.replay = false;
        } else if (arg == "--listen") {
            if (!next()) return std::nullopt;
            // The last colon separates the port, since an IPv6 host has colons of its own:
            // [::1]:8080 gives [::1] and 8080, and the brackets are then dropped to leave ::1.
            // Without a colon the host stays empty and is refused below.
            auto colon = value.rfind(':');
            std::string host = colon == std::string::npos ? "" : value.substr(0, colon);
            if (host.size() > 2 && host.front() == '[' && host.back() == ']')
                host = host.substr(1, host.size() - 2);
            if (host.empty() || !toInt(value.substr(colon + 1), 0, 65535, n)) {
                error = "bad value for --listen: '" + value + "' (HOST:PORT; port 0 picks a free one)";
                return std::nullopt;
            }
            o.host = host;
            o.port = static_cast<int>(n);
        } else if (arg == "--db") {
            if (!next()) return std::nullopt;
            o.db = value;
        } else if (arg == "--threads") {
            if (!number(1, 256, n)) return std::nullopt;
            o.threads = static_cast<int>(n);
        } else if (arg == "--max-body") {
            if (!number(1024, 64 << 20, n)) return std::nullopt;
            o.maxBody = static_cast<size_t>(n);
        } else if (arg == "--timeout") {
            if (!number(1, 600, n)) return std::nullopt;
            o.timeoutSeconds = static_cast<int>(n);
        } else if (arg == "--address-rate") {
            if (!number(0, 1000000, n)) return std::nullopt;
            o.api.addressPerMinute = static_cast<double>(n);
        } else if (arg == "--player-rate") {
            if (!number(0, 1000000, n)) return std::nullopt;
            o.api.playerPerMinute = static_cast<double>(n);
        } else if (arg == "--allow-origin") {
            if (!next()) return std::nullopt;
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
                error =
                    "bad value for --allow-origin: '" + value + "' (an origin such as https://example.org)";
                return std::nullopt;
            }
            // Repeats add up here, while for the other options with a value the last one given
            // wins.
            o.api.allowedOrigins.push_back(value);
        } else if (arg == "--real-ip-header") {
            if (!next()) return std::nullopt;
            o.realIpHeader = value;
        } else if (arg == "--port-file") {
            if (!next()) return std::nullopt;
            o.portFile = value;
        } else {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    return o;
}

std::string usageText() {
    // The defaults are typed out by hand, so a change in Options or ApiSettings must be repeated
    // here: 524288 is 512 * 1024.
    return R"(Usage: slidetown-server [options]

Replays every submitted Slidetown game before it ranks it, and serves the leaderboards.

  --listen HOST:PORT     address to listen on (default 127.0.0.1:8080; port 0 picks a free one)
  --db SPEC              sqlite:PATH (default sqlite:slidetown-scores.db) or postgresql://...
  --threads N            requests served at once, and database connections (default 8)
  --max-body BYTES       largest request body (default 524288)
  --timeout SECONDS      a client that sends or reads nothing for this long is dropped (default 5)
  --address-rate N       submissions per minute from one address (default 60; 0: no limit)
  --player-rate N        submissions per minute of one player (default 12; 0: no limit)
  --allow-origin ORIGIN  a web page origin that may post games (repeatable; the browser build)
  --real-ip-header NAME  header in which a reverse proxy on this machine names the client
  --port-file FILE       write the port listened on to FILE once ready
  --skip-replay          store games without replaying them (benchmarks only)
  --verbose              log every stored game, not only warnings and errors
  --help, --version
)";
}

} // namespace server

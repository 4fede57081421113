// The program's command line, shared by every backend:
//   --headless  --size WxH  --lang en|ko  --data-dir DIR  --seed N  --script FILE  --frames N
//   --server URL  --name NAME  --verbose  --help  --version        (a value may also follow '=':
//   --size=1080x1920)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct Options {
    bool headless = false;
    int width = 0, height = 0; // 0: the backend's default frame size
    std::string lang;          // "" (the device's), "en" or "ko"
    std::string dataDir;       // "" (the default writable directory)
    std::optional<uint64_t> seed;
    std::string script;
    std::optional<uint64_t> frames; // stop after this many frames
    bool verbose = false;           // every log line, not only warnings and errors
    std::string server;             // score server, http(s)://host[:port]; "" keeps the configured one
    std::string playerName;         // the name shown on the server's leaderboards
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. On failure returns nullopt and sets `error` to one
// line such as "unknown option '--fast'".
std::optional<Options> parseCommandLine(const std::vector<std::string>& args, std::string& error);
// The --help text.
std::string usageText(const std::string& program);

} // namespace eng

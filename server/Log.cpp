#include "Log.h"

#include <atomic>
#include <cstdio>

namespace server {
namespace {
std::atomic<bool> gVerbose{false};
}

void setVerbose(bool verbose) {
    gVerbose = verbose;
}

void logLine(LogLevel level, const std::string& line) {
    if (level == LogLevel::Info && !gVerbose) return;
    const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
    // One write per line, so lines from several threads never interleave.
    std::string text = "[" + std::string(tag) + "] " + line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace server

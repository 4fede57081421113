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
    std::string text;
    text.reserve(line.size() + 12);
    text.append("[").append(tag).append("] ").append(line).append("\n");
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace server

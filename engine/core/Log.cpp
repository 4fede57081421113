#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng {
namespace {

std::function<void(LogLevel, const std::string&)> gSink;
LogLevel gLevel = [] {
    const char* env = std::getenv("SLIDETOWN_LOG");
    return env && std::strcmp(env, "debug") == 0 ? LogLevel::Debug : LogLevel::Info;
}();
bool gQuiet = false;

void emit(LogLevel level, const char* fmt, va_list args) {
    if (level < gLevel) return;
    char buf[2048];
    std::vsnprintf(buf, sizeof buf, fmt, args);
    if (!gQuiet) {
        static const char* names[] = {"debug", "info", "warning", "error"};
        std::fprintf(stderr, "[%s] %s\n", names[static_cast<int>(level)], buf);
    }
    if (gSink) gSink(level, buf);
}

} // namespace

void log(LogLevel level, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    emit(level, fmt, args);
    va_end(args);
}

void logf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    emit(LogLevel::Info, fmt, args);
    va_end(args);
}

void setLogSink(std::function<void(LogLevel, const std::string&)> sink) {
    gSink = std::move(sink);
}
void setLogLevel(LogLevel level) {
    gLevel = level;
}
void setLogQuiet(bool quiet) {
    gQuiet = quiet;
}

} // namespace eng

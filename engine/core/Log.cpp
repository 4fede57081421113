/*
 * Formats each message once and passes the result to up to two receivers: the written output,
 * which is stderr unless a writer is set, and a sink. The public logging functions differ only in
 * the level they hand to one shared routine, which applies the level filter and the quiet flag to
 * the written output alone.
 */
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace eng {
namespace {

// Matches the four names exactly and in lower case; another spelling, such as "INFO", gives
// Warning, just as an unset variable does.
LogLevel levelFromEnvironment() {
    const char* env = std::getenv("SLIDETOWN_LOG");
    if (!env) return LogLevel::Warning;
    const char* names[] = {"debug", "info", "warning", "error"};
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(env, names[i]) == 0) return static_cast<LogLevel>(i);
    return LogLevel::Warning;
}

std::function<void(LogLevel, const std::string&)> gSink;
std::function<void(LogLevel, const char*)> gWriter;
LogLevel gLevel = levelFromEnvironment();
bool gQuiet = false;

void emit(LogLevel level, const char* fmt, va_list args) {
    bool shown = level >= gLevel && !gQuiet;
    // Without a receiver the cost of formatting is skipped.
    if (!shown && !gSink) return;
    // vsnprintf stores at most 2047 characters and the terminator here, so a longer line loses its
    // end.
    char buf[2048];
    std::vsnprintf(buf, sizeof buf, fmt, args);
    // Worker threads log too (the sound device opening, for one): lines never interleave.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (shown) {
        if (gWriter) {
            gWriter(level, buf);
        } else {
            // Indexed by level, so the order must follow LogLevel.
            static const char* names[] = {"debug", "info", "warning", "error"};
            std::fprintf(stderr, "[%s] %s\n", names[static_cast<int>(level)], buf);
        }
    }
    // Writer and sink run with the lock held and must not log themselves: the mutex is not
    // recursive.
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

void warnf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    emit(LogLevel::Warning, fmt, args);
    va_end(args);
}

void setLogSink(std::function<void(LogLevel, const std::string&)> sink) {
    gSink = std::move(sink);
}
void setLogLevel(LogLevel level) {
    gLevel = level;
}
LogLevel logLevel() {
    return gLevel;
}
void setLogWriter(std::function<void(LogLevel, const char*)> writer) {
    gWriter = std::move(writer);
}
void setLogQuiet(bool quiet) {
    gQuiet = quiet;
}

} // namespace eng

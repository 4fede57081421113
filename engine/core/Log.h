// The engine's one logging facility: printf-style lines with a level, written to stderr (or where the
// backend sends them, such as the browser's console) and to an optional sink that tests use to read
// what was logged.
#pragma once

#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

// Writes one formatted line. Lines never throw; overlong lines are cut.
void log(LogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The game's development log: printf-style, level Info (what happens).
void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The game's development log for what went wrong and was worked around: level Warning.
void warnf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Receives every line after formatting, whatever the level (tests, tools). Pass {} to remove.
void setLogSink(std::function<void(LogLevel, const std::string&)> sink);
// Lines below this level are not written out (default Warning; the backends lower it for --verbose,
// and SLIDETOWN_LOG=debug|info|warning|error sets it from the environment).
void setLogLevel(LogLevel level);
LogLevel logLevel();
// Where shown lines go instead of stderr; {} restores stderr ("[level] text").
void setLogWriter(std::function<void(LogLevel, const char*)> writer);
// Silences the written output while a sink still receives lines (tests that provoke errors on purpose).
void setLogQuiet(bool quiet);

} // namespace eng

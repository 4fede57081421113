// The engine's one logging facility: printf-style lines with a level, to stderr and to an optional
// sink that tests use to read what was logged.
#pragma once

#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

// Writes one formatted line. Lines never throw; overlong lines are cut.
void log(LogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The game's development log: printf-style, level Info.
void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Receives every line after formatting (for tests and the headless runner). Pass {} to remove.
void setLogSink(std::function<void(LogLevel, const std::string&)> sink);
// Lines below this level are dropped (default Info; SLIDETOWN_LOG=debug lowers it).
void setLogLevel(LogLevel level);
// Silences stderr output while a sink still receives lines (tests that provoke errors on purpose).
void setLogQuiet(bool quiet);

} // namespace eng

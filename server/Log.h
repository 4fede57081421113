// The server's log: one line per event on stderr, warnings and errors by default, everything with
// --verbose. Bodies are never logged: they carry players' tokens.
#pragma once

#include <string>

namespace server {

enum class LogLevel { Info, Warning, Error };

void setVerbose(bool verbose);
void logLine(LogLevel level, const std::string& line);

} // namespace server

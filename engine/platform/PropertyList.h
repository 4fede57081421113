// Reads property-list dictionary files (the locale tables): a top-level <dict> of <key> and value
// pairs. Values are <string> text (entities and CDATA resolved), or the text of <integer>/<real>, or
// "true"/"false". Uses RapidXML, which builds for the web unchanged.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace eng {

using PropertyDict = std::map<std::string, std::string>;

// Reads a file by resource name or path. A missing or malformed file gives nullopt and a log line.
std::optional<PropertyDict> readPropertyList(const std::string& nameOrPath);
// Parses the text of a property list; `what` names it in log lines.
std::optional<PropertyDict> parsePropertyList(std::string xml, const std::string& what);

} // namespace eng

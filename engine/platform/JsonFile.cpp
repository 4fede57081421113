/*
 * Reads a JSON file in steps that can fail separately and records the outcome as a state.
 * readJsonFile fetches the size-limited text, then parseJson checks its nesting before the parser
 * sees it; a refusal by either of those two checks becomes Damaged.
 */
#include "engine/platform/JsonFile.h"

#include "engine/core/Files.h"

namespace eng {
namespace {

// True when no array or object in `text` opens more than `maxDepth` levels deep. Brackets inside
// strings do not count; malformed text is left for the parser to refuse.
bool nestsWithin(const std::string& text, int maxDepth) {
    // With a limit of 2, {"a":[1]} passes, while {"a":[[1]]} is refused at its third opening
    // bracket.
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace

nlohmann::json parseJson(const std::string& text, int maxDepth) {
    if (!nestsWithin(text, maxDepth)) return nlohmann::json::value_t::discarded;
    // The last argument makes a syntax error come back as a discarded value instead of an
    // exception.
    return nlohmann::json::parse(text, nullptr, false);
}

JsonFile readJsonFile(const std::string& path, size_t maxBytes, int maxDepth) {
    JsonFile out;
    ReadFailure failure;
    auto text = files().readFile(path, maxBytes, &failure);
    if (!text) {
        out.state = failure.missing ? JsonFile::State::Missing : JsonFile::State::Unreadable;
        out.reason = failure.reason;
        return out;
    }
    out.text = std::move(*text);
    out.value = parseJson(out.text, maxDepth);
    out.state = out.value.is_discarded() ? JsonFile::State::Damaged : JsonFile::State::Read;
    return out;
}

bool keepAsCorrupt(const std::string& path) {
    std::string aside = path + ".corrupt";
    // The result is ignored, since there may be no older copy; the rename decides the outcome.
    files().removeFile(aside);
    return files().renameFile(path, aside);
}

std::string jsonText(const nlohmann::json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace eng

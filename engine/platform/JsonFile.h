// JSON files of the data folder (settings, leaderboards, the gallery's journal): read with bounded
// size and nesting, so that a hostile file can neither exhaust the stack nor be written back many
// times larger, and told apart as missing, unreadable or damaged. Depends on Files and Log.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace eng {

// Parses `text` when its arrays and objects nest at most `maxDepth` levels (1: an object or array of
// plain values). Malformed or deeper text gives a discarded value, without building any of it.
nlohmann::json parseJson(const std::string& text, int maxDepth);

struct JsonFile {
    enum class State {
        Missing,    // no file: start fresh
        Unreadable, // something is there that could not be read: leave it alone
        Damaged,    // read, but not JSON, or nested deeper than allowed
        Read,
    };
    State state = State::Missing;
    nlohmann::json value; // when Read
    std::string text;     // the bytes read (Read, Damaged)
    std::string reason;   // when Unreadable
};

// Reads and parses one file of at most `maxBytes`.
JsonFile readJsonFile(const std::string& path, size_t maxBytes, int maxDepth);

// Moves a damaged file aside as `path` + ".corrupt" (replacing an older one); true when moved.
bool keepAsCorrupt(const std::string& path);

// The text written for a value: pretty-printed, invalid UTF-8 replaced rather than thrown on.
std::string jsonText(const nlohmann::json& value);

} // namespace eng

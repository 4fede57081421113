// What a finished (or interrupted) game leaves behind: enough to replay it move by move. Stored in
// the gallery, sent to the score server and read back by it, so the JSON form is a stored format:
// add fields, never change the meaning of one.
#pragma once

#include "rules/Board.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

// The city kinds with the codes the game uses for them.
enum class CityKind : int { Town = 1, Farm = 2, City = 3 };

// "town", "farm", "city": the names in records and leaderboard addresses.
const char* cityKindName(CityKind kind);
std::optional<CityKind> cityKindFromName(std::string_view name);
std::optional<CityKind> cityKindFromCode(int code);

// Moves past this are refused when a record is read: no human game comes near it.
constexpr size_t kMaxMoves = 200000;

struct GameRecord {
    static constexpr int kFormatVersion = 1;

    int version = kFormatVersion;
    CityKind city = CityKind::Town;
    uint32_t seed = 0;
    // Only moves that changed the board; each was followed by a spawn.
    std::vector<Direction> moves;
    int score = 0;
    int highestTile = 0;
    // The grid was full with no move left.
    bool over = false;

    bool operator==(const GameRecord&) const = default;
};

// Moves three to a character of the URL-safe base64 alphabet, the first move in the lowest two bits.
std::string encodeMoves(const std::vector<Direction>& moves);
// Nullopt when the text is not exactly `count` moves in that form.
std::optional<std::vector<Direction>> decodeMoves(std::string_view text, size_t count);

// {"version", "city", "seed", "moves", "moveCount", "score", "highestTile", "over"}.
nlohmann::json toJson(const GameRecord& record);
// Reads a record; nullopt with a short reason in `error` for anything missing, of the wrong type, out
// of range, of an unknown version or longer than `maxMoves`.
std::optional<GameRecord> recordFromJson(const nlohmann::json& json, std::string& error,
                                         size_t maxMoves = kMaxMoves);

} // namespace rules

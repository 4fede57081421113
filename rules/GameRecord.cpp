/*
 * Converts game records to and from their JSON form, with the moves packed into a short text.
 * Reading goes through every field's presence, type and range before the record is filled in, and
 * stops at the first problem with a reason in the error string. encodeMoves() and decodeMoves()
 * must stay exact mirrors, as must kAlphabet and digitOf(), or stored games can no longer be read.
 */
#include "rules/GameRecord.h"

#include <limits>

namespace rules {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Gives the position of a character in kAlphabet, or −1 for one that is not in it.
int digitOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

// The integer under `key` if it lies in [lo, hi].
std::optional<int64_t> integerField(const nlohmann::json& json, const char* key, int64_t lo, int64_t hi,
                                    std::string& error) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) {
        error = std::string("missing or non-integer ") + key;
        return std::nullopt;
    }
    // Unsigned values above int64's range read as negative through get<int64_t>.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(hi)) {
        error = std::string(key) + " out of range";
        return std::nullopt;
    }
    // An unsigned value is known to be at most hi by now, so this conversion cannot wrap; the test
    // below still has to catch negative numbers and signed ones that are too large.
    int64_t v = it->get<int64_t>();
    if (v < lo || v > hi) {
        error = std::string(key) + " out of range";
        return std::nullopt;
    }
    return v;
}

} // namespace

const char* cityKindName(CityKind kind) {
    switch (kind) {
    case CityKind::Town:
        return "town";
    case CityKind::Farm:
        return "farm";
    case CityKind::City:
        return "city";
    }
    return "";
}

std::optional<CityKind> cityKindFromName(std::string_view name) {
    // A new kind has to join this list as well as the switch above, or its name could be written
    // but not read back.
    for (CityKind k : {CityKind::Town, CityKind::Farm, CityKind::City})
        if (name == cityKindName(k)) return k;
    return std::nullopt;
}

std::optional<CityKind> cityKindFromCode(int code) {
    // The range test relies on the codes running from Town to City without gaps.
    if (code < static_cast<int>(CityKind::Town) || code > static_cast<int>(CityKind::City))
        return std::nullopt;
    return static_cast<CityKind>(code);
}

std::string encodeMoves(const std::vector<Direction>& moves) {
    std::string out;
    out.reserve((moves.size() + 2) / 3);
    for (size_t i = 0; i < moves.size(); i += 3) {
        int digit = 0;
        // Each move takes two bits, the earliest lowest: Right, Down, Left is 1 + 3 × 4 + 0 × 16 =
        // 13, written "N". A last group of one or two moves leaves its upper bits at zero.
        for (size_t k = 0; k < 3 && i + k < moves.size(); ++k)
            digit |= static_cast<int>(moves[i + k]) << (2 * k);
        out.push_back(kAlphabet[digit]);
    }
    return out;
}

std::optional<std::vector<Direction>> decodeMoves(std::string_view text, size_t count) {
    // Rounds up to whole characters, so 4 moves need exactly 2. The count has to come from outside
    // the text, because unused bits look like Left: "N" can be two moves or three.
    if (text.size() != (count + 2) / 3) return std::nullopt;
    std::vector<Direction> moves;
    moves.reserve(count);
    for (size_t i = 0; i < text.size(); ++i) {
        int digit = digitOf(text[i]);
        if (digit < 0) return std::nullopt;
        for (size_t k = 0; k < 3; ++k) {
            int code = (digit >> (2 * k)) & 3;
            if (moves.size() < count)
                moves.push_back(static_cast<Direction>(code));
            else if (code != 0)
                return std::nullopt; // bits past the last move must be clear: one text per move list
        }
    }
    return moves;
}

nlohmann::json toJson(const GameRecord& r) {
    // The server hashes the dump of this object, so adding, renaming or retyping a field here also
    // changes the hash of a game that is otherwise the same.
    return {{"version", r.version},
            {"city", cityKindName(r.city)},
            {"seed", r.seed},
            {"moves", encodeMoves(r.moves)},
            {"moveCount", r.moves.size()},
            {"score", r.score},
            {"highestTile", r.highestTile},
            {"over", r.over}};
}

std::optional<GameRecord> recordFromJson(const nlohmann::json& json, std::string& error, size_t maxMoves) {
    if (!json.is_object()) {
        error = "record is not an object";
        return std::nullopt;
    }
    GameRecord r;
    // The version comes before the other fields, so a record in an unknown format is reported as
    // that and not for some field it lacks.
    auto version = integerField(json, "version", 0, std::numeric_limits<int>::max(), error);
    if (!version) return std::nullopt;
    if (*version != GameRecord::kFormatVersion) {
        error = "unknown record version " + std::to_string(*version);
        return std::nullopt;
    }
    auto city = json.find("city");
    std::optional<CityKind> kind;
    if (city != json.end() && city->is_string()) kind = cityKindFromName(city->get_ref<const std::string&>());
    if (!kind) {
        error = "unknown city kind";
        return std::nullopt;
    }
    // Each read below runs only if the one before it succeeded. The error therefore keeps the
    // first reason, and testing the last value covers all four.
    auto seed = integerField(json, "seed", 0, std::numeric_limits<uint32_t>::max(), error);
    auto count =
        seed ? integerField(json, "moveCount", 0, static_cast<int64_t>(maxMoves), error) : std::nullopt;
    auto score =
        count ? integerField(json, "score", 0, std::numeric_limits<int>::max(), error) : std::nullopt;
    auto highest =
        score ? integerField(json, "highestTile", 0, std::numeric_limits<int>::max(), error) : std::nullopt;
    if (!highest) return std::nullopt;
    auto moves = json.find("moves");
    auto over = json.find("over");
    if (moves == json.end() || !moves->is_string()) {
        error = "missing moves";
        return std::nullopt;
    }
    if (over == json.end() || !over->is_boolean()) {
        error = "missing over";
        return std::nullopt;
    }
    // The count was limited to maxMoves above, which bounds the memory reserved for decoding.
    auto decoded = decodeMoves(moves->get_ref<const std::string&>(), static_cast<size_t>(*count));
    if (!decoded) {
        error = "moves do not match moveCount";
        return std::nullopt;
    }
    // The ranges checked above fit these narrower types, so the casts lose nothing.
    r.version = static_cast<int>(*version);
    r.city = *kind;
    r.seed = static_cast<uint32_t>(*seed);
    r.moves = std::move(*decoded);
    r.score = static_cast<int>(*score);
    r.highestTile = static_cast<int>(*highest);
    r.over = over->get<bool>();
    return r;
}

} // namespace rules

/*
 * Answers the leaderboard server's requests: submitGame() takes in a game record, while
 * leaderboard() and page() read standings back as JSON and HTML. A submission passes from cheap
 * checks to costly ones: address limit, JSON shape, field formats, player limit, token, replay,
 * and only then storage. A StorageError in any of these three becomes a 503 reply instead of
 * reaching the caller.
 */
#include "Api.h"

#include "Checks.h"
#include "Log.h"
#include "Page.h"

#include "rules/Game.h"
#include "rules/PlayerName.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

using nlohmann::json;

namespace server {
namespace {

// Deeper JSON than this is refused while it is read, before any of it is kept.
constexpr int kMaxDepth = 8;

Reply jsonReply(int status, const json& body) {
    return {status, body.dump(), "application/json", {}};
}

Reply failure(int status, const std::string& message, json extra = json::object()) {
    // Set after the extra fields, so the message wins over an "error" key among them.
    extra["error"] = message;
    return jsonReply(status, extra);
}

// Null for a missing field and for one of another type alike. The pointer leads into the body,
// which must outlive it.
const std::string* stringField(const json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

json standingJson(const Standing& s, const std::string& you) {
    json row = {{"rank", s.rank},   {"name", s.name},  {"score", s.score}, {"highestTile", s.highestTile},
                {"moves", s.moves}, {"games", s.games}};
    // The key is present only on the asking player's own row; the others leave it out rather than
    // say false.
    if (!you.empty() && s.playerId == you) row["you"] = true;
    return row;
}

// The details go to the log alone, and the client gets a general message.
Reply storageDown(const StorageError& e) {
    logLine(LogLevel::Error, std::string("storage: ") + e.what());
    return failure(503, "storage unavailable");
}

} // namespace

std::string errorBody(const std::string& message) {
    return json{{"error", message}}.dump();
}

// The limiters read _settings because the parameter has already been moved from. This needs
// _settings to be declared before them in the class.
Api::Api(Storage& storage, ApiSettings settings)
    : _storage(storage), _settings(std::move(settings)),
      _byAddress(_settings.addressPerMinute, _settings.addressBurst),
      _byPlayer(_settings.playerPerMinute, _settings.playerBurst) {}

Reply Api::limited(RateLimiter& limiter, const std::string& key) {
    Reply r = failure(429, "too many requests");
    r.headers.emplace_back("Retry-After", std::to_string(limiter.retryAfter(key)));
    return r;
}

Reply Api::submitGame(const std::string& text, const std::string& clientAddress) {
    // Comes before parsing, so a refused request costs no JSON work.
    if (!_byAddress.allow(clientAddress)) return limited(_byAddress, clientAddress);

    bool tooDeep = false;
    // The final false makes malformed text come back as a discarded value instead of an exception.
    // Once the depth is exceeded, the callback goes on refusing whatever the parser still reports.
    json body = json::parse(
        text,
        [&](int depth, json::parse_event_t, json&) {
            tooDeep = tooDeep || depth > kMaxDepth;
            return !tooDeep;
        },
        false);
    // Tested before the shape of the body, since a body emptied by the callback would otherwise be
    // reported as not being an object.
    if (tooDeep) return failure(400, "JSON nested too deeply");
    if (body.is_discarded() || !body.is_object()) return failure(400, "body is not a JSON object");
    const std::string* player = stringField(body, "player");
    const std::string* token = stringField(body, "token");
    const std::string* name = stringField(body, "name");
    if (!player || !isPlayerId(*player)) return failure(400, "player must be 32 lowercase hex digits");
    if (!token || !isToken(*token)) return failure(400, "token must be 64 lowercase hex digits");
    if (!name || !rules::isPlayerName(*name))
        return failure(400, "name must be 1 to 20 printable characters");
    auto gameField = body.find("game");
    if (gameField == body.end()) return failure(400, "missing game");
    std::string why;
    auto game = rules::recordFromJson(*gameField, why, _settings.maxMoves);
    if (!game) return failure(400, why);

    // Asked only once the whole submission is well formed, so malformed requests naming a player
    // never reach that player's limiter.
    if (!_byPlayer.allow(*player)) return limited(_byPlayer, *player);

    // Only the token's hash goes on to storage. The record is moved out of game here, so the code
    // below has to use s.game.
    Submission s{*player, sha256Hex(*token), *name, std::move(*game), ""};
    // Hashes the record as written back by toJson(), not the text received, so spacing, key order
    // and unknown fields in the request make no difference.
    s.gameHash = sha256Hex(rules::toJson(s.game).dump());
    try {
        // A wrong token costs no replay; the transaction checks it again.
        auto known = _storage.tokenHash(s.playerId);
        // A player with no known hash passes this test, and submit() has the last word.
        if (known && *known != s.tokenHash) return failure(401, "wrong token for this player");
        // The replay is the one step here that compares the claimed score with the moves, and the
        // settings can switch it off.
        if (_settings.replay) {
            if (auto fault = rules::verify(s.game))
                return failure(422, "replay disagrees: " + fault->reason, {{"move", fault->move}});
        }
        StoredGame stored = _storage.submit(s);
        if (stored.result == SubmitResult::WrongToken) return failure(401, "wrong token for this player");
        // Read after the submission, so the rank takes this game into account. If no row comes
        // back, the reply gives rank 0.
        auto place = _storage.around(s.game.city, s.playerId, 0);
        json reply = {{"status", stored.result == SubmitResult::Duplicate ? "duplicate" : "stored"},
                      {"city", rules::cityKindName(s.game.city)},
                      {"best", stored.best},
                      {"rank", place.empty() ? 0 : place[0].rank}};
        logLine(LogLevel::Info,
                std::string(stored.result == SubmitResult::Duplicate ? "Duplicate" : "Stored") + " game of " +
                    s.playerId + ": " + rules::cityKindName(s.game.city) + " " +
                    std::to_string(s.game.score));
        // Sending the same game again counts as success, with 200 in place of 201, so a client
        // that repeats a request after losing the reply sees no error.
        return jsonReply(stored.result == SubmitResult::Duplicate ? 200 : 201, reply);
    } catch (const StorageError& e) {
        return storageDown(e);
    }
}

Reply Api::leaderboard(const std::string& city, const std::string& limitText, const std::string& around) {
    auto kind = rules::cityKindFromName(city);
    if (!kind) return failure(404, "no leaderboard '" + city.substr(0, 20) + "'");
    int limit = 10;
    if (!limitText.empty()) {
        // Parsing stops at the first character that is not part of the number, so the end must be
        // compared too: "12x" reads as 12 but is refused.
        auto [end, ec] = std::from_chars(limitText.data(), limitText.data() + limitText.size(), limit);
        if (ec != std::errc() || end != limitText.data() + limitText.size() || limit < 1 ||
            limit > _settings.maxLimit)
            return failure(400, "limit must be 1 to " + std::to_string(_settings.maxLimit));
    }
    // Here a malformed id is an error, while page() ignores one.
    if (!around.empty() && !isPlayerId(around)) return failure(400, "around must be a player id");
    try {
        json top = json::array(), near = json::array();
        for (const Standing& s : _storage.top(*kind, limit))
            top.push_back(standingJson(s, around));
        if (!around.empty())
            for (const Standing& s : _storage.around(*kind, around, 2))
                near.push_back(standingJson(s, around));
        json body = {{"city", city}, {"top", top}};
        // The key appears only when a player was asked for; it may then hold an empty list.
        if (!around.empty()) body["around"] = near;
        return jsonReply(200, body);
    } catch (const StorageError& e) {
        return storageDown(e);
    }
}

Reply Api::page(const std::string& player) {
    // A malformed id highlights nothing rather than failing the page.
    const std::string you = isPlayerId(player) ? player : "";
    try {
        std::vector<PageSection> sections;
        for (rules::CityKind city : {rules::CityKind::Town, rules::CityKind::Farm, rules::CityKind::City}) {
            PageSection section{city, _storage.top(city, _settings.pageRows), {}};
            bool shown = std::any_of(section.top.begin(), section.top.end(),
                                     [&](const Standing& s) { return s.playerId == you; });
            // The neighbours are fetched only for a known id that is missing from the top rows,
            // which saves a query per city otherwise.
            if (!you.empty() && !shown) {
                section.around = _storage.around(city, you, 2);
                // Drops neighbours already listed in the top part: with pageRows at 10, rows
                // ranked 10 and 11 leave only 11.
                std::erase_if(section.around,
                              [&](const Standing& s) { return s.rank <= _settings.pageRows; });
            }
            sections.push_back(std::move(section));
        }
        Reply r{200, renderPage(sections, you), "text/html; charset=utf-8", {}};
        // The policy lets the page use inline styles and nothing else, so a script, image or
        // outside style sheet added to it will not load until this line allows it.
        r.headers = {{"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"},
                     {"Cache-Control", "no-cache"}};
        return r;
    } catch (const StorageError& e) {
        // Does not use storageDown(), because a browser showing the page needs HTML and not a JSON
        // error.
        logLine(LogLevel::Error, std::string("storage: ") + e.what());
        return {
            503,
            "<!DOCTYPE html><title>Slidetown</title><p>The leaderboards are not available right now.</p>\n",
            "text/html; charset=utf-8",
            {}};
    }
}

std::vector<std::pair<std::string, std::string>> Api::corsHeaders(const std::string& origin) const {
    // Origins must match an entry exactly. Any other gets no headers, and browsers then keep the
    // reply from the calling page.
    if (origin.empty() || std::find(_settings.allowedOrigins.begin(), _settings.allowedOrigins.end(),
                                    origin) == _settings.allowedOrigins.end())
        return {};
    // The origin is echoed back, so the reply differs between origins; Vary tells caches not to
    // reuse one origin's reply for another.
    return {{"Access-Control-Allow-Origin", origin},
            {"Access-Control-Allow-Methods", "GET, POST"},
            {"Access-Control-Allow-Headers", "Content-Type"},
            {"Access-Control-Max-Age", "600"},
            {"Vary", "Origin"}};
}

} // namespace server

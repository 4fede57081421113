/*
 * Sends finished games to a score server and keeps each one in an outbox file until the server
 * gives a final answer. signIn prepares the player's id and token, loads what earlier runs left
 * into `_entries` and starts sending; submitScore adds to the same entries. sendDue posts one game
 * at a time, and dispatchCompletions collects the answers, drops or reschedules the entry, tells
 * the listener and calls sendDue again. dispatchCompletions therefore has to be called regularly,
 * or the queue stops after its first request.
 */
#include "engine/platform/ServerGameServices.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace eng {
namespace {

constexpr size_t kMaxOutboxFileBytes = 1u << 20;
constexpr size_t kMaxOutboxFiles = 1000;

// A steady clock does not jump when the system time is changed. Its values mean nothing in another
// run, so due times are kept in memory and not in the outbox files.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The outbox key of a game: FNV-1a of its record, so the same game always lands in the same file.
std::string keyOf(const nlohmann::json& game) {
    uint64_t h = 1469598103934665603ULL;
    // nlohmann::json keeps object keys sorted, so the text does not depend on the order in which
    // fields were added to the record.
    for (unsigned char c : game.dump()) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    // Sixteen hex digits and the terminator. loadOutbox relies on this length to recognise its
    // files.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool isLowerHex(const std::string& s, size_t length) {
    return s.size() == length && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// What the server said, cut short and without line breaks, for one log line.
std::string reasonOf(const HttpResponse& r) {
    if (r.status == 0) return r.error;
    // Parsing without exceptions gives a discarded value for a body that is not JSON; it is no
    // object, so the text falls back to, say, "status 503".
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    std::string text = body.is_object() && body.contains("error") && body["error"].is_string()
                           ? body["error"].get<std::string>()
                           : "status " + std::to_string(r.status);
    if (text.size() > 200) text.resize(200);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

} // namespace

// getentropy refuses more than 256 bytes per call, hence the chunks. A failure gives an empty
// string, which callers must check. Each byte becomes two digits, 0xa7 giving "a7", so 16 bytes
// make 32 characters.
std::string secureRandomHex(size_t bytes) {
    std::string raw(bytes, '\0');
    for (size_t at = 0; at < bytes; at += 256)
        if (getentropy(raw.data() + at, std::min<size_t>(256, bytes - at)) != 0) return "";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

ServerGameServices::ServerGameServices(std::string serverUrl, std::string playerName, Clock clock)
    : _serverUrl(std::move(serverUrl)), _nameOverride(std::move(playerName)),
      _clock(clock ? std::move(clock) : Clock(steadySeconds)) {
    while (!_serverUrl.empty() && _serverUrl.back() == '/')
        _serverUrl.pop_back();
}

// Prepares id, token and name, and returns false only when random bytes cannot be had. Id and
// token are replaced together if either is malformed. A failure to store them is not fatal: this
// run goes on with the pair in memory.
bool ServerGameServices::loadIdentity() {
    SettingsStore& settings = platform().settings();
    _playerId = settings.getString(kPlayerIdKey, "");
    _playerToken = settings.getString(kPlayerTokenKey, "");
    if (!isLowerHex(_playerId, 32) || !isLowerHex(_playerToken, 64)) {
        // First launch (or a damaged pair): a new player. The old id could not be used without its token.
        _playerId = secureRandomHex(16);
        _playerToken = secureRandomHex(32);
        if (_playerId.empty() || _playerToken.empty()) {
            log(LogLevel::Warning, "No secure random source: cannot make a player for the score server");
            return false;
        }
        if (!settings.setString(kPlayerIdKey, _playerId) ||
            !settings.setString(kPlayerTokenKey, _playerToken))
            log(LogLevel::Warning,
                "Could not store the new player; scores sent now may not be yours next time");
        log(LogLevel::Info, "New score server player %s", _playerId.c_str());
    }
    _playerName = settings.getString(kPlayerNameKey, "");
    // A name given to the constructor wins over the stored one and replaces it; the comparison
    // spares a write when they agree.
    if (!_nameOverride.empty() && _nameOverride != _playerName) {
        _playerName = _nameOverride;
        settings.setString(kPlayerNameKey, _playerName);
    }
    // This fallback is not stored. An id starting with "3f2a" gives "Player 3f2a".
    if (_playerName.empty()) _playerName = "Player " + _playerId.substr(0, 4);
    return true;
}

// The identity comes first because requests carry it, and the outbox is loaded before sendDue so
// that games from earlier runs go out without waiting for a new score. Once signed in, another
// call does nothing.
void ServerGameServices::signIn() {
    if (isSignedIn()) return;
    if (!loadIdentity()) {
        if (auto listener = this->listener()) listener->onConnectionStatus(kServicesConnectionError);
        return;
    }
    loadOutbox();
    LocalGameServices::signIn();
    sendDue();
}

std::string ServerGameServices::outboxPath(const std::string& key) const {
    return files().writablePath() + kOutboxDirectory + "/" + key + ".json";
}

void ServerGameServices::loadOutbox() {
    const std::string dir = files().writablePath() + kOutboxDirectory;
    if (!files().directoryExists(dir)) return;
    std::vector<std::string> names = files().listDirectory(dir);
    // Sorting makes the choice of files the same on each run when there are more than
    // kMaxOutboxFiles.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // Accepts just the names keyOf leads to: 16 lower-case hex digits and ".json", 21
        // characters. The length test comes first so that the later positions exist.
        if (name.size() != 21 || name.compare(16, 5, ".json") != 0 || !isLowerHex(name.substr(0, 16), 16))
            continue;
        if (_entries.size() >= kMaxOutboxFiles) break;
        const std::string key = name.substr(0, 16);
        auto text = files().readFile(outboxPath(key), kMaxOutboxFileBytes);
        auto data = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        // A file that cannot be read stays where it is for whoever looks; it is not sent.
        if (!data.is_object() || !data.contains("game") || !data["game"].is_object() ||
            !data.value("score", nlohmann::json()).is_number_integer() ||
            !data.value("leaderboard", nlohmann::json()).is_string()) {
            log(LogLevel::Warning, "Unreadable score outbox file %s, left as it is", name.c_str());
            continue;
        }
        Entry e;
        e.leaderboard = data["leaderboard"].get<std::string>();
        e.score = data["score"].get<int>();
        e.game = data["game"];
        // Due at once: a retry pause from an earlier run is not carried over.
        e.due = _clock();
        _entries.emplace(key, std::move(e));
    }
    if (!_entries.empty()) log(LogLevel::Info, "%zu game(s) waiting for the score server", _entries.size());
}

// The game is written to disk before it is queued, so a process that ends during the request finds
// it again at the next sign-in. The listener hears of success or refusal later, from
// dispatchCompletions; only a score that cannot be queued fails here.
void ServerGameServices::submitScore(const std::string& leaderboard, int score, const nlohmann::json& game) {
    auto listener = this->listener();
    if (!isSignedIn() || !game.is_object()) {
        if (!game.is_object()) log(LogLevel::Warning, "A score without its game record cannot be ranked");
        if (listener) listener->onScoreSubmitFailed(score, leaderboard);
        return;
    }
    const std::string key = keyOf(game);
    nlohmann::json data = {{"leaderboard", leaderboard}, {"score", score}, {"game", game}};
    const std::string dir = files().writablePath() + kOutboxDirectory;
    if (!files().createDirectory(dir) || !files().writeFileAtomic(outboxPath(key), data.dump() + "\n"))
        log(LogLevel::Warning, "Could not keep the game in the score outbox; it is sent from memory only");
    // The same game submitted again while it waits finds its entry and leaves it alone, with its
    // running request and retry pause, so it is not queued twice.
    auto [it, added] = _entries.try_emplace(key);
    if (added) {
        it->second.leaderboard = leaderboard;
        it->second.score = score;
        it->second.game = game;
        it->second.due = _clock();
    }
    sendDue();
}

void ServerGameServices::sendDue() {
    const double now = _clock();
    // One game at a time: the server gets no burst after a long time offline.
    for (const auto& [key, e] : _entries)
        if (e.request) return;
    for (auto& [key, e] : _entries) {
        // A game still in its retry pause is passed over, so it does not hold up others that are
        // due.
        if (e.due > now) continue;
        nlohmann::json body = {
            {"player", _playerId}, {"token", _playerToken}, {"name", _playerName}, {"game", e.game}};
        e.request = platform().http().postJson(_serverUrl + "/v1/games", body.dump());
        return;
    }
}

// Matches each answer to its entry by request id. An answer that belongs to no entry is dropped.
void ServerGameServices::dispatchCompletions() {
    for (auto& [id, answer] : platform().http().poll()) {
        // Named again: lambdas cannot capture structured bindings everywhere yet (clang 14).
        const uint64_t request = id;
        const HttpResponse& response = answer;
        auto it = std::find_if(_entries.begin(), _entries.end(),
                               [&](auto& kv) { return kv.second.request == request; });
        if (it == _entries.end()) continue;
        Entry& e = it->second;
        // Zero means no request is running; left set, it would make sendDue return early from now
        // on.
        e.request = 0;
        const int status = response.status;
        // No answer at all (0), a timeout (408), too many requests (429) and server errors may
        // pass, so the game stays in the outbox. Any other status is final.
        const bool retry = status == 0 || status == 408 || status == 429 || status >= 500;
        if (retry) {
            // The pause doubles with each failure up to kLongestRetry: a first pause of p is
            // followed by 2p, then 4p. Each entry has its own pause, and only its first failure is
            // logged as a warning.
            e.pause = e.pause > 0 ? std::min(e.pause * 2, kLongestRetry) : kFirstRetry;
            e.due = _clock() + e.pause;
            log(e.warned ? LogLevel::Info : LogLevel::Warning,
                "Score server not reached (%s); trying again in %.0f s", reasonOf(response).c_str(), e.pause);
            e.warned = true;
            continue;
        }
        files().removeFile(outboxPath(it->first));
        auto listener = this->listener();
        if (status >= 200 && status < 300) {
            if (listener) listener->onScoreSubmitted(e.score, e.leaderboard);
        } else {
            // The server will never take this game: keeping it would only send it again.
            log(LogLevel::Warning, "Score server refused the game (%d): %s", status,
                reasonOf(response).c_str());
            if (listener) listener->onScoreSubmitFailed(e.score, e.leaderboard);
        }
        _entries.erase(it);
    }
    // Runs even when no answer came in, which is how a game whose pause has run out gets sent
    // again.
    if (isSignedIn()) sendDue();
}

void ServerGameServices::showAllLeaderboards() {
    // The page address carries the player's id but not the token, which goes out in the body of a
    // score request.
    if (!platform().host().openUrl(_serverUrl + "/?player=" + _playerId))
        log(LogLevel::Warning, "Could not open the leaderboard page");
    if (auto listener = this->listener()) listener->onLeaderboardsShown();
}

} // namespace eng

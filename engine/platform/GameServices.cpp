/*
 * Acts out ads and sign-in in memory and keeps leaderboard scores in a JSON file. Ad calls report
 * to the listener before they return, and a cached mark per unit tells showAd whether to cache
 * first. Scores are not held in memory: queries and submissions both go through readLeaderboards,
 * and a submission rewrites the whole file from what that read kept. signIn must come before
 * submitScore, which otherwise reports failure.
 */
#include "engine/platform/GameServices.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/JsonFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace eng {
namespace {

constexpr size_t kMaxLeaderboardFileBytes = 1u << 20;
// An object of arrays of scores: anything nested deeper is not a leaderboard file.
constexpr int kLeaderboardDepth = 2;

std::string leaderboardPath() {
    return files().writablePath() + kLeaderboardFileName;
}

std::vector<int> scoresOf(const nlohmann::json& value) {
    std::vector<int> out;
    // The range is checked on the 64-bit value, so a number too large for int is left out rather
    // than cut down: [5, "x", -1, 9] becomes 9, 5.
    for (const auto& entry : value)
        if (entry.is_number_integer() && entry.get<int64_t>() >= 0 && entry.get<int64_t>() <= INT32_MAX)
            out.push_back(entry.get<int>());
    std::sort(out.begin(), out.end(), std::greater<>());
    if (out.size() > LocalGameServices::kKeptScores) out.resize(LocalGameServices::kKeptScores);
    return out;
}

// The stored leaderboards as far as they make sense: entries that are not lists of scores are left
// out (and counted in `skipped`), so what is written back is never more than what is kept.
struct StoredBoards {
    JsonFile file;
    std::map<std::string, std::vector<int>> boards;
    size_t skipped = 0;
    // A missing file counts as an empty set of boards. Valid JSON that is not an object, such as a
    // bare list, is not usable even though its state is Read, so storeScore treats it as damaged.
    bool usable() const { return file.state == JsonFile::State::Missing || file.value.is_object(); }
};

StoredBoards readLeaderboards() {
    StoredBoards out{readJsonFile(leaderboardPath(), kMaxLeaderboardFileBytes, kLeaderboardDepth), {}, 0};
    if (!out.usable()) return out;
    for (const auto& [name, value] : out.file.value.items()) {
        if (value.is_array())
            out.boards[name] = scoresOf(value);
        else
            ++out.skipped;
    }
    return out;
}

// Adds a score to the file; false (logged) when it cannot. A damaged file is kept aside and the
// leaderboards start again; one that cannot be read is left as it is and nothing is written.
bool storeScore(const std::string& leaderboard, int score) {
    std::string path = leaderboardPath();
    StoredBoards stored = readLeaderboards();
    // This test has to come before usable(), which is false for an unreadable file too; the other
    // way round the file would be moved aside.
    if (stored.file.state == JsonFile::State::Unreadable) {
        log(LogLevel::Warning, "Cannot read leaderboard file %s (%s); score not recorded", path.c_str(),
            stored.file.reason.c_str());
        return false;
    }
    if (!stored.usable()) {
        if (!keepAsCorrupt(path)) {
            log(LogLevel::Warning, "Damaged leaderboard file %s could not be moved aside; score not recorded",
                path.c_str());
            return false;
        }
        log(LogLevel::Warning, "Damaged leaderboard file %s, kept as %s.corrupt", path.c_str(), path.c_str());
    } else if (stored.skipped) {
        log(LogLevel::Warning, "Leaderboard file %s: dropped %zu entries that are not lists of scores",
            path.c_str(), stored.skipped);
    }
    std::vector<int>& scores = stored.boards[leaderboard];
    scores.push_back(score);
    std::sort(scores.begin(), scores.end(), std::greater<>());
    // With ten scores of 50 stored, a new 10 sorts last and is cut off again; once the file is
    // written this still returns true, so submitScore reports it as submitted.
    if (scores.size() > LocalGameServices::kKeptScores) scores.resize(LocalGameServices::kKeptScores);
    nlohmann::json data = nlohmann::json::object();
    for (const auto& [name, list] : stored.boards)
        data[name] = list;
    if (files().writeFileAtomic(path, jsonText(data))) return true;
    log(LogLevel::Warning, "Could not write %s: %s", path.c_str(), std::strerror(errno));
    return false;
}

} // namespace

void LocalGameServices::cacheAd(const std::string& unit) {
    // The local copy keeps the listener alive if a callback replaces it through setAdListener.
    auto listener = _adListener;
    if (unit.empty()) {
        if (listener) listener->onAdFailed(unit, "no ad unit named");
        return;
    }
    _cachedAds[unit] = true;
    if (listener) listener->onAdReceived(unit);
}

void LocalGameServices::showAd(const std::string& unit) {
    auto listener = _adListener;
    if (!_adsEnabled) {
        if (listener) listener->onAdDisabled(unit);
        return;
    }
    if (!_cachedAds[unit]) {
        cacheAd(unit);
        // The mark is still unset when the unit name is empty; cacheAd has then already reported
        // the failure.
        if (!_cachedAds[unit]) return;
    }
    // Nothing is drawn: the ad opens and closes at once, and a shown ad must be cached again.
    if (listener) listener->onAdDisplayed(unit);
    // Cleared before onAdWillClose, because a listener may cache the unit again from there and a
    // later reset would wipe that out.
    _cachedAds[unit] = false;
    if (listener) listener->onAdWillClose(unit);
    if (listener) listener->onAdClosed(unit);
}

void LocalGameServices::signIn() {
    // Set before the listener is told, so a score submitted from inside onConnectionStatus finds
    // the player signed in.
    _signedIn = true;
    log(LogLevel::Info, "Signed in to game services as the local player");
    if (auto listener = _listener) listener->onConnectionStatus(kServicesConnected);
}

void LocalGameServices::signOut() {
    _signedIn = false;
    if (auto listener = _listener) listener->onConnectionStatus(kServicesDisconnected);
}

void LocalGameServices::showAllLeaderboards() {
    auto all = allScores();
    if (all.empty()) log(LogLevel::Info, "No leaderboard scores yet");
    for (const auto& [name, scores] : all) {
        std::string line;
        for (size_t i = 0; i < scores.size(); ++i)
            line += (i ? ", " : "") + std::to_string(i + 1) + ". " + std::to_string(scores[i]);
        log(LogLevel::Info, "Leaderboard %s: %s", name.c_str(), line.c_str());
    }
    if (auto listener = _listener) listener->onLeaderboardsShown();
}

void LocalGameServices::submitScore(const std::string& leaderboard, int score, const nlohmann::json&) {
    auto listener = _listener;
    // The checks run left to right, so the file is touched only for a signed-in player, a named
    // board and a score of zero or more.
    bool ok = _signedIn && !leaderboard.empty() && score >= 0 && storeScore(leaderboard, score);
    if (!listener) return;
    if (ok)
        listener->onScoreSubmitted(score, leaderboard);
    else
        listener->onScoreSubmitFailed(score, leaderboard);
}

std::vector<int> LocalGameServices::scores(const std::string& leaderboard) const {
    auto all = allScores();
    auto it = all.find(leaderboard);
    return it == all.end() ? std::vector<int>() : it->second;
}

std::map<std::string, std::vector<int>> LocalGameServices::allScores() const {
    return readLeaderboards().boards;
}

namespace {
std::unique_ptr<GameServices>& instance() {
    static std::unique_ptr<GameServices> s = std::make_unique<LocalGameServices>();
    return s;
}
} // namespace

GameServices& gameServices() {
    return *instance();
}

void setGameServices(std::unique_ptr<GameServices> services) {
    // Null puts a fresh LocalGameServices in place. The old instance is destroyed here, so
    // references taken from gameServices() earlier must not be used afterwards.
    instance() = services ? std::move(services) : std::make_unique<LocalGameServices>();
}

} // namespace eng

#include "engine/platform/GameServices.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace eng {
namespace {

constexpr size_t kMaxLeaderboardFileBytes = 1u << 20;

std::string leaderboardPath() {
    return files().writablePath() + kLeaderboardFileName;
}

// The stored leaderboards; an unreadable file is moved aside rather than written over, so nothing a
// player earned is destroyed by a later submission.
nlohmann::json readLeaderboards() {
    std::string path = leaderboardPath();
    if (!files().fileExists(path)) return nlohmann::json::object();
    auto text = files().readFile(path, kMaxLeaderboardFileBytes);
    nlohmann::json data = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!data.is_object()) {
        log(LogLevel::Warning, "Unreadable leaderboard file %s, moved aside", path.c_str());
        files().renameFile(path, path + ".bad");
        return nlohmann::json::object();
    }
    return data;
}

std::vector<int> scoresOf(const nlohmann::json& value) {
    std::vector<int> out;
    if (!value.is_array()) return out;
    for (const auto& entry : value)
        if (entry.is_number_integer()) out.push_back(entry.get<int>());
    std::sort(out.begin(), out.end(), std::greater<>());
    if (out.size() > LocalGameServices::kKeptScores) out.resize(LocalGameServices::kKeptScores);
    return out;
}

} // namespace

void LocalGameServices::cacheAd(const std::string& unit) {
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
        if (!_cachedAds[unit]) return;
    }
    // Nothing is drawn: the ad opens and closes at once, and a shown ad must be cached again.
    if (listener) listener->onAdDisplayed(unit);
    _cachedAds[unit] = false;
    if (listener) listener->onAdWillClose(unit);
    if (listener) listener->onAdClosed(unit);
}

void LocalGameServices::signIn() {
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

void LocalGameServices::submitScore(const std::string& leaderboard, int score) {
    auto listener = _listener;
    bool ok = _signedIn && !leaderboard.empty() && score >= 0;
    if (ok) {
        nlohmann::json data = readLeaderboards();
        std::vector<int> scores =
            data.contains(leaderboard) ? scoresOf(data[leaderboard]) : std::vector<int>();
        scores.push_back(score);
        std::sort(scores.begin(), scores.end(), std::greater<>());
        if (scores.size() > kKeptScores) scores.resize(kKeptScores);
        data[leaderboard] = scores;
        ok = files().writeFileAtomic(leaderboardPath(), data.dump(2) + "\n");
        if (!ok) log(LogLevel::Warning, "Could not write %s", leaderboardPath().c_str());
    }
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
    std::map<std::string, std::vector<int>> out;
    std::string path = leaderboardPath();
    auto text = files().fileExists(path) ? files().readFile(path, kMaxLeaderboardFileBytes) : std::nullopt;
    if (!text) return out;
    auto data = nlohmann::json::parse(*text, nullptr, false);
    if (!data.is_object()) return out;
    for (const auto& [name, value] : data.items())
        if (value.is_array()) out[name] = scoresOf(value);
    return out;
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
    instance() = services ? std::move(services) : std::make_unique<LocalGameServices>();
}

} // namespace eng

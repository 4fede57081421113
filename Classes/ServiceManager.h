// The one road to the game services (ads, sign-in, leaderboards) and the host (share, store pages).
#pragma once

#include <memory>
#include <string>

namespace rules {
struct GameRecord;
}

class AdListener;
class PlayListener;

// Defaults of the services set-up; res/config/services.xml may override each.
inline constexpr const char* kLeaderboardBasic = "leaderboard.basic";
inline constexpr const char* kInterstitialUnit = "admob_interstitial";
inline constexpr const char* kDefaultStoreUrl = "https://store.example.com/apps/slidetown";
inline constexpr const char* kDefaultMakerUrl = "https://store.example.com/developers/example-games";
inline constexpr const char* kServicesConfigPath = "res/config/services.xml";

class ServiceManager {
public:
    static ServiceManager* getInstance();

    void initManager();
    void connectGame();
    void showInterstitial();
    void showAllLeaderboards();
    // `game` is the finished game's record, which a score server replays before it ranks the score.
    void submitScore(const std::string& name, int score, const rules::GameRecord* game = nullptr);
    void openStore();
    void moreApps();
    void shareApp();

    // The configured set-up (the defaults until initManager has read the config).
    const std::string& getStoreUrl() const { return _storeUrl; }
    const std::string& getMakerUrl() const { return _makerUrl; }
    const std::string& getLeaderboardName() const { return _leaderboardName; }
    const std::string& getInterstitialUnit() const { return _interstitialUnit; }
    // The score server in use ("": none, the leaderboard stays on this machine).
    const std::string& getScoreServer() const { return _scoreServer; }

private:
    void loadConfig();

    std::string _storeUrl = kDefaultStoreUrl;
    std::string _makerUrl = kDefaultMakerUrl;
    std::string _leaderboardName = kLeaderboardBasic;
    std::string _interstitialUnit = kInterstitialUnit;
    std::string _scoreServer;
    std::shared_ptr<AdListener> _adListener;
    std::shared_ptr<PlayListener> _playListener;
};

// The game-services package: interstitial ads by unit name, sign-in, leaderboards. No ad network or
// leaderboard server is reachable from here, so LocalGameServices stands in for one: the player signs
// in as a local player, ads run their whole life cycle without showing anything, and every
// leaderboard keeps its best scores in a JSON file in the writable directory. Depends on Files and Log.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// Connection status codes handed to GameServicesListener::onConnectionStatus.
constexpr int kServicesConnected = 1000;
constexpr int kServicesDisconnected = 1001;
constexpr int kServicesConnectionError = 1002;

// What happens to an ad unit, in the order a shown ad goes through it.
class AdEventListener {
public:
    virtual ~AdEventListener() = default;
    virtual void onAdReceived(const std::string& unit) = 0;
    virtual void onAdFailed(const std::string& unit, const std::string& error) = 0;
    virtual void onAdDisplayed(const std::string& unit) = 0;
    // The ad screen is about to close; a listener may cache the unit again from here.
    virtual void onAdWillClose(const std::string& unit) = 0;
    virtual void onAdClosed(const std::string& unit) = 0;
    // Ads are switched off; the unit will not show.
    virtual void onAdDisabled(const std::string& unit) = 0;
};

class GameServicesListener {
public:
    virtual ~GameServicesListener() = default;
    // One of the kServices… codes.
    virtual void onConnectionStatus(int code) = 0;
    virtual void onScoreSubmitted(int score, const std::string& leaderboard) = 0;
    virtual void onScoreSubmitFailed(int score, const std::string& leaderboard) = 0;
    virtual void onLeaderboardsShown() = 0;
};

class GameServices {
public:
    virtual ~GameServices() = default;

    // Listeners are shared so that either side may go first at shutdown.
    virtual void setAdListener(std::shared_ptr<AdEventListener> listener) = 0;
    virtual void setListener(std::shared_ptr<GameServicesListener> listener) = 0;

    // Loads an ad unit so a later show is immediate; reports received or failed.
    virtual void cacheAd(const std::string& unit) = 0;
    // Shows the unit (caching it first when needed) and reports its life cycle.
    virtual void showAd(const std::string& unit) = 0;

    virtual bool isSignedIn() const = 0;
    // Starts sign-in; the outcome arrives as a connection status.
    virtual void signIn() = 0;
    virtual void signOut() = 0;

    virtual void showAllLeaderboards() = 0;
    // Only while signed in; the outcome arrives as submitted or failed. `game` is the game's record
    // (a JSON object the services pass on unread; null when there is none), which a leaderboard that
    // checks games needs.
    virtual void submitScore(const std::string& leaderboard, int score, const nlohmann::json& game) = 0;
    // Delivers what arrived from elsewhere (answers of a server); the frame loop calls it every frame.
    virtual void dispatchCompletions() {}
};

// Name of the leaderboard file inside the writable directory.
constexpr const char* kLeaderboardFileName = "leaderboards.json";

class LocalGameServices : public GameServices {
public:
    // Scores each leaderboard keeps.
    static constexpr size_t kKeptScores = 10;

    void setAdListener(std::shared_ptr<AdEventListener> listener) override {
        _adListener = std::move(listener);
    }
    void setListener(std::shared_ptr<GameServicesListener> listener) override {
        _listener = std::move(listener);
    }

    void cacheAd(const std::string& unit) override;
    void showAd(const std::string& unit) override;

    bool isSignedIn() const override { return _signedIn; }
    void signIn() override;
    void signOut() override;

    void showAllLeaderboards() override;
    void submitScore(const std::string& leaderboard, int score, const nlohmann::json& game) override;

    // Ads off: every show reports the unit as disabled.
    void setAdsEnabled(bool enabled) { _adsEnabled = enabled; }
    // The stored scores of one leaderboard, best first (read from the file each time).
    std::vector<int> scores(const std::string& leaderboard) const;
    // Every stored leaderboard by name.
    std::map<std::string, std::vector<int>> allScores() const;

protected:
    std::shared_ptr<GameServicesListener> listener() const { return _listener; }

private:
    std::shared_ptr<AdEventListener> _adListener;
    std::shared_ptr<GameServicesListener> _listener;
    std::map<std::string, bool> _cachedAds;
    bool _adsEnabled = true;
    bool _signedIn = false;
};

// The process-wide instance (a LocalGameServices unless replaced); tests swap it with setGameServices.
GameServices& gameServices();
void setGameServices(std::unique_ptr<GameServices> services);

} // namespace eng

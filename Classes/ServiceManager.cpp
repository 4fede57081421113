/*
 * Chooses the game services implementation the game talks to, then passes sign-in, ads,
 * leaderboards and scores on to it, and links and sharing to the host. initManager comes first: it
 * reads the set-up, may install the server-backed services and attaches both listeners.
 * Leaderboards and scores depend on being signed in, while ads and links do not ask.
 */
#include "ServiceManager.h"

#include "AdListener.h"
#include "PlayListener.h"
#include "StringManager.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/GameServices.h"
#include "engine/platform/Platform.h"
#include "engine/platform/PropertyList.h"
#include "engine/platform/ServerGameServices.h"
#include "rules/GameRecord.h"
#include "rules/PlayerName.h"

ServiceManager* ServiceManager::getInstance() {
    static ServiceManager instance;
    return &instance;
}

void ServiceManager::initManager() {
    loadConfig();
    // --server wins over the set-up file; with a server the leaderboards are its, else they stay here.
    if (!eng::platform().scoreServer().empty()) _scoreServer = eng::platform().scoreServer();
    if (!_scoreServer.empty()) {
        std::string name = eng::platform().playerName();
        // An empty name goes through without a warning, and one that breaks the rule is emptied,
        // so the server services get a valid name or none.
        if (!name.empty() && !rules::isPlayerName(name)) {
            eng::warnf("Player name not used: a name is 1 to 20 printable characters");
            name.clear();
        }
        // This has to precede the listener calls below: attached earlier, the listeners would sit
        // on the services being replaced and the new ones would have none.
        eng::setGameServices(std::make_unique<eng::ServerGameServices>(_scoreServer, name));
        eng::logf("Score server : %s", _scoreServer.c_str());
    }
    _adListener = std::make_shared<AdListener>(_interstitialUnit);
    eng::gameServices().setAdListener(_adListener);
    _playListener = std::make_shared<PlayListener>();
    eng::gameServices().setListener(_playListener);
}

void ServiceManager::connectGame() {
    if (eng::gameServices().isSignedIn()) {
        eng::logf("Already signed game service.");
        return;
    }
    eng::gameServices().signIn();
}

void ServiceManager::showInterstitial() {
    eng::gameServices().showAd(_interstitialUnit);
}

void ServiceManager::showAllLeaderboards() {
    // When signed out, the call only starts the sign-in and ends without opening the boards.
    if (!eng::gameServices().isSignedIn()) {
        eng::gameServices().signIn();
        return;
    }
    eng::gameServices().showAllLeaderboards();
}

void ServiceManager::submitScore(const std::string& name, int score, const rules::GameRecord* game) {
    // A score that arrives while signed out is dropped here, not kept for a later sign-in.
    if (!eng::gameServices().isSignedIn()) return;
    // Without a record the services receive a null JSON value.
    eng::gameServices().submitScore(name, score, game ? rules::toJson(*game) : nlohmann::json());
}

void ServiceManager::openStore() {
    if (!eng::platform().host().openUrl(_storeUrl))
        eng::warnf("Could not open store page : %s", _storeUrl.c_str());
}

void ServiceManager::moreApps() {
    if (!eng::platform().host().openUrl(_makerUrl))
        eng::warnf("Could not open store page : %s", _makerUrl.c_str());
}

void ServiceManager::shareApp() {
    eng::platform().host().shareText(StringManager::getInstance()->getString("message_share") + _storeUrl);
}

// Reads the services set-up; every value the file lacks, or gives in a form we cannot use, keeps its
// default.
void ServiceManager::loadConfig() {
    // Setting the defaults first leaves a complete set-up on both early returns below, and keeps a
    // repeated call from carrying over values of an earlier read.
    _storeUrl = kDefaultStoreUrl;
    _makerUrl = kDefaultMakerUrl;
    _leaderboardName = kLeaderboardBasic;
    _interstitialUnit = kInterstitialUnit;
    _scoreServer.clear();
    if (!eng::files().isResourceFile(kServicesConfigPath)) return;
    auto config = eng::readPropertyList(kServicesConfigPath);
    if (!config) return;

    // A missing key is skipped silently, while an empty value or a refused link is logged.
    auto take = [&](const char* key, std::string& into, bool isLink) {
        auto it = config->find(key);
        if (it == config->end()) return;
        // A link goes to the host's opener, so only a web link is taken.
        if (it->second.empty() || (isLink && !eng::isOpenableUrl(it->second))) {
            eng::warnf("Could not use services setting %s : %s", key, it->second.c_str());
            return;
        }
        into = it->second;
    };
    take("store_url", _storeUrl, true);
    take("maker_url", _makerUrl, true);
    take("leaderboard_basic", _leaderboardName, false);
    take("interstitial_unit", _interstitialUnit, false);
    take("score_server", _scoreServer, true);
    // rfind with position 0 can match only at the start, so this is a case-sensitive prefix test.
    // A cleared value means the file names no server, and initManager then leaves the installed
    // services in place unless the platform gave one.
    if (!_scoreServer.empty() && _scoreServer.rfind("http://", 0) != 0 &&
        _scoreServer.rfind("https://", 0) != 0) {
        eng::warnf("Could not use services setting score_server : %s", _scoreServer.c_str());
        _scoreServer.clear();
    }
}

#include "ServiceManager.h"

#include "AdListener.h"
#include "PlayListener.h"
#include "StringManager.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/GameServices.h"
#include "engine/platform/Platform.h"
#include "engine/platform/PropertyList.h"

ServiceManager* ServiceManager::getInstance() {
    static ServiceManager instance;
    return &instance;
}

void ServiceManager::initManager() {
    loadConfig();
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
    if (!eng::gameServices().isSignedIn()) {
        eng::gameServices().signIn();
        return;
    }
    eng::gameServices().showAllLeaderboards();
}

void ServiceManager::submitScore(const std::string& name, int score) {
    if (!eng::gameServices().isSignedIn()) return;
    eng::gameServices().submitScore(name, score);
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
    _storeUrl = kDefaultStoreUrl;
    _makerUrl = kDefaultMakerUrl;
    _leaderboardName = kLeaderboardBasic;
    _interstitialUnit = kInterstitialUnit;
    if (!eng::files().isResourceFile(kServicesConfigPath)) return;
    auto config = eng::readPropertyList(kServicesConfigPath);
    if (!config) return;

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
}

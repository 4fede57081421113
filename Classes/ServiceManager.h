// The one road to the game services (ads, sign-in, leaderboards) and the host (share, store pages).
#pragma once

#include <string>

class ServiceManager {
public:
    static ServiceManager* getInstance();

    void initManager();
    void connectGame();
    void showInterstitial();
    void showAllLeaderboards();
    void submitScore(const std::string& name, int score);
    void openStore();
    void moreApps();
    void shareApp();
};

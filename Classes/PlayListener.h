// Takes the game services' call-backs (connection, leaderboard) and logs them.
#pragma once

#include "engine/platform/GameServices.h"

#include <string>

class PlayListener : public eng::GameServicesListener {
public:
    void onConnectionStatus(int code) override;
    void onScoreSubmitted(int score, const std::string& leaderboard) override;
    void onScoreSubmitFailed(int score, const std::string& leaderboard) override;
    void onLeaderboardsShown() override;
};

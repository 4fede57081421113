/*
 * Writes game service call-backs to the log and keeps no state: connecting, disconnecting,
 * submitted scores and shown leaderboards are plain entries, while connection errors and failed
 * submissions are warnings.
 */
#include "PlayListener.h"

#include "engine/core/Log.h"

void PlayListener::onConnectionStatus(int code) {
    switch (code) {
    case eng::kServicesConnected:
        eng::logf("Connected Game Service!");
        break;
    case eng::kServicesDisconnected:
        eng::logf("Disconnected Game Service!");
        break;
    case eng::kServicesConnectionError:
        eng::warnf("Game Service Connection Error!");
        break;
    // Any other status code is dropped without a log entry.
    default:
        break;
    }
}

void PlayListener::onScoreSubmitted(int score, const std::string& leaderboard) {
    eng::logf("Score(%d) Submitted to Leaderboard : %s", score, leaderboard.c_str());
}

void PlayListener::onScoreSubmitFailed(int score, const std::string& leaderboard) {
    eng::warnf("Could not submit score(%d) to leaderboard : %s", score, leaderboard.c_str());
}

void PlayListener::onLeaderboardsShown() {
    eng::logf("Show all leaderboards.");
}

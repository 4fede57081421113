// The game services with a score server behind them. A finished game goes to a durable outbox in the
// writable directory (one file per game, so a game is sent once however often it is handed in) and is
// posted from there through the platform's HTTP client, never on the frame thread; a game the server
// did not answer for is tried again with growing pauses, also after a restart, until it answers. The
// leaderboards are the server's page, opened for this player. Ads stay as LocalGameServices has them.
// The player is a random id and a secret token made on the first sign-in and kept in the settings
// store; the token goes only into request bodies, never into a log line or a file other than the store.
#pragma once

#include "engine/platform/GameServices.h"

#include <functional>
#include <map>
#include <string>

namespace eng {

class ServerGameServices : public LocalGameServices {
public:
    // Monotonic seconds; the real clock unless a test brings its own.
    using Clock = std::function<double()>;

    static constexpr const char* kOutboxDirectory = "outbox";
    static constexpr const char* kPlayerIdKey = "SERVICES_PLAYER_ID";
    static constexpr const char* kPlayerTokenKey = "SERVICES_PLAYER_TOKEN";
    static constexpr const char* kPlayerNameKey = "SERVICES_PLAYER_NAME";
    // Pauses between tries of one game grow from the first to the longest.
    static constexpr double kFirstRetry = 2, kLongestRetry = 300;

    // `serverUrl` is http(s)://host[:port][/path]; `playerName` (already checked by the game) replaces
    // the stored name when not empty.
    ServerGameServices(std::string serverUrl, std::string playerName, Clock clock = {});

    // Loads or makes the player and picks up what the outbox kept from earlier runs.
    void signIn() override;
    // Opens the server's page with this player's rows marked.
    void showAllLeaderboards() override;
    // Puts the game in the outbox and sends it; without a game record nothing can be ranked.
    void submitScore(const std::string& leaderboard, int score, const nlohmann::json& game) override;
    // Collects the server's answers and sends what is due.
    void dispatchCompletions() override;

    const std::string& playerId() const { return _playerId; }
    const std::string& playerName() const { return _playerName; }
    // Games in the outbox.
    size_t pendingGames() const { return _entries.size(); }

private:
    struct Entry {
        std::string leaderboard;
        int score = 0;
        nlohmann::json game;
        double due = 0;
        double pause = 0;
        uint64_t request = 0; // 0: not on its way
        bool warned = false;
    };

    bool loadIdentity();
    void loadOutbox();
    void sendDue();
    std::string outboxPath(const std::string& key) const;

    std::string _serverUrl;
    std::string _nameOverride;
    Clock _clock;
    std::string _playerId, _playerToken, _playerName;
    // By outbox key (the file's name without ".json").
    std::map<std::string, Entry> _entries;
};

// Lowercase hex of `bytes` random bytes from the system's secure source; empty if it has none.
std::string secureRandomHex(size_t bytes);

} // namespace eng

// The server's endpoints as plain functions of what a request carries, so they are tested without
// sockets; main.cpp binds them to HTTP.
//   POST /v1/games                               a game to replay, store and rank
//   GET  /v1/leaderboards/{town|farm|city}       ?limit=N&around=PLAYER
//   GET  /                                       the leaderboard page, ?player=PLAYER highlighted
#pragma once

#include "RateLimiter.h"
#include "Storage.h"

#include <string>
#include <utility>
#include <vector>

namespace server {

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

struct ApiSettings {
    // Off only to measure what replaying costs: games are then stored as claimed.
    bool replay = true;
    size_t maxMoves = rules::kMaxMoves;
    double addressPerMinute = 60, addressBurst = 20;
    double playerPerMinute = 12, playerBurst = 6;
    // Rows of each city kind on the page, and the most a leaderboard request may ask for.
    int pageRows = 20;
    int maxLimit = 100;
    // Origins whose pages may post games (the browser build): sent back in CORS headers.
    std::vector<std::string> allowedOrigins;
};

class Api {
public:
    Api(Storage& storage, ApiSettings settings);

    Reply submitGame(const std::string& body, const std::string& clientAddress);
    Reply leaderboard(const std::string& city, const std::string& limit, const std::string& around);
    Reply page(const std::string& player);
    // The CORS headers for a request from `origin` (none for an origin not allowed).
    std::vector<std::pair<std::string, std::string>> corsHeaders(const std::string& origin) const;

private:
    Reply limited(RateLimiter& limiter, const std::string& key);

    Storage& _storage;
    ApiSettings _settings;
    RateLimiter _byAddress;
    RateLimiter _byPlayer;
};

// The body of an error reply: {"error": message} plus any extra fields.
std::string errorBody(const std::string& message);

} // namespace server

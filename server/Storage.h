// Where the server keeps players, verified games and the best game of each player per city kind.
// One interface, two backends: SQLite (one file, the embedded default) and PostgreSQL (any number of
// server processes sharing one database). Every statement is prepared; every call is safe from any
// of the server's threads.
#pragma once

#include "rules/GameRecord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

// A verified game ready to be stored.
struct Submission {
    std::string playerId;
    std::string tokenHash; // hex SHA-256 of the player's token
    std::string name;
    rules::GameRecord game;
    std::string gameHash; // hex SHA-256 of the record's canonical JSON: the same game twice is one
};

enum class SubmitResult {
    Stored,     // a new game (it may or may not have raised the player's best)
    Duplicate,  // that player sent that game before: nothing changed
    WrongToken, // the id belongs to a player with another token: nothing changed
};

struct StoredGame {
    SubmitResult result = SubmitResult::Stored;
    // The player's best score of the game's city kind after the submission.
    int best = 0;
};

// One row of a leaderboard: the player's best game of a city kind.
struct Standing {
    int64_t rank = 0;
    std::string playerId;
    std::string name;
    int score = 0;
    int highestTile = 0;
    int moves = 0;
    // Verified games the player has stored of that city kind.
    int64_t games = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    // The stored token hash of a player; nullopt for an unknown id.
    virtual std::optional<std::string> tokenHash(const std::string& playerId) = 0;
    // In one transaction: registers an unknown player with the token hash (the first submission
    // claims the id), refuses a wrong token, renames, stores the game once and raises the best.
    virtual StoredGame submit(const Submission& s) = 0;
    // The best `limit` standings of a city kind, rank 1 first. Equal scores rank by who got there
    // first.
    virtual std::vector<Standing> top(rules::CityKind city, int limit) = 0;
    // A player's standing and up to `span` standings on either side; empty when the player has no
    // game of that kind.
    virtual std::vector<Standing> around(rules::CityKind city, const std::string& playerId, int span) = 0;
    // The schema version the database is at.
    virtual int schemaVersion() = 0;
};

// Thrown by a backend when the database cannot be used (connection lost, disk full, locked past the
// timeout); the request fails with 503 and the server goes on.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "sqlite:PATH" or "postgresql://…" (also "postgres://…"): opens the database, creating or migrating
// its schema. Nullptr and one line in `error` when it cannot.
std::unique_ptr<Storage> openStorage(const std::string& spec, int connections, std::string& error);

std::unique_ptr<Storage> openSqliteStorage(const std::string& path, int connections, std::string& error);
std::unique_ptr<Storage> openPostgresStorage(const std::string& conninfo, int connections,
                                             std::string& error);

} // namespace server

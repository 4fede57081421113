// The storage's logic and SQL, the same for both backends; only the schema's column types differ.
#include "Database.h"

#include <chrono>

namespace server {
namespace {

// Schema versions in order; the database records the last one applied. Never edit a shipped
// migration: add the next one. "@ID@" stands for the dialect's generated key column.
struct Migration {
    int version;
    const char* sql;
};

// Must stay in ascending order: migrate takes the last entry as the newest and applies the rest in
// sequence. The UNIQUE pair in games is what kAddGame's ON CONFLICT needs to spot a repeated game.
// best keeps one row per player and city, with the winning game's figures copied in so that
// ranking needs no join with games, and its index follows the ranking order.
const Migration kMigrations[] = {
    {1, R"(
CREATE TABLE players (
    id TEXT PRIMARY KEY,
    token_hash TEXT NOT NULL,
    name TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE TABLE games (
    id @ID@,
    player_id TEXT NOT NULL REFERENCES players (id),
    city INTEGER NOT NULL,
    seed BIGINT NOT NULL,
    move_count INTEGER NOT NULL,
    moves TEXT NOT NULL,
    score INTEGER NOT NULL,
    highest_tile INTEGER NOT NULL,
    game_hash TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    UNIQUE (player_id, game_hash)
);
CREATE TABLE best (
    player_id TEXT NOT NULL REFERENCES players (id),
    city INTEGER NOT NULL,
    game_id BIGINT NOT NULL REFERENCES games (id),
    score INTEGER NOT NULL,
    highest_tile INTEGER NOT NULL,
    move_count INTEGER NOT NULL,
    games BIGINT NOT NULL,
    PRIMARY KEY (player_id, city)
);
CREATE INDEX best_ranking ON best (city, score DESC, game_id);
)"},
};

// The replacement text does not contain the marker, so the loop ends. Any dialect other than
// "sqlite" gets the identity column.
std::string inDialect(std::string sql, const std::string& dialect) {
    const std::string id = dialect == "sqlite" ? "INTEGER PRIMARY KEY AUTOINCREMENT"
                                               : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    for (size_t at; (at = sql.find("@ID@")) != std::string::npos;)
        sql.replace(at, 4, id);
    return sql;
}

const Statement kCreateVersionTable{"create_version",
                                    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"};
// MAX over an empty table still returns one row, holding NULL, which asInteger reads as 0: a new
// database runs every migration.
const Statement kReadVersion{"read_version", "SELECT MAX(version) FROM schema_version"};
// Adds a row for each migration instead of updating one, which is why the version is read with
// MAX.
const Statement kWriteVersion{"write_version", "INSERT INTO schema_version (version) VALUES ($1)"};

const Statement kTokenHash{"token_hash", "SELECT token_hash FROM players WHERE id = $1"};
// A known id is left untouched, token hash included, so a later submission cannot replace the
// token the player was registered with.
const Statement kAddPlayer{"add_player",
                           "INSERT INTO players (id, token_hash, name, created_at) VALUES ($1, $2, $3, $4) "
                           "ON CONFLICT (id) DO NOTHING"};
// The comparison of names saves a write when nothing changed.
const Statement kRename{"rename", "UPDATE players SET name = $2 WHERE id = $1 AND name <> $2"};
const Statement kAddGame{
    "add_game",
    "INSERT INTO games (player_id, city, seed, move_count, moves, score, highest_tile, game_hash, "
    "created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) "
    "ON CONFLICT (player_id, game_hash) DO NOTHING RETURNING id"};
// Every SET expression reads the row as it was, so the CASEs all compare against the old best.
const Statement kRaiseBest{
    "raise_best",
    "INSERT INTO best (player_id, city, game_id, score, highest_tile, move_count, games) "
    "VALUES ($1, $2, $3, $4, $5, $6, 1) ON CONFLICT (player_id, city) DO UPDATE SET "
    "games = best.games + 1, "
    "game_id = CASE WHEN excluded.score > best.score THEN excluded.game_id ELSE best.game_id END, "
    "highest_tile = CASE WHEN excluded.score > best.score THEN excluded.highest_tile "
    "ELSE best.highest_tile END, "
    "move_count = CASE WHEN excluded.score > best.score THEN excluded.move_count "
    "ELSE best.move_count END, "
    "score = CASE WHEN excluded.score > best.score THEN excluded.score ELSE best.score END "
    "RETURNING score"};
const Statement kBestOf{"best_of", "SELECT score FROM best WHERE player_id = $1 AND city = $2"};
// On equal scores the lower game_id, the game stored earlier, ranks first. kAhead and kWindow use
// the same order; change one without the others and ranks no longer match rows.
const Statement kTop{"top", "SELECT b.player_id, p.name, b.score, b.highest_tile, b.move_count, b.games "
                            "FROM best b JOIN players p ON p.id = b.player_id WHERE b.city = $1 "
                            "ORDER BY b.score DESC, b.game_id ASC LIMIT $2"};
const Statement kPlace{"place", "SELECT score, game_id FROM best WHERE city = $1 AND player_id = $2"};
// Counts the rows that sort before the given score and game_id, so the player's rank is this count
// plus 1.
const Statement kAhead{"ahead", "SELECT COUNT(*) FROM best WHERE city = $1 AND "
                                "(score > $2 OR (score = $2 AND game_id < $3))"};
const Statement kWindow{"window",
                        "SELECT b.player_id, p.name, b.score, b.highest_tile, b.move_count, b.games "
                        "FROM best b JOIN players p ON p.id = b.player_id WHERE b.city = $1 "
                        "ORDER BY b.score DESC, b.game_id ASC LIMIT $2 OFFSET $3"};

int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The enumerator's number is what the database stores, so renumbering CityKind would move existing
// games to another kind.
int64_t cityCode(rules::CityKind city) {
    return static_cast<int64_t>(city);
}

// Ranks come from row position alone, so the rows must arrive in ranking order without gaps, the
// first one at firstRank. Cells are read by index, in the column order that kTop and kWindow
// share.
std::vector<Standing> standings(const SqlResult& r, int64_t firstRank) {
    std::vector<Standing> out;
    for (const auto& row : r.rows)
        out.push_back({firstRank++, row[0].value_or(""), row[1].value_or(""),
                       static_cast<int>(asInteger(row[2])), static_cast<int>(asInteger(row[3])),
                       static_cast<int>(asInteger(row[4])), asInteger(row[5])});
    return out;
}

// Runs the shared statements on pooled connections. Work whose statements must agree with each
// other goes through inTransaction or inSnapshot; a single SELECT just borrows a connection.
class SqlStorage : public Storage {
public:
    explicit SqlStorage(std::vector<std::unique_ptr<Connection>> connections)
        : _pool(std::move(connections)) {}

    // Brings the schema up to the newest version; false with a reason when the database is newer.
    bool migrate(std::string& error) {
        // One transaction covers the lock, the version check and all the scripts, so an exception
        // undoes every migration of this run.
        return _pool.inTransaction([&](Connection& c) {
            // Comes before the version is read: a process that waited here then sees the version
            // the other one wrote, and skips its migrations.
            c.lockForMigration();
            c.run(kCreateVersionTable);
            int64_t at = asInteger(c.run(kReadVersion).rows.at(0).at(0));
            const int newest = kMigrations[std::size(kMigrations) - 1].version;
            if (at > newest) {
                error = "database schema version " + std::to_string(at) + " is newer than this server's (" +
                        std::to_string(newest) + ")";
                return false;
            }
            for (const Migration& m : kMigrations) {
                if (m.version <= at) continue;
                c.runScript(inDialect(m.sql, c.dialect()));
                // Committed together with its script, so the recorded version and the tables
                // cannot drift apart.
                c.run(kWriteVersion, {int64_t{m.version}});
            }
            return true;
        });
    }

    std::optional<std::string> tokenHash(const std::string& playerId) override {
        // No row means the player is unknown, reported as nullopt.
        return _pool.with([&](Connection& c) -> std::optional<std::string> {
            auto r = c.run(kTokenHash, {playerId});
            if (r.rows.empty()) return std::nullopt;
            return r.rows[0][0];
        });
    }

    // Registers the player if new, checks the token, stores the game and raises the best, all in
    // one write transaction, so a game is not kept without its effect on the ranking. A newly
    // stored game keeps the result StoredGame starts with.
    StoredGame submit(const Submission& s) override {
        return _pool.inTransaction([&](Connection& c) {
            StoredGame out;
            const int64_t now = nowSeconds();
            // Insert first, then read back: a new player finds the hash just written and a known
            // one the hash from before, so a single comparison serves both.
            c.run(kAddPlayer, {s.playerId, s.tokenHash, s.name, now});
            auto stored = c.run(kTokenHash, {s.playerId});
            if (stored.rows.empty() || !sameHash(stored.rows[0][0].value_or(""), s.tokenHash)) {
                // Returning commits, but nothing has changed: a mismatch means the player's row
                // was already there and the insert did nothing.
                out.result = SubmitResult::WrongToken;
                return out;
            }
            // Only after the token check, or anyone knowing an id could rename its player.
            c.run(kRename, {s.playerId, s.name});
            const rules::GameRecord& g = s.game;
            auto game = c.run(kAddGame, {s.playerId, cityCode(g.city), int64_t{g.seed},
                                         static_cast<int64_t>(g.moves.size()), rules::encodeMoves(g.moves),
                                         int64_t{g.score}, int64_t{g.highestTile}, s.gameHash, now});
            // RETURNING gives no row when the insert hit the conflict, which marks a game this
            // player already sent. It reports the standing best and does not count the game again.
            if (game.rows.empty()) {
                out.result = SubmitResult::Duplicate;
                out.best = static_cast<int>(
                    asInteger(c.run(kBestOf, {s.playerId, cityCode(g.city)}).rows.at(0).at(0)));
                return out;
            }
            // The score returned is the one after the update. With a best of 500, a game of 300
            // raises only the games count and returns 500; an equal score also keeps the older
            // game, and with it the earlier place.
            auto best =
                c.run(kRaiseBest, {s.playerId, cityCode(g.city), asInteger(game.rows[0][0]), int64_t{g.score},
                                   int64_t{g.highestTile}, static_cast<int64_t>(g.moves.size())});
            out.best = static_cast<int>(asInteger(best.rows.at(0).at(0)));
            return out;
        });
    }

    std::vector<Standing> top(rules::CityKind city, int limit) override {
        return _pool.with([&](Connection& c) {
            return standings(c.run(kTop, {cityCode(city), int64_t{limit}}), 1);
        });
    }

    std::vector<Standing> around(rules::CityKind city, const std::string& playerId, int span) override {
        // Read in one transaction, so the rank and the rows around it come from the same moment.
        return _pool.inSnapshot([&](Connection& c) -> std::vector<Standing> {
            auto place = c.run(kPlace, {cityCode(city), playerId});
            // A player without a game of this city kind has no place, so there is nothing to show
            // around it.
            if (place.rows.empty()) return {};
            int64_t ahead = asInteger(
                c.run(kAhead, {cityCode(city), asInteger(place.rows[0][0]), asInteger(place.rows[0][1])})
                    .rows.at(0)
                    .at(0));
            // Clamped at the first row. With 10 players ahead and a span of 2, from is 8 and the
            // limit 10 - 8 + 1 + 2 = 5: ranks 9 to 13 around rank 11. With 1 ahead, from is 0 and
            // the limit 4: ranks 1 to 4.
            int64_t from = std::max<int64_t>(0, ahead - span);
            auto rows = c.run(kWindow, {cityCode(city), ahead - from + 1 + span, from});
            return standings(rows, from + 1);
        });
    }

    int schemaVersion() override {
        return _pool.with(
            [](Connection& c) { return static_cast<int>(asInteger(c.run(kReadVersion).rows.at(0).at(0))); });
    }

private:
    // Token hashes are compared in time independent of where they differ.
    static bool sameHash(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        unsigned char diff = 0;
        // Collects the differing bits of all bytes instead of stopping at the first difference.
        for (size_t i = 0; i < a.size(); ++i)
            diff |= static_cast<unsigned char>(a[i] ^ b[i]);
        return diff == 0;
    }

    ConnectionPool _pool;
};

// Opens the connections, then migrates before handing the storage out. If one fails to open, those
// already opened are closed as the vector goes away, and error holds the reason from the opener.
template <class Open>
std::unique_ptr<Storage> openWith(Open open, const std::string& target, int connections, std::string& error) {
    std::vector<std::unique_ptr<Connection>> pool;
    // At least one connection, even when 0 is asked for: with an empty pool every Lease would wait
    // forever.
    for (int i = 0; i < std::max(1, connections); ++i) {
        auto c = open(target, error);
        if (!c) return nullptr;
        pool.push_back(std::move(c));
    }
    auto storage = std::make_unique<SqlStorage>(std::move(pool));
    try {
        if (!storage->migrate(error)) return nullptr;
    } catch (const StorageError& e) {
        error = std::string("cannot prepare the schema: ") + e.what();
        return nullptr;
    }
    return storage;
}

} // namespace

ConnectionPool::ConnectionPool(std::vector<std::unique_ptr<Connection>> connections)
    : _free(std::move(connections)) {}

// Blocks until a connection is free, without a time limit. A function run by the pool must
// therefore not ask the pool for another connection: with a single one it would wait for itself.
ConnectionPool::Lease::Lease(ConnectionPool& p) : pool(p) {
    std::unique_lock lock(pool._mutex);
    pool._freed.wait(lock, [&] { return !pool._free.empty(); });
    // Moved out before the pop, which then removes only an empty pointer.
    connection = std::move(pool._free.back());
    pool._free.pop_back();
}

// Runs when the borrowing function throws as well, so a failed request still gives its connection
// back.
ConnectionPool::Lease::~Lease() {
    {
        std::lock_guard lock(pool._mutex);
        pool._free.push_back(std::move(connection));
    }
    // One connection came back, so one waiter is woken, after the lock is released so that it need
    // not wait for it again.
    pool._freed.notify_one();
}

// A single foreign character makes the whole cell 0: "-42" gives -42, while "12a" gives 0. Callers
// thus cannot tell a NULL from a stored 0.
int64_t asInteger(const std::optional<std::string>& cell) {
    if (!cell || cell->empty()) return 0;
    int64_t v = 0;
    bool negative = (*cell)[0] == '-';
    for (size_t i = negative ? 1 : 0; i < cell->size(); ++i) {
        char ch = (*cell)[i];
        if (ch < '0' || ch > '9') return 0;
        v = v * 10 + (ch - '0');
    }
    return negative ? -v : v;
}

std::unique_ptr<Storage> openSqliteStorage(const std::string& path, int connections, std::string& error) {
    return openWith(openSqliteConnection, path, connections, error);
}

std::unique_ptr<Storage> openPostgresStorage(const std::string& conninfo, int connections,
                                             std::string& error) {
    return openWith(openPostgresConnection, conninfo, connections, error);
}

std::unique_ptr<Storage> openStorage(const std::string& spec, int connections, std::string& error) {
    // 7 is the length of "sqlite:", so a bare "sqlite:" without a path falls through to the error.
    if (spec.rfind("sqlite:", 0) == 0 && spec.size() > 7)
        return openSqliteStorage(spec.substr(7), connections, error);
    // The spec is passed on whole, since libpq parses the URI itself.
    if (spec.rfind("postgresql://", 0) == 0 || spec.rfind("postgres://", 0) == 0)
        return openPostgresStorage(spec, connections, error);
    error = "unknown database '" + spec.substr(0, spec.find(':')) + "': use sqlite:PATH or postgresql://...";
    return nullptr;
}

} // namespace server

// The SQLite backend: one database file in write-ahead-log mode, so readers never wait for the writer,
// and every commit is synced before the server answers.
#include "Database.h"

#include <sqlite3.h>

#include <map>

namespace server {
namespace {

// Owns the database handle and the statements prepared on it, and lends both to the calls below.
class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(sqlite3* db) : _db(db) {}
    // Statements go first: sqlite3_close refuses with SQLITE_BUSY while a prepared statement is
    // still alive, and the handle would stay open.
    ~SqliteConnection() override {
        for (auto& [name, stmt] : _prepared)
            sqlite3_finalize(stmt);
        sqlite3_close(_db);
    }

    // A write transaction takes the write lock at its start, so a second writer waits here and not
    // halfway through, when a read would have to be upgraded to a write.
    void begin(bool write) override { runScript(write ? "BEGIN IMMEDIATE" : "BEGIN"); }
    void commit() override { runScript("COMMIT"); }
    void rollback() override { runScript("ROLLBACK"); }
    // BEGIN IMMEDIATE already holds the one write lock.
    void lockForMigration() override {}
    const char* dialect() const override { return "sqlite"; }
    bool oneWriterAtATime() const override { return true; }

    SqlResult run(const Statement& statement, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* stmt = prepared(statement);
        sqlite3_reset(stmt);
        // A reset keeps the old bindings. Clearing them makes a parameter that this call leaves
        // out NULL and not the value of the call before.
        sqlite3_clear_bindings(stmt);
        for (size_t i = 0; i < params.size(); ++i) {
            // params[0] binds to "$1", params[1] to "$2". Looking the index up by name lets the
            // SQL use the parameters in any order and more than once.
            std::string name = std::to_string(i + 1);
            name.insert(0, 1, '$');
            int index = sqlite3_bind_parameter_index(stmt, name.c_str());
            if (index == 0) fail(std::string("statement ") + statement.name + " has no parameter " + name);
            // SQLITE_TRANSIENT makes SQLite copy the text, and the explicit length keeps any zero
            // byte inside it.
            int rc = std::holds_alternative<int64_t>(params[i])
                         ? sqlite3_bind_int64(stmt, index, std::get<int64_t>(params[i]))
                         : sqlite3_bind_text(stmt, index, std::get<std::string>(params[i]).data(),
                                             static_cast<int>(std::get<std::string>(params[i]).size()),
                                             SQLITE_TRANSIENT);
            if (rc != SQLITE_OK) fail(statement.name);
        }
        SqlResult result;
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                // The message is copied before the reset, which may replace the connection's last
                // error.
                std::string message = sqlite3_errmsg(_db);
                sqlite3_reset(stmt);
                throw StorageError(std::string(statement.name) + ": " + message);
            }
            auto& row = result.rows.emplace_back();
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // Every column is read as text, so an integer 42 arrives as "42" and NULL as
                // nullopt. The text is fetched before its byte count because the fetch may convert
                // the value.
                const unsigned char* text = sqlite3_column_text(stmt, c);
                if (text)
                    row.emplace_back(std::string(reinterpret_cast<const char*>(text),
                                                 static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
                else
                    row.emplace_back(std::nullopt);
            }
        }
        // Only INSERT, UPDATE and DELETE set this count; after a SELECT it is still that of the
        // last such statement.
        result.changed = sqlite3_changes(_db);
        sqlite3_reset(stmt);
        return result;
    }

    void runScript(const std::string& sql) override {
        char* message = nullptr;
        // Runs several statements separated by semicolons and stops at the first that fails.
        // SQLite allocates the message, so it is copied and then freed before the throw.
        if (sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : sqlite3_errmsg(_db);
            sqlite3_free(message);
            throw StorageError(text);
        }
    }

private:
    sqlite3_stmt* prepared(const Statement& statement) {
        // The key is the name and not the SQL, so a name must stand for one SQL text on a
        // connection. A statement that fails to prepare is not kept and is tried again next time.
        auto it = _prepared.find(statement.name);
        if (it != _prepared.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(_db, statement.sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
            SQLITE_OK)
            fail(statement.name);
        _prepared.emplace(statement.name, stmt);
        return stmt;
    }
    [[noreturn]] void fail(const std::string& what) { throw StorageError(what + ": " + sqlite3_errmsg(_db)); }

    sqlite3* _db;
    std::map<std::string, sqlite3_stmt*> _prepared;
};

} // namespace

std::unique_ptr<Connection> openSqliteConnection(const std::string& path, std::string& error) {
    // Opened without SQLite's own mutex, so two threads must not use one connection at the same
    // time.
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. It carries the message and must
        // still be closed; it is null only when memory ran out.
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    // From here the connection owns the handle, so the failure return below closes it too.
    auto connection = std::make_unique<SqliteConnection>(db);
    sqlite3_busy_timeout(db, 5000);
    try {
        // The journal mode stays with the file, but synchronous and foreign_keys belong to the
        // connection and are set at each open.
        connection->runScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    } catch (const StorageError& e) {
        error = "cannot use " + path + ": " + e.what();
        return nullptr;
    }
    return connection;
}

} // namespace server

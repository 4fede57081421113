// The PostgreSQL backend, through libpq: statements are prepared once per connection, parameters go
// as text beside the SQL (never inside it), and a connection that broke is reset before its next use.
#include "Database.h"

#include <libpq-fe.h>

#include <set>

namespace server {
namespace {

// Any number of server processes may start at once: one of them migrates, the others wait here.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7160324)";

class PostgresConnection : public Connection {
public:
    explicit PostgresConnection(PGconn* conn) : _conn(conn) {}
    ~PostgresConnection() override { PQfinish(_conn); }

    void begin(bool write) override {
        ensureConnected();
        runScript(write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    void commit() override { runScript("COMMIT"); }
    void rollback() override { runScript("ROLLBACK"); }
    void lockForMigration() override { runScript(kMigrationLock); }
    const char* dialect() const override { return "postgresql"; }

    SqlResult run(const Statement& statement, const std::vector<SqlValue>& params) override {
        ensureConnected();
        if (!_prepared.count(statement.name)) {
            PGresult* r =
                PQprepare(_conn, statement.name, statement.sql, static_cast<int>(params.size()), nullptr);
            check(r, statement.name);
            PQclear(r);
            _prepared.insert(statement.name);
        }
        std::vector<std::string> texts;
        texts.reserve(params.size());
        for (const SqlValue& p : params)
            texts.push_back(std::holds_alternative<int64_t>(p) ? std::to_string(std::get<int64_t>(p))
                                                               : std::get<std::string>(p));
        std::vector<const char*> values;
        for (const std::string& t : texts)
            values.push_back(t.c_str());
        PGresult* r = PQexecPrepared(_conn, statement.name, static_cast<int>(values.size()), values.data(),
                                     nullptr, nullptr, 0);
        check(r, statement.name);
        SqlResult result;
        for (int row = 0; row < PQntuples(r); ++row) {
            auto& out = result.rows.emplace_back();
            for (int c = 0; c < PQnfields(r); ++c)
                if (PQgetisnull(r, row, c))
                    out.emplace_back(std::nullopt);
                else
                    out.emplace_back(
                        std::string(PQgetvalue(r, row, c), static_cast<size_t>(PQgetlength(r, row, c))));
        }
        const char* changed = PQcmdTuples(r);
        result.changed = changed && *changed ? std::stoll(changed) : 0;
        PQclear(r);
        return result;
    }

    void runScript(const std::string& sql) override {
        PGresult* r = PQexec(_conn, sql.c_str());
        check(r, "script");
        PQclear(r);
    }

private:
    void check(PGresult* r, const char* what) {
        ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        std::string message = PQerrorMessage(_conn);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        PQclear(r);
        throw StorageError(std::string(what) + ": " + message);
    }
    // A connection the server lost (database restarted) comes back on the next request.
    void ensureConnected() {
        if (PQstatus(_conn) == CONNECTION_OK) return;
        PQreset(_conn);
        _prepared.clear();
        if (PQstatus(_conn) != CONNECTION_OK) throw StorageError("database connection lost");
    }

    PGconn* _conn;
    std::set<std::string> _prepared;
};

} // namespace

std::unique_ptr<Connection> openPostgresConnection(const std::string& conninfo, std::string& error) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message names host and port, never the password the address may carry.
        error = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(conn);
        while (!error.empty() && error.back() == '\n')
            error.pop_back();
        PQfinish(conn);
        return nullptr;
    }
    // Notices ("already exists, skipping") are the database talking to itself, not to the operator.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return std::make_unique<PostgresConnection>(conn);
}

} // namespace server

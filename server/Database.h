// The little the storage needs of a SQL database: transactions, statements prepared once per
// connection and run with bound parameters, and a pool of connections shared by the server's threads.
// Each backend (SQLite, PostgreSQL) is one Connection; the SQL they run is shared (SqlStorage.cpp).
#pragma once

#include "Storage.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace server {

using SqlValue = std::variant<int64_t, std::string>;

// A statement of the shared SQL: a name (unique, it keys the prepared form) and its text, with
// parameters $1, $2, … each first used in that order.
struct Statement {
    const char* name;
    const char* sql;
};

struct SqlResult {
    // Rows of text values (nullopt for NULL).
    std::vector<std::vector<std::optional<std::string>>> rows;
    int64_t changed = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    // Starts a transaction. One that will write takes SQLite's write lock at once, so two writers never
    // deadlock upgrading their locks; one that only reads sees one moment of the database throughout.
    virtual void begin(bool write) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Keeps other processes out of a schema migration until the transaction ends.
    virtual void lockForMigration() = 0;
    // Runs a statement, preparing it on its first use on this connection. Throws StorageError.
    virtual SqlResult run(const Statement& statement, const std::vector<SqlValue>& params = {}) = 0;
    // Runs fixed SQL of several statements without parameters (migrations only).
    virtual void runScript(const std::string& sql) = 0;
    // "sqlite" or "postgresql": picks the schema's dialect.
    virtual const char* dialect() const = 0;
    // True when the database takes one writer at a time (SQLite): the pool then queues writers itself
    // instead of letting them wait in the database's busy handler, which sleeps in long steps.
    virtual bool oneWriterAtATime() const { return false; }
};

// Connections handed to one thread at a time; a request waits for a free one.
class ConnectionPool {
public:
    explicit ConnectionPool(std::vector<std::unique_ptr<Connection>> connections);

    // Runs fn with a connection of its own.
    template <class Fn> auto with(Fn&& fn) {
        Lease lease(*this);
        return fn(*lease.connection);
    }
    // Runs fn inside a write transaction: committed when fn returns, rolled back when it throws.
    template <class Fn> auto inTransaction(Fn&& fn) { return transaction(true, fn); }
    // Runs fn inside a read-only transaction.
    template <class Fn> auto inSnapshot(Fn&& fn) { return transaction(false, fn); }

private:
    template <class Fn> auto transaction(bool write, Fn& fn) {
        return with([&](Connection& c) {
            std::unique_lock<std::mutex> writer(_writer, std::defer_lock);
            if (write && c.oneWriterAtATime()) writer.lock();
            c.begin(write);
            try {
                auto result = fn(c);
                c.commit();
                return result;
            } catch (...) {
                try {
                    c.rollback();
                } catch (...) {
                }
                throw;
            }
        });
    }

    struct Lease {
        explicit Lease(ConnectionPool& pool);
        ~Lease();
        ConnectionPool& pool;
        std::unique_ptr<Connection> connection;
    };

    std::mutex _mutex;
    std::mutex _writer;
    std::condition_variable _freed;
    std::vector<std::unique_ptr<Connection>> _free;
};

std::unique_ptr<Connection> openSqliteConnection(const std::string& path, std::string& error);
std::unique_ptr<Connection> openPostgresConnection(const std::string& conninfo, std::string& error);

// The text value of a result cell as an integer (0 for NULL or text that is not one).
int64_t asInteger(const std::optional<std::string>& cell);

} // namespace server

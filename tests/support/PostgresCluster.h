#pragma once

// A throwaway PostgreSQL cluster in a temporary folder, on a free loopback port, for one test process.
// PostgreSQL refuses to run as root: as root the cluster belongs to "nobody" and its commands run
// through runuser. Debian's postgresql-15 provides initdb and pg_ctl.

#include "support/Processes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

class PostgresCluster {
public:
    static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

    // Starts the cluster; on failure `error()` says why and `url()` is empty. A cluster that is not
    // `durable` skips every sync: it lives for one test process, and its speed is what CI pays for.
    explicit PostgresCluster(bool durable = false) {
        namespace fs = std::filesystem;
        if (!fs::exists(std::string(kBin) + "/initdb")) {
            _error = "postgresql-15 is not installed (scripts/packages*.txt)";
            return;
        }
        char pattern[] = "/tmp/slidetown_pg_XXXXXX";
        if (!mkdtemp(pattern)) {
            _error = "no temporary folder";
            return;
        }
        _dir = pattern;
        if (::geteuid() == 0) {
            _asUser = "runuser -u nobody -- ";
            if (std::system(("chown nobody '" + _dir + "'").c_str()) != 0) {
                _error = "cannot hand " + _dir + " to nobody";
                return;
            }
        }
        _port = freeLoopbackPort();
        const std::string speed =
            durable ? "" : " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
        if (!run("initdb -D '" + _dir + "/data' -A trust -U slidetown -E UTF8 --no-sync >'" + _dir +
                 "/initdb.log' 2>&1") ||
            !run("pg_ctl -D '" + _dir + "/data' -l '" + _dir + "/server.log' -w -t 60 -o \"-k " + _dir +
                 " -c listen_addresses=127.0.0.1 -p " + std::to_string(_port) + speed +
                 "\" start >/dev/null 2>&1")) {
            _error = "could not start PostgreSQL: " + log();
            return;
        }
        _running = true;
    }
    ~PostgresCluster() {
        if (_running) run("pg_ctl -D '" + _dir + "/data' -m immediate -w stop >/dev/null 2>&1");
        if (!_dir.empty()) std::filesystem::remove_all(_dir);
    }

    std::string url(const std::string& database = "postgres") const {
        return _running ? "postgresql://slidetown@127.0.0.1:" + std::to_string(_port) + "/" + database : "";
    }
    const std::string& error() const { return _error; }
    // A fresh database of its own for one test.
    std::string createDatabase(const std::string& name) {
        if (!run("createdb -h 127.0.0.1 -p " + std::to_string(_port) + " -U slidetown " + name +
                 " >/dev/null 2>&1"))
            return "";
        return url(name);
    }

private:
    bool run(const std::string& command) const {
        return std::system((_asUser + kBin + "/" + command).c_str()) == 0;
    }
    std::string log() const {
        std::stringstream s;
        s << std::ifstream(_dir + "/initdb.log").rdbuf() << std::ifstream(_dir + "/server.log").rdbuf();
        return s.str();
    }

    std::string _dir;
    std::string _asUser;
    std::string _error;
    int _port = 0;
    bool _running = false;
};

#pragma once

// The real slidetown-server started on a free loopback port for a test, and stopped with it.

#include "support/Processes.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>

class ServerProcess {
public:
    // Starts the server with `db` and extra options and waits until it answers (at most 20 s).
    ServerProcess(const std::string& binary, const std::string& db, std::vector<std::string> extra = {}) {
        char pattern[] = "/tmp/slidetown_server_XXXXXX";
        _dir = mkdtemp(pattern) ? pattern : "/tmp";
        std::vector<std::string> args = {binary, "--listen",    "127.0.0.1:0", "--db",
                                         db,     "--port-file", _dir + "/port"};
        args.insert(args.end(), extra.begin(), extra.end());
        _pid = spawnWithLog(args, _dir + "/log.txt");
        for (int i = 0; i < 400 && _pid && !_port; ++i) {
            std::ifstream in(_dir + "/port");
            in >> _port;
            if (!_port) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (waitpid(_pid, nullptr, WNOHANG) == _pid) _pid = 0;
        }
    }
    ~ServerProcess() {
        stop();
        std::filesystem::remove_all(_dir);
    }

    bool running() const { return _pid != 0 && _port != 0; }
    int port() const { return _port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", _port);
        c.set_connection_timeout(5);
        c.set_read_timeout(30);
        c.set_tcp_nodelay(true);
        return c;
    }
    std::string log() const {
        std::ifstream in(_dir + "/log.txt");
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Ends the server (SIGTERM) and returns its exit status.
    int stop() {
        if (!_pid) return -1;
        ::kill(_pid, SIGTERM);
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string _dir;
    pid_t _pid = 0;
    int _port = 0;
};

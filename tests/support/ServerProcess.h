#pragma once

// The real slidetown-server started on a free loopback port for a test, and stopped with it.

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class ServerProcess {
public:
    // Starts the server with `db` and extra options and waits until it answers (at most 20 s).
    ServerProcess(const std::string& binary, const std::string& db, std::vector<std::string> extra = {}) {
        char pattern[] = "/tmp/slidetown_server_XXXXXX";
        _dir = mkdtemp(pattern) ? pattern : "/tmp";
        std::vector<std::string> args = {binary, "--listen",    "127.0.0.1:0", "--db",
                                         db,     "--port-file", _dir + "/port"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string log = _dir + "/log.txt";
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (posix_spawn(&_pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) _pid = 0;
        posix_spawn_file_actions_destroy(&actions);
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

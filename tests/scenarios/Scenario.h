#pragma once

// Runs the game headless with a script in a private data directory and reads back its dumps.

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

class Scenario {
public:
    explicit Scenario(const std::string& name) {
        // The process id keeps tests that ctest runs side by side out of each other's way. In memory
        // where there is room for it: the game syncs a save after every move, which a headless run
        // would otherwise wait for on the disk.
        _dir = scratchBase() / ("slidetown_scenario_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir / "data");
    }
    ~Scenario() {
        if (!testing::Test::HasFailure()) std::filesystem::remove_all(_dir);
    }

    // Writes the script, runs the game and returns its exit code. FILE names in the script are
    // relative to the scenario's directory. Each run replays its script from the menu: a game the run
    // before left unfinished is not resumed (resume() runs with it).
    int run(const std::string& script, const std::string& args = "--size 1080x1920 --seed 7") {
        std::filesystem::remove(_dir / "data" / "savedgame.json");
        return resume(script, args);
    }
    int resume(const std::string& script, const std::string& args = "--size 1080x1920 --seed 7") {
        std::ofstream(_dir / "script.txt") << script;
        std::string cmd = "cd '" + _dir.string() +
                          "' && '" SLIDETOWN_BINARY "' --headless --data-dir data --script script.txt " +
                          args + " >log.txt 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    nlohmann::json dump(const std::string& file) const {
        std::ifstream in(_dir / file);
        if (!in) {
            ADD_FAILURE() << "no dump " << file << "; log:\n" << log();
            return nlohmann::json::object();
        }
        return nlohmann::json::parse(in, nullptr, false);
    }
    std::string log() const {
        std::ifstream in(_dir / "log.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    const std::filesystem::path& dir() const { return _dir; }

    // /dev/shm when it is writable with room to spare (a container's may be 64 MB), else the
    // temporary directory.
    static std::filesystem::path scratchBase() {
        struct statvfs fs {};
        if (::access("/dev/shm", W_OK) == 0 && ::statvfs("/dev/shm", &fs) == 0 &&
            static_cast<double>(fs.f_bavail) * fs.f_frsize > 512.0 * (1 << 20))
            return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }

    // Whether a dump lists a screen of that type, and a button of that id on a screen.
    static bool hasScreen(const nlohmann::json& dump, int type) {
        for (auto& s : dump["screens"])
            if (s["type"] == type) return true;
        return false;
    }
    static bool hasButton(const nlohmann::json& dump, int screen, int id) {
        for (auto& b : dump["buttons"])
            if (b["screen"] == screen && b["id"] == id) return true;
        return false;
    }

    // The tap point of a button in a dump, as "X Y" for a script line.
    static std::string tapOf(const nlohmann::json& dump, int screen, int id) {
        for (auto& b : dump.value("buttons", nlohmann::json::array()))
            if (b.value("screen", -1) == screen && b.value("id", -1) == id)
                return std::to_string(b["tap"][0].get<double>()) + " " +
                       std::to_string(b["tap"][1].get<double>());
        ADD_FAILURE() << "no button " << id << " on screen " << screen;
        return "0 0";
    }

private:
    std::filesystem::path _dir;
};

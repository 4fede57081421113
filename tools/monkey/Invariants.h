// What must hold after every frame of the game, whatever the input: checked on the state report
// and on the scene itself. A failure is a sentence saying what broke.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class MainScene;

class Invariants {
public:
    // Checks one frame; the report is buildStateReport of that frame.
    std::optional<std::string> check(const nlohmann::json& report, MainScene* scene);
    // A new process starts: the score may begin again, the best score must not fall.
    void restart() { _lastScore = -1; }

private:
    int _lastScore = -1;
    int _lastBest = 0;
};

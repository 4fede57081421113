// What must hold after every frame of the game, whatever the input: checked on the state report
// and on the scene itself. A failure is a sentence saying what broke.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class MainScene;

class Invariants {
public:
    // Checks one frame; the report is buildStateReport of that frame.
    std::optional<std::string> check(const nlohmann::json& report, MainScene* scene);
    // A new process starts: the score may begin again, the best score must not fall.
    void restart() {
        _lastScore = -1;
        _resultShown = false;
        _gallerySeen.clear();
    }
    // Finished games leave pictures (the GPU renders snapshots), so they must reach the gallery.
    bool picturesRendered = true;

private:
    std::optional<std::string> checkGallery(const nlohmann::json& report, MainScene* scene);

    int _lastScore = -1;
    int _lastBest = 0;
    bool _resultShown = false;
    // The gallery as last checked against the files: score and picture of each record.
    std::vector<std::pair<int, std::string>> _gallerySeen;
};

#include "Invariants.h"

#include "GameConstants.h"
#include "LayerBase.h"
#include "MainScene.h"
#include "ScreenShotManager.h"

#include "engine/core/Files.h"
#include "engine/platform/Platform.h"

#include <map>
#include <set>

using nlohmann::json;

namespace {

// A result screen at rest in front: not sliding in or out.
bool shownAtHome(const LayerBase* layer) {
    return layer && layer->getDisplay() && layer->position() == layer->getHomeRect().origin;
}

} // namespace

std::optional<std::string> Invariants::check(const json& report, MainScene* scene) {
    int state = report.value("state", -1);
    int score = report.value("score", 0);
    int best = report.value("best", 0);
    if (state < GAMESTATE_MAIN || state > GAMESTATE_END)
        return "state " + std::to_string(state) + " is unknown";
    if (score < 0) return "score " + std::to_string(score) + " is negative";
    // A game's score only grows; it starts again from 0 with a new game or the menu.
    if (score < _lastScore && score != 0)
        return "score fell from " + std::to_string(_lastScore) + " to " + std::to_string(score);
    _lastScore = score;
    if (best < _lastBest)
        return "best score fell from " + std::to_string(_lastBest) + " to " + std::to_string(best);
    _lastBest = best;
    if (state == GAMESTATE_MAIN && score != 0) return "score " + std::to_string(score) + " in the menu";
    if (report.value("gallery", 0) > 15) return "gallery holds " + report["gallery"].dump() + " records";

    if (report.contains("board")) {
        const json& board = report["board"];
        const json& tiles = board["tiles"];
        if (tiles.size() > 16) return "board holds " + std::to_string(tiles.size()) + " tiles";
        std::set<std::pair<int, int>> cells;
        bool atRest = !board.value("inputLocked", true);
        for (const json& t : tiles) {
            int x = t.value("x", -1), y = t.value("y", -1), v = t.value("value", 0);
            if (x < 0 || x > 3 || y < 0 || y > 3) return "tile on cell " + t.dump();
            if (v < 2 || (v & (v - 1))) return "tile value " + t.dump();
            if (atRest && !cells.insert({x, y}).second) return "two tiles on cell " + t.dump() + " at rest";
        }
    }

    // One instance of each screen kind among the scene's children, and the two that always exist.
    std::map<int, int> kinds;
    for (const auto& child : scene->children())
        if (auto* layer = dynamic_cast<const LayerBase*>(child)) ++kinds[layer->getLayerType()];
    for (auto [kind, n] : kinds)
        if (n > 1) return std::to_string(n) + " screens of kind " + std::to_string(kind);
    if (!scene->getPlayLayer() || !scene->getHudLayer()) return "play layer or heads-up display missing";
    for (const LayerBase* layer : scene->getLayers())
        if (!layer->parent()) return "screen of kind " + std::to_string(layer->getLayerType()) + " detached";

    // A result screen resting in front belongs to an ended game.
    if ((shownAtHome(scene->getLayer(LayerBase::LAYER_GAMEOVER)) ||
         shownAtHome(scene->getLayer(LayerBase::LAYER_GAMECLEAR))) &&
        state != GAMESTATE_END)
        return "result screen shown in state " + std::to_string(state);
    return checkGallery(report, scene);
}

// The gallery in memory is ranked, best first, within its 15 records; after every re-ranking each
// record lies in the slot of its rank with its score under that slot's key; and a finished game
// that ranks among the best is in it by the time its result screen is shown.
std::optional<std::string> Invariants::checkGallery(const json& report, MainScene* scene) {
    ScreenShotManager* gallery = ScreenShotManager::getInstance();
    const auto& records = gallery->getRecords();
    if (records.size() > 15) return "gallery holds " + std::to_string(records.size()) + " records";
    std::vector<std::pair<int, std::string>> now;
    for (size_t i = 0; i < records.size(); ++i) {
        const RankData& r = *records[i];
        if (r.getRank() != static_cast<int>(i) + 1 || r.getScore() < 1 ||
            (i > 0 && r.getScore() > records[i - 1]->getScore()))
            return "gallery record " + std::to_string(i) + " has rank " + std::to_string(r.getRank()) +
                   " and score " + std::to_string(r.getScore());
        now.emplace_back(r.getScore(), r.getSnapShotPath());
    }
    if (now != _gallerySeen && gallery->isRecording()) {
        for (size_t i = 0; i < now.size(); ++i) {
            int slot = static_cast<int>(i) + 1;
            if (now[i].second != ScreenShotManager::getSaveFileName(slot))
                return "gallery record " + std::to_string(slot) + " shows " + now[i].second;
            if (!eng::files().fileExists(eng::files().writablePath() + now[i].second))
                return "gallery picture " + now[i].second + " is missing";
            if (gallery->getSavedScore(slot) != now[i].first)
                return "gallery slot " + std::to_string(slot) + " stores " +
                       std::to_string(gallery->getSavedScore(slot)) + " for a record of " +
                       std::to_string(now[i].first);
        }
    }
    _gallerySeen = std::move(now);

    bool result = shownAtHome(scene->getLayer(LayerBase::LAYER_GAMEOVER)) ||
                  shownAtHome(scene->getLayer(LayerBase::LAYER_GAMECLEAR));
    int score = report.value("score", 0);
    if (result && !_resultShown && picturesRendered && gallery->isRecording() && score > 0 &&
        (records.size() < 15 || score > records.back()->getScore())) {
        bool found = false;
        for (const auto& r : records)
            found = found || r->getScore() == score;
        if (!found) return "finished game of score " + std::to_string(score) + " is not in the gallery";
    }
    _resultShown = result;
    return std::nullopt;
}

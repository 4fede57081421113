#include "Invariants.h"

#include "GameConstants.h"
#include "LayerBase.h"
#include "MainScene.h"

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
    return std::nullopt;
}

/*
 * Collects the running game's state as JSON each time the engine asks for a state report. install
 * registers one hook, which passes the scene to report; that writes the scores and the screens
 * with their buttons, then descends from the play layer to the board and from there to the city.
 * The helpers turn one level each into JSON and change nothing in the game. Button positions are
 * shifted to the visible area, so they match what is on screen.
 */
#include "GameReport.h"

#include "BoardNode.h"
#include "BuildingBase.h"
#include "ButtonBase.h"
#include "CityNode.h"
#include "GameManager.h"
#include "LayerBase.h"
#include "MainScene.h"
#include "PlayLayer.h"
#include "ScoreManager.h"
#include "ScreenShotManager.h"
#include "VehicleNode.h"

#include "engine/core/Stage.h"
#include "engine/platform/StateReport.h"

using nlohmann::json;

namespace {

// Handle of the registered hook; 0 means none has been registered yet.
int gHook = 0;

// World (design) point → visible design units, origin at the bottom-left of what is on screen.
json visiblePoint(eng::Vec2 p) {
    // With the visible origin at (0, 100), the design point (50, 130) becomes [50, 30].
    eng::Vec2 o = eng::stage().visibleOrigin();
    return json::array({p.x - o.x, p.y - o.y});
}

json visibleBox(eng::Rect r) {
    // The origin moves the corner but leaves width and height alone, as both spaces use the same
    // unit.
    eng::Vec2 o = eng::stage().visibleOrigin();
    return json::array({r.minX() - o.x, r.minY() - o.y, r.size.width, r.size.height});
}

json boardReport(const BoardNode* board) {
    json tiles = json::array();
    for (const TileFieldNode* t : board->getDropTiles())
        tiles.push_back({{"x", t->getSlotX()}, {"y", t->getSlotY()}, {"value", t->getSlotNumber()}});
    return {{"inputLocked", board->isInputLocked()},
            {"gameEnded", board->isGameEnded()},
            {"highestMerged", board->getHighestMerged()},
            {"tiles", tiles},
            {"record", rules::toJson(board->getGame().record())}};
}

// Buildings and vehicles are listed one by one, while the scenery is given as counts and the ship,
// lighthouse and badge as yes or no.
json cityReport(const CityNode* city) {
    json buildings = json::array();
    for (const BuildingBase* b : city->getBuildingNodes())
        buildings.push_back({{"x", b->getSlotX()},
                             {"y", b->getSlotY()},
                             {"type", static_cast<int>(b->getType())},
                             {"level", b->getLevel()}});
    json vehicles = json::array();
    for (const VehicleNode* v : city->getVehicleNodes())
        vehicles.push_back({{"kind", static_cast<int>(v->getType())},
                            {"x", v->getSlotX()},
                            {"y", v->getSlotY()},
                            {"dir", static_cast<int>(v->getDir())}});
    return {{"rewardLevel", city->getRewardLevel()},
            {"upgradeQueue", city->getUpgradeQueue()},
            {"busy", city->isBusy()},
            {"buildings", buildings},
            {"vehicles", vehicles},
            {"busStops", city->getBusStopNodes().size()},
            {"trafficLights", city->getTrafficNodes().size()},
            {"streetLamps", city->getStreetLampNodes().size()},
            {"roadside", city->getOutSideElmNodes().size()},
            {"upTrees", city->getUpTreeNodes().size()},
            {"coins", city->getBuildingCoins().size()},
            {"ship", city->getShipNode() != nullptr},
            {"lightHouse", city->getLightHouse() != nullptr},
            {"badge", city->getNewBadge() != nullptr}};
}

void report(MainScene* scene, json& out) {
    auto* gm = GameManager::getInstance();
    auto* score = ScoreManager::getInstance();
    out["state"] = gm->getState();
    out["cityType"] = gm->getCityType();
    out["score"] = score->getCurScore();
    out["best"] = score->getBestScore();
    out["highScore"] = score->isHighScore();
    out["gallery"] = ScreenShotManager::getInstance()->getRecords().size();

    // Both lists are flat: each button carries its screen's type, which links it back to the entry
    // in screens.
    json screens = json::array();
    json buttons = json::array();
    for (LayerBase* layer : scene->getLayers()) {
        screens.push_back({{"type", layer->getLayerType()}, {"display", layer->getDisplay()}});
        for (const auto& b : layer->getButtonInfos())
            buttons.push_back({{"screen", layer->getLayerType()},
                               {"id", b.id},
                               {"box", visibleBox(b.box)},
                               {"tap", visiblePoint(b.tap)}});
    }
    out["screens"] = screens;
    out["buttons"] = buttons;

    PlayLayer* play = scene->getPlayLayer();
    BoardNode* board = play ? play->getBoardNode() : nullptr;
    // Without a play layer or a board the keys "board" and "city" are left out altogether, so a
    // reader must test for them.
    if (!board) return;
    out["board"] = boardReport(board);
    if (CityNode* city = board->getCityNode()) out["city"] = cityReport(city);
}

} // namespace

void GameReport::install(MainScene* scene) {
    // Removing the earlier hook first keeps a second install from reporting twice, once for each
    // scene.
    if (gHook) eng::removeStateReportHook(gHook);
    // The hook holds the bare scene pointer and doesn't own it, so the scene must be alive
    // whenever a report is made.
    gHook = eng::addStateReportHook([scene](json& out) { report(scene, out); });
}

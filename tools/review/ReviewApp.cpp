// The game as it launches, plus a stage hand: after the menu it starts a game of the chosen city kind
// and queues one growth step every few seconds. Extra options (before the game's own):
//   --city 1|2|3        city kind (default 1)
//   --grow-every S      seconds between growth steps (default 3)
//   --steps N           how many steps (default 12)
//   --tiles             once the game has started, lays out every tile value from 2 to 8192 (and the
//                       badge at 8192), to look at the numbers on their colours
#include "AppDelegate.h"
#include "BoardNode.h"
#include "CityNode.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "MainScene.h"
#include "PlayLayer.h"
#include "TileFieldNode.h"

#include "engine/core/Stage.h"
#include "engine/platform/Main.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class ReviewApp : public AppDelegate {
public:
    int city = 1;
    float every = 3;
    int steps = 12;
    bool tiles = false;

    bool onLaunch() override {
        if (!AppDelegate::onLaunch()) return false;
        eng::Node* scene = eng::stage().scene();
        scene->scheduleOnce(
            [this] {
                GameManager::getInstance()->setCityType(city);
                eng::stage().events().post(Events::SHOW_GAME);
            },
            2.5f, "review-start");
        if (tiles) scene->scheduleOnce([] { layOutEveryValue(); }, 3.5f, "review-tiles");
        for (int i = 0; i < steps; ++i)
            scene->scheduleOnce([] { growOnce(); }, 4.0f + every * static_cast<float>(i),
                                "review-grow-" + std::to_string(i));
        return true;
    }

    static BoardNode* board() {
        auto* main = dynamic_cast<MainScene*>(eng::stage().scene());
        PlayLayer* play = main ? main->getPlayLayer() : nullptr;
        return play ? play->getBoardNode() : nullptr;
    }

    static void growOnce() {
        BoardNode* b = board();
        if (b && b->getCityNode()) b->getCityNode()->addUpgradeQueue(1);
    }

    // 2, 4, ... 8192 row by row from the top, then 2, 4 and 8 again.
    static void layOutEveryValue() {
        BoardNode* b = board();
        if (!b) return;
        b->clearDropTileNodes();
        int value = 2;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                b->spawnDropTile(x, y, value);
                value = value >= 8192 ? 2 : value * 2;
            }
        if (TileFieldNode* badge = b->getCurLevelNode()) badge->updateNumber(8192);
    }
};

} // namespace

int main(int argc, char** argv) {
    ReviewApp app;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--city") == 0)
            app.city = std::atoi(argv[++i]);
        else if (i + 1 < argc && std::strcmp(argv[i], "--grow-every") == 0)
            app.every = static_cast<float>(std::atof(argv[++i]));
        else if (i + 1 < argc && std::strcmp(argv[i], "--steps") == 0)
            app.steps = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--tiles") == 0)
            app.tiles = true;
        else
            rest.push_back(argv[i]);
    }
    return eng::runMain(static_cast<int>(rest.size()), rest.data(), app);
}

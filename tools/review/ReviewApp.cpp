// The game as it launches, plus a stage hand: after the menu it starts a game of the chosen city kind
// and queues one growth step every few seconds. Extra options (before the game's own):
//   --city 1|2|3        city kind (default 1)
//   --grow-every S      seconds between growth steps (default 3)
//   --steps N           how many steps (default 12)
//   --tiles [V,V,...]   once the game has started, lays out every tile value from 2 to 8192 (and the
//                       badge at 8192), to look at the numbers on their colours; with a list, those
//                       values row by row (up to 16) and the badge at the largest, for numbers no
//                       quick game reaches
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

#include <algorithm>
#include <cctype>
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
    std::vector<int> values; // --tiles V,V,...; empty: 2 to 8192

    bool onLaunch() override {
        if (!AppDelegate::onLaunch()) return false;
        eng::Node* scene = eng::stage().scene();
        scene->scheduleOnce(
            [this] {
                GameManager::getInstance()->setCityType(city);
                eng::stage().events().post(Events::SHOW_GAME);
            },
            2.5f, "review-start");
        if (tiles) scene->scheduleOnce([this] { layOutTiles(); }, 3.5f, "review-tiles");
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

    // The values given, or 2, 4, ... 8192 and then 2, 4 and 8 again, row by row from the top.
    void layOutTiles() {
        BoardNode* b = board();
        if (!b) return;
        b->clearDropTileNodes();
        std::vector<int> shown = values;
        for (int value = 2; shown.empty() || (values.empty() && shown.size() < 16);
             value = value >= 8192 ? 2 : value * 2)
            shown.push_back(value);
        int largest = 0;
        for (size_t i = 0; i < shown.size() && i < 16; ++i) {
            b->spawnDropTile(static_cast<int>(i % 4), static_cast<int>(i / 4), shown[i]);
            largest = std::max(largest, shown[i]);
        }
        if (TileFieldNode* badge = b->getCurLevelNode()) badge->updateNumber(values.empty() ? 8192 : largest);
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
        else if (std::strcmp(argv[i], "--tiles") == 0) {
            app.tiles = true;
            for (const char* p = i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0]))
                                     ? argv[++i]
                                     : "";
                 *p;) {
                char* end = nullptr;
                app.values.push_back(static_cast<int>(std::strtol(p, &end, 10)));
                p = *end == ',' ? end + 1 : end + std::strlen(end);
            }
        } else
            rest.push_back(argv[i]);
    }
    return eng::runMain(static_cast<int>(rest.size()), rest.data(), app);
}

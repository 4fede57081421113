// The end of a game through the main scene: a result screen only for the game on the board, and one
// gallery record per game, whatever the player does at the hand-over from the banner.

#include "GameFixture.h"
#include "LayerTestSupport.h"
#include "MainSceneSupport.h"

#include "BoardNode.h"
#include "CityData.h"
#include "CityManager.h"
#include "CityNode.h"
#include "GameClearLayer.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "GameOverLayer.h"
#include "MainScene.h"
#include "MessageBoxLayer.h"
#include "PlayLayer.h"
#include "PopupButtonNode.h"
#include "ScoreManager.h"
#include "ScreenShotManager.h"
#include "TileFieldNode.h"

#include "engine/core/Image.h"
#include "engine/platform/Graphics.h"

#include <string>
#include <tuple>
#include <vector>

namespace {

// Renders the city as a one-pixel picture and notes which city kind stood there when it did.
class CityGraphics : public eng::Graphics {
public:
    std::optional<eng::Image> renderNode(eng::Node& node, float) override {
        auto* city = dynamic_cast<CityNode*>(&node);
        renderedKinds.push_back(city && city->getCityData() ? city->getCityData()->getCityType() : -1);
        eng::Image img = eng::Image::blank(1, 1);
        img.at(0, 0)[3] = 255;
        return img;
    }
    std::vector<int> renderedKinds;
};

enum class Leave { Back, Home, Restart };

class GameEndTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        auto g = std::make_unique<CityGraphics>();
        graphics = g.get();
        eng::platform().setGraphics(std::move(g));
        CityManager::getInstance()->initManager();
        ScreenShotManager::getInstance()->initManager();
        GameManager::getInstance()->setState(GAMESTATE_MAIN);
        GameManager::getInstance()->setCityType(CityData::CITYTYPE_BASIC);
        ScoreManager::getInstance()->resetScore();
        eng::stage().events().addObserver(this, Events::SHOW_GAMEOVER,
                                          [this](const eng::Event&) { ++handOvers; });
        eng::stage().events().addObserver(this, Events::SHOW_GAMECLEAR,
                                          [this](const eng::Event&) { ++handOvers; });
    }
    void TearDown() override {
        eng::stage().events().removeAllObservers(this);
        std::filesystem::remove_all(dir / "data");
        ScreenShotManager::getInstance()->initManager();
        GameFixture::TearDown();
    }
    // The scene, with or without the banner pictures (without them a timer stands in for the banner).
    void launch(bool banners) {
        if (banners) addTestPictures(dir, {"ui/title_nomoremoves.png", "ui/title_perfect.png"}, 100, 50);
        auto s = MainScene::create();
        main = s.get();
        eng::stage().runScene(std::move(s));
        steps(2);
    }
    BoardNode* board() const { return main->getPlayLayer()->getBoardNode(); }
    GAMESTATE state() const { return GameManager::getInstance()->getState(); }
    const std::vector<std::shared_ptr<RankData>>& records() const {
        return ScreenShotManager::getInstance()->getRecords();
    }
    void startGame(int score) {
        eng::stage().events().post(Events::SHOW_GAME);
        steps(2);
        ScoreManager::getInstance()->increaseScore(score);
    }
    // Steps until the banner hands over to the result screen; the number of steps it took.
    int stepToHandOver() {
        int before = handOvers, n = 0;
        while (handOvers == before && n < 400) {
            steps(1);
            ++n;
        }
        EXPECT_EQ(handOvers, before + 1);
        return n;
    }
    // A game that scored 2048 and cleared, with its clear screen up.
    GameClearLayer* reachClearScreen() {
        startGame(2048);
        board()->clearGame();
        stepToHandOver();
        steps(2);
        return main->getGameClearLayer();
    }
    void setTiles(std::initializer_list<std::tuple<int, int, int>> tiles) {
        board()->clearDropTileNodes();
        for (auto [x, y, v] : tiles)
            board()->spawnDropTile(x, y, v);
    }
    void back() { pressBack(main); }
    void tap(const eng::Node* node) { tapNode(main, node); }
    void leave(Leave how) {
        if (how == Leave::Back) back();
        if (how == Leave::Home) board()->exitGame();
        if (how == Leave::Restart) tap(main->getMessageBoxLayer()->getButton1());
    }

    // Every way of leaving, at every frame around the hand-over: -60 and -1 during the banner, 0 in
    // the frame right after it handed over (the result screen is due the next frame), 1 and 2 with
    // the screen up. Nothing of the game may follow into the menu or the new game, and the game is
    // in the gallery once, with its own score and city.
    void leaveAtEveryOffset() {
        startGame(10);
        board()->endGame();
        const int handOver = stepToHandOver();
        steps(60);
        back(); // leave the first game's result
        steps(60);

        int game = 1;
        for (Leave how : {Leave::Back, Leave::Home, Leave::Restart})
            for (int offset : {-60, -1, 0, 1, 2}) {
                SCOPED_TRACE("leave " + std::to_string(static_cast<int>(how)) + " at " +
                             std::to_string(offset));
                const size_t before = graphics->renderedKinds.size();
                const int score = 10 * ++game;
                startGame(score);
                board()->endGame();
                steps(handOver + offset - 10);
                if (how == Leave::Restart) eng::stage().events().post(Events::RESTART_CONFIRM);
                steps(10);
                leave(how);
                steps(240);
                EXPECT_EQ(main->getGameOverLayer(), nullptr);
                EXPECT_EQ(main->getGameClearLayer(), nullptr);
                EXPECT_EQ(state(), how == Leave::Restart ? GAMESTATE_PLAY : GAMESTATE_MAIN);
                EXPECT_EQ(ScoreManager::getInstance()->getCurScore(), 0);
                // Scores rise from game to game, so this one always ranks first in the gallery.
                ASSERT_EQ(graphics->renderedKinds.size(), before + 1);
                EXPECT_EQ(graphics->renderedKinds.back(), CityData::CITYTYPE_BASIC);
                EXPECT_EQ(records()[0]->getScore(), score);
                EXPECT_EQ(records().size(), std::min<size_t>(game, 15));
                if (how == Leave::Restart) {
                    back(); // the new game: leave it unfinished
                    tap(main->getMessageBoxLayer()->getButton1());
                    steps(60);
                    EXPECT_EQ(graphics->renderedKinds.size(), before + 1);
                }
            }
    }

    CityGraphics* graphics = nullptr;
    MainScene* main = nullptr;
    int handOvers = 0;
};

TEST_F(GameEndTest, LeavingAroundTheHandOverShowsNoResultAndKeepsTheGameOnce) {
    launch(true);
    leaveAtEveryOffset();
}

TEST_F(GameEndTest, WithoutTheBannerPictureLeavingAlsoCancelsItsTimer) {
    launch(false);
    leaveAtEveryOffset();
}

// Cleared, continued, cleared again by the last level, then out of moves: one clear screen, one
// record, and that record ends with the final score.
TEST_F(GameEndTest, AContinuedGameClearsOnceAndKeepsOneRecordWithItsFinalScore) {
    launch(true);
    ASSERT_NE(reachClearScreen(), nullptr);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]->getScore(), 2048);

    main->getGameClearLayer()->continueGame();
    steps(30);
    EXPECT_EQ(state(), GAMESTATE_PLAY);
    ScoreManager::getInstance()->increaseScore(500);
    eng::stage().events().post(Events::HIDE_LEVELUP, true); // the last level's announcement closes
    steps(240);
    EXPECT_EQ(state(), GAMESTATE_PLAY);
    EXPECT_EQ(main->getGameClearLayer(), nullptr);
    EXPECT_EQ(handOvers, 1);

    board()->endGame();
    stepToHandOver();
    steps(2);
    ASSERT_NE(main->getGameOverLayer(), nullptr);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]->getScore(), 2548);
    EXPECT_EQ(graphics->renderedKinds.size(), 2u);
    back();
    steps(60);
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(graphics->renderedKinds.size(), 2u);
}

TEST_F(GameEndTest, AContinuedGameLeftDuringPlayUpdatesItsRecord) {
    launch(true);
    ASSERT_NE(reachClearScreen(), nullptr);
    main->getGameClearLayer()->continueGame();
    steps(30);
    ScoreManager::getInstance()->increaseScore(64);
    back();
    tap(main->getMessageBoxLayer()->getButton1());
    steps(60);
    EXPECT_EQ(state(), GAMESTATE_MAIN);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]->getScore(), 2112);
    EXPECT_EQ(graphics->renderedKinds.back(), CityData::CITYTYPE_BASIC);

    // A game never finished leaves no record.
    startGame(30);
    back();
    tap(main->getMessageBoxLayer()->getButton1());
    steps(60);
    EXPECT_EQ(records().size(), 1u);
}

// The move that makes 2048 also fills the board: the clear screen shows, and continuing leads to
// the end of the game instead of a board without moves.
TEST_F(GameEndTest, ClearedAndStuckInOneMoveShowsTheClearThenTheEnd) {
    launch(true);
    startGame(0);
    setTiles({{0, 0, 1024},
              {1, 0, 1024},
              {2, 0, 8},
              {3, 0, 16},
              {0, 1, 32},
              {1, 1, 64},
              {2, 1, 128},
              {3, 1, 256},
              {0, 2, 8},
              {1, 2, 16},
              {2, 2, 32},
              {3, 2, 64},
              {0, 3, 128},
              {1, 3, 256},
              {2, 3, 8},
              {3, 3, 16}});
    board()->swipeLeft();
    steps(10);
    ASSERT_TRUE(board()->isGameEnded());
    EXPECT_EQ(state(), GAMESTATE_END);
    stepToHandOver();
    steps(240);
    EXPECT_EQ(handOvers, 1);
    ASSERT_NE(main->getGameClearLayer(), nullptr);
    EXPECT_EQ(main->getGameOverLayer(), nullptr);
    ASSERT_EQ(records().size(), 1u);

    main->getGameClearLayer()->continueGame();
    EXPECT_EQ(state(), GAMESTATE_END);
    stepToHandOver();
    steps(2);
    EXPECT_NE(main->getGameOverLayer(), nullptr);
    EXPECT_EQ(records().size(), 1u);
}

} // namespace

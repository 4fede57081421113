// The main scene as the hub: the flows, the back key's first-match list, the questions and the
// refusal of touches behind a displayed pop-up.

#include "GameFixture.h"
#include "MainSceneSupport.h"

#include "BoardNode.h"
#include "GameClearLayer.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "GameOptionLayer.h"
#include "GameOverLayer.h"
#include "MainScene.h"
#include "MessageBoxLayer.h"
#include "PlayLayer.h"
#include "PopupButtonNode.h"
#include "SavedGameManager.h"
#include "ScoreManager.h"
#include "TileFieldNode.h"

#include "engine/core/Image.h"
#include "engine/core/PictureLoader.h"
#include "engine/core/Texture.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <tuple>

namespace {

// Each test starts from a freshly launched main scene that has already reached the menu. The
// helpers drive it as a player or another layer would, through events, the back key and taps.
class MainSceneTest : public GameFixture {
protected:
    // State, city and score live in singletons that outlast a test, so they are set before the
    // scene is created. The raw pointer is taken before the move, because the stage owns the scene
    // from then on.
    void SetUp() override {
        GameFixture::SetUp();
        GameManager::getInstance()->setState(GAMESTATE_MAIN);
        GameManager::getInstance()->setCityType(1);
        ScoreManager::getInstance()->resetScore();
        auto s = MainScene::create();
        main = s.get();
        eng::stage().runScene(std::move(s));
        steps(2); // the play layer's show ends and the menu follows
    }
    void post(const char* name, eng::EventObject object = {}) { eng::stage().events().post(name, object); }
    void back() { pressBack(main); }
    void tap(const eng::Node* node) { tapNode(main, node); }
    // The ASSERT returns from this helper only, so a test that calls it runs on after a failure
    // here.
    void startGame() {
        post(Events::SHOW_GAME);
        steps(2);
        ASSERT_EQ(GameManager::getInstance()->getState(), GAMESTATE_PLAY);
    }
    // Replaces the board's tiles: {x, y, value}.
    void setTiles(std::initializer_list<std::tuple<int, int, int>> tiles) {
        BoardNode* board = main->getPlayLayer()->getBoardNode();
        // The new game has put its own tiles on the board. Clearing them first leaves exactly the
        // listed ones, which makes the result of a swipe predictable.
        board->clearDropTileNodes();
        for (auto [x, y, v] : tiles)
            board->spawnDropTile(x, y, v);
    }
    // Keying the tiles by slot makes two snapshots comparable whatever order the board keeps its
    // tiles in.
    std::map<std::pair<int, int>, int> tiles() const {
        std::map<std::pair<int, int>, int> out;
        for (const TileFieldNode* t : main->getPlayLayer()->getBoardNode()->getDropTiles())
            out[{t->getSlotX(), t->getSlotY()}] = t->getSlotNumber();
        return out;
    }
    // Merges two 1024s into 2048 and waits for the clear banner to hand over to the clear screen.
    GameClearLayer* reachClearScreen() {
        // The two 1024s lie side by side in one row, so the swipe to the left joins them at (0,
        // 0).
        setTiles({{0, 0, 1024}, {1, 0, 1024}, {3, 3, 2}});
        main->getPlayLayer()->getBoardNode()->swipeLeft();
        // Ten frames are enough for the move and the end of the game, but the clear screen must
        // not exist yet.
        steps(10);
        EXPECT_EQ(GameManager::getInstance()->getState(), GAMESTATE_END);
        EXPECT_EQ(main->getGameClearLayer(), nullptr);
        // 2.7 s are 162 frames at 60 a second, so 170 leave a few for the creation that follows.
        steps(170); // the banner's 2.7 s and the deferred creation
        EXPECT_NE(main->getGameClearLayer(), nullptr);
        // A further second and a half lets the screen finish its entrance, so callers get it
        // displayed.
        steps(90);
        return main->getGameClearLayer();
    }
    MainScene* main = nullptr;
};

// Jobs wait until the test runs them, as a save waits for a slow disk.
class HeldWorker : public eng::Worker {
public:
    // Neither half runs here. A caller that needs the result at once would therefore show up as a
    // changed or stuck frame.
    void post(std::function<void()> work, std::function<void()> done) override {
        jobs.emplace_back(std::move(work), std::move(done));
    }
    void finish() override { runAll(); }
    // The queue is moved out before anything runs, since a done callback may post the next job.
    // That job lands in the emptied queue and waits for the next call, so a test can look at it in
    // between.
    void runAll() {
        auto all = std::move(jobs);
        jobs.clear();
        // The done callback follows its own work directly, before the next job's work starts.
        for (auto& [work, done] : all)
            work(), done();
    }
    std::vector<std::pair<std::function<void()>, std::function<void()>>> jobs;
};

TEST_F(MainSceneTest, LaunchReachesTheMenu) {
    EXPECT_EQ(GameManager::getInstance()->getState(), GAMESTATE_MAIN);
    ASSERT_NE(main->getPlayLayer(), nullptr);
    ASSERT_NE(main->getHudLayer(), nullptr);
    EXPECT_TRUE(main->getPlayLayer()->getDisplay());
    EXPECT_EQ(main->getLayers().size(), 2u);
    // Nothing is dimmed at launch; a pop-up raises this opacity later.
    EXPECT_EQ(main->getOverlayNode()->opacity(), 0);
}

TEST_F(MainSceneTest, BackKeyInAGameAsksToExitAndConfirmingReturnsToTheMenu) {
    startGame();
    // A score other than 0 is needed for the check after the exit to prove a reset.
    ScoreManager::getInstance()->increaseScore(40);
    back();
    MessageBoxLayer* box = main->getMessageBoxLayer();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getMessageNode()->string(), "message_exit");
    EXPECT_EQ(box->localZOrder(), 30);
    // The overlay fades in over several frames, so its full opacity of 150 is checked only after
    // 20.
    steps(20);
    EXPECT_EQ(main->getOverlayNode()->opacity(), 150);

    tap(box->getButton1());
    // The state and the score change within the tap itself, while the box and the overlay need
    // frames to go away.
    EXPECT_EQ(GameManager::getInstance()->getState(), GAMESTATE_MAIN);
    EXPECT_EQ(ScoreManager::getInstance()->getCurScore(), 0);
    steps(20);
    EXPECT_EQ(main->getMessageBoxLayer(), nullptr);
    EXPECT_EQ(main->getOverlayNode()->opacity(), 0);
}

TEST_F(MainSceneTest, CancellingOnlyClosesTheBox) {
    startGame();
    back();
    steps(2);
    tap(main->getMessageBoxLayer()->getButton2());
    steps(20);
    EXPECT_EQ(main->getMessageBoxLayer(), nullptr);
    EXPECT_EQ(main->getOverlayNode()->opacity(), 0);
    // Cancelling runs the same closing steps as confirming but must leave the game's state alone.
    EXPECT_EQ(GameManager::getInstance()->getState(), GAMESTATE_PLAY);
}

TEST_F(MainSceneTest, BackKeyClosesOnlyTheFrontmostPopUp) {
    startGame();
    post(Events::SHOW_GAME_OPTION);
    // The question is raised over the option screen, so two pop-ups are open and the back key has
    // to choose between them.
    post(Events::RESTART_CONFIRM);
    steps(2);
    ASSERT_NE(main->getGameOptionLayer(), nullptr);
    EXPECT_EQ(main->getMessageBoxLayer()->getMessageNode()->string(), "message_restart");
    // The first press takes the question away and leaves the option screen; the second press then
    // reaches that screen. Neither may leave the game.
    back();
    steps(20);
    EXPECT_EQ(main->getMessageBoxLayer(), nullptr);
    ASSERT_NE(main->getGameOptionLayer(), nullptr);
    back();
    steps(20);
    EXPECT_EQ(main->getGameOptionLayer(), nullptr);
    EXPECT_EQ(GameManager::getInstance()->getState(), GAMESTATE_PLAY);
}

TEST_F(MainSceneTest, TouchesBehindADisplayedPopUpAreRefused) {
    startGame();
    eng::Touch onBoard;
    eng::Rect board = main->getPlayLayer()->getBoardNode()->boundingBox();
    // Touches arrive in world coordinates, while the board's box is in those of the play layer.
    onBoard.location = main->getPlayLayer()->convertToWorldSpace({board.midX(), board.midY()});
    EXPECT_TRUE(main->onTouchBegan(onBoard));
    main->onTouchEnded(onBoard);

    post(Events::SHOW_GAME_OPTION);
    steps(2);
    // The very point that was accepted a moment ago is refused now, so the pop-up alone makes the
    // difference.
    EXPECT_FALSE(main->onTouchBegan(onBoard));
    // A refused press must leave no layer as owner, or the next move or release would go to it.
    EXPECT_EQ(main->getTouchOwner(), 0);
}

TEST_F(MainSceneTest, GameOverScreenComesOnTheNextFrameAndTheBackKeyLeavesWithoutAQuestion) {
    startGame();
    // The state is set by hand, because no real game has run out of moves here.
    GameManager::getInstance()->setState(GAMESTATE_END);
    post(Events::SHOW_GAMEOVER);
    // The event only asks for the screen. It is created on the following frame, so right after the
    // post there is none.
    EXPECT_EQ(main->getGameOverLayer(), nullptr);
    steps(1);
    ASSERT_NE(main->getGameOverLayer(), nullptr);
    steps(2);
    EXPECT_TRUE(main->getGameOverLayer()->getDisplay());
    // With the game already over there is nothing to lose, so the key goes to the menu at once,
    // unlike in a running game.
    back();
    EXPECT_EQ(main->getMessageBoxLayer(), nullptr);
    EXPECT_EQ(GameManager::getInstance()->getState(), GAMESTATE_MAIN);
    steps(10);
    EXPECT_EQ(main->getGameOverLayer(), nullptr);
}

TEST_F(MainSceneTest, RetryStartsANewGameOfTheSameKind) {
    startGame();
    // Scoring first shows that the retry starts again from 0.
    ScoreManager::getInstance()->increaseScore(8);
    GameManager::getInstance()->setState(GAMESTATE_END);
    post(Events::SHOW_GAMEOVER);
    steps(3);
    ASSERT_NE(main->getGameOverLayer(), nullptr);
    // The new game begins inside this call; the old screen is removed some frames later, while
    // play is already possible.
    main->getGameOverLayer()->retryGame();
    EXPECT_EQ(GameManager::getInstance()->getState(), GAMESTATE_PLAY);
    EXPECT_EQ(ScoreManager::getInstance()->getCurScore(), 0);
    EXPECT_EQ(GameManager::getInstance()->getCityType(), 1);
    steps(10);
    EXPECT_EQ(main->getGameOverLayer(), nullptr);
}

TEST_F(MainSceneTest, ContinueAfterTheClearKeepsTheBoardAndPlayGoesOn) {
    startGame();
    GameClearLayer* clear = reachClearScreen();
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->getDisplay());
    // The snapshot is taken before the tap, so the later comparison covers each tile and not just
    // the 2048.
    auto board = tiles();
    EXPECT_EQ(board[std::make_pair(0, 0)], 2048);
    EXPECT_GE(ScoreManager::getInstance()->getCurScore(), 2048);

    // The button at index 1 is the one that continues; index 2, used in the next test, closes the
    // screen.
    tap(clear->getButtons()[1]);
    EXPECT_EQ(GameManager::getInstance()->getState(), GAMESTATE_PLAY);
    steps(20);
    EXPECT_EQ(main->getGameClearLayer(), nullptr);
    EXPECT_EQ(tiles(), board);
    // The same game goes on.
    main->getPlayLayer()->getBoardNode()->swipeRight();
    // The 2048 stood at the left edge, so a swipe to the right has to change the board. An
    // unchanged board would mean that its input is still locked.
    steps(10);
    EXPECT_NE(tiles(), board);
    EXPECT_EQ(GameManager::getInstance()->getState(), GAMESTATE_PLAY);
}

TEST_F(MainSceneTest, ClosingTheClearScreenAsksBeforeLeavingAndTheBackKeyDoesNot) {
    startGame();
    GameClearLayer* clear = reachClearScreen();
    ASSERT_NE(clear, nullptr);
    tap(clear->getButtons()[2]);
    MessageBoxLayer* box = main->getMessageBoxLayer();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getMessageNode()->string(), "message_exit");
    // The clear screen stays in place behind the question, since the player may still cancel.
    EXPECT_EQ(main->getGameClearLayer(), clear);
    steps(2);
    tap(box->getButton1());
    EXPECT_EQ(GameManager::getInstance()->getState(), GAMESTATE_MAIN);
    // Confirming has to remove both layers, the question and the clear screen behind it.
    steps(20);
    EXPECT_EQ(main->getGameClearLayer(), nullptr);
    EXPECT_EQ(main->getMessageBoxLayer(), nullptr);

    // Another clear; this time the back key goes straight to the menu.
    startGame();
    ASSERT_NE(reachClearScreen(), nullptr);
    back();
    EXPECT_EQ(main->getMessageBoxLayer(), nullptr);
    EXPECT_EQ(GameManager::getInstance()->getState(), GAMESTATE_MAIN);
    steps(20);
    EXPECT_EQ(main->getGameClearLayer(), nullptr);
}

TEST_F(MainSceneTest, ClosingTheLastLevelClearsTheGameUnlessItHasEnded) {
    startGame();
    // The flag tells whether the closed banner was for the last level. With false play simply goes
    // on; with true the game ends.
    post(Events::HIDE_LEVELUP, false);
    EXPECT_EQ(GameManager::getInstance()->getState(), GAMESTATE_PLAY);
    post(Events::HIDE_LEVELUP, true);
    EXPECT_EQ(GameManager::getInstance()->getState(), GAMESTATE_END);
    // 180 frames are three seconds, enough for the clear banner's 2.7 s and the screen after it.
    steps(180);
    EXPECT_NE(main->getGameClearLayer(), nullptr);

    // A board with no move left: the last level's close brings no clear screen.
    post(Events::RESTART_GAME);
    steps(20);
    ASSERT_EQ(main->getGameClearLayer(), nullptr);
    main->getPlayLayer()->getBoardNode()->endGame();
    // The game has already ended, so the same event that led to a clear above must be ignored. The
    // wait is as long as before, which gives a wrong clear screen time to appear.
    post(Events::HIDE_LEVELUP, true);
    steps(180);
    EXPECT_NE(main->getGameOverLayer(), nullptr);
    EXPECT_EQ(main->getGameClearLayer(), nullptr);
}

TEST_F(MainSceneTest, ASwipeDuringASaveIsMadeOnceTheSaveIsWrittenWithoutWaitingForIt) {
    auto held = std::make_unique<HeldWorker>();
    HeldWorker* worker = held.get();
    // The worker is replaced before the game starts, so that the new game's own save is the one
    // being held.
    eng::platform().setWorker(std::move(held));
    startGame();
    setTiles({{0, 0, 2}, {3, 3, 4}});
    ASSERT_TRUE(SavedGameManager::getInstance()->isWriting()); // the new game's save
    BoardNode* board = main->getPlayLayer()->getBoardNode();
    board->swipeLeft();
    // With the save held, the swipe is remembered but not made: the input stays locked and both
    // tiles keep their places for all 20 frames.
    steps(20);
    EXPECT_FALSE(worker->jobs.empty()) << "the frame waited for the disk";
    EXPECT_TRUE(board->isInputLocked());
    EXPECT_EQ(tiles(), (std::map<std::pair<int, int>, int>{{{0, 0}, 2}, {{3, 3}, 4}}));
    board->swipeRight(); // a second swipe meanwhile is refused, as during a move
    worker->runAll();
    steps(20);
    // The first swipe is the one carried out. The 4 goes from (3, 3) to (0, 3) and the 2 stays at
    // (0, 0); had the second swipe won, both would stand in column 3.
    auto after = tiles();
    EXPECT_EQ(after[std::make_pair(0, 0)], 2);
    EXPECT_EQ(after[std::make_pair(0, 3)], 4);
    EXPECT_EQ(after.size(), 3u); // and the move's new tile
}

TEST_F(MainSceneTest, SavesMadeWhileOneIsWrittenFollowItNewestFirstWithoutWaiting) {
    auto held = std::make_unique<HeldWorker>();
    HeldWorker* worker = held.get();
    eng::platform().setWorker(std::move(held));
    eng::platform().settings().setInt(kBestScoreKey, 1000); // not passed: only saves go to the worker
    startGame();
    ASSERT_EQ(worker->jobs.size(), 1u); // the new game's save, on its way
    for (int score : {10, 30}) {
        // increaseScore adds to the score, so the difference is passed: 10 for the first round,
        // then 20 to reach 30.
        ScoreManager::getInstance()->increaseScore(score - ScoreManager::getInstance()->getCurScore());
        post(Events::GAME_CHANGED);
    }
    // Both changes came while the first save was held, and neither may put a second job in the
    // queue.
    EXPECT_EQ(worker->jobs.size(), 1u) << "one save in the making, and none waited for";
    worker->runAll(); // the first is written; the newest follows it, the one between is dropped
    // Running the first job calls its done callback, which posts the waiting save. That one is now
    // the single job.
    ASSERT_EQ(worker->jobs.size(), 1u);
    EXPECT_TRUE(SavedGameManager::getInstance()->isWriting());
    worker->runAll();
    EXPECT_FALSE(SavedGameManager::getInstance()->isWriting());
    auto text = eng::files().readFile(SavedGameManager::getInstance()->getFilePath());
    ASSERT_TRUE(text);
    // 30 shows that the newest state was written last. The default of -1 fails the check if the
    // file has no score at all.
    EXPECT_EQ(nlohmann::json::parse(*text).value("score", -1), 30);

    // A game left meanwhile is not written back after its file is removed.
    post(Events::GAME_CHANGED);
    // Of the two changes the first is on its way to the disk and the second waits behind it, so
    // the exit meets both kinds.
    post(Events::GAME_CHANGED);
    post(Events::FORCE_EXIT_GAME);
    // A finished job may post another, so the queue is run until nothing is left. Only then does a
    // missing file prove that no late save brought it back.
    while (!worker->jobs.empty())
        worker->runAll();
    EXPECT_FALSE(eng::files().readFile(SavedGameManager::getInstance()->getFilePath()));
}

TEST_F(MainSceneTest, TheBoardKeepsItsPicturesThroughALongStayOnTheMenu) {
    // The file has to exist before the game starts, or the tiles would have no picture to follow.
    std::filesystem::create_directories(dir / "res/SD/fields");
    ASSERT_TRUE(eng::files().writeFileAtomic((dir / "res/SD/fields/tile_field_board.png").string(),
                                             eng::encodePng(eng::Image::blank(8, 8))));
    startGame();
    auto tilePicture = [&]() -> std::shared_ptr<eng::Texture> {
        const auto& tiles = main->getPlayLayer()->getBoardNode()->getDropTiles();
        if (tiles.empty() || !tiles.front()->getFieldNode()) return nullptr;
        return tiles.front()->getFieldNode()->texture();
    };
    // Only a weak pointer is kept. A shared one would hold the picture itself, and the test would
    // pass even if the board had let go of it.
    std::weak_ptr<eng::Texture> tile = tilePicture();
    ASSERT_FALSE(tile.expired());
    post(Events::FORCE_EXIT_GAME);
    // This is 1200 frames, or 20 seconds of game time.
    steps(20 * 60); // far longer than the cache keeps a picture nothing shows
    ASSERT_EQ(GameManager::getInstance()->getState(), GAMESTATE_MAIN);
    ASSERT_FALSE(tile.expired()) << "the next game would decode it again in its first frame";
    startGame();
    // Comparing the pointers shows that the very same texture is used again, not a new one from
    // the same file.
    EXPECT_EQ(tilePicture(), tile.lock());
}

// What the first game shows from its first frame beside the city is decoded while the menu shows.
TEST_F(MainSceneTest, TheFirstGamesOwnPicturesAreDecodedOnTheMenu) {
    const std::vector<std::string> names{"ui/icon_tile_home.png", "ui/icon_tile_restart.png",
                                         "ui/frame_score.png", "fields/tile_field_board.png"};
    for (const std::string& name : names) {
        std::filesystem::create_directories((dir / "res/SD" / name).parent_path());
        ASSERT_TRUE(eng::files().writeFileAtomic((dir / "res/SD" / name).string(),
                                                 eng::encodePng(eng::Image::blank(8, 8))));
    }
    BoardNode* board = main->getPlayLayer()->getBoardNode();
    board->startMenu(); // the menu as it starts with these files there
    // The loader needs real time, which stepped frames don't give it, hence the sleep. The step
    // lets the scene go on between the looks. The count bounds the wait at about two seconds if
    // loading never ends.
    for (int i = 0; i < 1000 && eng::pictureLoader().pending() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        steps(1);
    }
    startGame();
    std::map<std::string, bool> ready;
    // The lambda is held in a std::function because it calls itself for the children and needs a
    // name to do so.
    std::function<void(eng::Node*)> look = [&](eng::Node* node) {
        if (auto* sprite = dynamic_cast<eng::Sprite*>(node); sprite && sprite->texture())
            for (const std::string& name : names)
                if (sprite->texture()->key().ends_with(name)) ready[name] = !sprite->texture()->isEncoded();
        for (eng::Node* child : node->children())
            look(child);
    };
    look(board);
    for (const std::string& name : names) {
        ASSERT_TRUE(ready.count(name)) << name << " is not shown";
        EXPECT_TRUE(ready[name]) << name << " would be decoded in the game's first frame";
    }
}

TEST_F(MainSceneTest, QuitQuestionInTheMenuEndsTheProgram) {
    back();
    MessageBoxLayer* box = main->getMessageBoxLayer();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getMessageNode()->string(), "message_quit");
    steps(2);
    tap(box->getButton1());
    // Confirming ends the stage within the tap, with 0 as the exit code of a normal end.
    EXPECT_TRUE(eng::stage().hasEnded());
    EXPECT_EQ(eng::stage().exitCode(), 0);
}

} // namespace

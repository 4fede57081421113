// Presses on the board's buttons, with the real pictures (their faces decide the hit triangles).

#include "GameFixture.h"

#include "BoardNode.h"
#include "ButtonBase.h"
#include "CityManager.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "RewardManager.h"

#include <filesystem>

namespace {

class BoardTouchTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        if (!std::filesystem::exists(std::string(SLIDETOWN_RES_ROOT) + "/res/SD/ui/button_start_1.png"))
            GTEST_SKIP() << "generated pictures not built";
        eng::files().setResourceRoot(SLIDETOWN_RES_ROOT);
        CityManager::getInstance()->initManager();
        RewardManager::getInstance()->initManager();
        GameManager::getInstance()->setCityType(1);
        auto b = BoardNode::create();
        b->setContentSize({272, 272});
        board = scene->addChild(std::move(b));
        board->initialize();
        for (const char* e : {Events::SHOW_GAME, Events::EXIT_GAME})
            eng::stage().events().addObserver(this, e,
                                              [this](const eng::Event& ev) { posted.push_back(ev.name); });
    }
    void TearDown() override {
        eng::stage().events().removeAllObservers(this);
        GameFixture::TearDown();
    }
    // A point that presses the button with this id, in the board's parent (play layer) space.
    eng::Vec2 tapOf(int id) const {
        for (auto& [bid, button] : board->getButtons())
            if (bid == id)
                return board->boundingBox().origin + button->boundingBox().origin + button->getTapPoint();
        ADD_FAILURE() << "no button " << id;
        return {};
    }

    BoardNode* board = nullptr;
    std::vector<std::string> posted;
};

} // namespace

TEST_F(BoardTouchTest, StartButtonReleasedOutsideStartsNothing) {
    board->startMenu();
    steps(90); // entrance over
    eng::Vec2 p = tapOf(100);
    ASSERT_TRUE(board->touchBegin(p));
    EXPECT_EQ(board->getPressedButton(), 100);
    board->touchEnd({p.x + 200, p.y + 200});
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(board->getPressedButton(), 0);

    ASSERT_TRUE(board->touchBegin(tapOf(101)));
    board->touchEnd(tapOf(101));
    EXPECT_EQ(posted, std::vector<std::string>{Events::SHOW_GAME});
    EXPECT_EQ(GameManager::getInstance()->getCityType(), 2);
}

TEST_F(BoardTouchTest, MenuRefusesTouchesOffTheButtons) {
    board->startMenu();
    steps(90);
    // The sky above the city, far from every button.
    EXPECT_FALSE(board->touchBegin(board->boundingBox().origin + eng::Vec2(270, 270)));
    EXPECT_EQ(board->getPressedButton(), 0);
}

TEST_F(BoardTouchTest, HomeButtonWorksDuringAMove) {
    addSoundFiles({"move", "merge"});
    board->startMenu();
    board->startGame();
    steps(90);
    GameManager::getInstance()->setState(GAMESTATE_PLAY);
    // Make a move that surely slides: put one tile at the far right and swipe left.
    board->clearDropTileNodes();
    board->spawnDropTile(3, 1);
    board->swipeLeft();
    ASSERT_TRUE(board->isInputLocked());
    ASSERT_TRUE(board->touchBegin(tapOf(2)));
    board->touchEnd(tapOf(2));
    EXPECT_EQ(posted, std::vector<std::string>{Events::EXIT_GAME});
}

// The result screens: the new-best badge and fireworks rules, and the press-and-release rule.

#include "GameFixture.h"

#include "GameClearLayer.h"
#include "GameConstants.h"
#include "GameOverLayer.h"
#include "HudScore.h"
#include "PopupButtonNode.h"
#include "ScoreManager.h"

namespace {

// Both result screens go through the same helpers, so the tests differ only in the score they set
// up beforehand.
class ResultLayerTest : public GameFixture {
protected:
    // The score has to be settled before this call, since the layer is initialised and its show is
    // started here.
    template <class T> T* make() {
        auto layer = T::create();
        layer->setContentSize(eng::stage().visibleSize());
        layer->onInitialize(std::is_same_v<T, GameOverLayer> ? LayerBase::LAYER_GAMEOVER
                                                             : LayerBase::LAYER_GAMECLEAR);
        T* raw = scene->addChild(std::move(layer), 10);
        raw->showLayerFromLeft(0);
        return raw;
    }
    static eng::Touch at(const eng::Node* n) {
        eng::Touch t;
        eng::Rect b = n->boundingBox();
        t.location = n->parent()->convertToWorldSpace({b.midX(), b.midY()});
        return t;
    }
};

TEST_F(ResultLayerTest, WithoutANewBestOnlyTheClearScreenFires) {
    ScoreManager::getInstance()->resetScore();
    ASSERT_FALSE(ScoreManager::getInstance()->isHighScore());
    GameOverLayer* over = make<GameOverLayer>();
    // Two seconds give the entrance, and a badge or fireworks that should not come, time to
    // appear.
    steps(120);
    EXPECT_FALSE(over->getHighScoreNode()->isVisible());
    EXPECT_FALSE(over->getFireworks1()->isActive());
    EXPECT_FALSE(over->getFireworks2()->isActive());
    EXPECT_TRUE(over->getBestScoreNode()->isVisible());
    over->removeFromParent();

    GameClearLayer* clear = make<GameClearLayer>();
    steps(120);
    EXPECT_FALSE(clear->getHighScoreNode()->isVisible());
    // Fireworks are kept after their burst, ready for the next.
    ASSERT_NE(clear->getFireworks1(), nullptr);
    // The particles of both are added up, because it is enough that one of them still has some at
    // this moment.
    EXPECT_GT(clear->getFireworks1()->particleCount() + clear->getFireworks2()->particleCount(), 0u);
}

TEST_F(ResultLayerTest, NewBestSpringsTheBadgeAndBlinksIt) {
    ScoreManager::getInstance()->resetScore();
    // The score starts at 0 here, so adding the best score plus 100 passes it whatever value is
    // stored.
    ScoreManager::getInstance()->increaseScore(ScoreManager::getInstance()->getBestScore() + 100);
    ASSERT_TRUE(ScoreManager::getInstance()->isHighScore());
    GameOverLayer* over = make<GameOverLayer>();
    steps(120);
    EXPECT_TRUE(over->getHighScoreNode()->isVisible());
    EXPECT_GT(over->getFireworks1()->particleCount(), 0u);
    // The opacity is read twice, half a second apart. A badge that only appeared and stood still
    // would give the same value both times.
    uint8_t a = over->getHighScoreNode()->opacity();
    steps(30);
    EXPECT_NE(over->getHighScoreNode()->opacity(), a);
    // The score is kept in a singleton and would otherwise reach the next test as a new best.
    ScoreManager::getInstance()->resetScore();
}

TEST_F(ResultLayerTest, ButtonsPostTheirEventsOnlyWhenReleasedOnThemselves) {
    std::vector<std::string> posted;
    for (const char* name :
         {Events::RESTART_GAME, Events::HIDE_GAMEOVER, Events::HIDE_GAMECLEAR, Events::EXIT_GAME})
        eng::stage().events().addObserver(this, name, [&posted, n = std::string(name)](const eng::Event& e) {
            // The name is copied into the lambda, and the flag is added only if the event carries
            // one. So continuing is recorded as "HIDE_GAMECLEAR:true" and leaving as plain
            // "EXIT_GAME".
            posted.push_back(n + (e.hasBool() ? (e.boolValue() ? ":true" : ":false") : ""));
        });
    GameClearLayer* clear = make<GameClearLayer>();
    const auto& b = clear->getButtons();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0]->getType(), PopupButtonNode::BUTTON_RETRY);
    EXPECT_EQ(b[1]->getType(), PopupButtonNode::BUTTON_CONTINUE);

    // Buttons work before they have appeared.
    EXPECT_TRUE(clear->onTouchBegin(at(b[0])));
    // The press was on the first button and the release on the third, so neither may post.
    clear->onTouchEnd(at(b[2]));
    EXPECT_TRUE(posted.empty());
    for (PopupButtonNode* button : b) {
        EXPECT_TRUE(clear->onTouchBegin(at(button)));
        clear->onTouchEnd(at(button));
    }
    // The buttons were pressed from first to last, so the list also tells which button posts which
    // event.
    EXPECT_EQ(posted, (std::vector<std::string>{"RESTART_GAME", "HIDE_GAMECLEAR:true", "EXIT_GAME"}));
    eng::Touch miss;
    // No frame has been stepped since the show began. At this point a press that hits no button is
    // not claimed.
    EXPECT_FALSE(clear->onTouchBegin(miss));
    // The observers hold a reference to the local list and must be gone before it is.
    eng::stage().events().removeAllObservers(this);
}

} // namespace

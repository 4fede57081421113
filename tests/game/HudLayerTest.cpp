// The heads-up display: the end-of-game banners that hand over to the result screens, the title,
// and the two score widgets.

#include "GameFixture.h"
#include "LayerTestSupport.h"

#include "BoardScoreNode.h"
#include "GameConstants.h"
#include "HudLayer.h"
#include "HudScore.h"

namespace {

class HudLayerTest : public GameFixture {
protected:
    HudLayer* makeHud() {
        addTestPictures(
            dir, {"ui/title.png", "ui/airplane.png", "ui/title_nomoremoves.png", "ui/title_perfect.png"}, 100,
            50);
        auto hud = HudLayer::create();
        hud->setContentSize(eng::stage().visibleSize());
        hud->onInitialize(LayerBase::LAYER_HUD);
        return scene->addChild(std::move(hud));
    }
};

TEST_F(HudLayerTest, BannerPostsItsEventOnce2_7SecondsLaterWithTheObject) {
    struct Case {
        void (HudLayer::*show)(const eng::EventObject&);
        const char* event;
        const char* sound;
    };
    for (Case c : {Case{&HudLayer::showNoMoreMoves, Events::SHOW_GAMEOVER, "nomoremoves"},
                   Case{&HudLayer::showClearGame, Events::SHOW_GAMECLEAR, "nomoremoves2"}}) {
        SCOPED_TRACE(c.event);
        addSoundFiles({c.sound});
        HudLayer* hud = makeHud();
        std::vector<std::pair<double, int>> posts;
        eng::stage().events().addObserver(this, c.event, [&](const eng::Event& e) {
            posts.push_back({eng::stage().time(), e.intValue(-1)});
        });
        double start = eng::stage().time();
        (hud->*c.show)(eng::EventObject(7));
        EXPECT_EQ(playedStems().back(), c.sound);
        steps(30);
        EXPECT_EQ(hud->getOverlayNode()->opacity(), 150);
        steps(170);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_NEAR(posts[0].first - start, 2.7, 1.0 / 60 + 1e-9);
        EXPECT_EQ(posts[0].second, 7);
        steps(60);
        EXPECT_EQ(posts.size(), 1u);
        EXPECT_EQ(hud->getOverlayNode()->opacity(), 0);
        eng::stage().events().removeAllObservers(this);
        hud->removeFromParent();
    }
}

TEST_F(HudLayerTest, MissingPicturesOnlyLog) {
    auto hud = HudLayer::create();
    hud->setContentSize({320, 480});
    hud->onInitialize(LayerBase::LAYER_HUD);
    HudLayer* h = scene->addChild(std::move(hud));
    EXPECT_EQ(countLog("Could not found file : ui/title_nomoremoves.png"), 1);
    bool posted = false;
    eng::stage().events().addObserver(this, Events::SHOW_GAMEOVER, [&](const eng::Event&) { posted = true; });
    h->showTitle();
    h->hideTitle();
    // Without the banner the result screen still follows, 2.7 s on.
    h->showNoMoreMoves({});
    steps(161);
    EXPECT_FALSE(posted);
    steps(2);
    EXPECT_TRUE(posted);
    eng::stage().events().removeAllObservers(this);
}

TEST_F(HudLayerTest, TitleTwiceLeavesOneAnimationEach) {
    HudLayer* hud = makeHud();
    hud->showTitle();
    steps(30);
    hud->showTitle();
    steps(150); // the second title pop has ended and the aeroplane hovers
    EXPECT_EQ(hud->getTitleNode()->runningActionCount(), 0u);
    EXPECT_EQ(hud->getPlaneNode()->runningActionCount(), 1u);
    EXPECT_NEAR(hud->getTitleNode()->scale(), 0.8f * 320 / 100, 1e-3);
    hud->hideTitle();
    steps(20);
    EXPECT_EQ(hud->getTitleNode()->scale(), 0);
    EXPECT_EQ(hud->getPlaneNode()->scale(), 0);
    EXPECT_TRUE(hud->getTitleNode()->isVisible());
}

TEST_F(HudLayerTest, ScoreWidgetsShowPlainDecimals) {
    addTestPicture(dir, "ui/icon_best.png", 20, 20);
    auto w = HudScore::create();
    w->setContentSize({120, 20});
    w->initialize(HudScore::SCORE_BEST);
    HudScore* score = scene->addChild(std::move(w));
    ASSERT_NE(score->getIconNode(), nullptr);
    score->updateScore(12345, 5);
    EXPECT_EQ(score->getValueNode()->string(), "12345");
    EXPECT_EQ(score->getValueNode()->horizontalAlignment(), eng::HAlign::Right);
    steps(70);
    int renders = score->getValueNode()->renderCount();
    score->updateScore(12345, 0);
    EXPECT_NEAR(score->getIconNode()->scale(), 1.5f, 1e-4); // still pulses
    EXPECT_EQ(score->getValueNode()->renderCount(), renders);

    auto b = BoardScoreNode::create();
    b->setContentSize({100, 73});
    b->initialize();
    BoardScoreNode* plate = scene->addChild(std::move(b));
    EXPECT_EQ(countLog("Could not found file : ui/frame_score.png"), 1);
    plate->updateScore(-1024);
    EXPECT_EQ(plate->getScoreNode()->string(), "-1024");
    plate->updateScore(1000000);
    EXPECT_EQ(plate->getScoreNode()->string(), "1000000");
    EXPECT_EQ(plate->getScoreNode()->skewY(), -27);
}

} // namespace

// The heads-up display: the end-of-game banners that hand over to the result screens, the title with
// its cloud, and the two score widgets.

#include "GameFixture.h"
#include "LayerTestSupport.h"

#include "BoardScoreNode.h"
#include "GameConstants.h"
#include "HudLayer.h"
#include "HudScore.h"
#include "TitleCloudNode.h"

#include "engine/core/PictureLoader.h"
#include "engine/core/Texture.h"

#include <chrono>
#include <thread>

namespace {

// Drives the heads-up display by stepping the stage at 1/60 s and looking at events, opacity,
// scale and textures at chosen frames. The banner tests measure when the result event arrives,
// with and without the banner's picture; the title tests restart, hide and reload the animated
// pictures. makeHud() writes the pictures before it initializes the layer, so a test that wants
// them missing builds its layer by hand. The score widgets are tested on their own, outside the
// layer.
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
        // Stores the time and the payload of each post, so that delay, number and object can be
        // checked together. The fallback of -1 keeps a lost payload apart from the 7 passed in
        // below.
        eng::stage().events().addObserver(this, c.event, [&](const eng::Event& e) {
            posts.push_back({eng::stage().time(), e.intValue(-1)});
        });
        double start = eng::stage().time();
        (hud->*c.show)(eng::EventObject(7));
        EXPECT_EQ(playedStems().back(), c.sound);
        steps(30);
        EXPECT_EQ(hud->getOverlayNode()->opacity(), 150);
        // 30 + 170 steps are 3.33 s, comfortably past the 2.7 s at which the event is due.
        steps(170);
        ASSERT_EQ(posts.size(), 1u);
        // Events can only arrive on a step, so the time may be off by one frame; 1e-9 absorbs
        // rounding in the summed time.
        EXPECT_NEAR(posts[0].first - start, 2.7, 1.0 / 60 + 1e-9);
        EXPECT_EQ(posts[0].second, 7);
        steps(60);
        EXPECT_EQ(posts.size(), 1u);
        EXPECT_EQ(hud->getOverlayNode()->opacity(), 0);
        // The observer holds a reference to this round's posts, so it has to go before the vector
        // does.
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
    // 2.7 s is 162 frames. After 161 (2.683 s) nothing may have been posted, after 163 (2.717 s)
    // it must have been; frame 162 itself is left unchecked because rounding could tip it either
    // way.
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
    // Restarts the title half a second into its first animation. If the old actions were kept, the
    // counts below would be higher.
    hud->showTitle();
    steps(150); // the second title pop has ended and the aeroplane hovers
    EXPECT_EQ(hud->getTitleNode()->runningActionCount(), 0u);
    EXPECT_EQ(hud->getPlaneNode()->runningActionCount(), 1u);
    // The 100-pixel title is scaled to 80% of the 320-unit width: 0.8 * 320 / 100 = 2.56.
    EXPECT_NEAR(hud->getTitleNode()->scale(), 0.8f * 320 / 100, 1e-3);
    hud->hideTitle();
    steps(20);
    // Hiding shrinks the pictures to scale 0 and leaves the visible flag set, so scale is what
    // tells whether a picture shows.
    EXPECT_EQ(hud->getTitleNode()->scale(), 0);
    EXPECT_EQ(hud->getPlaneNode()->scale(), 0);
    EXPECT_TRUE(hud->getTitleNode()->isVisible());
}

// In play the menu's pictures let go of their pixels, so that their page can go; back in the menu they are
// decoded again before they pop in.
TEST_F(HudLayerTest, TheMenusPicturesGoInPlayAndAreDecodedAgainBeforeTheyShow) {
    addTestPicture(dir, "ui/cloud.png", 120, 60);
    HudLayer* hud = makeHud();
    auto made = TitleCloudNode::create();
    made->setContentSize({320, 480});
    made->initialize();
    TitleCloudNode* cloud = scene->addChild(std::move(made));
    const std::vector<eng::Sprite*> pictures{hud->getTitleNode(), hud->getPlaneNode(), cloud->getCloudNode()};
    auto show = [&] {
        hud->showTitle();
        cloud->showCloud();
    };
    show();
    steps(180);
    // The second round proves that pictures loaded again can be released and loaded once more.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        hud->hideTitle();
        cloud->hideCloud();
        steps(15);
        for (eng::Sprite* s : pictures)
            EXPECT_EQ(s->texture(), nullptr);
        // Long enough for the cache to let them go too.
        steps(eng::TextureCache::kIdleFrames + 1);
        show();
        // Decoding takes real time while steps only advance the stage's clock, so the loop sleeps
        // between steps. It gives up after 20 tries, about 40 ms of sleep, rather than hang.
        for (int i = 0; i < 20 && eng::pictureLoader().pending() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            steps(1);
        }
        std::vector<bool> seen(pictures.size(), false);
        for (int frame = 0; frame < 180; ++frame) {
            steps(1);
            for (size_t i = 0; i < pictures.size(); ++i)
                if (!seen[i] && pictures[i]->scale() > 0) {
                    // Only the first frame with a scale above 0 counts: by then the picture must
                    // already have a texture with decoded pixels. The assertion comes first
                    // because the next line dereferences the texture.
                    seen[i] = true;
                    ASSERT_NE(pictures[i]->texture(), nullptr) << i;
                    EXPECT_FALSE(pictures[i]->texture()->isEncoded()) << i;
                }
        }
        // Without this check a picture that never appeared would pass, as the loop above would
        // have tested nothing for it.
        EXPECT_EQ(seen, std::vector<bool>(pictures.size(), true));
    }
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
    // Lets the first pulse run out, so that the scale of 1.5 checked below can only come from the
    // second update.
    steps(70);
    int renders = score->getValueNode()->renderCount();
    score->updateScore(12345, 0);
    EXPECT_NEAR(score->getIconNode()->scale(), 1.5f, 1e-4); // still pulses
    // The same number again must not render the label anew, although the icon pulses.
    EXPECT_EQ(score->getValueNode()->renderCount(), renders);

    auto b = BoardScoreNode::create();
    b->setContentSize({100, 73});
    b->initialize();
    BoardScoreNode* plate = scene->addChild(std::move(b));
    // No frame picture was written for this widget: it logs that once and must still show its
    // numbers.
    EXPECT_EQ(countLog("Could not found file : ui/frame_score.png"), 1);
    plate->updateScore(-1024);
    EXPECT_EQ(plate->getScoreNode()->string(), "-1024");
    plate->updateScore(1000000);
    EXPECT_EQ(plate->getScoreNode()->string(), "1000000");
    EXPECT_EQ(plate->getScoreNode()->skewY(), -27);
}

} // namespace

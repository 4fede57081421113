/*
 * Checks how the stage fits its design area to a window, passes touches to listeners and stops
 * time, and that seeded random numbers repeat. The stage tests work on one global stage, which the
 * fixture resets around each of them, so frame sizes and listeners do not carry over. Time moves
 * only through steps(), 1/60 s at a time, so results do not depend on a real clock.
 */
#include "StageFixture.h"

#include "engine/core/Actions.h"
#include "engine/core/Random.h"

using namespace eng;

TEST_F(StageTest, CoverAndCropFit) {
    struct Case {
        Size frame;
        float scale;
        Size visible;
        Vec2 origin;
    };
    // The scale is the larger of the two side ratios and the overhang is cut equally at both ends:
    // 1080 × 1920 gives max(3.375, 4) = 4, so 270 of 320 units show, starting at (320 - 270) / 2 =
    // 25.
    const Case cases[] = {
        {{1080, 1920}, 4.0f, {270, 480}, {25, 0}},
        {{768, 1024}, 2.4f, {320, 426.6667f}, {0, 26.6667f}},
        {{320, 480}, 1.0f, {320, 480}, {0, 0}},
        {{1000, 1000}, 3.125f, {320, 320}, {0, 80}}, // a square window cuts top and bottom
    };
    for (const auto& c : cases) {
        stage().setFrameSize(c.frame);
        stage().setDesignResolution({320, 480});
        EXPECT_NEAR(stage().scale(), c.scale, 1e-4) << c.frame.width;
        EXPECT_NEAR(stage().visibleSize().width, c.visible.width, 1e-3);
        EXPECT_NEAR(stage().visibleSize().height, c.visible.height, 1e-3);
        EXPECT_NEAR(stage().visibleOrigin().x, c.origin.x, 1e-3);
        EXPECT_NEAR(stage().visibleOrigin().y, c.origin.y, 1e-3);
    }
    // The top-left pixel is the top-left of the visible area.
    stage().setFrameSize({1080, 1920});
    // Frame y runs down and design y runs up, so row 0 lands on 480.
    Vec2 p = stage().frameToDesign({0, 0});
    EXPECT_NEAR(p.x, 25, 1e-3);
    EXPECT_NEAR(p.y, 480, 1e-3);
    stage().setFrameSize({0, 0}); // ignored, logged
    EXPECT_EQ(stage().frameSize(), Size(1080, 1920));
}

TEST_F(StageTest, OneTouchAtATimeAndRefusalPassesOn) {
    std::vector<std::string> log;
    stage().addTouchListener({[&](const Touch&) {
                                  log.push_back("refuse");
                                  return false;
                              },
                              {},
                              {},
                              {}});
    // Reached because the listener before it returned false.
    stage().addTouchListener(
        {[&](const Touch& t) {
             log.push_back("began " + std::to_string(int(t.location.x)));
             return true;
         },
         [&](const Touch& t) { log.push_back("moved " + std::to_string(int(t.location.x))); },
         [&](const Touch& t) { log.push_back("ended " + std::to_string(int(t.startLocation.x))); },
         {}});
    stage().touchBegan(1, {10, 10});
    stage().touchBegan(2, {99, 99}); // second finger ignored
    stage().touchMoved(2, {98, 98});
    stage().touchMoved(1, {20, 10});
    stage().touchEnded(1, {30, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"refuse", "began 10", "moved 20", "ended 10"}));
    EXPECT_FALSE(stage().touchInProgress());
}

TEST_F(StageTest, StoppedLoopAdvancesNothing) {
    Node* n = addNode();
    n->runAction(MoveTo::create(0.1, {10, 0}));
    stage().stopLoop();
    // Ten steps are 0.167 s, enough to finish the 0.1 s move if the loop still ran.
    steps(10);
    EXPECT_EQ(n->position().x, 0);
    stage().startLoop();
    steps(6);
    EXPECT_EQ(n->position().x, 10);
}

TEST(Random, IntegersStayInBoundsAndSeedsReplay) {
    Random r(42);
    int seen[7] = {};
    for (int i = 0; i < 7000; ++i) {
        int v = r.integer(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        ++seen[v + 3];
        double d = r.real();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    // 7000 draws over seven values average 1000 each, which leaves room for chance.
    for (int c : seen)
        EXPECT_GT(c, 800);
    Random a(7), b(7);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(a.integer(0, 1000), b.integer(0, 1000));
}

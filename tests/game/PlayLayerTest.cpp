// The play layer's swipe detector and the board's placement by aspect ratio.

#include "PlayLayer.h"

#include <gtest/gtest.h>

namespace {

using Dir = SwipeTracker::Direction;

// A swipe needs at least 30 on one axis, so (-29, 29) is none although its length is about 41. The
// longer axis gives the direction, and a tie goes to the vertical one: (30, -30) is down, while
// (-31, 30) is left.
TEST(PlayLayerSwipe, ThresholdAndDominantAxis) {
    struct Case {
        eng::Vec2 d;
        Dir expected;
    };
    const Case cases[] = {
        {{-29, 29}, Dir::None}, {{29, -29}, Dir::None}, {{-30, 0}, Dir::Left},   {{30, 0}, Dir::Right},
        {{0, 30}, Dir::Up},     {{0, -30}, Dir::Down},  {{30, -30}, Dir::Down},  {{-30, 30}, Dir::Up},
        {{-31, 30}, Dir::Left}, {{5, -40}, Dir::Down},  {{29.9f, 0}, Dir::None}, {{100, 99}, Dir::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "d = (" << c.d.x << ", " << c.d.y << ")");
        EXPECT_EQ(SwipeTracker::directionOf(c.d), c.expected);
    }
}

TEST(PlayLayerSwipe, OneSwipePerTouchFromWhereItBegan) {
    SwipeTracker t;
    t.begin({100, 100});
    EXPECT_EQ(t.drag({120, 110}), Dir::None);
    // Distance counts from the start of the touch, not from the last drag: 200 - 100 is 100 to the
    // right.
    EXPECT_EQ(t.drag({200, 100}), Dir::Right);
    EXPECT_TRUE(t.swiped());
    // This would be a long swipe down, but the touch has already given its one swipe.
    EXPECT_EQ(t.drag({200, 0}), Dir::None);
    EXPECT_EQ(t.drag({0, 0}), Dir::None);
    t.end();
    EXPECT_FALSE(t.swiped());
    EXPECT_EQ(t.start(), eng::Vec2(0, 0));

    // The next touch measures from its own start.
    t.begin({50, 50});
    EXPECT_EQ(t.drag({50, 79}), Dir::None);
    EXPECT_EQ(t.drag({50, 80}), Dir::Up);
}

TEST(PlayLayerPlacement, ByAspectRatio) {
    const eng::Size tall{320, 568.9f}, mid{320, 448}, wide{320, 426.7f};
    // At a ratio of about 1.78 the side is 272, and the height left over, 296.9, is shared out by
    // 0.625, which puts the origin at about 185.6.
    auto tallP = PlayLayer::getBoardPlacement(1920.0f / 1080, tall);
    EXPECT_NEAR(tallP.side, 0.85f * 320, 1e-3);
    EXPECT_NEAR(tallP.origin.x, 0.135f * 320, 1e-3);
    EXPECT_NEAR(tallP.origin.y, (tall.height - 0.85f * 320) * 0.625f, 1e-3);

    auto midP = PlayLayer::getBoardPlacement(1.4f, mid);
    EXPECT_NEAR(midP.side, 0.85f * 320, 1e-3);
    EXPECT_NEAR(midP.origin.y, (mid.height - 0.85f * 320) * 0.725f, 1e-3);
    // Ratios 1.4 and 1.5 belong to the same band, so the placement is the same.
    EXPECT_NEAR(PlayLayer::getBoardPlacement(1.5f, mid).origin.y, midP.origin.y, 1e-3);

    auto wideP = PlayLayer::getBoardPlacement(2048.0f / 1536, wide);
    // On the widest screen the board shrinks to 224, which leaves 72 at its left.
    EXPECT_NEAR(wideP.side, 0.7f * 320, 1e-3);
    EXPECT_NEAR(wideP.origin.x, 0.225f * 320, 1e-3);
    EXPECT_NEAR(wideP.origin.y, (wide.height - 0.7f * 320) * 0.625f, 1e-3);
}

} // namespace

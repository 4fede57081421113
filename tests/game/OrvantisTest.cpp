/*
 * Checks a shaking action for nodes, a random number drawn from a range and a few plane geometry
 * helpers. The shake tests run the action on a node in the fixture's scene and step frames,
 * because the position changes only as time passes. What matters there is that the node stays
 * within the strength and returns to its start. The other tests call their functions directly and
 * look at the borders.
 */
#include "GameFixture.h"

#include "Orvantis.h"

#include "engine/core/Random.h"

using ORVANTIS::Collision;
using ORVANTIS::ShakeTo;

class Orvantis : public GameFixture {};

TEST_F(Orvantis, ShakeWithoutStrengthStaysPut) {
    eng::Node* node = scene->addChild(eng::Node::create());
    node->setPosition(10, 20);
    node->runAction(ShakeTo::create(0.2f, 0.0f));
    // The shake lasts 12 frames at 60 a second, so 15 cover its whole run and the time after it.
    for (int i = 0; i < 15; ++i) {
        steps(1);
        EXPECT_EQ(node->position(), eng::Vec2(10, 20));
    }
}

TEST_F(Orvantis, ShakeStaysWithinStrengthAndEndsAtItsStart) {
    eng::Node* node = scene->addChild(eng::Node::create());
    node->setPosition(10, 20);
    node->runAction(ShakeTo::create(0.2f, eng::Vec2(3, 1)));
    bool moved = false;
    // Eleven frames stay just inside the 12 of the shake; the two steps after the loop carry it
    // past the end.
    for (int i = 0; i < 11; ++i) {
        steps(1);
        eng::Vec2 d = node->position() - eng::Vec2(10, 20);
        EXPECT_LE(std::abs(d.x), 3.0f);
        EXPECT_LE(std::abs(d.y), 1.0f);
        // A single frame may land near the start by chance, so one offset seen in any frame is
        // enough.
        moved = moved || d.x != 0;
    }
    EXPECT_TRUE(moved);
    steps(2);
    EXPECT_EQ(node->runningActionCount(), 0u);
    EXPECT_EQ(node->position(), eng::Vec2(10, 20));
}

TEST_F(Orvantis, StoppingAShakeEarlyRestoresTheStart) {
    eng::Node* node = scene->addChild(eng::Node::create());
    node->setPosition(5, 5);
    node->runAction(ShakeTo::create(1.0f, 4.0f));
    steps(3);
    ASSERT_NE(node->position(), eng::Vec2(5, 5));
    // Stopping has to put the node back as well, not only running to the end.
    node->stopAllActions();
    EXPECT_EQ(node->position(), eng::Vec2(5, 5));
}

TEST_F(Orvantis, RangedRandIsHalfOpen) {
    // The limits start reversed, so the first value drawn replaces both.
    float lowest = 3, highest = -3;
    for (int i = 0; i < 200000; ++i) {
        float v = rangedRand(-3, 3);
        ASSERT_GE(v, -3.0f);
        ASSERT_LT(v, 3.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    // A band of 0.01 in a range of 6 gets about 333 of 200000 draws, so missing it by chance is
    // next to impossible.
    EXPECT_LT(lowest, -2.99f);
    EXPECT_GT(highest, 2.99f);
    EXPECT_EQ(rangedRand(2, 2), 2.0f);
}

TEST_F(Orvantis, PointInTriangleIsStrict) {
    eng::Vec2 a(0, 0), b(10, 0), c(0, 10);
    EXPECT_TRUE(Collision::isPointInTriangle((a + b + c) / 3, a, b, c));
    // Corners and edge points count as outside.
    EXPECT_FALSE(Collision::isPointInTriangle(a, a, b, c));
    EXPECT_FALSE(Collision::isPointInTriangle(b, a, b, c));
    EXPECT_FALSE(Collision::isPointInTriangle({5, 0}, a, b, c));
    EXPECT_FALSE(Collision::isPointInTriangle({11, 11}, a, b, c));
    // Collinear corners contain nothing, not even their own points.
    EXPECT_FALSE(Collision::isPointInTriangle({1, 1}, {0, 0}, {1, 1}, {2, 2}));
    EXPECT_FALSE(Collision::isPointInTriangle({0, 0}, {0, 0}, {0, 0}, {0, 0}));
    EXPECT_EQ(Collision::GBSub({3, 4}, {1, 1}), eng::Vec2(2, 3));
    EXPECT_EQ(Collision::GBDot({3, 4}, {2, 0.5f}), 8.0f);
}

TEST_F(Orvantis, SharedDiagonalOfTwoTrianglesBelongsToNeither) {
    // A block button 100 × 80: its face is two triangles sharing the diagonal (0, 25.44)–(86.95, 50.88).
    eng::Vec2 t1[3] = {{0, 25.44f}, {0, 76.32f}, {86.95f, 50.88f}};
    eng::Vec2 t2[3] = {{0, 25.44f}, {86.95f, 50.88f}, {86.95f, 0}};
    // This is the middle of the diagonal: half of 86.95, and halfway between 25.44 and 50.88. One
    // unit up lies in the first triangle, one unit down in the second.
    eng::Vec2 mid(43.475f, 38.16f);
    EXPECT_FALSE(Collision::isPointInTriangle(mid, t1[0], t1[1], t1[2]));
    EXPECT_FALSE(Collision::isPointInTriangle(mid, t2[0], t2[1], t2[2]));
    EXPECT_TRUE(Collision::isPointInTriangle(mid + eng::Vec2(0, 1), t1[0], t1[1], t1[2]));
    EXPECT_TRUE(Collision::isPointInTriangle(mid - eng::Vec2(0, 1), t2[0], t2[1], t2[2]));
}

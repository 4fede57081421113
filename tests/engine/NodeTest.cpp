/*
 * Checks the node tree through a scene supplied by the StageTest fixture. Tests add nodes to that
 * scene and then ask the nodes themselves, step the stage's clock, or build a draw list and read
 * the quads in drawing order. Sixty steps cover about one second, which is what the timer counts
 * rest on.
 */
#include "StageFixture.h"

#include "engine/core/Actions.h"
#include "engine/core/Sprite.h"

using namespace eng;

using NodeTest = StageTest;

TEST_F(NodeTest, ChildrenDrawInZThenInsertionOrder) {
    Node* a = scene->addChild(Node::create(), 2);
    Node* b = scene->addChild(Node::create(), 1);
    Node* c = scene->addChild(Node::create(), 2);
    Node* d = scene->addChild(Node::create(), -1);
    // The nodes a and c tie at 2 and keep the order they were added in. Raising b to 5 then moves
    // it last without disturbing that pair.
    EXPECT_EQ(scene->children(), (std::vector<Node*>{d, b, a, c}));
    b->setLocalZOrder(5);
    EXPECT_EQ(scene->children(), (std::vector<Node*>{d, a, c, b}));
}

TEST_F(NodeTest, TransformsWithAnchorScaleAndSkew) {
    Node* n = addNode();
    n->setContentSize({100, 50});
    n->setAnchorPoint({0.5f, 0.5f});
    n->setPosition(200, 100);
    // The position places the anchor, not the corner: 200 - 0.5 × 100 = 150 and 100 - 0.5 × 50 =
    // 75.
    EXPECT_EQ(n->boundingBox(), Rect(150, 75, 100, 50));
    n->setScale(2, 0.5f);
    // Scaling works about the anchor, so the centre stays at (200, 100): the left edge is 200 -
    // 100 and the bottom is 100 - 12.5.
    EXPECT_EQ(n->boundingBox(), Rect(100, 87.5f, 200, 25));

    // Skew-Y lifts points by tan(angle) × x: the right edge of a 45° skewed box sits one width higher.
    Node* s = addNode();
    s->setContentSize({10, 10});
    s->setSkewY(45);
    Vec2 right = s->convertToWorldSpace({10, 0});
    EXPECT_NEAR(right.x, 10, 1e-4);
    EXPECT_NEAR(right.y, 10, 1e-4);

    Node* child = n->addChild(Node::create());
    child->setPosition(10, 10);
    // The parent is anchored and scaled unequally, so the way back has to undo both to return to
    // the origin.
    Vec2 w = child->convertToWorldSpace({0, 0});
    Vec2 back = child->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, 0, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
}

TEST_F(NodeTest, RemovedNodeStopsAtOnceAndDiesAfterTheStep) {
    Node* n = addNode();
    int ticks = 0;
    n->scheduleOnce([&] { ++ticks; }, 0.1f);
    n->runAction(ScaleTo::create(1, 2));
    n->removeFromParent();
    // The raw pointer is still used after the removal, so the node must outlive that call; its
    // action and timer must already be gone.
    EXPECT_EQ(n->runningActionCount(), 0u);
    EXPECT_EQ(stage().scheduler().timerCount(n), 0u);
    // About a third of a second, well past the 0.1 second delay.
    steps(20);
    EXPECT_EQ(ticks, 0);
}

TEST_F(NodeTest, RemoveAllChildrenGoesFromTheBack) {
    std::vector<int> exits;
    struct Probe : Node {
        std::vector<int>* log;
        int id;
        void onExit() override {
            log->push_back(id);
            Node::onExit();
        }
    };
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<Probe>();
        p->log = &exits;
        p->id = i;
        scene->addChild(std::move(p));
    }
    scene->removeAllChildren();
    EXPECT_EQ(exits, (std::vector<int>{2, 1, 0}));
}

TEST_F(NodeTest, OpacityCascadesAndHiddenNodesDrawNothing) {
    Node* parent = scene->addChild(ColorLayer::create({255, 0, 0, 128}, {10, 10}));
    parent->addChild(ColorLayer::create({0, 255, 0, 255}, {5, 5}));
    DrawList list;
    stage().buildDrawList(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.quads()[0].v[0].color, Color4B(255, 0, 0, 128));
    // The child is opaque itself, so its alpha becomes the parent's: 255 × 128 / 255 = 128.
    EXPECT_EQ(list.quads()[1].v[0].color.a, 128);
    parent->setVisible(false);
    // The same list is reused and must come back empty, so building has to discard the earlier
    // quads; hiding the parent drops the child as well.
    stage().buildDrawList(list);
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(NodeTest, NegativeZChildrenDrawBehindTheirParent) {
    Node* parent = scene->addChild(ColorLayer::create({1, 1, 1, 255}, {10, 10}));
    parent->addChild(ColorLayer::create({2, 2, 2, 255}, {5, 5}), -1);
    parent->addChild(ColorLayer::create({3, 3, 3, 255}, {5, 5}), 1);
    DrawList list;
    stage().buildDrawList(list);
    ASSERT_EQ(list.size(), 3u);
    // The red values 2, 1, 3 identify the quads: child at -1, parent, child at 1.
    EXPECT_EQ(list.quads()[0].v[0].color.r, 2);
    EXPECT_EQ(list.quads()[1].v[0].color.r, 1);
    EXPECT_EQ(list.quads()[2].v[0].color.r, 3);
}

TEST_F(NodeTest, TimersRunOnceRepeatAndCancel) {
    Node* n = addNode();
    int once = 0, every = 0;
    n->scheduleOnce([&] { ++once; }, 0.5f, "once");
    n->schedule([&](float) { ++every; }, 0.25f, "every");
    steps(60);
    EXPECT_EQ(once, 1);
    // One second holds four intervals of 0.25.
    EXPECT_EQ(every, 4);
    n->unschedule("every");
    steps(60);
    EXPECT_EQ(every, 4);

    bool queued = false;
    stage().runOnNextFrame([&] { queued = true; });
    EXPECT_FALSE(queued);
    steps(1);
    EXPECT_TRUE(queued);
}

/*
 * Checks when actions on nodes finish, in which order their callbacks run, and what happens when a
 * node or an action goes away midway. A test gives a node an action and then advances the stage by
 * hand in frames of 1/60 s, so it can count exact frames and does not depend on a clock. Callbacks
 * write into local variables, which the test reads after the steps. The last tests compare the
 * easing curves with their formulas and cover the wait for pictures, which depends on the lockstep
 * switch of a shared loader.
 */
#include "StageFixture.h"

#include "engine/core/Actions.h"
#include "engine/core/PictureLoader.h"
#include "engine/core/Texture.h"

#include <cmath>
#include <string>
#include <vector>

using namespace eng;

using ActionTest = StageTest;

// 0.1 s is six frames of 1/60 s. The callback copies the loop counter, so firedAt holds the step
// it ran in; the loop goes on to 10 so that a second call would overwrite the 6.
TEST_F(ActionTest, MoveThenCallbackFiresOnSixthStepAtEndPoint) {
    Node* n = addNode();
    int firedAt = -1, stepNo = 0;
    n->runAction(
        Sequence::create(MoveTo::create(0.1, {30, 40}), CallFunc::create([&] { firedAt = stepNo; })));
    for (stepNo = 1; stepNo <= 10; ++stepNo)
        stage().step(kDt);
    EXPECT_EQ(firedAt, 6);
    EXPECT_EQ(n->position(), Vec2(30, 40));
}

// Each chain ends in a callback that records the stage time, which must equal the sum of the
// durations before it.
TEST_F(ActionTest, ChainsEndAtTheirTotalDurationWithinOneFrame) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Action>(std::function<void()>)> make;
        double expected;
    };
    std::vector<Case> cases = {
        {"delay 1 + scale 1",
         [](auto cb) {
             return Sequence::create(DelayTime::create(1), ScaleTo::create(1, 2), CallFunc::create(cb));
         },
         2.0},
        {"banner 2.7 s",
         [](auto cb) {
             // 0.5 + 0.2 + 2.0 = 2.7 s.
             return Sequence::create(DelayTime::create(0.5), FadeTo::create(0.2, 100), DelayTime::create(2.0),
                                     CallFunc::create(cb));
         },
         2.7},
        {"jump + hang + drop",
         [](auto cb) {
             // 0.1 + 0.5 + 1 + 0.2 = 1.8 s. The 0.5 given to the elastic ease is its period and
             // adds no time.
             return Sequence::create(
                 DelayTime::create(0.1), JumpTo::create(0.5, {0, 10}, 5, 1), DelayTime::create(1),
                 EaseElasticOut::create(MoveTo::create(0.2, {0, 0}), 0.5), CallFunc::create(cb));
         },
         1.8},
        {"spawn of two",
         [](auto cb) {
             // A spawn lasts as long as its longest part, here 0.5 s and not 0.8 s.
             return Sequence::create(Spawn::create(MoveTo::create(0.3, {1, 1}), ScaleTo::create(0.5, 2)),
                                     CallFunc::create(cb));
         },
         0.5},
    };
    for (auto& c : cases) {
        // The recorded time is compared with the chain's length alone, so each case needs a stage
        // whose clock starts at zero.
        SetUp();
        Node* n = addNode();
        double firedTime = -1;
        n->runAction(c.make([&] { firedTime = stage().time(); }));
        // 400 frames are about 6.7 s, well past the longest chain.
        steps(400);
        // Together the two checks allow a callback up to one frame late but never early. The 1e-9
        // absorbs rounding, and a callback that never ran leaves -1 and fails both.
        EXPECT_NEAR(firedTime, c.expected, kDt + 1e-9) << c.name;
        EXPECT_GE(firedTime, c.expected - 1e-9) << c.name;
    }
}

TEST_F(ActionTest, CallbacksStartedTogetherRunInOrderOfDuration) {
    std::vector<std::string> order;
    Node* a = addNode();
    Node* b = addNode();
    Node* c = addNode();
    // Same frame of arrival for all three; the shorter chains must still come first.
    a->runAction(Sequence::create(DelayTime::create(0.110), CallFunc::create([&] { order.push_back("a"); })));
    // 0.105 s is 6.3 frames and 0.110 s is 6.6, so all three chains end in the seventh. b and c
    // come before a although a was started first; being equal, they keep the order they were
    // started in.
    b->runAction(Sequence::create(DelayTime::create(0.105), CallFunc::create([&] { order.push_back("b"); })));
    c->runAction(Sequence::create(DelayTime::create(0.105), CallFunc::create([&] { order.push_back("c"); })));
    steps(7);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(ActionTest, MovesStartedInOrderFireInOrderWithinOneStep) {
    std::vector<int> order;
    std::vector<int> frame;
    for (int i = 0; i < 3; ++i) {
        Node* n = addNode();
        // i is captured by value because the callback runs long after the loop has moved on.
        n->runAction(Sequence::create(MoveTo::create(0.1, {float(i), 0}), CallFunc::create([&, i] {
                                          order.push_back(i);
                                          frame.push_back(int(stage().frameCount()));
                                      })));
    }
    steps(10);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    // An assertion and not an expectation, since the next line would read past the end of a
    // shorter vector.
    ASSERT_EQ(frame.size(), 3u);
    // Frames are recorded in rising order, so equal first and last values put the middle one in
    // the same frame too.
    EXPECT_EQ(frame[0], frame[2]);
}

TEST_F(ActionTest, ZeroDurationCompletesOnNextStep) {
    Node* n = addNode();
    bool fired = false;
    n->runAction(Sequence::create(ScaleTo::create(0, 3), CallFunc::create([&] { fired = true; })));
    // Starting an action changes nothing by itself. Even one of zero duration waits for the next
    // step, which then also runs the callback behind it.
    EXPECT_FALSE(fired);
    EXPECT_EQ(n->scale(), 1.0f);
    steps(1);
    EXPECT_TRUE(fired);
    EXPECT_EQ(n->scale(), 3.0f);
}

TEST_F(ActionTest, StoppingActionsCancelsPendingCallbacks) {
    Node* n = addNode();
    bool fired = false;
    n->runAction(Sequence::create(DelayTime::create(0.2), CallFunc::create([&] { fired = true; })));
    // Five frames are 0.083 s, so the 0.2 s delay is still pending when it is stopped. The 30
    // frames after that would have been enough to fire it.
    steps(5);
    n->stopAllActions();
    steps(30);
    EXPECT_FALSE(fired);
    EXPECT_EQ(n->runningActionCount(), 0u);
}

TEST_F(ActionTest, CallbackMayRemoveItsNodeItsSiblingAndItsParent) {
    Node* parent = addNode();
    Node* self = parent->addChild(Node::create());
    Node* sibling = parent->addChild(Node::create());
    bool siblingFired = false, laterFired = false;
    sibling->runAction(
        Sequence::create(DelayTime::create(0.1), CallFunc::create([&] { siblingFired = true; })));
    // Fires after three frames, before the sibling's six are over. It removes the node whose
    // action is running at that moment, so the stage must drop the rest of this sequence as well
    // as the sibling's.
    self->runAction(Sequence::create(DelayTime::create(0.05), CallFunc::create([&] {
                                         sibling->removeFromParent();
                                         self->removeFromParent();
                                         parent->removeFromParent();
                                     }),
                                     CallFunc::create([&] { laterFired = true; })));
    steps(20); // ASan catches any use of the freed nodes
    EXPECT_FALSE(siblingFired);
    EXPECT_FALSE(laterFired);
    EXPECT_EQ(scene->childCount(), 0u);
}

TEST_F(ActionTest, RepeatForeverKeepsItsPeriod) {
    Node* n = addNode();
    int count = 0;
    n->runAction(RepeatForever::create(
        [&] { return Sequence::create(DelayTime::create(0.25), CallFunc::create([&] { ++count; })); }));
    steps(1000);
    // 1000 frames = 16.67 s → 66 full periods; one frame of slack at most.
    EXPECT_NEAR(count, 66, 1);
    // Stricter than the line above: 1000 / 60 / 0.25 = 66.67, cut to 66. The 1e-9 keeps a quotient
    // that should be whole from falling just below it.
    EXPECT_EQ(count, static_cast<int>(1000 * kDt / 0.25 + 1e-9));
}

TEST_F(ActionTest, BlinkingFadeRepeatsWithOneSecondPeriod) {
    Node* n = addNode();
    n->runAction(RepeatForever::create(
        [] { return Sequence::create(FadeTo::create(0.5, 0), FadeTo::create(0.5, 255)); }));
    // Half a period, so the fade out has just ended; the next 30 frames bring the opacity back.
    steps(30);
    EXPECT_EQ(n->opacity(), 0);
    steps(30);
    EXPECT_EQ(n->opacity(), 255);
    // Ten more full periods must end on exactly the same value, so a period that drifted would
    // show here.
    steps(600);
    EXPECT_EQ(n->opacity(), 255);
}

TEST_F(ActionTest, ActionsOnDetachedNodesWaitUntilTheyEnterTheScene) {
    auto owned = Node::create();
    owned->runAction(MoveTo::create(0.1, {10, 0}));
    Node* n = owned.get();
    // Ten frames would be enough for the whole move if time counted while the node is outside the
    // scene.
    steps(10);
    EXPECT_EQ(n->position().x, 0);
    scene->addChild(std::move(owned));
    // The full six frames are needed after entering. The raw pointer is still good because the
    // scene now owns the node.
    steps(6);
    EXPECT_EQ(n->position().x, 10);
}

TEST_F(ActionTest, ShapesOfMovesAndJumps) {
    Node* n = addNode();
    n->runAction(JumpTo::create(1, {10, 0}, 8, 1));
    steps(30);
    EXPECT_NEAR(n->position().x, 5, 1e-3);
    EXPECT_NEAR(n->position().y, 8, 1e-3); // top of the hop at half time
    steps(30);
    // An exact comparison: the move must land on its end point and not merely near it.
    EXPECT_EQ(n->position(), Vec2(10, 0));

    Node* m = addNode();
    m->runAction(BezierTo::create(1, {0, 10}, {10, 10}, {10, 0}));
    steps(30);
    EXPECT_NEAR(m->position().x, 5, 1e-3);
    // At half time the four points of the curve weigh 1/8, 3/8, 3/8 and 1/8. That makes x = 3.75 +
    // 1.25 = 5 and y = 3.75 + 3.75 = 7.5.
    EXPECT_NEAR(m->position().y, 7.5, 1e-3);
}

TEST_F(ActionTest, TintFadeAndStopByTag) {
    Node* n = addNode();
    n->runAction(TintTo::create(0.5, {0, 100, 200}));
    auto* fade = n->runAction(FadeTo::create(1, 0));
    fade->setTag(7);
    // The tint has just finished while the one-second fade is half done, so the tag still finds
    // it.
    steps(30);
    EXPECT_EQ(n->color(), (Color3B{0, 100, 200}));
    EXPECT_NE(n->actionByTag(7), nullptr);
    n->stopActionByTag(7);
    // Read after the stop; another 30 frames of the fade would have changed it.
    uint8_t o = n->opacity();
    steps(30);
    EXPECT_EQ(n->opacity(), o);
    EXPECT_EQ(n->actionByTag(7), nullptr);
}

TEST(Easing, ValuesMatchTheirFormulas) {
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0}) {
        EXPECT_NEAR(easeOutCurve(t, 2), std::sqrt(t), 1e-12);
        EXPECT_NEAR(easeInCurve(t, 2), t * t, 1e-12);
        for (double p : {0.3, 2.0}) {
            // The ends are exact by rule: at t = 1 with a period of 0.3 the bare formula gives
            // about 1.0005.
            double expected =
                t == 0 || t == 1 ? t : std::pow(2, -10 * t) * std::sin((t - p / 4) * 2 * M_PI / p) + 1;
            EXPECT_NEAR(elasticOutCurve(t, p), expected, 1e-12) << t << " " << p;
        }
    }
    // The elastic curve overshoots with a short period and not with a long one.
    EXPECT_GT(elasticOutCurve(0.15, 0.3), 1.0);
    // The curve is 1 + 0.354 * sin(...) at t = 0.15. With a period of 0.3 the sine is 1, giving
    // 1.354; with 2.0 it is about -0.89, giving 0.685.
    EXPECT_LT(elasticOutCurve(0.15, 2.0), 1.0);
}

// Lockstep runs never wait. Otherwise the call-back runs in the step after its pictures are on the
// GPU, the wait counts as one for as long as it lasts, gives up after its frames and ends with its node.
TEST_F(ActionTest, WhenPicturesReadyWaitsForTheGpuOutsideLockstepOnly) {
    auto& loader = pictureLoader();
    // The loader is shared with other tests. A destructor restores lockstep even when the ASSERT
    // below leaves the test early.
    struct Restore {
        ~Restore() { pictureLoader().setLockstep(true); }
    } restore;
    auto picture = std::make_shared<Texture>("p", Image::blank(2, 2));
    auto never = std::make_shared<Texture>("q", Image::blank(2, 2));
    int ran = 0;
    auto count = [&] { ++ran; };
    Node* n = addNode();
    whenPicturesReady(*n, {picture}, count);
    EXPECT_EQ(ran, 1) << "lockstep";

    loader.setLockstep(false);
    whenPicturesReady(*n, {picture}, count);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(loader.waiting());
    steps(5);
    EXPECT_EQ(ran, 1);
    // The test fills in the handle and marks the upload itself, so it decides in which step the
    // picture becomes ready.
    picture->gpu = {7, 0, 2, 2};
    picture->markUploaded();
    ASSERT_TRUE(picture->isOnGpu());
    steps(1);
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(loader.waiting());
    whenPicturesReady(*n, {picture}, count);
    EXPECT_EQ(ran, 3) << "ready already: at once";

    whenPicturesReady(*n, {never}, count);
    // The picture never arrives, so the call-back runs when the wait gives up. The limit of 1000
    // steps only keeps a broken wait from looping forever.
    EXPECT_EQ(stepsUntil([&] { return ran == 4; }, 1000), WaitForPictures::kMaxFrames);
    EXPECT_FALSE(loader.waiting());
    whenPicturesReady(*n, {never}, count);
    // Removing the node ends the second wait without its call-back, so ran is still 4 after a full
    // waiting time.
    n->removeFromParent();
    steps(1);
    EXPECT_FALSE(loader.waiting());
    steps(WaitForPictures::kMaxFrames);
    EXPECT_EQ(ran, 4);
    // The handle was made up above, so it is cleared before the texture is destroyed.
    picture->gpu = {};
}

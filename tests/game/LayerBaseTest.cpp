// Screen layers: the eight slides, the display flag and the REMOVE event at the end of a hide.

#include "GameFixture.h"

#include "GameConstants.h"
#include "LayerBase.h"

namespace {

// Runs layers through their slides and checks position, display flag, the show callback and the
// posted remove events frame by frame. CountingLayer counts the callbacks that end a show, while
// the fixture's countEvent() tallies remove events by name in a shared map. A layer's type decides
// which event its hide posts, so addLayer() sets it before a slide starts. Observers are
// registered under the fixture and are removed at the end of the tests that add them.
class CountingLayer : public LayerBase {
public:
    void onShowDone() override { ++shows; }
    int shows = 0;
};

class LayerBaseTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // A tall phone: the visible area is cut at the sides, so its origin is not (0, 0).
        eng::stage().setFrameSize({1080, 1920});
        // The height sets the scale, 1920 / 480 = 4, so 1080 / 4 = 270 of the 320 units are
        // visible across and the origin lies at x = 25. This must follow the base SetUp, which
        // resets the stage.
        eng::stage().setDesignResolution({320, 480});
    }
    CountingLayer* addLayer(LayerBase::LAYERTYPE type) {
        auto layer = std::make_unique<CountingLayer>();
        layer->setLayerType(type);
        return scene->addChild(std::move(layer));
    }
    int countEvent(const std::string& name) {
        // The pointer stays valid when other names are added later, because std::map does not move
        // its elements.
        int* n = &counts[name];
        eng::stage().events().addObserver(this, name, [n](const eng::Event&) { ++*n; });
        return 0;
    }
    std::map<std::string, int> counts;
};

TEST_F(LayerBaseTest, SlidesStartAndEndAtTheBareSizeOffScreen) {
    eng::Vec2 o = eng::stage().visibleOrigin();
    eng::Size s = eng::stage().visibleSize();
    // With an origin of 0 the test could not tell a bare size from a size plus origin: off screen
    // to the right is x = 270 here, not 295.
    ASSERT_GT(o.x, 0);
    struct Case {
        const char* name;
        void (LayerBase::*slide)(float);
        eng::Vec2 from, to;
    };
    const Case cases[] = {
        {"showLeft", &LayerBase::showLayerFromLeft, {-s.width, o.y}, o},
        {"showRight", &LayerBase::showLayerFromRight, {s.width, o.y}, o},
        {"showUp", &LayerBase::showLayerFromUp, {o.x, s.height}, o},
        {"showDown", &LayerBase::showLayerFromDown, {o.x, -s.height}, o},
        {"hideLeft", &LayerBase::hideLayerToLeft, o, {-s.width, o.y}},
        {"hideRight", &LayerBase::hideLayerToRight, o, {s.width, o.y}},
        {"hideUp", &LayerBase::hideLayerToUp, o, {o.x, s.height}},
        {"hideDown", &LayerBase::hideLayerToDown, o, {o.x, -s.height}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingLayer* layer = addLayer(LayerBase::LAYER_NONE);
        (layer->*c.slide)(0.5f);
        // The slide must place the layer at its start at once, before a step has run.
        EXPECT_EQ(layer->position(), c.from);
        steps(3);
        // Eased out: well past the middle after a tenth of the time.
        eng::Vec2 moved = layer->position() - c.from, whole = c.to - c.from;
        // Projecting the distance moved onto the whole path gives the fraction covered, whatever
        // the direction. A linear slide would be at 0.05 / 0.5 = 0.10 here, so 0.12 is reached
        // only with easing.
        EXPECT_GT(moved.dot(whole) / whole.dot(whole), 0.12f);
        steps(30);
        EXPECT_NEAR(layer->position().x, c.to.x, 1e-3);
        EXPECT_NEAR(layer->position().y, c.to.y, 1e-3);
        layer->removeFromParent();
    }
}

TEST_F(LayerBaseTest, ZeroDurationShowEndsOnTheNextFrameWithOneShowDone) {
    CountingLayer* layer = addLayer(LayerBase::LAYER_GALLERY);
    layer->showLayerFromRight(0);
    EXPECT_TRUE(layer->getDisplay());
    // Even with no duration the callback waits for a step, while the display flag is already set.
    EXPECT_EQ(layer->shows, 0);
    steps(1);
    EXPECT_EQ(layer->shows, 1);
    EXPECT_EQ(layer->position(), eng::stage().visibleOrigin());
    steps(10);
    EXPECT_EQ(layer->shows, 1);
}

TEST_F(LayerBaseTest, HideStaysDisplayedUntilItEndsThenPostsOneRemove) {
    countEvent(Events::REMOVE_HELP);
    CountingLayer* layer = addLayer(LayerBase::LAYER_HELP);
    layer->showLayerFromDown(0);
    steps(1);
    layer->hideLayerToUp(0.1f);
    // The 0.1 s hide lasts 6 frames: after 5 it is still running, after 7 it has ended.
    steps(5);
    EXPECT_TRUE(layer->getDisplay());
    EXPECT_EQ(counts[Events::REMOVE_HELP], 0);
    steps(2);
    EXPECT_FALSE(layer->getDisplay());
    EXPECT_EQ(counts[Events::REMOVE_HELP], 1);
    steps(30);
    EXPECT_EQ(counts[Events::REMOVE_HELP], 1);
    eng::stage().events().removeAllObservers(this);
}

TEST_F(LayerBaseTest, EveryTypeHasItsOwnRemoveEventAndTypeZeroNone) {
    const std::pair<LayerBase::LAYERTYPE, const char*> rows[] = {
        {2, Events::REMOVE_PLAY},        {3, Events::REMOVE_HUD},        {4, Events::REMOVE_GAMEOVER},
        {5, Events::REMOVE_GAMECLEAR},   {6, Events::REMOVE_GAMEOPTION}, {7, Events::REMOVE_MAINOPTION},
        {10, Events::REMOVE_LEVELUP},    {11, Events::REMOVE_GALLERY},   {12, Events::REMOVE_HELP},
        {13, Events::REMOVE_MESSAGEBOX},
    };
    for (auto [type, name] : rows)
        EXPECT_STREQ(LayerBase::getRemoveEventName(type), name);
    // Numbers without a layer type of their own, including the one just past the last, give a null
    // name.
    for (int type : {0, 1, 8, 9, 14})
        EXPECT_EQ(LayerBase::getRemoveEventName(type), nullptr);

    std::vector<std::string> posted;
    for (auto [type, name] : rows)
        eng::stage().events().addObserver(
            this, name, [&posted, n = std::string(name)](const eng::Event&) { posted.push_back(n); });
    CountingLayer* layer = addLayer(LayerBase::LAYER_NONE);
    // A layer of type zero still finishes its hide and ends up not displayed, but has no event to
    // post.
    layer->hideLayerToLeft(0);
    steps(2);
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(layer->getDisplay());
    eng::stage().events().removeAllObservers(this);
}

TEST_F(LayerBaseTest, ANewSlideReplacesOneStillRunning) {
    countEvent(Events::REMOVE_GALLERY);
    CountingLayer* layer = addLayer(LayerBase::LAYER_GALLERY);
    layer->hideLayerToUp(0.5f);
    steps(5);
    layer->showLayerFromRight(0);
    // One second is well past the 0.5 s of the first hide. Had it survived the new slide, it would
    // by now have posted its event and cleared the display flag.
    steps(60);
    EXPECT_TRUE(layer->getDisplay());
    EXPECT_EQ(counts[Events::REMOVE_GALLERY], 0);
    EXPECT_EQ(layer->position(), eng::stage().visibleOrigin());
    eng::stage().events().removeAllObservers(this);
}

} // namespace

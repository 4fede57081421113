// Buttons: the board buttons' slanted hit faces, the pressed looks, and the switch's knob and colours.

#include "GameFixture.h"
#include "LayerTestSupport.h"

#include "BlockButton.h"
#include "PopupButtonNode.h"
#include "StartButton.h"
#include "SwitchButtonNode.h"

namespace {

// Buttons look for their pictures while being initialised, so a test has to add those it needs
// before making the button. Width is given by the test; the height may change to fit the picture.
// The scene owns each button and the tests hold borrowed pointers.
class ButtonTest : public GameFixture {
protected:
    void addPicture(const std::string& name, int w, int h) { addTestPicture(dir, name, w, h); }
    BlockButton* blockButton(int type, float width) {
        auto b = BlockButton::create();
        b->setContentSize({width, width});
        b->initialize(type);
        return scene->addChild(std::move(b));
    }
};

TEST_F(ButtonTest, BlockButtonTakesItsHeightFromThePictureAndIsHitOnItsFace) {
    addPicture("ui/button_tilefield_l.png", 200, 160);
    addPicture("ui/button_tilefield_l_h.png", 200, 160);
    BlockButton* b = blockButton(BlockButton::BUTTON_HOME, 100);
    // The width stays and the height follows the picture: 100 × 160 / 200 = 80.
    EXPECT_EQ(b->contentSize(), eng::Size(100, 80));
    ASSERT_NE(b->getHoverNode(), nullptr);
    EXPECT_EQ(b->getHoverNode()->opacity(), 0);

    // Points are in the button's own space, with y upwards. At x = 10 the lower edge is at about
    // 22.5, so 23 hits and 20 misses. The face ends at x = 86.95 and its left side is 0.954 × 80 =
    // 76.32 high; halving both gives the middle point (43.475, 38.16) tested below.
    EXPECT_TRUE(b->isCollideButton({10, 40}));
    EXPECT_TRUE(b->isCollideButton({10, 23}));
    EXPECT_FALSE(b->isCollideButton({10, 20})); // below the lower edge (≈ 22.5 at x = 10)
    EXPECT_FALSE(b->isCollideButton({90, 10})); // right of 0.8695 W
    EXPECT_FALSE(b->isCollideButton({0, 40}));  // on the left edge
    // The shared diagonal runs through the middle of the face: it must press the button too.
    EXPECT_TRUE(b->isCollideButton({43.475f, 38.16f}));
    EXPECT_TRUE(b->isCollideButton(b->getTapPoint()));
}

TEST_F(ButtonTest, MissingPicturesOnlyLogAndTheTrianglesFollowTheGivenSize) {
    BlockButton* b = blockButton(BlockButton::BUTTON_GALLERY, 50);
    EXPECT_EQ(b->getBaseNode(), nullptr);
    EXPECT_EQ(b->getIconNode(), nullptr);
    EXPECT_EQ(countLog("Could not found file : ui/button_tilefield_l.png"), 1);
    EXPECT_EQ(countLog("Could not found file : ui/icon_tile_gallery.png"), 1);
    // Without a picture there is no ratio to follow, so the given size stays and the hit face is
    // built from it: 0.954 × 50 = 47.7 for this corner.
    EXPECT_EQ(b->contentSize(), eng::Size(50, 50));
    EXPECT_EQ(b->getTriangle1()[1], eng::Vec2(0, 0.954f * 50));
    EXPECT_TRUE(b->isCollideButton(b->getTapPoint()));
    // Nothing to compare: these calls must simply get through with no nodes to animate.
    b->select();
    b->unselect();
    steps(10);

    addPicture("ui/button_tilefield_l.png", 200, 160);
    // Now the normal picture exists but the highlighted one does not, so only the hover node is
    // missing.
    BlockButton* noHover = blockButton(BlockButton::BUTTON_HOME, 100);
    EXPECT_NE(noHover->getBaseNode(), nullptr);
    EXPECT_EQ(noHover->getHoverNode(), nullptr);
    EXPECT_EQ(countLog("Could not found hover file : ui/button_tilefield_l_h.png"), 1);

    // A type outside the table forms no picture name and is white.
    BlockButton* odd = blockButton(7, 100);
    EXPECT_EQ(odd->getBaseNode(), nullptr);
    EXPECT_EQ(BlockButton::getTypeColor(7), eng::Color3B(255, 255, 255));
}

TEST_F(ButtonTest, SelectingABlockButtonTwiceKeepsOneOffset) {
    addPicture("ui/button_tilefield_l.png", 200, 160);
    addPicture("ui/button_tilefield_l_h.png", 200, 160);
    addPicture("ui/icon_tile_home.png", 40, 40);
    BlockButton* b = blockButton(BlockButton::BUTTON_HOME, 100);
    ASSERT_NE(b->getIconNode(), nullptr);
    b->select();
    steps(3);
    // Pressed again after 3 steps, while the icon is still on its way. The target must be counted
    // from the resting place (50, 40); counted from where the icon is now, it would drift further
    // each time.
    b->select();
    steps(20);
    EXPECT_NEAR(b->getIconNode()->position().x, 50 + 5.75f, 1e-3);
    EXPECT_NEAR(b->getIconNode()->position().y, 40 + 1.2f, 1e-3);
    EXPECT_EQ(b->getHoverNode()->opacity(), 255);
    // The highlighted picture replaces the normal one instead of lying over it, so their opacities
    // end at opposite values.
    EXPECT_EQ(b->getBaseNode()->opacity(), 0);
    b->unselect();
    steps(20);
    EXPECT_EQ(b->getIconNode()->position(), eng::Vec2(50, 40));
    EXPECT_EQ(b->getBaseNode()->opacity(), 255);
}

TEST_F(ButtonTest, StartButtonFacesOfStackedButtonsDoNotOverlap) {
    addPicture("ui/button_start_1.png", 200, 163);
    addPicture("ui/button_start_2.png", 200, 163);
    auto make = [&](int type, float top) {
        auto b = StartButton::create();
        // With this anchor the position is the top right corner, so top really is the upper edge.
        b->setAnchorPoint({1, 1});
        b->setContentSize({100, 100});
        b->setPosition(200, top);
        b->initialize(type);
        return scene->addChild(std::move(b));
    };
    StartButton* upper = make(StartButton::BUTTON_BASIC, 300);
    EXPECT_NEAR(upper->contentSize().height, 81.5f, 1e-3);
    // The upper box spans 218.5 to 300, so the lower button's top lies at 218.5 + 46.86 = 265.36.
    // The boxes overlap on purpose; only the slanted faces must stay apart.
    StartButton* lower = make(StartButton::BUTTON_FARM, upper->boundingBox().minY() + 0.575f * 81.5f);
    // The lower button's tap point is on its own face and not on the upper one's.
    eng::Vec2 tap = lower->boundingBox().origin + lower->getTapPoint();
    // isCollideButton takes points in the button's own space, so the shared point is shifted by
    // each button's origin.
    EXPECT_TRUE(lower->isCollideButton(tap - lower->boundingBox().origin));
    EXPECT_FALSE(upper->isCollideButton(tap - upper->boundingBox().origin));
    // Inside the box but off the face, which starts higher up near the left edge.
    EXPECT_FALSE(upper->isCollideButton({0.02f * 100, 10}));
}

TEST_F(ButtonTest, PopupButtonPartsByTypeAndDirection) {
    addPicture("ui/frame_button_down.png", 30, 30);
    addPicture("ui/icon_close.png", 20, 20);
    auto make = [&](int type, int dir) {
        auto b = PopupButtonNode::create();
        b->setContentSize({80, 20});
        b->initialize(type, dir);
        return scene->addChild(std::move(b));
    };
    PopupButtonNode* close = make(PopupButtonNode::BUTTON_CLOSE_ICON, DIRTYPE_DOWN);
    EXPECT_EQ(close->getTextNode(), nullptr);
    ASSERT_NE(close->getIconNode(), nullptr);
    EXPECT_EQ(close->getFrameNode()->color(), eng::Color3B(89, 64, 29));

    // An unknown type still gets the frame for its direction, but neither text nor icon.
    PopupButtonNode* odd = make(13, DIRTYPE_DOWN);
    EXPECT_NE(odd->getFrameNode(), nullptr);
    EXPECT_EQ(odd->getTextNode(), nullptr);
    EXPECT_EQ(odd->getIconNode(), nullptr);

    // Direction 0 gives no frame, so the text alone has to show the press.
    PopupButtonNode* noFrame = make(PopupButtonNode::BUTTON_RETRY, 0);
    EXPECT_EQ(noFrame->getFrameNode(), nullptr);
    ASSERT_NE(noFrame->getTextNode(), nullptr);
    EXPECT_EQ(noFrame->getTextNode()->opacity(), 200);
    noFrame->select();
    // The second press must not shrink the text again: 0.9 is expected, not 0.9 × 0.9 = 0.81.
    noFrame->select();
    steps(10);
    EXPECT_NEAR(noFrame->getTextNode()->scale(), 0.9f, 1e-4);

    PopupButtonNode* retry = make(PopupButtonNode::BUTTON_RETRY, DIRTYPE_DOWN);
    retry->select();
    steps(10);
    // Each channel is 15 darker than in the released colour (24, 89, 93).
    EXPECT_EQ(retry->getFrameNode()->color(), eng::Color3B(9, 74, 78));
    retry->unselect();
    steps(15);
    EXPECT_EQ(retry->getFrameNode()->color(), eng::Color3B(24, 89, 93));
}

TEST_F(ButtonTest, SwitchKnobAndTrackFollowTheState) {
    addPicture("ui/button_switch_frame.png", 100, 40);
    addPicture("ui/button_switch_switch.png", 40, 40);
    auto s = SwitchButtonNode::create();
    s->setContentSize({50, 30});
    s->initialize(SwitchButtonNode::BUTTON_SFX, SwitchButtonNode::STATE_ON);
    SwitchButtonNode* sw = scene->addChild(std::move(s));
    EXPECT_EQ(sw->contentSize(), eng::Size(50, 40));
    // At half size the knob is 20 wide, so its centre moves between 10 for off and 50 - 10 = 40
    // for on. Read before any step, this shows that the first state is not animated.
    EXPECT_EQ(sw->getSwitchNode()->position(), eng::Vec2(40, 10)); // right end at once
    steps(20);
    EXPECT_EQ(sw->getButtonFrameNode()->color(), eng::Color3B(35, 196, 92));

    sw->updateState(SwitchButtonNode::STATE_OFF);
    steps(9); // 0.15 s
    EXPECT_NEAR(sw->getSwitchNode()->position().x, 10, 1e-3);
    // The knob arrives after 0.15 s while the colour is still changing; it needs the second 9
    // steps to get there.
    EXPECT_NE(sw->getButtonFrameNode()->color(), eng::Color3B(253, 87, 63));
    steps(9);
    EXPECT_EQ(sw->getButtonFrameNode()->color(), eng::Color3B(253, 87, 63));
    EXPECT_EQ(sw->getState(), SwitchButtonNode::STATE_ON); // the look only
    EXPECT_EQ(SwitchButtonNode::getButtonFrameColor(7), eng::Color3B(255, 255, 255));
}

} // namespace

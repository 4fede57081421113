// The message box: its buttons by kind and the press-and-release rule every pop-up follows.

#include "GameFixture.h"
#include "LayerTestSupport.h"

#include "MessageBoxLayer.h"
#include "PopupButtonNode.h"

namespace {

// The two counters record how often each button's action ran, so a test can tell a wrong action
// from one that ran twice.
class MessageBoxLayerTest : public GameFixture {
protected:
    // The box covers the whole visible area, as in the game. Buttons are created according to the
    // kind, while both actions are passed for every kind.
    MessageBoxLayer* makeBox(int kind) {
        auto box = MessageBoxLayer::create();
        box->setContentSize(eng::stage().visibleSize());
        box->setPosition(eng::stage().visibleOrigin());
        box->onInitialize(
            LayerBase::LAYER_MESSAGEBOX, kind, "Leave?", [this] { ++first; }, [this] { ++second; });
        return scene->addChild(std::move(box), 30);
    }
    // Gives a touch at the button's centre, converted to world coordinates as the layer expects
    // them.
    static eng::Touch at(const eng::Node* button) {
        eng::Touch t;
        eng::Rect b = button->boundingBox();
        t.location = button->parent()->convertToWorldSpace({b.midX(), b.midY()});
        return t;
    }
    int first = 0, second = 0;
};

TEST_F(MessageBoxLayerTest, ButtonsByKind) {
    struct Case {
        int kind, type1, type2;
    };
    // In the table 0 stands for a missing button. Kinds 1 and 2 have one button, 3 and 4 have two,
    // and 5 has none.
    for (Case c : {Case{1, 7, 0}, Case{2, 8, 0}, Case{3, 9, 10}, Case{4, 8, 11}, Case{5, 0, 0}}) {
        SCOPED_TRACE(c.kind);
        MessageBoxLayer* box = makeBox(c.kind);
        EXPECT_EQ(box->getButton1() ? box->getButton1()->getType() : 0, c.type1);
        EXPECT_EQ(box->getButton2() ? box->getButton2()->getType() : 0, c.type2);
        EXPECT_EQ(box->getMessageNode()->string(), "Leave?");
        box->removeFromParent();
    }
}

TEST_F(MessageBoxLayerTest, PressAndReleaseOnTheSameButtonRunsItsActionOnce) {
    MessageBoxLayer* box = makeBox(3);
    box->showLayerFromDown(0);
    steps(1);
    PopupButtonNode* yes = box->getButton1();
    PopupButtonNode* no = box->getButton2();

    // Pressed on yes, released on no: nothing.
    EXPECT_TRUE(box->onTouchBegin(at(yes)));
    box->onTouchEnd(at(no));
    EXPECT_EQ(first + second, 0);

    EXPECT_TRUE(box->onTouchBegin(at(no)));
    box->onTouchEnd(at(no));
    // Only the second action ran. The first is still at 0, as the next check shows by finding
    // exactly 1.
    EXPECT_EQ(second, 1);

    EXPECT_TRUE(box->onTouchBegin(at(yes)));
    box->onTouchEnd(at(yes));
    EXPECT_EQ(first, 1);

    // A miss is claimed while the box is displayed, and runs nothing.
    eng::Touch corner;
    corner.location = eng::stage().visibleOrigin() + eng::Vec2(1, 1);
    EXPECT_TRUE(box->onTouchBegin(corner));
    // The release is on a button, but the press was not, so the button's action must not run.
    box->onTouchEnd(at(yes));
    EXPECT_EQ(first, 1);
}

TEST_F(MessageBoxLayerTest, EntrancePlaysThePopupSoundAndShowsEveryPart) {
    addSoundFiles({"popup"});
    // Sound and pictures are put in place before the box is made, so that it finds them when it
    // builds its parts.
    addTestPictures(dir, {"ui/frame_popup.png", "ui/frame_overlay.png", "ui/frame_button_left.png",
                          "ui/frame_button_right.png"});
    MessageBoxLayer* box = makeBox(3);
    ASSERT_NE(box->getFrameNode(), nullptr);
    EXPECT_FALSE(box->getFrameNode()->isVisible());
    // The frame takes 0.8 of the screen's width of 320, which is 256.
    EXPECT_NEAR(box->getFrameNode()->contentSize().width, 0.8f * 320, 1e-3);
    box->showLayerFromDown(0);
    steps(1);
    EXPECT_EQ(playedStems().back(), "popup");
    // After a second the entrance is over, and each part has to be visible at its full height.
    steps(60);
    for (eng::Node* n :
         std::initializer_list<eng::Node*>{box->getOverlayNode(), box->getFrameNode(), box->getMessageNode(),
                                           box->getButton1(), box->getButton2()}) {
        EXPECT_TRUE(n->isVisible());
        EXPECT_NEAR(n->scaleY(), 1, 1e-3);
    }
    // The buttons fill the frame's bottom band.
    eng::Rect f = box->getFrameNode()->boundingBox();
    // The left button starts at the frame's left edge, the right one ends at its right edge, and
    // the left one sits on the bottom edge.
    EXPECT_NEAR(box->getButton1()->boundingBox().minX(), f.minX(), 1e-3);
    EXPECT_NEAR(box->getButton2()->boundingBox().maxX(), f.maxX(), 1e-3);
    EXPECT_NEAR(box->getButton1()->boundingBox().minY(), f.minY(), 1e-3);
}

} // namespace

// The help screen: the picture of the game's language, never the orange frame, and its close button.

#include "GameFixture.h"
#include "LayerTestSupport.h"

#include "GameConstants.h"
#include "GameManager.h"
#include "HelpLayer.h"
#include "PopupButtonNode.h"

#include "engine/core/Texture.h"

namespace {

// Checks the help layer against a small set of generated pictures: which language's picture it
// loads, how it scales and places it, and which touches it accepts. Each test gets its layer from
// open(), which sizes and initializes it, hands it to the scene and runs a zero-length slide to
// its end. The language must be chosen before open(), since the picture is checked straight after
// it. at() builds the touches that drive the close button.
class HelpLayerTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        addTestPictures(dir, {"ui/frame_popup.png", "ui/frame_overlay.png", "ui/frame_button_up.png",
                              "ui/icon_close.png"});
        // The two pictures differ in shape, so the size checks run with two different scale
        // factors.
        addTestPicture(dir, "ui/help_en.png", 60, 80);
        addTestPicture(dir, "ui/help_kr.png", 40, 50);
        eng::textureCache().clear();
    }
    void TearDown() override {
        GameManager::getInstance()->setKorean(false);
        eng::textureCache().clear();
        GameFixture::TearDown();
    }
    HelpLayer* open() {
        auto layer = HelpLayer::create();
        layer->setContentSize({320, 480});
        layer->onInitialize(LayerBase::LAYER_HELP);
        HelpLayer* h = scene->addChild(std::move(layer), 10);
        h->showLayerFromRight(0);
        steps(30);
        return h;
    }
    // A node's bounding box is in its parent's space, so the parent converts the centre to world
    // coordinates; shift is added after that.
    static eng::Touch at(const eng::Node* n, eng::Vec2 shift = {}) {
        eng::Touch t;
        eng::Rect b = n->boundingBox();
        t.location = n->parent()->convertToWorldSpace({b.midX(), b.midY()}) + shift;
        return t;
    }
};

TEST_F(HelpLayerTest, ShowsThePictureOfTheLanguageAcrossTheFrameWithoutTheFrame) {
    for (bool korean : {false, true}) {
        SCOPED_TRACE(korean);
        GameManager::getInstance()->setKorean(korean);
        HelpLayer* h = open();
        eng::Sprite* help = h->getHelpNode();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->texture()->key().ends_with(korean ? "ui/help_kr.png" : "ui/help_en.png"))
            << help->texture()->key();
        EXPECT_TRUE(help->isVisible());
        EXPECT_FLOAT_EQ(help->scaleY(), help->scaleX());
        // 0.9 * 320 = 288, so the 60-pixel picture is scaled by 4.8 and the 40-pixel one by 7.2.
        EXPECT_NEAR(help->boundingBox().size.width, 0.9f * 320, 1e-3);
        EXPECT_NEAR(help->boundingBox().midY(), 240, 1e-3);
        ASSERT_NE(h->getFrameNode(), nullptr);
        EXPECT_FALSE(h->getFrameNode()->isVisible());
        EXPECT_TRUE(h->getOverlayNode()->isVisible());
        EXPECT_TRUE(h->getCloseButton()->isVisible());
        h->removeFromParent();
        steps(1);
    }
}

TEST_F(HelpLayerTest, OnlyTheCloseButtonTakesATouchAndReleasingOnItCloses) {
    HelpLayer* h = open();
    int hidden = 0;
    eng::stage().events().addObserver(this, Events::HIDE_HELP, [&](const eng::Event&) { ++hidden; });
    eng::Touch centre;
    centre.location = {160, 240};
    EXPECT_FALSE(h->onTouchBegin(centre));
    PopupButtonNode* close = h->getCloseButton();
    EXPECT_TRUE(h->onTouchBegin(at(close)));
    // Released 200 units left of the button, the touch must not close the screen, and the button
    // must still take the next one.
    h->onTouchEnd(at(close, {-200, 0}));
    EXPECT_EQ(hidden, 0);
    EXPECT_TRUE(h->onTouchBegin(at(close)));
    h->onTouchEnd(at(close));
    EXPECT_EQ(hidden, 1);
    eng::stage().events().removeAllObservers(this);
}

} // namespace

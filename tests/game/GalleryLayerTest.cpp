// The gallery screen: what it shows with and without stored games, paging with wrap-around and the
// snapshot cross-fade, the arrows' press-and-release, and a picture that went missing.

#include "GameFixture.h"
#include "LayerTestSupport.h"

#include "ArrowButtonNode.h"
#include "GalleryLayer.h"
#include "GameConstants.h"
#include "PopupButtonNode.h"
#include "ScreenShotManager.h"
#include "StringManager.h"

#include "engine/core/Image.h"
#include "engine/core/Texture.h"

#include <tuple>

namespace {

// Drives a real GalleryLayer against files and settings that belong to one test. A test first
// calls store() for the games it wants, then open(), which returns the layer after its entrance
// has run, and reads the result through page() or the layer's getters. Games have to be stored
// before open(), because the records are reloaded when the gallery opens. Scores live in the
// settings and pictures on disk, and a slot needs both to count as a record.
class GalleryLayerTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        addTestPictures(dir, {"ui/frame_popup.png", "ui/frame_overlay.png", "ui/thumb_gallery_empty.png",
                              "ui/arrow_left.png", "ui/arrow_right.png", "ui/frame_button_up.png",
                              "ui/icon_close.png"});
        // The texture cache outlives a single test, so entries left by an earlier one are dropped
        // before any picture is loaded here.
        eng::textureCache().clear();
        std::filesystem::create_directories(dir / "data" / "rank");
        // The manager is a singleton. Loading while the rank directory is still empty makes each
        // test begin with no records.
        ScreenShotManager::getInstance()->initManager();
    }
    void TearDown() override {
        // The pictures go first, so the reload on the next line finds no complete record and
        // leaves the singleton empty for the next test. Both steps need the fixture's directory
        // and platform, hence they run before GameFixture::TearDown().
        std::filesystem::remove_all(dir / "data");
        ScreenShotManager::getInstance()->initManager();
        eng::textureCache().clear();
        GameFixture::TearDown();
    }

    // A stored game in slot n: its score key and a picture of its own width, so pages can be told apart.
    void store(int slot, int score) {
        eng::platform().settings().setInt(kRankKeyPrefix + std::to_string(slot), score);
        eng::Image img = eng::Image::blank(10 + slot, 10);
        // A fatal assertion in a helper leaves only the helper; the calling test runs on with the
        // failure recorded.
        ASSERT_TRUE(eng::files().writeFileAtomic(snapshotPath(slot), eng::encodePng(img)));
    }
    std::string snapshotPath(int slot) const {
        return (dir / "data" / "rank" / ("rank_" + std::to_string(slot) + ".png")).string();
    }
    GalleryLayer* open() {
        auto layer = GalleryLayer::create();
        layer->setContentSize({320, 480});
        layer->onInitialize(LayerBase::LAYER_GALLERY);
        // The scene takes ownership of the layer, so the raw pointer is good only while the layer
        // stays in the scene.
        GalleryLayer* g = scene->addChild(std::move(layer), 10);
        g->showLayerFromRight(0);
        // Lets the entrance run out, since positions and scales measured during it would not be
        // the final ones.
        steps(60);
        return g;
    }
    static eng::Touch at(const eng::Node* n, eng::Vec2 shift = {}) {
        eng::Touch t;
        eng::Rect b = n->boundingBox();
        // The bounding box is in the parent's coordinates, so the parent does the conversion and
        // the node must have one. The shift is added afterwards, in world units: {0, 300} lands
        // 300 units above the node's centre.
        t.location = n->parent()->convertToWorldSpace({b.midX(), b.midY()}) + shift;
        return t;
    }
    static void tap(GalleryLayer* g, const eng::Node* button) {
        ASSERT_TRUE(g->onTouchBegin(at(button)));
        g->onTouchEnd(at(button));
    }
    // Page label, score label and the file the snapshot shows.
    static std::string page(GalleryLayer* g) {
        // Without a snapshot the last word is "none", as in "2/2 500 none". The two labels are not
        // checked for null, so this is only for a gallery with at least one record.
        std::string shown = g->getSnapShotNode() ? g->getSnapShotNode()->texture()->key() : "none";
        return g->getPageNode()->string() + " " + g->getScoreNode()->string() + " " +
               std::filesystem::path(shown).filename().string();
    }
};

TEST_F(GalleryLayerTest, EmptyGalleryShowsOnlyThePictureAndTheMessage) {
    GalleryLayer* g = open();
    EXPECT_EQ(g->getRecordCount(), 0);
    ASSERT_NE(g->getEmptyNode(), nullptr);
    ASSERT_NE(g->getEmptyLabel(), nullptr);
    EXPECT_EQ(g->getEmptyLabel()->string(), StringManager::getInstance()->getString("message_playdata"));
    EXPECT_TRUE(g->getEmptyNode()->isVisible());
    EXPECT_TRUE(g->getEmptyLabel()->isVisible());
    EXPECT_TRUE(g->getCloseButton()->isVisible());
    EXPECT_FLOAT_EQ(g->getEmptyNode()->scaleY(), g->getEmptyNode()->scaleX());
    // The message hangs from the picture's bottom edge.
    EXPECT_NEAR(g->getEmptyLabel()->boundingBox().maxY(), g->getEmptyNode()->boundingBox().minY(), 1e-3);
    // In an empty gallery the paging parts are not created at all, rather than hidden, so callers
    // must expect null from these getters.
    EXPECT_EQ(g->getPageNode(), nullptr);
    EXPECT_EQ(g->getScoreNode(), nullptr);
    EXPECT_EQ(g->getSnapShotNode(), nullptr);
    EXPECT_EQ(g->getLeftArrow(), nullptr);
    EXPECT_EQ(g->getRightArrow(), nullptr);
}

TEST_F(GalleryLayerTest, ReloadsOnOpeningAndOneGameHasNoArrows) {
    // Stored after the records were loaded at start-up: the gallery still finds it.
    store(1, 640);
    GalleryLayer* g = open();
    EXPECT_EQ(g->getRecordCount(), 1);
    EXPECT_EQ(page(g), "1/1 640 rank_1.png");
    EXPECT_EQ(g->getEmptyNode(), nullptr);
    EXPECT_EQ(g->getLeftArrow(), nullptr);
    // With a single page, wrapping in either direction leads back to page 1.
    g->nextPage();
    g->prevPage();
    EXPECT_EQ(g->getCurrentPage(), 1);
    // The snapshot fills the frame's width and returned to its own scale after the entrance.
    EXPECT_NEAR(g->getSnapShotNode()->boundingBox().size.width, g->getFrameNode()->boundingBox().size.width,
                1e-3);
    EXPECT_FLOAT_EQ(g->getSnapShotNode()->scaleY(), g->getSnapShotNode()->scaleX());
}

// Pictures of one pixel per unit (earlier versions) and of the frame's density both fill the frame.
TEST_F(GalleryLayerTest, OldAndSharpPicturesBothFillTheFrame) {
    for (auto [slot, w, h] : {std::tuple{1, 263, 167}, std::tuple{2, 1050, 665}}) {
        // Scores of 999 and 998 keep slot 1 ranked ahead of slot 2, so the page number in the loop
        // below matches the slot.
        eng::platform().settings().setInt(kRankKeyPrefix + std::to_string(slot), 1000 - slot);
        ASSERT_TRUE(
            eng::files().writeFileAtomic(snapshotPath(slot), eng::encodePng(eng::Image::blank(w, h))));
    }
    GalleryLayer* g = open();
    for (int page = 1; page <= 2; ++page) {
        eng::Rect shown = g->getSnapShotNode()->boundingBox();
        EXPECT_NEAR(shown.size.width, g->getFrameNode()->boundingBox().size.width, 1e-3) << page;
        // The two ratios are about 0.6350 and 0.6333. They differ by more than the tolerance of
        // 0.001, so showing the wrong picture would fail here too.
        EXPECT_NEAR(shown.size.height / shown.size.width, page == 1 ? 167.0 / 263 : 665.0 / 1050, 1e-3)
            << page;
        g->nextPage();
        steps(30);
    }
}

TEST_F(GalleryLayerTest, ArrowsPageRoundWithACrossFade) {
    store(1, 900);
    store(2, 500);
    store(3, 120);
    GalleryLayer* g = open();
    ASSERT_NE(g->getRightArrow(), nullptr);
    ASSERT_NE(g->getLeftArrow(), nullptr);
    EXPECT_TRUE(g->getRightArrow()->isVisible());
    EXPECT_EQ(page(g), "1/3 900 rank_1.png");

    // The old sprite can still be read during the cross-fade because the layer keeps it as a child
    // until the fade ends. After that this pointer must not be used.
    eng::Sprite* before = g->getSnapShotNode();
    tap(g, g->getRightArrow());
    eng::Sprite* after = g->getSnapShotNode();
    ASSERT_NE(after, before);
    EXPECT_EQ(page(g), "2/3 500 rank_2.png");
    // Half-way: the old picture fades out while the new one fades in; then only the new one is left.
    steps(5);
    EXPECT_GT(before->opacity(), 0);
    EXPECT_LT(before->opacity(), 255);
    EXPECT_GT(after->opacity(), 0);
    EXPECT_LT(after->opacity(), 255);
    EXPECT_TRUE(after->isVisible());
    // Counted while both pictures are present; the end of the fade must remove exactly one child.
    size_t children = g->children().size();
    steps(10);
    EXPECT_EQ(after->opacity(), 255);
    EXPECT_EQ(g->children().size(), children - 1);

    tap(g, g->getRightArrow());
    EXPECT_EQ(page(g), "3/3 120 rank_3.png");
    // No frames pass between these taps, so each one arrives while the previous cross-fade is
    // still running. The page, score and picture must change at once all the same.
    tap(g, g->getRightArrow());
    EXPECT_EQ(page(g), "1/3 900 rank_1.png");
    tap(g, g->getLeftArrow());
    EXPECT_EQ(page(g), "3/3 120 rank_3.png");
    steps(20);
}

TEST_F(GalleryLayerTest, ArrowSlidesOutWhilePressedAndAReleaseElsewhereKeepsThePage) {
    store(1, 900);
    store(2, 500);
    GalleryLayer* g = open();
    for (ArrowButtonNode* arrow : {g->getLeftArrow(), g->getRightArrow()}) {
        SCOPED_TRACE(arrow->getType());
        eng::Sprite* picture = arrow->getArrowNode();
        ASSERT_NE(picture, nullptr);
        eng::Vec2 centre = picture->position();
        // The expected slide is a tenth of the picture's width, away from the middle: a picture 40
        // units wide would move to x - 4 on the left arrow and x + 4 on the right.
        float outward = arrow->getType() == ArrowButtonNode::ARROW_LEFT ? -1.0f : 1.0f;
        ASSERT_TRUE(g->onTouchBegin(at(arrow)));
        steps(10);
        EXPECT_NEAR(picture->position().x, centre.x + outward * 0.1f * picture->boundingBox().size.width,
                    1e-3);
        EXPECT_NEAR(picture->position().y, centre.y, 1e-3);
        // The release lands 300 units above the arrow, so the press is dropped: the picture slides
        // back, the page stays and the touch state is cleared.
        g->onTouchEnd(at(arrow, {0, 300}));
        steps(10);
        EXPECT_NEAR(picture->position().x, centre.x, 1e-3);
        EXPECT_EQ(g->getCurrentPage(), 1);
        EXPECT_EQ(g->getTouchState(), GalleryLayer::TOUCH_NONE);
    }
    // A touch on nothing is not taken; close posts HIDE_GALLERY.
    eng::Touch nowhere;
    nowhere.location = {160, 5};
    EXPECT_FALSE(g->onTouchBegin(nowhere));
    int hidden = 0;
    eng::stage().events().addObserver(this, Events::HIDE_GALLERY, [&](const eng::Event&) { ++hidden; });
    tap(g, g->getCloseButton());
    EXPECT_EQ(hidden, 1);
    // The observer captures a local variable by reference, so it must be gone before the test
    // returns.
    eng::stage().events().removeAllObservers(this);
}

TEST_F(GalleryLayerTest, MissingPictureKeepsTheScoreAndLogsTheFullPath) {
    store(1, 900);
    store(2, 500);
    GalleryLayer* g = open();
    // Deleted after opening, when the record is already in the list. The page therefore still
    // exists and counts, and only loading its picture fails.
    std::filesystem::remove(snapshotPath(2));
    g->nextPage();
    EXPECT_EQ(g->getSnapShotNode(), nullptr);
    EXPECT_EQ(g->getPageNode()->string(), "2/2");
    EXPECT_EQ(g->getScoreNode()->string(), "500");
    EXPECT_EQ(countLog("Could not found thumb file : " + snapshotPath(2)), 1);
    // Back to a page with a picture: it fades in again.
    g->nextPage();
    ASSERT_NE(g->getSnapShotNode(), nullptr);
    steps(15);
    EXPECT_EQ(g->getSnapShotNode()->opacity(), 255);
}

TEST_F(GalleryLayerTest, TwelveStoredGamesShowTenPages) {
    // Scores fall from 1200 in slot 1 to 100 in slot 12, so slots are already in rank order. Only
    // ten pages are shown, which makes the last one slot 10 with 1300 - 1000 = 300.
    for (int n = 1; n <= 12; ++n)
        store(n, 1300 - 100 * n);
    GalleryLayer* g = open();
    EXPECT_EQ(g->getRecordCount(), 10);
    // Going back from page 1 must wrap to page 10, not to the twelfth stored game.
    g->prevPage();
    EXPECT_EQ(page(g), "10/10 300 rank_10.png");
    g->nextPage();
    EXPECT_EQ(page(g), "1/10 1200 rank_1.png");
}

} // namespace

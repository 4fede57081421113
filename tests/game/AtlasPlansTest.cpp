// The pop-ups' page is planned for what one screen shows at once: each screen's pictures, taken in once
// the screen before has let go of its own, fit the page its plan opened without growing it, in either
// language and at frame sizes that keep the pictures whole or smaller.

#include "GameFixture.h"

#include "AppDelegate.h"
#include "GameConstants.h"
#include "HelpLayer.h"

#include "engine/core/Texture.h"
#include "engine/core/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

class AtlasPlans : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        if (!std::filesystem::exists(std::string(SLIDETOWN_RES_ROOT) + "/res/HDR/atlas.txt"))
            GTEST_SKIP() << "generated resources missing";
        eng::files().setResourceRoot(SLIDETOWN_RES_ROOT);
        maxSide = eng::textureAtlas().maxPageSide();
        eng::textureAtlas().setMaxPageSide(8192);
        eng::textureCache().clear();
    }
    void TearDown() override {
        eng::textureCache().clear();
        eng::textureCache().setAtlasGroups({});
        eng::textureAtlas().clearPlans();
        eng::textureAtlas().setMaxPageSide(maxSide);
        GameFixture::TearDown();
    }
    // The launch's set-up of the resource set and the pages for a frame of that size.
    void launch(eng::Size frame, bool korean) {
        eng::stage().setFrameSize(frame);
        eng::stage().setDesignResolution({320, 480});
        auto set = AppDelegate::resourceSetForHeight(frame.height);
        eng::stage().setContentScaleFactor(set.contentScale);
        std::vector<std::string> paths;
        if (korean) paths.push_back(std::string(set.folder) + "/" + kKoreanArtFolder);
        paths.push_back(set.folder);
        eng::files().setSearchPaths(paths);
        eng::textureCache().setAtlasGroups(AppDelegate::atlasGroups());
        eng::textureCache().planPages("atlas.txt", AppDelegate::atlasPlans(korean),
                                      AppDelegate::atlasLabelRoom());
    }
    // A picture of the set, decoded and in its page.
    std::shared_ptr<eng::Texture> take(const std::string& name) {
        auto tex = eng::textureCache().load(name);
        if (tex) eng::textureAtlas().adopt(*tex);
        return tex;
    }
    // Pixels drawn at run time next to `near` (labels, a game's picture), `size` in design units.
    std::shared_ptr<eng::Texture> drawn(const std::string& key, eng::Size size, eng::Texture* near) {
        const float s = std::max(1.0f, eng::stage().scale());
        eng::Image pixels = eng::Image::blank(static_cast<int>(std::ceil(size.width * s)),
                                              static_cast<int>(std::ceil(size.height * s)));
        std::fill(pixels.pixels.begin(), pixels.pixels.end(), 255);
        auto tex = std::make_shared<eng::Texture>(key, std::move(pixels));
        eng::textureAtlas().adopt(*tex, near);
        return tex;
    }
    int maxSide = 0;
};

TEST_F(AtlasPlans, EachScreensPopUpPicturesFitThePopUpsPageWithoutGrowingIt) {
    const std::vector<std::string> shared{
        "ui/frame_popup.png",          "ui/frame_overlay.png",    "ui/frame_button_left.png",
        "ui/frame_button_right.png",   "ui/frame_button_up.png",  "ui/frame_button_down.png",
        "ui/icon_close.png",           "ui/button_scale.png",     "ui/button_switch_frame.png",
        "ui/button_switch_switch.png", "ui/pannel_scale_base.png"};
    struct Screen {
        const char* what;
        std::vector<std::string> pictures;
        // A game's picture in the gallery.
        bool snapshot = false;
    };
    for (eng::Size frame : {eng::Size{1080, 1920}, eng::Size{900, 1600}, eng::Size{1440, 2560}})
        for (bool korean : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(frame.width)) + (korean ? " ko" : " en"));
            launch(frame, korean);
            const std::vector<Screen> screens{{"result screens",
                                               {"ui/title_gameclear.png", "ui/title_gameover.png",
                                                "ui/record_ribbon.png", "effects/firework.png"}},
                                              {"help", {HelpLayer::getPictureName(korean)}},
                                              {"gallery", {"ui/arrow_left.png", "ui/arrow_right.png"}, true},
                                              {"empty gallery", {"ui/thumb_gallery_empty.png"}}};
            // The board keeps the level-up's frames once a game has begun.
            std::vector<std::shared_ptr<eng::Texture>> kept{take("ui/frame_levelup.png")};
            ASSERT_TRUE(kept.front() && kept.front()->isPacked());
            eng::Texture* page = kept.front()->page();
            const long grown = eng::textureAtlas().growths();
            for (const Screen& screen : screens) {
                SCOPED_TRACE(screen.what);
                std::vector<std::shared_ptr<eng::Texture>> shown;
                for (const std::string& name : shared)
                    shown.push_back(take(name));
                for (const std::string& name : screen.pictures)
                    shown.push_back(take(name));
                // The most labels at once: the level-up's title and comment and the high-score line.
                for (eng::Size label : {eng::Size{228, 25}, eng::Size{228, 21}, eng::Size{188, 25}})
                    shown.push_back(drawn(eng::TextureCache::kLabelKey, label, page));
                if (screen.snapshot) shown.push_back(drawn("/data/rank/1.png", {262.5f, 173.5f}, page));
                for (const auto& tex : shown) {
                    ASSERT_TRUE(tex);
                    // Pictures too large to share a page are drawn alone.
                    if (tex->isPacked()) {
                        EXPECT_EQ(tex->page(), page) << tex->key();
                    }
                }
                EXPECT_EQ(eng::textureAtlas().growths(), grown);
            }
            kept.clear();
            eng::textureCache().clear();
        }
}

// While a city's buildings jump to the next level, some still show the level before and the
// pictures of the one after are loaded ahead: three levels, with every reward's picture, the dust and
// the lots, fit the city's page as they come, without growing it.
TEST_F(AtlasPlans, ACitysPicturesOfThreeLevelsAtOnceFitItsPageWithoutGrowingIt) {
    namespace fs = std::filesystem;
    launch({1080, 1920}, false);
    const std::string root = std::string(SLIDETOWN_RES_ROOT) + "/res/HDR/";
    // Every picture of the set under one of the prefixes, by name.
    auto under = [&](const std::vector<std::string>& prefixes) {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            std::string name = fs::relative(entry.path(), root).string();
            if (entry.path().extension() != ".png") continue;
            for (const std::string& prefix : prefixes)
                if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> kept{"envs/",          "vehicles/",     "items/",
                                        "effects/build/", "fields/basic/", "buildings/basic/build_"};
    for (int level : {5, 9}) {
        SCOPED_TRACE("around level " + std::to_string(level));
        std::vector<std::shared_ptr<eng::Texture>> shown;
        const long grown = eng::textureAtlas().growths();
        for (int l = level - 1; l <= level + 1; ++l)
            for (const std::string& name : under({"buildings/basic/" + std::to_string(l) + "f_"}))
                shown.push_back(take(name));
        for (const std::string& name : under(kept))
            shown.push_back(take(name));
        ASSERT_GT(shown.size(), 24u);
        const eng::Texture* page = shown.front()->page();
        for (const auto& tex : shown) {
            ASSERT_TRUE(tex && tex->isPacked()) << tex->key();
            EXPECT_EQ(tex->page(), page) << tex->key();
        }
        EXPECT_EQ(eng::textureAtlas().growths(), grown);
        shown.clear();
        eng::textureCache().clear();
    }
}

} // namespace

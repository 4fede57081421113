// Every text of the pop-ups, in both languages and with the shipped fonts, fits the box of its label:
// no line runs past the box, no word is broken inside, and the lines fit the box's height. Measured
// on a 9:16 phone (270 × 480 design units visible), where the pop-ups are narrowest for their height.

#include "GameFixture.h"

#include "CityManager.h"
#include "GalleryLayer.h"
#include "GameClearLayer.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "GameOptionLayer.h"
#include "GameOverLayer.h"
#include "LevelUpLayer.h"
#include "MainOptionLayer.h"
#include "MessageBoxLayer.h"
#include "RewardData.h"
#include "RewardManager.h"
#include "ScoreManager.h"
#include "ScreenShotManager.h"
#include "StringManager.h"

#include "engine/core/Font.h"
#include "engine/core/Label.h"

#include <functional>
#include <sstream>

namespace {

class ScreenTextsTest : public GameFixture, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        eng::files().setResourceRoot(SLIDETOWN_RES_ROOT);
        eng::files().setSearchPaths({"res/HDR"});
        korean = std::string(GetParam()) == "ko";
        eng::platform().setDevice(std::make_unique<eng::FixedDevice>(GetParam()));
        GameManager::getInstance()->setKorean(korean);
        StringManager::getInstance()->initManager();
        CityManager::getInstance()->initManager();
        RewardManager::getInstance()->initManager();
        ScreenShotManager::getInstance()->initManager();
        bold = eng::Font::load(kFontBold);
        pixel = eng::Font::load(kFontPixel);
        ASSERT_TRUE(bold && pixel);
    }
    void TearDown() override {
        GameManager::getInstance()->setKorean(false);
        eng::platform().setDevice(std::make_unique<eng::FixedDevice>("en"));
        StringManager::getInstance()->initManager();
        GameFixture::TearDown();
    }

    template <class T> T* make(const std::function<void(T&)>& init) {
        auto layer = T::create();
        layer->setContentSize(kVisible);
        init(*layer);
        return scene->addChild(std::move(layer), 10);
    }

    // Checks every boxed label under `root`; `spacing` gives a label's extra line spacing.
    void checkLabels(eng::Node* root, const std::string& where, int maxLines = 0,
                     const std::function<float(const eng::Label*)>& spacing = {}) {
        for (eng::Node* child : root->children()) {
            checkLabels(child, where, maxLines, spacing);
            auto* label = dynamic_cast<eng::Label*>(child);
            if (!label || label->string().empty() || label->dimensions().width <= 0) continue;
            checkLabel(*label, where, maxLines, spacing ? spacing(label) : 0);
        }
    }
    // `share` of the box's width is what the text may use.
    void checkLabel(const eng::Label& label, const std::string& where, int maxLines, float spacing,
                    float share = 1) {
        const std::string& text = label.string();
        bool digits = text.find_first_not_of("0123456789/") == std::string::npos;
        const eng::Font& font = digits ? *pixel : *bold;
        eng::Size box = label.dimensions();
        box.width *= share;
        float size = label.fontSize();
        SCOPED_TRACE(where + ": \"" + text + "\" at " + std::to_string(size) + " in " +
                     std::to_string(box.width) + " x " + std::to_string(box.height));
        std::istringstream words(text);
        for (std::string word; words >> word;)
            EXPECT_LE(font.layout(word, size, 0, 0).width, box.width) << "word too wide: " << word;
        auto l = font.layout(text, size, box.width, spacing);
        // Score boxes are one font size tall: digits have no descent, so only one line counts there.
        if (digits) {
            EXPECT_EQ(l.lines.size(), 1u);
        } else if (box.height > 0) {
            EXPECT_LE(l.height, box.height + 0.5f) << l.lines.size() << " lines";
        }
        if (maxLines > 0) {
            EXPECT_LE(static_cast<int>(l.lines.size()), maxLines)
                << "needs " << font.layout(text, size, 0, 0).width << " of " << box.width;
        }
    }

    static constexpr eng::Size kVisible{270, 480};
    bool korean = false;
    std::shared_ptr<eng::Font> bold, pixel;
};

TEST_P(ScreenTextsTest, LevelUpBannersOfEveryCityAndLevel) {
    for (int city : {1, 2, 3}) {
        GameManager::getInstance()->setCityType(city);
        int limit = RewardManager::getInstance()->getLimitLevel(city);
        ASSERT_GT(limit, 0);
        for (int level = 1; level <= limit; ++level) {
            auto* banner =
                make<LevelUpLayer>([&](LevelUpLayer& l) { l.onInitialize(LayerBase::LAYER_LEVELUP, level); });
            ASSERT_NE(banner->getCommentNode(), nullptr);
            // One line only: a second line would run onto the frame's lower border. The box ends on
            // the frame's right border, so the text keeps clear of its last few percent.
            std::string key = RewardManager::getInstance()->getData(city, level)->getRewardDesc();
            checkLabel(*banner->getTitleNode(), key + " title", 1, 0, 0.95f);
            checkLabel(*banner->getCommentNode(), key, 1, 0, 0.95f);
            banner->removeFromParent();
        }
    }
}

TEST_P(ScreenTextsTest, QuestionsResultsOptionsAndTheEmptyGallery) {
    for (const char* key : {"message_exit", "message_restart", "message_quit"}) {
        auto* box = make<MessageBoxLayer>([&](MessageBoxLayer& m) {
            m.onInitialize(LayerBase::LAYER_MESSAGEBOX, MessageBoxLayer::MESSAGEBOX_YESNO,
                           StringManager::getInstance()->getString(key), {}, {});
        });
        checkLabels(box, key, 0,
                    [box](const eng::Label* l) { return l == box->getMessageNode() ? 9.0f : 0.0f; });
        box->removeFromParent();
    }
    for (int kind : {MessageBoxLayer::MESSAGEBOX_CLOSE, MessageBoxLayer::MESSAGEBOX_OK,
                     MessageBoxLayer::MESSAGEBOX_OKCANCEL}) {
        auto* box = make<MessageBoxLayer>(
            [&](MessageBoxLayer& m) { m.onInitialize(LayerBase::LAYER_MESSAGEBOX, kind, "?", {}, {}); });
        checkLabels(box, "message box " + std::to_string(kind));
        box->removeFromParent();
    }

    // A new best score shows the badge text.
    ScoreManager::getInstance()->resetScore();
    ScoreManager::getInstance()->increaseScore(ScoreManager::getInstance()->getBestScore() + 123456);
    checkLabels(make<GameOverLayer>([](GameOverLayer& l) { l.onInitialize(LayerBase::LAYER_GAMEOVER); }),
                "game over");
    checkLabels(make<GameClearLayer>([](GameClearLayer& l) { l.onInitialize(LayerBase::LAYER_GAMECLEAR); }),
                "game clear");
    ScoreManager::getInstance()->resetScore();

    checkLabels(
        make<GameOptionLayer>([](GameOptionLayer& l) { l.onInitialize(LayerBase::LAYER_GAMEOPTION); }),
        "game options");
    checkLabels(
        make<MainOptionLayer>([](MainOptionLayer& l) { l.onInitialize(LayerBase::LAYER_MAINOPTION); }),
        "main options");
    auto* gallery = make<GalleryLayer>([](GalleryLayer& l) { l.onInitialize(LayerBase::LAYER_GALLERY); });
    ASSERT_NE(gallery->getEmptyLabel(), nullptr);
    checkLabels(gallery, "empty gallery", 0,
                [gallery](const eng::Label* l) { return l == gallery->getEmptyLabel() ? 9.0f : 0.0f; });
    // The message's box, which its lines fit, keeps clear of the frame's rim on both sides.
    ASSERT_NE(gallery->getFrameNode(), nullptr);
    const eng::Rect frame = gallery->getFrameNode()->boundingBox();
    const eng::Rect text = gallery->getEmptyLabel()->boundingBox();
    EXPECT_GE(text.minX() - frame.minX(), 0.05f * frame.size.width);
    EXPECT_GE(frame.maxX() - text.maxX(), 0.05f * frame.size.width);
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenTextsTest, testing::Values("en", "ko"));

} // namespace

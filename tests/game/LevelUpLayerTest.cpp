// The level-up banner: its number, its description text and the close that follows six seconds on.

#include "GameFixture.h"

#include "GameConstants.h"
#include "GameManager.h"
#include "LevelUpLayer.h"
#include "RewardManager.h"

namespace {

// For the levels in range the number is 2 to the power of level + 1, so level 1 gives 4 and level
// 10 gives 2048. Levels outside 1 to 11, here 0, 12 and -3, give 2.
TEST(LevelUpText, NumberOfALevel) {
    const std::pair<int, int> rows[] = {{1, 4}, {2, 8}, {10, 2048}, {11, 4096}, {0, 2}, {12, 2}, {-3, 2}};
    for (auto [level, number] : rows)
        EXPECT_EQ(LevelUpLayer::getLevelNumber(level), number) << level;
    // The second marker stays in the text, because only the first one is replaced.
    EXPECT_EQ(LevelUpLayer::getTitleText("Made {numbers}! {numbers}", 64), "Made 64! {numbers}");
    EXPECT_EQ(LevelUpLayer::getTitleText("No marker", 64), "No marker");
}

TEST(LevelUpText, LineMarkerIsRemovedAndShrinksTheText) {
    // Here too only the first marker goes. A text with a marker gets 42.5 whatever the flag says;
    // without one the flag decides between 46.5 and 50.
    EXPECT_EQ(LevelUpLayer::getCommentText("a{line}b{line}", 100, false),
              std::make_pair(std::string("ab{line}"), 42.5f));
    EXPECT_EQ(LevelUpLayer::getCommentText("a{line}b", 100, true).second, 42.5f);
    EXPECT_FLOAT_EQ(LevelUpLayer::getCommentText("ab", 100, false).second, 46.5f);
    EXPECT_FLOAT_EQ(LevelUpLayer::getCommentText("ab", 100, true).second, 50.0f);
}

class LevelUpLayerTest : public GameFixture {};

TEST_F(LevelUpLayerTest, ClosesSixSecondsAfterItsShowTellingWhetherItWasTheLastLevel) {
    RewardManager::getInstance()->initManager();
    for (int city : {1, 2, 3}) {
        GameManager::getInstance()->setCityType(city);
        int limit = RewardManager::getInstance()->getLimitLevel(city);
        ASSERT_EQ(limit, 11);
        for (int level : {1, 10, 11}) {
            SCOPED_TRACE(std::to_string(city) + "/" + std::to_string(level));
            std::vector<bool> posted;
            // The observer writes into a vector local to this pass, so it has to be removed before
            // the pass ends.
            eng::stage().events().addObserver(this, Events::HIDE_LEVELUP,
                                              [&](const eng::Event& e) { posted.push_back(e.boolValue()); });
            auto layer = LevelUpLayer::create();
            layer->setContentSize({320, 480});
            layer->onInitialize(LayerBase::LAYER_LEVELUP, level);
            LevelUpLayer* l = scene->addChild(std::move(layer));
            EXPECT_NE(l->getCommentNode(), nullptr);
            l->showLayerFromUp(0);
            // At 60 frames a second six seconds are 360 frames. One frame starts the show and 359
            // more stop just short of the close.
            steps(1 + 359);
            EXPECT_TRUE(posted.empty());
            steps(2);
            ASSERT_EQ(posted.size(), 1u);
            // Of the levels tried only 11 equals the limit, so only its close carries true.
            EXPECT_EQ(posted[0], level == limit);
            EXPECT_TRUE(l->getTitleNode()->isVisible());
            eng::stage().events().removeAllObservers(this);
            l->removeFromParent();
        }
    }
}

} // namespace

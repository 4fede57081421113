// The option screens: the switches follow the stored options across screens, and a press that
// slides off a switch changes nothing.

#include "GameFixture.h"

#include "AudioManager.h"
#include "GameOptionLayer.h"
#include "MainOptionLayer.h"
#include "PopupButtonNode.h"
#include "SwitchButtonNode.h"
#include "TextButtonNode.h"

namespace {

class OptionLayerTest : public GameFixture {
protected:
    // The layer's kind follows from its type at compile time, so a test names only the class it
    // wants.
    template <class T> T* make() {
        auto layer = T::create();
        layer->setContentSize(eng::stage().visibleSize());
        layer->onInitialize(std::is_same_v<T, GameOptionLayer> ? LayerBase::LAYER_GAMEOPTION
                                                               : LayerBase::LAYER_MAINOPTION);
        return scene->addChild(std::move(layer), 10);
    }
    // The shift is added in world coordinates after the conversion. It is zero by default, which
    // gives the node's centre.
    static eng::Touch at(const eng::Node* n, eng::Vec2 shift = {}) {
        eng::Touch t;
        eng::Rect b = n->boundingBox();
        t.location = n->parent()->convertToWorldSpace({b.midX(), b.midY()}) + shift;
        return t;
    }
};

TEST_F(OptionLayerTest, SoundSwitchedOffOnOneScreenShowsOffOnTheOther) {
    // The setting lives in a singleton that outlasts the test, so it starts from a known value
    // here and is put back at the end.
    AudioManager::getInstance()->enableAudio(true);
    GameOptionLayer* game = make<GameOptionLayer>();
    SwitchButtonNode* sfx = game->getAudioSwitch();
    EXPECT_EQ(sfx->getState(), SwitchButtonNode::STATE_ON);

    // Slides off before release: nothing changes.
    EXPECT_TRUE(game->onTouchBegin(at(sfx)));
    // The release is 200 units above the switch and so misses it; the option has to stay on.
    game->onTouchEnd(at(sfx, {0, 200}));
    EXPECT_TRUE(AudioManager::getInstance()->isEnableAudio());

    EXPECT_TRUE(game->onTouchBegin(at(sfx)));
    game->onTouchEnd(at(sfx));
    EXPECT_FALSE(AudioManager::getInstance()->isEnableAudio());
    game->removeFromParent();

    MainOptionLayer* mainOptions = make<MainOptionLayer>();
    // This screen is created only after the change, so it must read its switch from the stored
    // option.
    EXPECT_EQ(mainOptions->getAudioSwitch()->getState(), SwitchButtonNode::STATE_OFF);
    EXPECT_EQ(mainOptions->getTextButtons().size(), 2u);
    AudioManager::getInstance()->enableAudio(true);
}

TEST_F(OptionLayerTest, MusicOffStopsAndReleasesItAndOnRestartsTheSameTrack) {
    addSoundFiles({"music_track_01", "music_track_02", "music_track_03", "music_track_04"});
    auto* music = AudioManager::getInstance();
    music->enableMusic(true);
    music->nextMusic(0, ""); // a later track than the first, so a restart from track 1 would show
    ASSERT_FALSE(audio->played().empty());
    // The track now playing is remembered, to be compared with the one that starts after the music
    // is switched on again.
    std::string track = audio->played().back();
    MainOptionLayer* options = make<MainOptionLayer>();
    SwitchButtonNode* bgm = options->getMusicSwitch();
    ASSERT_EQ(bgm->getState(), SwitchButtonNode::STATE_ON);

    // Earlier calls are dropped, so that what follows was caused by the switch alone.
    audio->clearCalls();
    ASSERT_TRUE(options->onTouchBegin(at(bgm)));
    options->onTouchEnd(at(bgm));
    EXPECT_FALSE(music->isEnableMusic());
    ASSERT_FALSE(audio->calls().empty());
    // Stopping has to come first, before the tracks are released from the cache.
    EXPECT_EQ(audio->calls().front().op, "stop");
    int released = 0;
    // Each comparison adds 1 for a release and 0 for other calls, so the sum counts the releases.
    for (auto& c : audio->calls())
        released += c.op == "uncache";
    EXPECT_GT(released, 0);
    EXPECT_TRUE(audio->played().empty());

    ASSERT_TRUE(options->onTouchBegin(at(bgm)));
    options->onTouchEnd(at(bgm));
    EXPECT_TRUE(music->isEnableMusic());
    // Comparing the whole list also shows that the track was started exactly once.
    EXPECT_EQ(audio->played(), std::vector<std::string>{track});
}

TEST_F(OptionLayerTest, TextButtonsStackBelowTheCloseButton) {
    GameOptionLayer* game = make<GameOptionLayer>();
    const auto& texts = game->getTextButtons();
    ASSERT_EQ(texts.size(), 3u);
    // The first text button touches the close button without a gap; the ones after it keep a
    // distance.
    EXPECT_NEAR(texts[0]->boundingBox().maxY(), game->getCloseButton()->boundingBox().minY(), 1e-3);
    for (size_t i = 1; i < texts.size(); ++i) {
        eng::Rect prev = texts[i - 1]->boundingBox(), cur = texts[i]->boundingBox();
        // The gap is 0.15 of a button's height, so buttons 40 high would stand 6 apart.
        EXPECT_NEAR(cur.maxY(), prev.minY() - 0.15f * cur.size.height, 1e-3);
    }
    std::vector<int> ids;
    game->showLayerFromDown(0);
    steps(60);
    for (auto& info : game->getButtonInfos())
        ids.push_back(info.id);
    // The list is compared in order, so a part that is added, dropped or moved fails here.
    EXPECT_EQ(ids, (std::vector<int>{12, 4, 21, 23, 24, 31, 32}));
}

} // namespace

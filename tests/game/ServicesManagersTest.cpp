// Audio options and music rotation, strings by language, and the best score.

#include "GameFixture.h"

#include "AppDelegate.h"
#include "AudioManager.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "MainScene.h"
#include "RewardManager.h"
#include "ScoreManager.h"
#include "ScreenShotManager.h"
#include "StringManager.h"

#include "engine/platform/Platform.h"
#include "engine/platform/PropertyList.h"

#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Track numbers count from 1 and this list from 0, so track n is `kTrackStems[n - 1]`. The order
// of the names is therefore part of what the rotation test checks.
std::vector<std::string> kTrackStems = {"music_track_01", "music_track_02", "music_track_03",
                                        "music_track_04"};

// The sound files are put in place first, then the manager is set back to its starting state. The
// helpers keep nothing of their own: they read the calls recorded by `audio`, so `clearCalls()`
// also makes them forget earlier tracks.
class AudioManagerTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        addSoundFiles({"muted", "move", "merge", "popup"});
        addSoundFiles(kTrackStems);
        // The instance is shared by the whole process, so what one test leaves in it would reach
        // the next. Assigning a new value replaces the contents while the pointer stays good.
        am = AudioManager::getInstance();
        // A fresh manager state: track 1, not paused by the game.
        *am = AudioManager();
    }
    // Ends the playback of the current music track as the device would.
    int currentMusicId() const {
        // The scan runs to the end of the record, so the newest music playback wins. The result is
        // -1 when no music was played since the record was last cleared.
        int id = -1;
        for (auto& c : audio->calls())
            if (c.op == "play" && c.path.find("music_track") != std::string::npos) id = c.id;
        return id;
    }
    // Ending a track takes two steps: `finish` ends the playback, and `dispatchCompletions`
    // delivers that news. The next track can be looked up as soon as this returns.
    void finishCurrentTrack() {
        audio->finish(currentMusicId());
        audio->dispatchCompletions();
    }
    // `rfind` with position 0 can match just at the start, which makes it a prefix test. The
    // result is empty when no music was played.
    std::string lastMusic() const {
        std::string last;
        for (auto& s : playedStems())
            if (s.rfind("music_track", 0) == 0) last = s;
        return last;
    }
    AudioManager* am = nullptr;
};

} // namespace

// Index 14 plays "move", while 0, 38, -1 and 19 all end up at "muted". An index without a sound
// thus still makes a playback call, unlike a switched-off option or a missing file, which make
// none.
TEST_F(AudioManagerTest, EffectsFollowTheTableAndTheOption) {
    am->playAudio(14);
    am->playAudio(0);
    am->playAudio(38);
    am->playAudio(-1);
    am->playAudio(19); // no sound of its own
    EXPECT_EQ(playedStems(), (std::vector<std::string>{"move", "muted", "muted", "muted", "muted"}));

    audio->clearCalls();
    am->enableAudio(false);
    am->playAudio(15);
    EXPECT_TRUE(audio->calls().empty());
    // The default passed here is true, so a result of false proves that the option was really
    // stored.
    EXPECT_FALSE(eng::platform().settings().getBool(kOptionAudio, true));

    am->enableAudio(true);
    am->playAudio(12); // "gameover" has no file here: skipped silently
    EXPECT_TRUE(audio->calls().empty());
}

// Each finished track starts the next, from 1 up to 4. When the fourth ends, four cached sounds
// are released first and the round starts again at track 1.
TEST_F(AudioManagerTest, TracksRotateAndReleaseAfterTheFourth) {
    am->playMusic(1);
    for (int expected : {2, 3, 4}) {
        finishCurrentTrack();
        EXPECT_EQ(lastMusic(), kTrackStems[static_cast<size_t>(expected - 1)]);
    }
    // The id has to be taken before the record is cleared, because `currentMusicId` searches that
    // record and would give -1 afterwards.
    int fourth = currentMusicId();
    audio->clearCalls();
    audio->finish(fourth);
    audio->dispatchCompletions();
    // Four releases and at least one new playback make five calls. The assertion also keeps the
    // indexing below inside the list.
    ASSERT_GE(audio->calls().size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(audio->calls()[static_cast<size_t>(i)].op, "uncache");
    EXPECT_EQ(lastMusic(), "music_track_01");
}

// Two finished tracks lead from 1 to 3. `playMusic()` without a number then takes up the manager's
// current track, which has to survive both the stop and the time the option is off.
TEST_F(AudioManagerTest, MusicOffDuringTrackThreeThenOnRestartsTrackThree) {
    am->playMusic(1);
    finishCurrentTrack();
    finishCurrentTrack();
    ASSERT_EQ(lastMusic(), "music_track_03");
    am->enableMusic(false);
    am->stopMusic();
    audio->clearCalls();
    am->playMusic(); // off: nothing
    EXPECT_TRUE(audio->calls().empty());
    am->enableMusic(true);
    am->playMusic();
    EXPECT_EQ(lastMusic(), "music_track_03");
    // Stopping never completes, so the rotation did not move on.
    EXPECT_EQ(am->getCurrentTrack(), 3);
}

// The argument tells who asks: false is the game, true is the system. A pause made by the game
// outlasts a system resume, while a pause made by the system alone is lifted by it.
TEST_F(AudioManagerTest, PauseAndResumeBetweenGameAndSystem) {
    am->playMusic(1);
    // Starting the track is the latest thing recorded, so the last call carries the id whose pause
    // state is followed through the rest of the test.
    int id = audio->calls().back().id;
    // A result screen pauses; the app goes away and comes back: still paused.
    am->pauseMusic(false);
    am->pauseMusic(true);
    am->resumeMusic(true);
    EXPECT_TRUE(audio->isPaused(id));
    EXPECT_TRUE(am->isPausedMusic());
    // The screen closes: music resumes.
    am->resumeMusic(false);
    EXPECT_FALSE(audio->isPaused(id));
    EXPECT_FALSE(am->isPausedMusic());
    // Background and back with no screen: resumes where it was.
    am->pauseMusic(true);
    EXPECT_TRUE(audio->isPaused(id));
    am->resumeMusic(true);
    EXPECT_FALSE(audio->isPaused(id));
    // Music off at the time of a resume: the flag clears, nothing resumes.
    am->pauseMusic(false);
    // The option goes off between the pause and the resume. The manager's own flag and the
    // device's state then differ: the flag is cleared while the playback stays paused.
    am->enableMusic(false);
    am->resumeMusic(false);
    EXPECT_FALSE(am->isPausedMusic());
    EXPECT_TRUE(audio->isPaused(id));
}

using StringManagerTest = GameFixture;

// Device language "ko" reads kr.xml, and "fr", which has no file of its own here, reads en.xml.
// The language takes effect at `initManager`, so it is called after each change of device.
TEST_F(StringManagerTest, LanguageChoosesTheFileAndMissingKeysLog) {
    std::filesystem::create_directories(dir / "res" / "locales");
    auto write = [&](const char* file, const char* value) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the manager reads it.
        std::ofstream(dir / "res" / "locales" / file)
            << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>button_ok</key><string>" << value
            << "</string><key>empty</key><string></string></dict></plist>";
    };
    write("en.xml", "OK");
    write("kr.xml", "확인");
    auto* sm = StringManager::getInstance();

    eng::platform().setDevice(std::make_unique<eng::FixedDevice>("ko"));
    sm->initManager();
    EXPECT_EQ(sm->getString("button_ok"), "확인");

    eng::platform().setDevice(std::make_unique<eng::FixedDevice>("fr"));
    sm->initManager();
    EXPECT_EQ(sm->getString("button_ok"), "OK");
    EXPECT_EQ(sm->getString("nothing_here"), "");
    EXPECT_EQ(countLog("Could not found string data : nothing_here"), 1);
    EXPECT_EQ(sm->getString(""), "");
    // The line logged for `nothing_here` begins with this same text. The count of 1 therefore
    // depends on `countLog` not accepting a mere part of a line.
    EXPECT_EQ(countLog("Could not found string data : "), 1);
    EXPECT_EQ(sm->getString("empty"), "");

    // A missing file leaves the keys in place of the texts, and says so once.
    std::filesystem::remove_all(dir / "res" / "locales");
    // The device still speaks "fr", which is why the file reported as missing is en.xml.
    sm->initManager();
    EXPECT_EQ(sm->getString("button_ok"), "button_ok");
    EXPECT_EQ(sm->getString("empty"), "empty");
    EXPECT_EQ(countLog("Could not found file : res/locales/en.xml"), 1);
}

// Every English key has to be in the Korean file, and both files have to be of equal size.
// Together this rules out extra keys on either side, so a new text must be added to both.
TEST_F(StringManagerTest, ShippedLocalesHoldTheSameKeys) {
    std::string root = SLIDETOWN_SOURCE_DIR "/res/locales/";
    auto en = eng::readPropertyList(root + "en.xml");
    auto kr = eng::readPropertyList(root + "kr.xml");
    ASSERT_TRUE(en && kr);
    for (auto& [key, value] : *en)
        EXPECT_TRUE(kr->count(key)) << key;
    EXPECT_EQ(en->size(), kr->size());
    for (const char* key : {"gamename", "text_levelup", "message_exit", "message_share", "reward_base_11",
                            "reward_farm_11", "reward_build_11", "button_bgm"})
        EXPECT_FALSE(en->at(key).empty()) << key;
    // The placeholder has to stay literally the same in both languages; a translated or dropped
    // `{numbers}` fails here.
    EXPECT_NE(en->at("text_levelup").find("{numbers}"), std::string::npos);
    EXPECT_NE(kr->at("text_levelup").find("{numbers}"), std::string::npos);
}

class ScoreManagerTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Both managers are shared between tests. The score goes back to zero and the gallery is
        // loaded again from the empty directory, so no best score is carried over from an earlier
        // test.
        ScoreManager::getInstance()->resetScore();
        ScreenShotManager::getInstance()->initManager(); // empty writable dir: no records
    }
    // A gallery whose best record scored `score`.
    void galleryBest(int score) {
        // The picture and its score are stored apart, one as a file and one as a setting. Both are
        // written before `initManager` loads the gallery again.
        std::filesystem::create_directories(dir / "data" / "rank");
        eng::files().writeFileAtomic((dir / "data" / "rank" / "rank_1.png").string(), "png");
        eng::platform().settings().setInt("rank_record_1", score);
        ScreenShotManager::getInstance()->initManager();
    }
};

// The sums run 4, then 4 + 8 = 12, each stored as the best at once. Taking off 100 stops at 0
// instead of going negative and does not undo the high score; `resetScore` does.
TEST_F(ScoreManagerTest, FirstMergeOfANewInstallSetsTheBest) {
    auto* sm = ScoreManager::getInstance();
    sm->increaseScore(4);
    EXPECT_EQ(sm->getCurScore(), 4);
    EXPECT_TRUE(sm->isHighScore());
    EXPECT_EQ(eng::platform().settings().getInt(kBestScoreKey, 0), 4);
    sm->increaseScore(8);
    EXPECT_EQ(eng::platform().settings().getInt(kBestScoreKey, 0), 12);
    sm->increaseScore(-100);
    EXPECT_EQ(sm->getCurScore(), 0);
    EXPECT_TRUE(sm->isHighScore());
    sm->resetScore();
    EXPECT_FALSE(sm->isHighScore());
    EXPECT_EQ(sm->getCurScore(), 0);
}

// The larger of the stored best and the gallery's best counts: 5000 against 3000, later 7000
// against 5000. A score of 4000 and then 6000 stays below the one in force each time.
TEST_F(ScoreManagerTest, GalleryBestCountsAndTheBestNeverGoesDown) {
    auto* sm = ScoreManager::getInstance();
    eng::platform().settings().setInt(kBestScoreKey, 3000);
    galleryBest(5000);
    EXPECT_EQ(sm->getBestScore(), 5000);
    sm->increaseScore(4000);
    EXPECT_FALSE(sm->isHighScore());

    // A best reached in a game that was left before its end lives only in the store: it still counts.
    eng::platform().settings().setInt(kBestScoreKey, 7000);
    EXPECT_EQ(sm->getBestScore(), 7000);
    sm->increaseScore(2000); // 6000 < 7000
    EXPECT_FALSE(sm->isHighScore());
}

// A best passed on every move would sync the settings in every move's frame: the worker writes it,
// one write at a time, and the newest best set meanwhile follows the one under way.
TEST_F(ScoreManagerTest, TheWorkerWritesTheBestTheNewestLast) {
    // This worker runs nothing by itself. It queues the jobs until the test calls `runOne`, which
    // makes the time between posting a write and finishing it visible.
    struct HeldWorker : eng::Worker {
        void post(std::function<void()> work, std::function<void()> done) override {
            jobs.emplace_back(std::move(work), std::move(done));
        }
        void runOne() {
            // The job is moved out and erased before it runs, because `done` may post the next job
            // and so change the vector.
            auto [work, done] = std::move(jobs.front());
            jobs.erase(jobs.begin());
            work(), done();
        }
        std::vector<std::pair<std::function<void()>, std::function<void()>>> jobs;
    };
    auto held = std::make_unique<HeldWorker>();
    // `setWorker` takes over the ownership, so a plain pointer is kept to reach the queue
    // afterwards.
    HeldWorker* worker = held.get();
    eng::platform().setWorker(std::move(held));
    auto* sm = ScoreManager::getInstance();
    auto stored = [] { return eng::platform().settings().getInt(kBestScoreKey, 0); };
    sm->increaseScore(4);
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(sm->getBestScore(), 4) << "known at once";
    // The score goes from 4 to 12 to 28 while the write of 4 is still waiting. No second job is
    // queued meanwhile; finishing the first posts one for 28, and 12 is never written.
    sm->increaseScore(8);
    sm->increaseScore(16);
    ASSERT_EQ(worker->jobs.size(), 1u);
    worker->runOne();
    EXPECT_EQ(stored(), 4);
    ASSERT_EQ(worker->jobs.size(), 1u) << "the newest follows, the one between is dropped";
    worker->runOne();
    EXPECT_EQ(stored(), 28);
    EXPECT_TRUE(worker->jobs.empty());
    EXPECT_EQ(sm->getBestScore(), 28);
}

// The limits belong to the smaller set: a height of exactly 1024 still takes HD and 480 still
// takes SD, while 1025 and 481 move up. The scale is the set's own height over the design height
// of 480.
TEST(StartUp, ResourceSetFollowsTheFrameHeight) {
    struct Case {
        float height;
        const char* folder;
        float scale;
    };
    const Case cases[] = {{1920, "res/HDR", 2048.0f / 480},
                          {1025, "res/HDR", 2048.0f / 480},
                          {1024, "res/HD", 1024.0f / 480},
                          {481, "res/HD", 1024.0f / 480},
                          {480, "res/SD", 1.0f},
                          {200, "res/SD", 1.0f}};
    for (auto& c : cases) {
        auto set = AppDelegate::resourceSetForHeight(c.height);
        EXPECT_STREQ(set.folder, c.folder) << c.height;
        EXPECT_FLOAT_EQ(set.contentScale, c.scale) << c.height;
    }
}

using LaunchTest = GameFixture;

TEST_F(LaunchTest, LaunchSetsUpDisplayResourcesManagersAndTheScene) {
    std::filesystem::create_directories(dir / "res" / "locales");
    std::ofstream(dir / "res" / "locales" / "kr.xml")
        << "<plist version=\"1.0\"><dict><key>gamename</key><string>슬라이드타운</string></dict></plist>";
    eng::platform().setDevice(std::make_unique<eng::FixedDevice>("ko"));
    // The stage is replaced first, and then gets its frame size and application. Both must be
    // there before `launch`, which derives the resource set, the scale and the aspect ratio from
    // the size.
    eng::Stage::reset();
    eng::stage().setFrameSize({768, 1024});
    AppDelegate app;
    eng::stage().setApplication(&app);
    ASSERT_TRUE(eng::stage().launch());
    EXPECT_EQ(eng::stage().viewTitle(), "슬라이드타운");
    // Korean first: the pictures with words have Korean versions under the same names.
    EXPECT_EQ(eng::files().searchPaths(), (std::vector<std::string>{"res/HD/ko", "res/HD"}));
    EXPECT_FLOAT_EQ(eng::stage().contentScaleFactor(), 1024.0f / 480);
    EXPECT_EQ(eng::stage().designResolution(), eng::Size(320, 480));
    EXPECT_NEAR(eng::stage().animationInterval(), 1.0 / 60, 1e-9);
    EXPECT_TRUE(GameManager::getInstance()->getKorean());
    EXPECT_NEAR(GameManager::getInstance()->getAspectRatio(), 1024.0f / 768, 1e-5);
    EXPECT_EQ(RewardManager::getInstance()->getLimitLevel(1), 11);
    EXPECT_NE(dynamic_cast<MainScene*>(eng::stage().scene()), nullptr);
    // Background and foreground stop and restart the loop.
    eng::stage().enterBackground();
    EXPECT_FALSE(eng::stage().isLoopRunning());
    eng::stage().enterForeground();
    EXPECT_TRUE(eng::stage().isLoopRunning());
    steps(10);
    // `app` lives on this function's stack, so the stage has to let go of it before the function
    // returns.
    eng::stage().setApplication(nullptr);
}

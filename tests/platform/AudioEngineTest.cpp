/*
 * Checks the sound engines through the calls they share: play gives an id or kInvalidAudioId,
 * setFinishCallback attaches a completion to that id, and dispatchCompletions delivers it. The
 * central rule is that a playback reaching its end is reported on the dispatching thread, while
 * one that was stopped or uncached is not reported. The fake engine has its ends triggered by
 * hand, the SDL engine plays real files on a dummy device, and the deferred engine is held back by
 * a promise to separate the time before its device opens from the time after.
 */
#include "PlatformTestSupport.h"

#include "engine/core/Files.h"
#include "engine/platform/DeferredAudioEngine.h"
#include "engine/platform/FakeAudioEngine.h"
#include "engine/platform/sdl/SdlAudioEngine.h"
#include "engine/platform/sdl/SoundDecoder.h"

#include <SDL2/SDL.h>
#include <map>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <thread>

using namespace eng;

namespace {

// Keeps the thread a completion ran on, so a test can compare it with its own.
struct Completed {
    int id;
    std::string path;
    std::thread::id thread;
};

TEST(FakeAudioEngineTest, CompletionRunsOnTheDispatchingThreadOnlyWhenDispatched) {
    FakeAudioEngine audio;
    std::vector<Completed> done;
    int id = audio.play("res/sounds/music_track_01.mp3", 1.0f);
    ASSERT_NE(id, kInvalidAudioId);
    audio.setFinishCallback(id, [&](int i, const std::string& p) {
        done.push_back({i, p, std::this_thread::get_id()});
    });

    // The "device" reports the end from its own thread, as a mixer does.
    std::thread device([&] { audio.finish(id); });
    // Joining first means finish has fully returned on the other thread, so an empty list proves
    // that it queued the completion instead of calling it.
    device.join();
    EXPECT_TRUE(done.empty());
    audio.dispatchCompletions();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].id, id);
    EXPECT_EQ(done[0].path, "res/sounds/music_track_01.mp3");
    EXPECT_EQ(done[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(audio.isActive(id));
    audio.dispatchCompletions();
    EXPECT_EQ(done.size(), 1u); // once only
}

// Three orders of events share one counter, which must stay at zero: stop before the end, stop
// between the end and its delivery, and uncache before the end.
TEST(FakeAudioEngineTest, StoppedPlaybacksNeverComplete) {
    FakeAudioEngine audio;
    int calls = 0;
    auto count = [&](int, const std::string&) { ++calls; };

    int a = audio.play("a.mp3");
    audio.setFinishCallback(a, count);
    audio.stop(a);
    audio.finish(a);
    audio.dispatchCompletions();

    // Ended on the device but stopped before the frame delivered it.
    int b = audio.play("b.mp3");
    audio.setFinishCallback(b, count);
    audio.finish(b);
    audio.stop(b);
    audio.dispatchCompletions();

    // Released from the cache while playing.
    int c = audio.play("c.mp3");
    audio.setFinishCallback(c, count);
    audio.uncache("c.mp3");
    audio.finish(c);
    audio.dispatchCompletions();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(audio.isActive(c));
}

TEST(FakeAudioEngineTest, ACompletionMayStartTheNextTrack) {
    FakeAudioEngine audio;
    std::vector<std::string> order;
    // A std::function is used because the lambda has to call itself from the callback it installs.
    // That callback captures n by value, since it runs after playTrack has returned.
    std::function<void(int)> playTrack = [&](int n) {
        std::string path = "track" + std::to_string(n) + ".mp3";
        int id = audio.play(path);
        audio.setFinishCallback(id, [&, n](int, const std::string& p) {
            order.push_back(p);
            // Starts a playback from inside dispatchCompletions, so an engine has to cope with its
            // playbacks changing during delivery. The formula n % 4 + 1 turns 1 into 2 and 4 back
            // into 1.
            playTrack(n % 4 + 1);
        });
    };
    playTrack(1);
    for (int i = 0; i < 5; ++i) {
        // The latest recorded call carries the id of the track the previous completion started, so
        // each round ends the newest track.
        int current = audio.calls().back().id;
        audio.finish(current);
        audio.dispatchCompletions();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"track1.mp3", "track2.mp3", "track3.mp3", "track4.mp3",
                                               "track1.mp3"}));
    int last = audio.calls().back().id;
    audio.pause(last);
    EXPECT_TRUE(audio.isPaused(last));
    audio.resume(last);
    EXPECT_FALSE(audio.isPaused(last));
}

TEST(NullAudioEngineTest, PlaysExistingFilesThatNeverEndByThemselves) {
    test::ScratchDir dir;
    // The content is no sound at all: the null engine accepts any file that exists and refuses
    // only the missing one.
    ASSERT_TRUE(files().writeFileAtomic(dir.file("beep.mp3"), "not really audio"));
    NullAudioEngine audio;
    EXPECT_EQ(audio.play(dir.file("missing.mp3")), kInvalidAudioId);
    int id = audio.play(dir.file("beep.mp3"));
    ASSERT_NE(id, kInvalidAudioId);
    bool called = false;
    audio.setFinishCallback(id, [&](int, const std::string&) { called = true; });
    for (int i = 0; i < 10; ++i)
        audio.dispatchCompletions();
    EXPECT_FALSE(called);
    EXPECT_TRUE(audio.isActive(id));
    audio.stop(id);
    EXPECT_FALSE(audio.isActive(id));
}

// 16-bit mono PCM of the given length.
std::string wav(double seconds, int rate = 22050) {
    // Fractions of a sample are cut off: 0.05 s at 22050 gives 1102 samples, thus 2204 bytes of
    // data after a header of 44.
    auto samples = static_cast<uint32_t>(seconds * rate);
    std::string out;
    // Both helpers append the number's bytes as they lie in memory, which is the order WAV needs
    // on a little-endian machine.
    auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44 plus the data.
    u32(36 + samples * 2);
    out += "WAVEfmt ";
    // In order: chunk size, PCM format, one channel, sample rate, bytes per second, bytes per
    // frame and bits per sample. The last starts at offset 34, which the bad-file test below
    // relies on.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out += "data";
    u32(samples * 2);
    // A sawtooth that repeats every 50 samples and peaks at 49 * 400 = 19600, within the range of
    // a signed 16-bit sample.
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>((i % 50) * 400));
    return out;
}

// The mixer on SDL's dummy driver: no speakers, but real timing and a real audio thread.
class SdlAudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before the engine opens, because SDL picks its driver when audio is
        // initialised.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio = SdlAudioEngine::open();
        if (!audio) GTEST_SKIP() << "no dummy audio device";
        ASSERT_TRUE(files().writeFileAtomic(dir.file("short.wav"), wav(0.05)));
        ASSERT_TRUE(files().writeFileAtomic(dir.file("long.wav"), wav(5)));
    }
    // Closes the engine while the scratch files still exist. After a skipped SetUp the pointer is
    // empty and reset does nothing.
    void TearDown() override { audio.reset(); }

    // Pumps the frame loop's part until `pred` holds or ten seconds pass (a busy machine is slow).
    template <class P> bool pumpUntil(P pred) {
        // The predicate is tested before each sleep, so a condition that already holds costs no
        // waiting. Up to 1000 rounds of 10 ms make the ten seconds.
        for (int i = 0; i < 1000 && !pred(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            audio->dispatchCompletions();
        }
        return pred();
    }

    test::ScratchDir dir;
    std::unique_ptr<SdlAudioEngine> audio;
};

TEST_F(SdlAudioEngineTest, ATrackThatEndsCompletesOnTheFrameThread) {
    std::vector<Completed> done;
    int id = audio->play(dir.file("short.wav"), 0.5f);
    ASSERT_NE(id, kInvalidAudioId);
    // The 0.05 s sound may already have ended on the audio thread by now. The test depends on that
    // end being held until a dispatch, which happens only in pumpUntil.
    audio->setFinishCallback(id, [&](int i, const std::string& p) {
        done.push_back({i, p, std::this_thread::get_id()});
    });
    ASSERT_TRUE(pumpUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done[0].id, id);
    EXPECT_EQ(done[0].path, dir.file("short.wav"));
    EXPECT_EQ(done[0].thread, std::this_thread::get_id());
}

TEST_F(SdlAudioEngineTest, StopPauseAndUncacheDoNotComplete) {
    int calls = 0;
    int a = audio->play(dir.file("long.wav"));
    int b = audio->play(dir.file("long.wav"));
    ASSERT_NE(a, kInvalidAudioId);
    ASSERT_NE(b, kInvalidAudioId);
    audio->setFinishCallback(a, [&](int, const std::string&) { ++calls; });
    audio->setFinishCallback(b, [&](int, const std::string&) { ++calls; });
    audio->pause(a);
    audio->resume(a);
    audio->stop(a);
    EXPECT_FALSE(audio->isActive(a));
    EXPECT_TRUE(audio->isActive(b));
    audio->uncache(dir.file("long.wav"));
    EXPECT_FALSE(audio->isActive(b));
    // A short sound played afterwards on a freed channel still completes, and only it.
    int c = audio->play(dir.file("short.wav"));
    // Adds 100 where the callbacks of a and b add 1, so the total tells who completed: exactly 100
    // means c alone, once.
    audio->setFinishCallback(c, [&](int, const std::string&) { calls += 100; });
    EXPECT_TRUE(pumpUntil([&] { return calls != 0; }));
    EXPECT_EQ(calls, 100);
    EXPECT_EQ(audio->play(dir.file("missing.wav")), kInvalidAudioId);
}

// A file as large as a music track streams, each playback from disk on its own. Both must complete
// once at their end, and a stopped or released stream never completes.
TEST_F(SdlAudioEngineTest, ALongFileStreamsAndEndsStopsAndReleasesAsAChunkDoes) {
    std::string track = dir.file("track.wav");
    // The high sample rate makes the file large without making it long: about 134400 samples of 2
    // bytes each.
    ASSERT_TRUE(files().writeFileAtomic(track, wav(0.7, 192000))); // 263 KB that play in 0.7 s
    std::map<int, int> completions;
    auto count = [&](int id) {
        audio->setFinishCallback(id, [&](int i, const std::string&) { ++completions[i]; });
    };
    int streamed = audio->play(track), decoded = audio->play(track);
    ASSERT_NE(streamed, kInvalidAudioId);
    ASSERT_NE(decoded, kInvalidAudioId);
    count(streamed), count(decoded);
    ASSERT_TRUE(pumpUntil([&] { return completions.size() == 2; }));
    // Waits and dispatches once more after both ends were seen, so that a second report of either
    // would raise its count to 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    audio->dispatchCompletions();
    EXPECT_EQ(completions, (std::map<int, int>{{streamed, 1}, {decoded, 1}}));

    int stopped = audio->play(track);
    count(stopped);
    audio->pause(stopped);
    audio->resume(stopped);
    audio->stop(stopped);
    EXPECT_FALSE(audio->isActive(stopped));
    int released = audio->play(track); // streams again: the stop left room
    count(released);
    EXPECT_TRUE(audio->isActive(released));
    audio->uncache(track);
    EXPECT_FALSE(audio->isActive(released));
    int after = audio->play(track);
    count(after);
    // This playback started last and is as long as the others, so once it completes, the stopped
    // and released ones would have reached their ends as well.
    ASSERT_TRUE(pumpUntil([&] { return completions.count(after) != 0; }));
    audio->dispatchCompletions();
    EXPECT_EQ(completions.count(stopped) + completions.count(released), 0u);
}

TEST_F(SdlAudioEngineTest, DecodesTheGamesMp3FilesAndReloadsThemAfterRelease) {
    std::string sounds = std::string(SLIDETOWN_RES_ROOT) + "/res/sounds/", mp3 = sounds + "button.mp3";
    if (!files().fileExists(mp3)) GTEST_SKIP() << "generated sounds not built";
    int id = audio->play(mp3);
    ASSERT_NE(id, kInvalidAudioId);
    bool done = false;
    audio->setFinishCallback(id, [&](int, const std::string&) { done = true; });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    // After the release nothing of the file should be held, so the next play has to load it from
    // disk again.
    audio->uncache(mp3);
    EXPECT_NE(audio->play(mp3), kInvalidAudioId);

    // A track decoded as it streams, in blocks of any size, gives the samples of a decoding in one go.
    std::string reason, track = sounds + "music_track_01.mp3";
    auto whole = decodeSound(track, reason);
    ASSERT_TRUE(whole) << reason;
    EXPECT_EQ(whole->rate, 44100);
    EXPECT_EQ(whole->channels, 1);
    // The bounds say the track lasts between one and two minutes; the lower one catches a decoding
    // that breaks off early.
    EXPECT_GT(whole->frames(), 60u * 44100);
    EXPECT_LT(whole->frames(), 120u * 44100);
    auto stream = openSoundStream(track, reason);
    ASSERT_TRUE(stream) << reason;
    // 777 does not divide the 1152 samples of an MP3 frame, so reads begin and end in the middle
    // of frames.
    std::vector<int16_t> streamed, block(777);
    // A read may fill only part of the block, so just the first n samples are appended; zero marks
    // the end.
    for (size_t n; (n = stream->read(block.data(), block.size())) > 0;)
        streamed.insert(streamed.end(), block.begin(), block.begin() + static_cast<long>(n));
    // Compared inside EXPECT_TRUE so that a mismatch prints two sizes instead of millions of
    // samples.
    EXPECT_TRUE(streamed == whole->samples) << streamed.size() << " against " << whole->samples.size();
}

// Whatever is wrong with a file, playing it fails with one line, tried once, and sound goes on.
TEST_F(SdlAudioEngineTest, ABadFileIsLoggedOnceAndPlaysNothing) {
    std::string riff = wav(0.1);
    std::string eightBit = riff;
    eightBit[34] = 8; // bits per sample
    // The cuts follow the header layout: 30 bytes end inside the format chunk, and 36 end right
    // after it, before the data chunk starts. The noise file has 307200 bytes, more than the track
    // that streams in the test above.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"empty.mp3", ""},
        {"text.mp3", "not really audio"},
        {"noise.mp3", std::string(300 * 1024, '\x5a')}, // long enough to stream
        {"cut.wav", riff.substr(0, 30)},
        {"eight-bit.wav", eightBit},
        {"no-samples.wav", riff.substr(0, 36)},
    };
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(files().writeFileAtomic(dir.file(name), bytes));
        // A new catcher for each file, so the count of one line belongs to this file alone.
        test::LogCatcher log;
        EXPECT_EQ(audio->play(dir.file(name)), kInvalidAudioId);
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.contains("Sound could not be decoded"));
        EXPECT_TRUE(log.contains(dir.file(name)));
    }
    test::LogCatcher log;
    EXPECT_EQ(audio->play(dir.file("text.mp3")), kInvalidAudioId);
    EXPECT_TRUE(log.lines.empty()) << "a short file is tried once";
    // A good file must still play to its end after all the failures.
    int id = audio->play(dir.file("short.wav"));
    bool done = false;
    audio->setFinishCallback(id, [&](int, const std::string&) { done = true; });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
}

TEST(DeferredAudioEngineTest, WhatIsPlayedBeforeTheDeviceOpensStartsOnItWithItsOwnCompletion) {
    std::promise<void> open;
    FakeAudioEngine* device = nullptr;
    // The opener blocks until the promise is set, which lets the test decide when the device
    // appears. A shared future keeps the lambda copyable, as a std::function would require.
    DeferredAudioEngine audio([&, ready = open.get_future().share()] {
        ready.wait();
        auto fake = std::make_unique<FakeAudioEngine>();
        // The engine is handed over to the deferred one; this plain pointer is for looking only.
        // It is written while opening, so the test reads it only after waitForDevice.
        device = fake.get();
        return std::unique_ptr<AudioEngine>(std::move(fake));
    });
    int music = audio.play("music.mp3", 0.5f);
    int dropped = audio.play("effect.mp3");
    int paused = audio.play("ambient.mp3");
    ASSERT_NE(music, kInvalidAudioId);
    EXPECT_TRUE(audio.isActive(music));
    audio.stop(dropped);
    audio.pause(paused);
    std::vector<int> ended;
    audio.setFinishCallback(music, [&](int id, const std::string&) { ended.push_back(id); });
    // With no device yet this must neither block nor report an end.
    audio.dispatchCompletions();
    EXPECT_FALSE(audio.hasDevice()) << "the launch does not wait for the device";

    open.set_value();
    audio.waitForDevice();
    ASSERT_TRUE(device);
    // The playback stopped before the opening never reaches the device; the other two arrive in
    // the order they were played, with volume and pause state carried over.
    EXPECT_EQ(device->played(), (std::vector<std::string>{"music.mp3", "ambient.mp3"}));
    EXPECT_EQ(device->calls()[0].volume, 0.5f);
    EXPECT_TRUE(device->isPaused(device->calls()[1].id));
    device->finish(device->calls()[0].id);
    audio.dispatchCompletions();
    EXPECT_EQ(ended, std::vector<int>{music}) << "reported under the id the game holds";
    EXPECT_FALSE(audio.isActive(music));

    // From now on every call goes straight to the device.
    int next = audio.play("next.mp3");
    audio.stop(next);
    EXPECT_EQ(device->calls().back().op, "stop");
}

TEST(DeferredAudioEngineTest, WithoutADeviceItPlaysOnAsTheNullEngineDoes) {
    test::ScratchDir dir;
    ASSERT_TRUE(files().writeFileAtomic(dir.file("music.mp3"), "x"));
    // An opener that returns null means there is no device. hasDevice still becomes true
    // afterwards, since it says that the opening is settled, not that sound can be heard.
    DeferredAudioEngine audio([] { return std::unique_ptr<AudioEngine>(); });
    int music = audio.play(dir.file("music.mp3"));
    audio.waitForDevice();
    EXPECT_TRUE(audio.hasDevice());
    audio.dispatchCompletions();
    EXPECT_TRUE(audio.isActive(music)) << "a playback without a device never ends by itself";
    EXPECT_EQ(audio.play(dir.file("missing.mp3")), kInvalidAudioId);
}

} // namespace

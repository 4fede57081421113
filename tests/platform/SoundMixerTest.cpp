/*
 * These tests play clips and streams on a SoundMixer, pull stereo frames out of it and compare
 * them sample by sample with values worked out by hand. The first test is a table: each case gets
 * a fresh mixer, its lambda plays and mixes, and the joined output and the ids of the finished
 * sounds are checked afterwards. Finished ids are taken only after mixing, since it is mixing that
 * brings a sound to its end. The second test runs more voices than the mixer began with through
 * one long buffer.
 */
#include "engine/platform/SoundMixer.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace eng;

namespace {

constexpr int kRate = 44100;

// With two channels the samples are interleaved, left then right, so four samples make two frames.
std::shared_ptr<const SoundClip> clip(std::vector<int16_t> samples, int channels = 1, int rate = kRate) {
    auto c = std::make_shared<SoundClip>();
    c->rate = rate;
    c->channels = channels;
    c->samples = std::move(samples);
    return c;
}

// Hands out its samples `block` frames at a time at most, as a decoder does, whatever was asked.
class FakeStream : public SoundStream {
public:
    FakeStream(std::vector<int16_t> samples, size_t block) : _samples(std::move(samples)), _block(block) {}
    int rate() const override { return kRate; }
    int channels() const override { return 1; }
    size_t read(int16_t* out, size_t frames) override {
        // May return fewer frames than asked before the end; only 0 means nothing is left. Five
        // samples in blocks of 2 come out as 2, 2, 1 and then 0 when each read asks for 2 or more.
        // With one channel a frame is one sample, so _at counts both.
        size_t n = std::min({frames, _block, _samples.size() - _at});
        std::copy_n(_samples.begin() + static_cast<long>(_at), n, out);
        _at += n;
        return n;
    }

private:
    std::vector<int16_t> _samples;
    size_t _block, _at = 0;
};

// Mixes `frames` stereo frames and returns them.
std::vector<int16_t> mixed(SoundMixer& m, size_t frames) {
    std::vector<int16_t> out(frames * 2, 12345); // not silence: every sample must be written
    m.mix(out.data(), frames);
    return out;
}

// Mixes buffers of these sizes one after the other, as the device asks for them, and returns them joined.
std::vector<int16_t> mixed(SoundMixer& m, std::initializer_list<size_t> buffers) {
    std::vector<int16_t> out;
    for (size_t frames : buffers) {
        auto next = mixed(m, frames);
        out.insert(out.end(), next.begin(), next.end());
    }
    return out;
}

// Takes the left side by value, so a case can chain buffers mixed before and after a change of
// state without altering them.
std::vector<int16_t> operator+(std::vector<int16_t> a, const std::vector<int16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct MixCase {
    std::string name;
    std::function<std::vector<int16_t>(SoundMixer&)> run;
    std::vector<int16_t> expected; // stereo frames, left then right
    // Compared as a list, so the order of the ids counts too.
    std::vector<int> finished;
};

TEST(SoundMixerTest, MixesVoicesIntoClippedStereo) {
    const std::vector<MixCase> cases = {
        {"a mono clip at full volume plays unchanged on both sides",
         [](SoundMixer& m) {
             // Both ends of the 16-bit range: a full volume that scaled by slightly less than one
             // would show here.
             m.play(1, clip({-32768, 32767, 5}), 1.0f);
             return mixed(m, 3);
         },
         {-32768, -32768, 32767, 32767, 5, 5},
         {1}},
        {"volume scales every sample; out-of-range volumes are clamped",
         [](SoundMixer& m) {
             m.play(1, clip({16000, -16000, 8000}), 0.5f);
             m.play(2, clip({1000, 1000, 1000}), 3.0f);
             // Clamped to 0 and so silent, yet it still runs to its end and is reported. The first
             // frame is 16000 * 0.5 + 1000 * 1 + 0 = 9000.
             m.play(3, clip({7000, 7000, 7000}), -1.0f);
             return mixed(m, 3);
         },
         {9000, 9000, -7000, -7000, 5000, 5000},
         {1, 2, 3}},
        {"two sounds at once add up, a stereo one keeping its sides",
         [](SoundMixer& m) {
             m.play(1, clip({1000, 2000}), 1.0f);
             // The mono 1000 goes to both sides: 1000 + 100 = 1100 on the left, 1000 - 100 = 900
             // on the right.
             m.play(2, clip({100, -100, 200, -200}, 2), 1.0f);
             return mixed(m, 2);
         },
         {1100, 900, 2200, 1800},
         {1, 2}},
        {"a sum past 16 bits clips instead of wrapping",
         [](SoundMixer& m) {
             m.play(1, clip({30000, -30000, 20000}), 1.0f);
             m.play(2, clip({30000, -30000, -20000}), 1.0f);
             // The sums are 60000, -60000 and 0; only the first two need clipping.
             return mixed(m, 3);
         },
         {32767, 32767, -32768, -32768, 0, 0},
         {1, 2}},
        {"a sound ending mid-buffer leaves silence after it and is finished once",
         [](SoundMixer& m) {
             m.play(7, clip({100, 200, 300}), 1.0f);
             return mixed(m, {5, 1});
         },
         {100, 100, 200, 200, 300, 300, 0, 0, 0, 0, 0, 0},
         {7}},
        {"a paused voice adds nothing and resumes where it was",
         [](SoundMixer& m) {
             m.play(1, clip({1, 2, 3, 4}), 1.0f);
             m.play(2, clip({10, 10, 10, 10, 10, 10}), 1.0f);
             auto out = mixed(m, 2);
             m.setPaused(1, true);
             out = out + mixed(m, 2);
             m.setPaused(1, false);
             // Voice 1 had played 1 and 2 before the pause, so it goes on with 3 and 4 over the
             // steady 10. Both voices run out in this last buffer.
             return out + mixed(m, 2);
         },
         {11, 11, 12, 12, 10, 10, 10, 10, 13, 13, 14, 14},
         {1, 2}},
        {"a stopped voice is cut at once and never finished",
         [](SoundMixer& m) {
             m.play(1, clip({5, 5, 5, 5}), 1.0f);
             auto out = mixed(m, 1);
             m.stop(1);
             m.stop(99); // unknown: nothing
             return out + mixed(m, 2);
         },
         {5, 5, 0, 0, 0, 0},
         {}},
        {"a stream read in blocks of any size plays every sample to its end",
         [](SoundMixer& m) {
             m.play(4, std::make_unique<FakeStream>(std::vector<int16_t>{1, 2, 3, 4, 5}, 2), 1.0f);
             // Buffers of 3 against blocks of 2 make a read end inside a buffer, so a short read
             // must not be taken for the end of the stream.
             return mixed(m, {3, 3});
         },
         {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 0, 0},
         {4}},
        {"a clip at half the rate is resampled to twice its length",
         [](SoundMixer& m) {
             // Each output frame advances half a source sample, so every second one lies midway
             // between neighbours: 500 between 0 and 1000. After the last sample it fades towards
             // silence, (2000 + 0) / 2 = 1000.
             m.play(3, clip({0, 1000, 2000}, 1, kRate / 2), 1.0f);
             return mixed(m, 7);
         },
         {0, 0, 500, 500, 1000, 1000, 1500, 1500, 2000, 2000, 1000, 1000, 0, 0},
         {3}},
        {"an empty clip finishes at once",
         [](SoundMixer& m) {
             m.play(5, clip({}), 1.0f);
             return mixed(m, 1);
         },
         {0, 0},
         {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundMixer m(kRate);
        EXPECT_EQ(c.run(m), c.expected);
        EXPECT_EQ(m.takeFinished(), c.finished);
        // Taking the ids also clears them, so no sound is reported twice.
        EXPECT_TRUE(m.takeFinished().empty());
    }
}

TEST(SoundMixerTest, MakesMoreVoicesWhenAllAreBusyAndMixesLongBuffersInPasses) {
    SoundMixer m(kRate, 4);
    std::vector<int16_t> second(5000, 0);
    // Only the last sample of the ninth clip is not zero, so the last frame is 8 * 100 + 1 = 801
    // and the first 800. A voice that slipped by a frame between passes would miss it.
    second[4999] = 1;
    for (int id = 1; id <= 9; ++id)
        m.play(id, clip(id == 9 ? second : std::vector<int16_t>(5000, 100)), 1.0f);
    // Nine voices do not fit in 4 or in 8; 16 is the starting 4 doubled twice.
    EXPECT_EQ(m.voiceCount(), 16u);
    auto out = mixed(m, 5000); // more than one pass
    EXPECT_EQ(out[0], 800);
    EXPECT_EQ(out[2 * 4999], 801);
    EXPECT_EQ(m.takeFinished().size(), 9u) << "each is finished with its last frame";
}

} // namespace

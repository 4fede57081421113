// sound_files.cpp — checks the generated sounds (tools/soundgen): every stem of the
// AUDIOTYPE table and the four music tracks exist under SLIDETOWN_RES_DIR/sounds, decode with
// SDL_mixer (dummy audio driver), last as long as their kind should and sit in the loudness band.
// The list of files is the game's own table, the one the generator renders; the limits come from
// tools/soundgen/SoundList.h.
#include "tools/soundgen/SoundList.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace snd = slidetown::sounds;

namespace slidetown::sounds {
// Lets GoogleTest name the parameter in failure messages.
void PrintTo(const EffectEntry& e, std::ostream* os) {
    *os << e.type << " \"" << e.stem << '"';
}
} // namespace slidetown::sounds

namespace {

fs::path soundPath(std::string_view stem) {
    return fs::path(SLIDETOWN_RES_DIR) / snd::kFolder / (std::string(stem) + std::string(snd::kExtension));
}

struct Measured {
    double seconds = 0.0;
    double peakDb = -240.0;
    double rmsDb = -240.0;
    double rmsPeakDb = -240.0; // running RMS with a 50 ms time constant, as the generator and sox measure it
    // How far the RMS of the sound's last 20 ms lies below its loudest 50 ms (plain windows). Digital
    // silence the encoder pads the end with is skipped, so it cannot hide a sound that stops short.
    double tailBelowLoudestDb = 0.0;
};

double toDb(double v) {
    return v > 1e-12 ? 20.0 * std::log10(v) : -240.0;
}

// Opens the mixer once per test process on the dummy driver: no sound device is needed.
class SoundFixture {
public:
    static bool open() {
        if (s_open) return true;
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_AUDIO) != 0) return false;
        Mix_Init(MIX_INIT_MP3);
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024) != 0) return false;
        int channels = 0;
        Mix_QuerySpec(&s_frequency, &s_format, &channels);
        s_channels = channels;
        s_open = true;
        return true;
    }
    static void close() {
        if (!s_open) return;
        Mix_CloseAudio();
        Mix_Quit();
        SDL_Quit();
        s_open = false;
    }
    // Decodes a whole file as a chunk in the mixer's format and measures it.
    static bool decode(const fs::path& path, Measured& m) {
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) return false;
        const auto* samples = reinterpret_cast<const Sint16*>(chunk->abuf);
        const std::size_t count = chunk->alen / sizeof(Sint16);
        const std::size_t frames = count / static_cast<std::size_t>(s_channels);
        m.seconds = static_cast<double>(frames) / s_frequency;
        const double a = 1.0 - std::exp(-1.0 / (0.05 * s_frequency));
        std::vector<double> mono(frames);
        double peak = 0.0, total = 0.0, running = 0.0, best = 0.0;
        for (std::size_t f = 0; f < frames; ++f) {
            double v = 0.0;
            for (int c = 0; c < s_channels; ++c)
                v += samples[f * s_channels + c] / 32768.0;
            v /= s_channels;
            mono[f] = v;
            peak = std::max(peak, std::fabs(v));
            total += v * v;
            running += a * (v * v - running);
            best = std::max(best, running);
        }
        m.peakDb = toDb(peak);
        m.rmsDb = frames ? toDb(std::sqrt(total / frames)) : -240.0;
        m.rmsPeakDb = toDb(std::sqrt(best));
        m.tailBelowLoudestDb = tailBelowLoudest(mono);
        Mix_FreeChunk(chunk);
        return true;
    }
    static double tailBelowLoudest(std::vector<double> v) {
        while (!v.empty() && std::fabs(v.back()) <= 4.0 / 32768.0)
            v.pop_back();
        const auto samples = [](double seconds) { return static_cast<std::size_t>(seconds * s_frequency); };
        const std::size_t window = samples(snd::kEffectLoudestSeconds),
                          tail = samples(snd::kEffectTailSeconds);
        if (v.size() < window || tail == 0) return 0.0;
        double sum = 0.0, loudest = 0.0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            sum += v[i] * v[i];
            if (i >= window) sum -= v[i - window] * v[i - window];
            if (i + 1 >= window) loudest = std::max(loudest, sum / static_cast<double>(window));
        }
        double last = 0.0;
        for (std::size_t i = v.size() - tail; i < v.size(); ++i)
            last += v[i] * v[i];
        last /= static_cast<double>(tail);
        return 10.0 * std::log10(std::max(loudest, 1e-30) / std::max(last, 1e-30));
    }
    static Uint16 format() { return s_format; }

private:
    static inline bool s_open = false;
    static inline int s_frequency = 0;
    static inline Uint16 s_format = 0;
    static inline int s_channels = 1;
};

class SoundEffectFiles : public testing::TestWithParam<snd::EffectEntry> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(SoundFixture::open()) << SDL_GetError(); }
    static void TearDownTestSuite() { SoundFixture::close(); }
};

class SoundMusicFiles : public testing::TestWithParam<std::string_view> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(SoundFixture::open()) << SDL_GetError(); }
    static void TearDownTestSuite() { SoundFixture::close(); }
};

TEST_P(SoundEffectFiles, ExistsDecodesAndFitsItsLengthAndLoudness) {
    const snd::EffectEntry& e = GetParam();
    const fs::path path = soundPath(e.stem);
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    ASSERT_EQ(SoundFixture::format(), AUDIO_S16SYS);
    Measured m;
    ASSERT_TRUE(SoundFixture::decode(path, m)) << path << ": " << Mix_GetError();
    EXPECT_GE(m.seconds, snd::kEffectMinSeconds) << path;
    EXPECT_LE(m.seconds, snd::kEffectMaxSeconds) << path;
    if (e.stem == snd::kSilentStem) {
        EXPECT_LE(m.peakDb, snd::kMutedPeakMaxDb) << path << " should be near-silent";
        return;
    }
    EXPECT_LE(m.peakDb, snd::kEffectPeakCeilingDb) << path << " peaks too high";
    EXPECT_NEAR(m.rmsPeakDb, snd::kEffectRmsPeakTargetDb, snd::kEffectRmsPeakToleranceDb) << path;
    EXPECT_GE(m.tailBelowLoudestDb, snd::kEffectTailBelowDb) << path << " is still sounding when it stops";
}

TEST_P(SoundMusicFiles, ExistsDecodesAndFitsItsLengthAndLoudness) {
    const fs::path path = soundPath(GetParam());
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    ASSERT_NE(music, nullptr) << path << ": " << Mix_GetError();
    EXPECT_EQ(Mix_GetMusicType(music), MUS_MP3);
    const double duration = Mix_MusicDuration(music);
    Mix_FreeMusic(music);
    EXPECT_GE(duration, snd::kMusicMinSeconds) << path;
    EXPECT_LE(duration, snd::kMusicMaxSeconds) << path;

    Measured m;
    ASSERT_TRUE(SoundFixture::decode(path, m)) << path << ": " << Mix_GetError();
    EXPECT_NEAR(m.seconds, duration, 0.5) << path;
    EXPECT_LE(m.peakDb, snd::kMusicPeakCeilingDb) << path;
    EXPECT_NEAR(m.rmsDb, snd::kMusicRmsTargetDb, snd::kMusicRmsToleranceDb) << path;
    // Music sits under the effects: its loudest moments stay below the effects' target.
    EXPECT_LT(m.rmsPeakDb, snd::kEffectRmsPeakTargetDb) << path;
}

INSTANTIATE_TEST_SUITE_P(AllStems, SoundEffectFiles, testing::ValuesIn(snd::kEffects),
                         [](const testing::TestParamInfo<snd::EffectEntry>& info) {
                             return std::string(info.param.stem);
                         });

INSTANTIATE_TEST_SUITE_P(AllTracks, SoundMusicFiles, testing::ValuesIn(snd::kMusicTracks),
                         [](const testing::TestParamInfo<std::string_view>& info) {
                             return std::string(info.param);
                         });

TEST(SoundFolder, HoldsOnlyListedFilesWithinTheSizeLimit) {
    const fs::path folder = fs::path(SLIDETOWN_RES_DIR) / snd::kFolder;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    long long total = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != snd::kExtension) continue;
        const std::string stem = entry.path().stem().string();
        const bool listed =
            std::any_of(snd::kEffects.begin(), snd::kEffects.end(),
                        [&](const auto& e) { return e.stem == stem; }) ||
            std::find(snd::kMusicTracks.begin(), snd::kMusicTracks.end(), stem) != snd::kMusicTracks.end();
        EXPECT_TRUE(listed) << entry.path() << " is not in the game's sound table";
        total += static_cast<long long>(entry.file_size());
    }
    EXPECT_LT(total, snd::kTotalSizeLimitBytes);
}

TEST(SoundFolder, TableHasEveryAudioTypeButNineteen) {
    // AUDIOTYPE runs 0 to 37 and 19 is unused, so 37 stems in table order.
    int expected = 0;
    for (const auto& e : snd::kEffects) {
        if (expected == 19) ++expected;
        EXPECT_EQ(e.type, expected) << e.stem;
        ++expected;
    }
    EXPECT_EQ(expected, 38);
}

} // namespace

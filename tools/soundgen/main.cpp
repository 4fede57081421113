// main.cpp — soundgen: renders every sound effect and music track of SoundList.h, encodes each to
// MP3 and writes them into the resource folder. Work is spread over threads; every file is
// deterministic (the progress line says when a file came out byte for byte as it was).
//
//   soundgen --out DIR [--jobs N] [--wav DIR] [--only STEM]...
//   soundgen --list          the file names it writes
//   soundgen --score TRACK   the chords and tunes of a music track, in words
#include "Composer.h"
#include "Effects.h"
#include "Mp3Encoder.h"
#include "SoundList.h"
#include "Synth.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace snd = slidetown::sounds;
using namespace soundgen;

namespace {

// Effects: 96 kbit/s keeps transients clean; music is long and soft, 64 kbit/s mono is plenty.
constexpr Mp3Settings kEffectMp3{96, 2};
constexpr Mp3Settings kMusicMp3{64, 3};

struct Job {
    std::string stem;
    const EffectRecipe* effect = nullptr; // null for a music track
    int track = 0;
};

struct Options {
    fs::path out;
    fs::path wav;
    unsigned jobs = 0;
    std::vector<std::string> only;
    bool list = false;
    int score = 0;
};

void usage() {
    std::fprintf(
        stderr,
        "usage: soundgen --out DIR [--jobs N] [--wav DIR] [--only STEM]... [--list] [--score TRACK]\n");
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--list") {
            o.list = true;
        } else if (a == "--out" && (v = value())) {
            o.out = v;
        } else if (a == "--wav" && (v = value())) {
            o.wav = v;
        } else if (a == "--score" && (v = value())) {
            o.score = std::atoi(v);
        } else if (a == "--jobs" && (v = value())) {
            o.jobs = static_cast<unsigned>(std::max(1, std::atoi(v)));
        } else if (a == "--only" && (v = value())) {
            o.only.emplace_back(v);
        } else {
            return false;
        }
    }
    return o.list || o.score > 0 || !o.out.empty();
}

// Every stem of the table needs exactly one recipe, and no recipe may be left over.
bool checkRecipes() {
    bool ok = true;
    for (const auto& e : snd::kEffects) {
        const auto n = std::count_if(effectRecipes().begin(), effectRecipes().end(),
                                     [&](const EffectRecipe& r) { return r.stem == e.stem; });
        if (n != 1) {
            std::fprintf(stderr, "soundgen: stem \"%.*s\" has %d recipes\n", static_cast<int>(e.stem.size()),
                         e.stem.data(), static_cast<int>(n));
            ok = false;
        }
    }
    if (effectRecipes().size() != snd::kEffects.size()) {
        std::fprintf(stderr, "soundgen: %zu recipes for %zu stems\n", effectRecipes().size(),
                     snd::kEffects.size());
        ok = false;
    }
    return ok;
}

// Writes through a temporary file and a rename, so a reader never sees half a file. The file is
// written even when its bytes are the same, so the build sees every output newer than soundgen.
bool writeFile(const fs::path& path, const std::vector<unsigned char>& bytes, bool& changed) {
    changed = true;
    std::error_code ec;
    if (fs::exists(path, ec) && fs::file_size(path, ec) == bytes.size()) {
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> old((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
        changed = old != bytes;
    }
    const fs::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    fs::rename(tmp, path, ec);
    return !ec;
}

// 16-bit mono WAV, for listening to the raw render next to the MP3.
bool writeWav(const fs::path& path, const Buffer& pcm) {
    std::vector<unsigned char> bytes;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<unsigned char>(v));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    };
    const auto dataSize = static_cast<std::uint32_t>(pcm.size() * 2);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put32(36 + dataSize);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(1);
    put32(kSampleRate);
    put32(kSampleRate * 2);
    put16(2);
    put16(16);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put32(dataSize);
    for (float s : pcm)
        put16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
    bool changed = false;
    return writeFile(path, bytes, changed);
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse(argc, argv, opt)) {
        usage();
        return 2;
    }
    if (!checkRecipes()) return 1;
    if (opt.score > 0) {
        std::fputs(describeTrack(opt.score).c_str(), stdout);
        return 0;
    }

    std::vector<Job> jobs;
    // Music first: the longest jobs start early, so the threads finish together.
    for (std::size_t i = 0; i < snd::kMusicTracks.size(); ++i)
        jobs.push_back({std::string(snd::kMusicTracks[i]), nullptr, static_cast<int>(i + 1)});
    for (const auto& e : snd::kEffects) {
        const auto it = std::find_if(effectRecipes().begin(), effectRecipes().end(),
                                     [&](const EffectRecipe& r) { return r.stem == e.stem; });
        jobs.push_back({std::string(e.stem), &*it, 0});
    }
    if (opt.list) {
        for (const Job& j : jobs)
            std::printf("%s%.*s\n", j.stem.c_str(), static_cast<int>(snd::kExtension.size()),
                        snd::kExtension.data());
        return 0;
    }
    if (!opt.only.empty()) {
        std::erase_if(jobs, [&](const Job& j) {
            return std::find(opt.only.begin(), opt.only.end(), j.stem) == opt.only.end();
        });
        if (jobs.size() != opt.only.size()) {
            std::fprintf(stderr, "soundgen: unknown stem among --only\n");
            return 2;
        }
    }

    std::error_code ec;
    fs::create_directories(opt.out, ec);
    if (!opt.wav.empty()) fs::create_directories(opt.wav, ec);
    if (!fs::is_directory(opt.out)) {
        std::fprintf(stderr, "soundgen: cannot create %s\n", opt.out.c_str());
        return 1;
    }

    const unsigned threads = std::clamp(opt.jobs ? opt.jobs : std::thread::hardware_concurrency(), 1u,
                                        static_cast<unsigned>(jobs.size()));
    std::atomic<std::size_t> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
    std::atomic<long long> totalBytes{0};
    std::mutex printLock;
    std::printf("soundgen: %zu files into %s on %u threads\n", jobs.size(), opt.out.c_str(), threads);
    std::fflush(stdout);

    auto worker = [&]() {
        for (std::size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            const Job& job = jobs[i];
            const Buffer pcm = job.effect ? renderEffect(*job.effect) : composeTrack(job.track);
            const Levels l = measure(pcm);
            std::string error;
            const auto mp3 = encodeMp3(pcm, job.effect ? kEffectMp3 : kMusicMp3, error);
            const fs::path path = opt.out / (job.stem + std::string(snd::kExtension));
            bool changed = false;
            const bool ok = !mp3.empty() && writeFile(path, mp3, changed) &&
                            (opt.wav.empty() || writeWav(opt.wav / (job.stem + ".wav"), pcm));
            if (!ok) failed = true;
            totalBytes += static_cast<long long>(mp3.size());
            std::lock_guard lock(printLock);
            const int n = ++done;
            if (ok) {
                const double tail =
                    tailBelowLoudestDb(pcm, snd::kEffectTailSeconds, snd::kEffectLoudestSeconds);
                std::printf(
                    "[%2d/%zu] %-22s %6.2f s  peak %6.1f dBFS  RMS %6.1f  RMS peak %6.1f  tail -%5.1f dB  "
                    "%4zu KB%s\n",
                    n, jobs.size(), (job.stem + std::string(snd::kExtension)).c_str(), toSeconds(pcm.size()),
                    l.peakDb, l.rmsDb, l.rmsPeakDb, tail, mp3.size() / 1024, changed ? "" : "  (same bytes)");
            } else {
                std::fprintf(stderr, "[%2d/%zu] %s FAILED %s\n", n, jobs.size(), path.c_str(), error.c_str());
            }
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    for (auto& t : pool)
        t.join();

    if (failed) return 1;
    std::printf("soundgen: %zu files, %.2f MB\n", jobs.size(),
                static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    return 0;
}

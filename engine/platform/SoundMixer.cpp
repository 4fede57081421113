#include "engine/platform/SoundMixer.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
constexpr int kNoVoice = -1;
// Frames mixed in one pass; a longer request is mixed in several, so the sum buffer stays this size.
constexpr size_t kPassFrames = 2048;
// Frames a stream decodes at a time.
constexpr size_t kStreamBlock = 1024;
} // namespace

struct SoundMixer::Voice {
    int id = kNoVoice;
    float gain = 1.0f;
    bool paused = false;
    std::shared_ptr<const SoundClip> clip;
    size_t clipFrame = 0;
    std::unique_ptr<SoundStream> stream;
    std::vector<int16_t> block;
    size_t blockFrames = 0, blockFrame = 0;
    int channels = 1;
    // Linear resampling between source frames `a` and `b`; `step` source frames per mixed frame.
    double step = 1.0, frac = 0.0;
    float a[2] = {}, b[2] = {};
    bool hasA = false, hasB = false;

    void start(int rate, int sourceRate, int sourceChannels, float volume) {
        gain = std::clamp(volume, 0.0f, 1.0f);
        paused = false;
        channels = sourceChannels;
        step = sourceRate > 0 ? static_cast<double>(sourceRate) / rate : 1.0;
        frac = 0.0;
        hasA = next(a);
        hasB = hasA && next(b);
    }

    void clear() {
        id = kNoVoice;
        clip.reset();
        stream.reset();
        clipFrame = blockFrames = blockFrame = 0;
    }

    // The source's next frame as floats, a mono one in both sides; false at the end.
    bool next(float* frame) {
        const int16_t* s = nullptr;
        if (clip) {
            if (clipFrame >= clip->frames()) return false;
            s = clip->samples.data() + clipFrame++ * static_cast<size_t>(channels);
        } else if (stream) {
            if (blockFrame == blockFrames) {
                block.resize(kStreamBlock * static_cast<size_t>(channels));
                blockFrames = stream->read(block.data(), kStreamBlock);
                blockFrame = 0;
                if (blockFrames == 0) return false;
            }
            s = block.data() + blockFrame++ * static_cast<size_t>(channels);
        } else {
            return false;
        }
        frame[0] = s[0] / 32768.0f;
        frame[1] = channels > 1 ? s[1] / 32768.0f : frame[0];
        return true;
    }

    // Adds up to `frames` frames into `sum`; false when the sound ended on the way.
    bool addTo(float* sum, size_t frames) {
        for (size_t i = 0; i < frames; ++i) {
            if (!hasA) return false;
            auto t = static_cast<float>(frac);
            float bl = hasB ? b[0] : 0.0f, br = hasB ? b[1] : 0.0f;
            sum[2 * i] += (a[0] + (bl - a[0]) * t) * gain;
            sum[2 * i + 1] += (a[1] + (br - a[1]) * t) * gain;
            for (frac += step; frac >= 1.0; frac -= 1.0) {
                a[0] = bl, a[1] = br;
                hasA = hasB;
                hasB = hasB && next(b);
                if (!hasA) break;
                bl = hasB ? b[0] : 0.0f, br = hasB ? b[1] : 0.0f;
            }
        }
        return hasA;
    }
};

SoundMixer::SoundMixer(int rate, size_t voices) : _rate(rate), _sum(kPassFrames * 2) {
    for (size_t i = 0; i < std::max<size_t>(voices, 1); ++i)
        _voices.push_back(std::make_unique<Voice>());
}

SoundMixer::~SoundMixer() = default;

SoundMixer::Voice* SoundMixer::freeVoice() {
    for (auto& v : _voices)
        if (v->id == kNoVoice) return v.get();
    // All busy: twice as many, made here on the frame thread rather than by the mixing thread.
    size_t n = _voices.size();
    for (size_t i = 0; i < n; ++i)
        _voices.push_back(std::make_unique<Voice>());
    return _voices[n].get();
}

SoundMixer::Voice* SoundMixer::voiceOf(int id) {
    if (id == kNoVoice) return nullptr;
    for (auto& v : _voices)
        if (v->id == id) return v.get();
    return nullptr;
}

void SoundMixer::play(int id, std::shared_ptr<const SoundClip> clip, float volume) {
    if (!clip) return;
    std::lock_guard<std::mutex> lock(_mutex);
    Voice* v = freeVoice();
    v->id = id;
    v->clip = std::move(clip);
    v->start(_rate, v->clip->rate, v->clip->channels, volume);
}

void SoundMixer::play(int id, std::unique_ptr<SoundStream> stream, float volume) {
    if (!stream) return;
    int rate = stream->rate(), channels = stream->channels();
    std::lock_guard<std::mutex> lock(_mutex);
    Voice* v = freeVoice();
    v->id = id;
    v->stream = std::move(stream);
    // The stream's first frames are decoded here, on the frame thread, as a clip's were.
    v->start(_rate, rate, channels, volume);
}

void SoundMixer::stop(int id) {
    std::unique_ptr<SoundStream> closing;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        Voice* v = voiceOf(id);
        if (!v) return;
        closing = std::move(v->stream); // closed after the lock, so mixing does not wait for it
        v->clear();
    }
}

void SoundMixer::setPaused(int id, bool paused) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (Voice* v = voiceOf(id)) v->paused = paused;
}

void SoundMixer::mix(int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> lock(_mutex);
    while (frames > 0) {
        size_t n = std::min(frames, kPassFrames);
        std::fill_n(_sum.begin(), n * 2, 0.0f);
        for (auto& v : _voices) {
            if (v->id == kNoVoice || v->paused) continue;
            if (!v->addTo(_sum.data(), n)) {
                std::lock_guard<std::mutex> done(_finishedMutex);
                _finished.push_back(v->id);
                v->clear();
            }
        }
        for (size_t i = 0; i < n * 2; ++i)
            out[i] = static_cast<int16_t>(std::clamp(std::lrint(_sum[i] * 32768.0f), -32768L, 32767L));
        out += n * 2;
        frames -= n;
    }
}

std::vector<int> SoundMixer::takeFinished() {
    std::vector<int> done;
    std::lock_guard<std::mutex> lock(_finishedMutex);
    if (_finished.empty()) return done;
    done.swap(_finished);
    return done;
}

size_t SoundMixer::voiceCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _voices.size();
}

} // namespace eng

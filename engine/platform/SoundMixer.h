// The desktop's sound mixing: voices, each a decoded clip or a stream decoded as it plays, at their own
// volume, summed into 16-bit stereo at the device's rate and clipped there. The device's thread mixes
// while the frame thread starts, stops and pauses voices; voices that reach their end queue their id
// for the frame thread. Depends only on the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace eng {

// A sound decoded whole: 16-bit samples, interleaved when it has two channels.
struct SoundClip {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// A sound decoded as it plays (music from disk). Read only by the thread that mixes.
class SoundStream {
public:
    virtual ~SoundStream() = default;
    virtual int rate() const = 0;
    virtual int channels() const = 0; // 1 or 2
    // Decodes up to `frames` frames into `out`; fewer only at the end, 0 once it is over (or broken).
    virtual size_t read(int16_t* out, size_t frames) = 0;
};

class SoundMixer {
public:
    // `voices` play at once; more are made when a play finds them all busy.
    explicit SoundMixer(int rate, size_t voices = 32);
    ~SoundMixer();

    // Starts a voice tagged `id` at volume 0..1. A clip or stream of a rate other than the mixer's is
    // resampled as it plays.
    void play(int id, std::shared_ptr<const SoundClip> clip, float volume);
    void play(int id, std::unique_ptr<SoundStream> stream, float volume);
    // Stops the voice tagged `id` without queueing it as finished; nothing when there is none.
    void stop(int id);
    // A paused voice keeps its place and adds nothing to the mix.
    void setPaused(int id, bool paused);
    // Fills `out` with the next `frames` stereo frames. A voice that ends inside them leaves silence
    // after its last frame and queues its id.
    void mix(int16_t* out, size_t frames);
    // The ids of the voices that ended since the last call, in the order they ended.
    std::vector<int> takeFinished();
    // Voices that exist now, busy or not.
    size_t voiceCount() const;

private:
    struct Voice;
    Voice* freeVoice();
    Voice* voiceOf(int id);

    int _rate;
    mutable std::mutex _mutex;
    std::vector<std::unique_ptr<Voice>> _voices;
    std::vector<float> _sum;
    // A lock of its own, taken inside _mutex: the frame thread asks every frame and must not wait
    // for a pass that decodes a stream's next block.
    std::mutex _finishedMutex;
    std::vector<int> _finished;
};

} // namespace eng

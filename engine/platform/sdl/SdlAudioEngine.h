// The desktop audio engine on SDL2_mixer: files are decoded once into chunks (MP3, OGG, WAV) and
// played on mixer channels. The mixer reports finished channels on its audio thread; we only queue
// the channel there and match it to a playback on the frame thread.
#pragma once

#include "engine/platform/AudioEngine.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;

namespace eng {

class SdlAudioEngine : public AudioEngine {
public:
    // Opens the sound device; null (logged) when there is none.
    static std::unique_ptr<SdlAudioEngine> open();
    ~SdlAudioEngine() override;

    int play(const std::string& path, float volume = 1.0f) override;
    void stop(int id) override;
    void pause(int id) override;
    void resume(int id) override;
    void uncache(const std::string& path) override;

protected:
    void collectFinished() override;

private:
    SdlAudioEngine() = default;
    static void onChannelDone(int channel);
    Mix_Chunk* chunkFor(const std::string& path);
    // The channel that plays `id` right now, or -1.
    int channelOf(int id);

    std::unordered_map<std::string, Mix_Chunk*> _chunks;
    // Every start on a channel ends with exactly one "done" from the mixer (end, halt or
    // replacement), in order; so each channel keeps the ids it started, oldest first.
    std::vector<std::deque<int>> _started;
    std::unordered_map<int, int> _channelById;
    std::mutex _doneMutex;
    std::vector<int> _doneChannels;
};

} // namespace eng

// The desktop audio engine on SDL2_mixer: files are decoded once into chunks (MP3, OGG, WAV) and
// played on mixer channels; a long file (music) streams from disk instead, one at a time. The mixer reports
// finished channels on its audio thread; we only queue the channel there and match it to a playback on the
// frame thread.
#pragma once

#include "engine/platform/AudioEngine.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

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
    static void onStreamDone();
    Mix_Chunk* chunkFor(const std::string& path);
    // Starts `path` as the stream; kInvalidAudioId when it is short or the mixer cannot.
    int stream(const std::string& path, float volume);
    bool isStreaming(int id);
    // The channel that plays `id` right now, or -1.
    int channelOf(int id);

    std::unordered_map<std::string, Mix_Chunk*> _chunks;
    // Every start on a channel ends with exactly one "done" from the mixer (end, halt or
    // replacement), in order; so each channel keeps the ids it started, oldest first.
    std::vector<std::deque<int>> _started;
    std::unordered_map<int, int> _channelById;
    std::unordered_map<std::string, Mix_Music*> _streams;
    // The ids started on the stream that have not had their "done" yet (the one playing last).
    std::deque<int> _streamStarted;
    std::mutex _doneMutex;
    std::vector<int> _doneChannels;
};

} // namespace eng

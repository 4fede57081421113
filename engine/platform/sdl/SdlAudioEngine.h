// The desktop audio engine: our own mixer (SoundMixer) on SDL's audio device. Short files (the effects)
// are decoded once and kept; a long one (music) streams from disk as it plays, decoded a block at a
// time. The device's thread mixes and queues the playbacks that reached their end; the frame thread
// takes them from there.
#pragma once

#include "engine/platform/AudioEngine.h"
#include "engine/platform/SoundMixer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace eng {

class SdlAudioEngine : public AudioEngine {
public:
    // Opens the sound device; null (logged) when there is none, or no decoder for the game's files.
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
    explicit SdlAudioEngine(int rate) : _mixer(rate) {}
    static void onDevice(void* mixer, uint8_t* out, int bytes);
    // The decoded clip of a short file; null for a long one (it streams) or one that cannot be decoded.
    std::shared_ptr<const SoundClip> clipFor(const std::string& path, const std::string& full, bool& streams);

    SoundMixer _mixer;
    uint32_t _device = 0;
    // Decoded files, and null for files that failed to decode, so that each is tried and logged once.
    std::unordered_map<std::string, std::shared_ptr<const SoundClip>> _clips;
};

} // namespace eng

#include "engine/platform/sdl/SdlAudioEngine.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/sdl/SoundDecoder.h"

#include <SDL2/SDL.h>

#include <filesystem>

namespace eng {
namespace {
constexpr int kRate = 44100;
// Files this large (the music tracks) stream from disk: decoded whole, a minute and a half of
// 44.1 kHz is 8 MB held for as long as the file stays cached, and its decoding stalls the frame that
// starts it. Sound effects are a few tens of KB and stay decoded.
constexpr std::uintmax_t kStreamFromBytes = 256 * 1024;
} // namespace

std::unique_ptr<SdlAudioEngine> SdlAudioEngine::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log(LogLevel::Warning, "No sound: %s", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlAudioEngine> e(new SdlAudioEngine(kRate));
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioEngine::onDevice;
    want.userdata = &e->_mixer;
    // No changes allowed: SDL converts to what the device takes, so the mixer's format is fixed.
    e->_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (e->_device == 0) {
        log(LogLevel::Warning, "No sound device: %s", SDL_GetError());
        return nullptr;
    }
    // The decoder loads only once there is a device to play on. The game's sounds are MP3: without
    // it there is nothing to play.
    if (std::string reason; !loadSoundDecoders(reason)) {
        log(LogLevel::Warning, "No sound: no MP3 decoder (%s)", reason.c_str());
        return nullptr;
    }
    SDL_PauseAudioDevice(e->_device, 0);
    return e;
}

SdlAudioEngine::~SdlAudioEngine() {
    if (_device != 0) SDL_CloseAudioDevice(_device); // waits for the device's thread to leave the mixer
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioEngine::onDevice(void* mixer, uint8_t* out, int bytes) {
    static_cast<SoundMixer*>(mixer)->mix(reinterpret_cast<int16_t*>(out), static_cast<size_t>(bytes) / 4);
}

void SdlAudioEngine::collectFinished() {
    for (int id : _mixer.takeFinished())
        reportFinished(id); // ignored by the base when the id was stopped meanwhile
}

std::shared_ptr<const SoundClip> SdlAudioEngine::clipFor(const std::string& path, const std::string& full,
                                                         bool& streams) {
    streams = false;
    if (auto it = _clips.find(path); it != _clips.end()) return it->second;
    std::error_code ec;
    if (std::filesystem::file_size(full, ec) >= kStreamFromBytes && !ec) {
        streams = true;
        return nullptr;
    }
    std::string reason;
    std::shared_ptr<const SoundClip> clip = decodeSound(full, reason);
    if (!clip) log(LogLevel::Warning, "Sound could not be decoded (%s): %s", reason.c_str(), full.c_str());
    _clips[path] = clip;
    return clip;
}

int SdlAudioEngine::play(const std::string& path, float volume) {
    std::string full = files().fullPathForFilename(path);
    if (full.empty()) return kInvalidAudioId;
    bool streams = false;
    std::shared_ptr<const SoundClip> clip = clipFor(path, full, streams);
    std::unique_ptr<SoundStream> stream;
    if (streams) {
        std::string reason;
        stream = openSoundStream(full, reason);
        if (!stream) {
            log(LogLevel::Warning, "Sound could not be decoded (%s): %s", reason.c_str(), full.c_str());
            return kInvalidAudioId;
        }
    } else if (!clip) {
        return kInvalidAudioId;
    }
    int id = beginPlayback(path);
    if (stream)
        _mixer.play(id, std::move(stream), volume);
    else
        _mixer.play(id, std::move(clip), volume);
    return id;
}

void SdlAudioEngine::stop(int id) {
    endPlayback(id); // first, so an end the device queued meanwhile finds no call-back
    _mixer.stop(id);
}

void SdlAudioEngine::pause(int id) {
    _mixer.setPaused(id, true);
}

void SdlAudioEngine::resume(int id) {
    _mixer.setPaused(id, false);
}

void SdlAudioEngine::uncache(const std::string& path) {
    for (int id : playbacksOf(path))
        stop(id);
    _clips.erase(path);
}

} // namespace eng

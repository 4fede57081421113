#include "engine/platform/sdl/SdlAudioEngine.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace eng {
namespace {
SdlAudioEngine* gEngine = nullptr;
constexpr int kChannels = 32;
// Files this large (the music tracks) stream from disk: decoded whole, a minute and a half of
// 44.1 kHz stereo is 16 MB held for as long as the file stays cached, and its decoding stalls the
// frame that starts it. Sound effects are a few tens of KB and stay decoded.
constexpr std::uintmax_t kStreamFromBytes = 256 * 1024;
constexpr int kStreamChannel = -1; // what the queue of finished channels holds for the stream

// SDL2_mixer is loaded when the sound device opens, on the thread that opens it: linked with the
// program, it and its codecs' libraries would all be loaded before the first frame.
// clang-format off
#define SLIDETOWN_MIXER_FUNCTIONS(X)                                                                   \
    X(Init) X(Quit) X(OpenAudio) X(CloseAudio) X(AllocateChannels) X(ChannelFinished) X(LoadWAV)        \
    X(FreeChunk) X(PlayChannel) X(Volume) X(HaltChannel) X(Pause) X(Resume) X(LoadMUS) X(FreeMusic)       \
    X(PlayMusic) X(HaltMusic) X(PauseMusic) X(ResumeMusic) X(VolumeMusic) X(HookMusicFinished)
// clang-format on

struct Mixer {
#define SLIDETOWN_MIXER_POINTER(name) decltype(&::Mix_##name) name = nullptr;
    SLIDETOWN_MIXER_FUNCTIONS(SLIDETOWN_MIXER_POINTER)
#undef SLIDETOWN_MIXER_POINTER
};
Mixer mix;

// Once per process, and kept loaded: false with the reason when the library or one of its functions
// is missing.
bool loadMixer(std::string& reason) {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        void* lib = nullptr;
        for (const char* name : {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"})
            if ((lib = SDL_LoadObject(name))) break;
        if (!lib) {
            failure = SDL_GetError();
            return;
        }
        Mixer loaded;
        bool complete = true;
#define SLIDETOWN_MIXER_LOAD(name)                                                                           \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(SDL_LoadFunction(lib, "Mix_" #name));              \
    complete = complete && loaded.name;
        SLIDETOWN_MIXER_FUNCTIONS(SLIDETOWN_MIXER_LOAD)
#undef SLIDETOWN_MIXER_LOAD
        if (complete)
            mix = loaded;
        else
            failure = SDL_GetError();
    });
    reason = failure;
    return mix.Init != nullptr;
}

} // namespace

std::unique_ptr<SdlAudioEngine> SdlAudioEngine::open() {
    if (gEngine) {
        log(LogLevel::Error, "The sound device is already open");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log(LogLevel::Warning, "No sound: %s", SDL_GetError());
        return nullptr;
    }
    if (std::string reason; !loadMixer(reason)) {
        log(LogLevel::Warning, "No sound: %s", reason.c_str());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    mix.Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (mix.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log(LogLevel::Warning, "No sound device: %s", Mix_GetError());
        mix.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlAudioEngine> e(new SdlAudioEngine());
    e->_started.resize(static_cast<size_t>(mix.AllocateChannels(kChannels)));
    gEngine = e.get();
    mix.ChannelFinished(&SdlAudioEngine::onChannelDone);
    mix.HookMusicFinished(&SdlAudioEngine::onStreamDone);
    return e;
}

SdlAudioEngine::~SdlAudioEngine() {
    mix.ChannelFinished(nullptr);
    mix.HookMusicFinished(nullptr);
    mix.HaltChannel(-1);
    mix.HaltMusic();
    for (auto& [path, music] : _streams)
        mix.FreeMusic(music);
    _streams.clear();
    for (auto& [path, chunk] : _chunks)
        mix.FreeChunk(chunk);
    _chunks.clear();
    mix.CloseAudio();
    mix.Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gEngine = nullptr;
}

void SdlAudioEngine::onChannelDone(int channel) {
    // Audio thread (or inside a halt on the frame thread): queue only.
    if (!gEngine) return;
    std::lock_guard<std::mutex> lock(gEngine->_doneMutex);
    gEngine->_doneChannels.push_back(channel);
}

void SdlAudioEngine::onStreamDone() {
    onChannelDone(kStreamChannel);
}

void SdlAudioEngine::collectFinished() {
    std::vector<int> done;
    {
        std::lock_guard<std::mutex> lock(_doneMutex);
        done.swap(_doneChannels);
    }
    for (int ch : done) {
        if (ch == kStreamChannel && !_streamStarted.empty()) {
            int id = _streamStarted.front();
            _streamStarted.pop_front();
            reportFinished(id);
            continue;
        }
        if (ch < 0 || static_cast<size_t>(ch) >= _started.size() || _started[ch].empty()) continue;
        int id = _started[ch].front();
        _started[ch].pop_front();
        _channelById.erase(id);
        reportFinished(id); // ignored by the base when the id was stopped
    }
}

int SdlAudioEngine::channelOf(int id) {
    collectFinished(); // a channel that ended already must not be halted on behalf of its old id
    auto it = _channelById.find(id);
    if (it == _channelById.end()) return -1;
    int ch = it->second;
    return !_started[ch].empty() && _started[ch].back() == id ? ch : -1;
}

Mix_Chunk* SdlAudioEngine::chunkFor(const std::string& path) {
    if (auto it = _chunks.find(path); it != _chunks.end()) return it->second;
    std::string full = files().fullPathForFilename(path);
    if (full.empty()) return nullptr;
    Mix_Chunk* chunk = mix.LoadWAV(full.c_str());
    if (!chunk) {
        log(LogLevel::Warning, "Sound could not be decoded (%s): %s", Mix_GetError(), full.c_str());
        return nullptr;
    }
    _chunks[path] = chunk;
    return chunk;
}

int SdlAudioEngine::stream(const std::string& path, float volume) {
    auto it = _streams.find(path);
    if (it == _streams.end()) {
        std::string full = files().fullPathForFilename(path);
        std::error_code ec;
        if (full.empty() || std::filesystem::file_size(full, ec) < kStreamFromBytes || ec)
            return kInvalidAudioId;
        Mix_Music* music = mix.LoadMUS(full.c_str());
        if (!music) return kInvalidAudioId; // decoded as a chunk instead, which logs why it fails
        it = _streams.emplace(path, music).first;
    }
    if (mix.PlayMusic(it->second, 0) != 0) return kInvalidAudioId;
    mix.VolumeMusic(static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    int id = beginPlayback(path);
    _streamStarted.push_back(id);
    return id;
}

int SdlAudioEngine::play(const std::string& path, float volume) {
    // The mixer streams one file at a time; starting another would end the one playing without its
    // "done", so a second long sound meanwhile is decoded like any other.
    collectFinished(); // a stream that just ended or stopped leaves room for this one
    if (_streamStarted.empty())
        if (int id = stream(path, volume); id != kInvalidAudioId) return id;
    Mix_Chunk* chunk = chunkFor(path);
    if (!chunk) return kInvalidAudioId;
    int ch = mix.PlayChannel(-1, chunk, 0);
    if (ch < 0) {
        // All channels busy: make room and try once more.
        _started.resize(static_cast<size_t>(mix.AllocateChannels(static_cast<int>(_started.size()) * 2)));
        ch = mix.PlayChannel(-1, chunk, 0);
    }
    if (ch < 0 || static_cast<size_t>(ch) >= _started.size()) {
        log(LogLevel::Warning, "Could not play %s: %s", path.c_str(), Mix_GetError());
        return kInvalidAudioId;
    }
    mix.Volume(ch, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    int id = beginPlayback(path);
    _started[ch].push_back(id);
    _channelById[id] = ch;
    return id;
}

bool SdlAudioEngine::isStreaming(int id) {
    collectFinished(); // as channelOf: a stream that ended already is not this id's
    return !_streamStarted.empty() && _streamStarted.back() == id;
}

void SdlAudioEngine::stop(int id) {
    bool streaming = isStreaming(id);
    int ch = channelOf(id);
    endPlayback(id); // first, so the halt's "done" finds no call-back
    if (streaming) mix.HaltMusic();
    if (ch >= 0) mix.HaltChannel(ch);
}

void SdlAudioEngine::pause(int id) {
    if (isStreaming(id)) mix.PauseMusic();
    if (int ch = channelOf(id); ch >= 0) mix.Pause(ch);
}

void SdlAudioEngine::resume(int id) {
    if (isStreaming(id)) mix.ResumeMusic();
    if (int ch = channelOf(id); ch >= 0) mix.Resume(ch);
}

void SdlAudioEngine::uncache(const std::string& path) {
    auto chunk = _chunks.find(path);
    auto music = _streams.find(path);
    if (chunk == _chunks.end() && music == _streams.end()) return;
    for (int id : playbacksOf(path))
        stop(id);
    if (chunk != _chunks.end()) {
        mix.FreeChunk(chunk->second);
        _chunks.erase(chunk);
    }
    if (music != _streams.end()) {
        mix.FreeMusic(music->second);
        _streams.erase(music);
    }
}

} // namespace eng

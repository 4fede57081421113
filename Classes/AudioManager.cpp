/*
 * Maps sound and track numbers to files, looks up their full paths and hands them to the
 * platform's audio. Music keeps itself going: each track's finish call-back advances the current
 * track and starts it. The options are read from the settings at every play, so switching one off
 * takes effect at the next start, not on what is already sounding.
 */
#include "AudioManager.h"

#include "GameConstants.h"
#include "SoundFiles.h"

#include "engine/core/Files.h"
#include "engine/platform/Platform.h"

namespace {

namespace sounds = slidetown::sounds;

std::string soundPath(const std::string& stem) {
    return "res/" + std::string(sounds::kFolder) + "/" + stem + std::string(sounds::kExtension);
}

} // namespace

AudioManager* AudioManager::getInstance() {
    static AudioManager instance;
    return &instance;
}

std::string AudioManager::getAudioStem(AUDIOTYPE type) {
    // A number in range but without an entry in the table also falls through to the silent stem.
    if (type >= 1 && type <= 37)
        for (const auto& e : sounds::kEffects)
            if (e.type == type) return std::string(e.stem);
    return std::string(sounds::kSilentStem);
}

void AudioManager::initManager() {
    playAudio(0);
}

bool AudioManager::isEnableAudio() {
    return eng::platform().settings().getBool(kOptionAudio, true);
}
void AudioManager::enableAudio(bool enable) {
    eng::platform().settings().setBool(kOptionAudio, enable);
}
bool AudioManager::isEnableMusic() {
    return eng::platform().settings().getBool(kOptionMusic, true);
}
void AudioManager::enableMusic(bool enable) {
    eng::platform().settings().setBool(kOptionMusic, enable);
}

void AudioManager::playAudio(AUDIOTYPE type) {
    if (!isEnableAudio()) return;
    std::string path = soundPath(getAudioStem(type));
    std::string full = eng::files().fullPathForFilename(path);
    if (full.empty()) return;
    eng::platform().audio().play(full, 1.0f);
}

void AudioManager::playMusic(MUSICTYPE type) {
    if (!isEnableMusic()) return;
    // Tracks count from 1 and the array from 0, so track 4 reads entry 3.
    std::string stem =
        type >= 1 && type <= 4 ? std::string(sounds::kMusicTracks[static_cast<size_t>(type - 1)]) : "";
    std::string full = eng::files().fullPathForFilename(soundPath(stem));
    if (full.empty()) return;
    auto& audio = eng::platform().audio();
    _musicId = audio.play(full, 1.0f);
    // The call-back is tied to the id just returned, which pause, resume and stop use as well.
    audio.setFinishCallback(_musicId, [this](int id, const std::string& p) { nextMusic(id, p); });
}

void AudioManager::playMusic() {
    playMusic(_currentTrack);
}

void AudioManager::nextMusic(int, const std::string&) {
    ++_currentTrack;
    // After track 4 the count goes 5, then back to 1, and the cached tracks are let go once per
    // round.
    if (_currentTrack > 4) {
        _currentTrack = 1;
        unCacheMusic();
    }
    playMusic();
}

void AudioManager::stopMusic() {
    eng::platform().audio().stop(_musicId);
    unCacheMusic();
}

void AudioManager::pauseMusic(bool fromSystem) {
    if (!fromSystem) _pausedByGame = true;
    eng::platform().audio().pause(_musicId);
}

void AudioManager::resumeMusic(bool fromSystem) {
    // A pause by the game outlasts a trip to the background: returning with fromSystem true leaves
    // the music paused until the game itself resumes it.
    if (!fromSystem)
        _pausedByGame = false;
    else if (_pausedByGame)
        return;
    if (isEnableMusic()) eng::platform().audio().resume(_musicId);
}

void AudioManager::unCacheMusic() {
    for (std::string_view track : sounds::kMusicTracks) {
        std::string full = eng::files().fullPathForFilename(soundPath(std::string(track)));
        if (!full.empty()) eng::platform().audio().uncache(full);
    }
}

#include "engine/platform/AudioEngine.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace eng {

void AudioEngine::setFinishCallback(int id, Completion fn) {
    if (auto it = _active.find(id); it != _active.end()) it->second.onFinish = std::move(fn);
}

void AudioEngine::dispatchCompletions() {
    collectFinished();
    std::vector<int> ended;
    {
        std::lock_guard<std::mutex> lock(_finishedMutex);
        ended.swap(_finished);
    }
    for (int id : ended) {
        auto it = _active.find(id);
        if (it == _active.end()) continue; // stopped after it ended: no call-back
        Active done = std::move(it->second);
        _active.erase(it);
        // The call-back may start the next track, which changes _active.
        if (done.onFinish) done.onFinish(id, done.path);
    }
}

int AudioEngine::beginPlayback(const std::string& path) {
    int id = _nextId++;
    _active[id] = {path, {}};
    return id;
}

void AudioEngine::endPlayback(int id) {
    _active.erase(id);
}

void AudioEngine::reportFinished(int id) {
    std::lock_guard<std::mutex> lock(_finishedMutex);
    _finished.push_back(id);
}

const std::string* AudioEngine::playbackPath(int id) const {
    auto it = _active.find(id);
    return it == _active.end() ? nullptr : &it->second.path;
}

std::vector<int> AudioEngine::playbacksOf(const std::string& path) const {
    std::vector<int> ids;
    for (auto& [id, a] : _active)
        if (a.path == path) ids.push_back(id);
    return ids;
}

int NullAudioEngine::play(const std::string& path, float) {
    std::string full = files().fullPathForFilename(path);
    if (full.empty()) {
        log(LogLevel::Warning, "Sound not found: %s", path.c_str());
        return kInvalidAudioId;
    }
    // Headless runs have no device; the line lets a reviewer follow what would be heard.
    log(LogLevel::Debug, "Sound: %s", path.c_str());
    // Effects nobody waits for would pile up for the whole run: an earlier one of the same file
    // without a call-back makes way for the new one.
    for (int id : playbacksOf(path))
        if (!hasFinishCallback(id)) endPlayback(id);
    return beginPlayback(path);
}

void NullAudioEngine::uncache(const std::string& path) {
    for (int id : playbacksOf(path))
        endPlayback(id);
}

} // namespace eng

/*
 * Keeps a log of calls and a list of paused ids, while the base class tracks which playbacks are
 * active. Requests are logged even when they have no effect, so a test sees what was asked for.
 */
#include "engine/platform/FakeAudioEngine.h"

#include <algorithm>

namespace eng {

int FakeAudioEngine::play(const std::string& path, float volume) {
    if (_playable && !_playable(path)) {
        // A refused play is logged too, with the invalid id, so played() lists its path as well.
        _calls.push_back({"play", kInvalidAudioId, path, volume});
        return kInvalidAudioId;
    }
    int id = beginPlayback(path);
    _calls.push_back({"play", id, path, volume});
    return id;
}

void FakeAudioEngine::stop(int id) {
    _calls.push_back({"stop", id, {}, 0});
    endPlayback(id);
    std::erase(_paused, id);
}

void FakeAudioEngine::pause(int id) {
    _calls.push_back({"pause", id, {}, 0});
    // Only an active playback that is not yet paused is added, so an id is never listed twice.
    if (isActive(id) && !isPaused(id)) _paused.push_back(id);
}

void FakeAudioEngine::resume(int id) {
    _calls.push_back({"resume", id, {}, 0});
    std::erase(_paused, id);
}

void FakeAudioEngine::uncache(const std::string& path) {
    _calls.push_back({"uncache", kInvalidAudioId, path, 0});
    for (int id : playbacksOf(path)) {
        endPlayback(id);
        std::erase(_paused, id);
    }
}

std::vector<std::string> FakeAudioEngine::played() const {
    std::vector<std::string> out;
    for (auto& c : _calls)
        if (c.op == "play") out.push_back(c.path);
    return out;
}

bool FakeAudioEngine::isPaused(int id) const {
    return std::find(_paused.begin(), _paused.end(), id) != _paused.end();
}

} // namespace eng

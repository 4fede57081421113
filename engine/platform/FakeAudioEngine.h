// An audio engine for tests: it plays nothing, records every call, and a playback ends only when the
// test calls finish(id) — from any thread, as a real device would.
#pragma once

#include "engine/platform/AudioEngine.h"

#include <string>
#include <vector>

namespace eng {

class FakeAudioEngine : public AudioEngine {
public:
    struct Call {
        std::string op; // "play", "stop", "pause", "resume", "uncache"
        int id = kInvalidAudioId;
        std::string path;
        float volume = 0;
    };

    int play(const std::string& path, float volume = 1.0f) override;
    void stop(int id) override;
    void pause(int id) override;
    void resume(int id) override;
    void uncache(const std::string& path) override;

    // The playback reached its end; safe from any thread. Delivered by dispatchCompletions().
    void finish(int id) { reportFinished(id); }
    // Plays of paths for which this returns false fail (kInvalidAudioId).
    void setPlayable(std::function<bool(const std::string&)> fn) { _playable = std::move(fn); }

    const std::vector<Call>& calls() const { return _calls; }
    // Paths played so far, in order.
    std::vector<std::string> played() const;
    bool isPaused(int id) const;
    void clearCalls() { _calls.clear(); }

private:
    std::vector<Call> _calls;
    std::vector<int> _paused;
    std::function<bool(const std::string&)> _playable;
};

} // namespace eng

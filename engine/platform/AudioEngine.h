// Sound playback as the game needs it: play a file once and learn when it ended, stop, pause and
// resume by playback id, release a cached file. Completion call-backs always run on the frame-loop
// thread: a backend whose device reports from another thread queues the id (reportFinished), and the
// frame loop delivers it in dispatchCompletions(). Depends only on the standard library.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

constexpr int kInvalidAudioId = -1;

class AudioEngine {
public:
    using Completion = std::function<void(int id, const std::string& path)>;

    virtual ~AudioEngine() = default;

    // Plays the file once (no loop) at volume 0..1; the playback id, or kInvalidAudioId.
    virtual int play(const std::string& path, float volume = 1.0f) = 0;
    // Stops a playback. Its completion call-back never runs.
    virtual void stop(int id) = 0;
    virtual void pause(int id) = 0;
    virtual void resume(int id) = 0;
    // Drops the decoded file from the cache; playbacks of it stop without completing.
    virtual void uncache(const std::string& path) = 0;

    // True from play until the playback ends or stops (also while paused).
    bool isActive(int id) const { return _active.count(id) != 0; }
    // Registers the call-back run when playback `id` reaches its end; replaces an earlier one.
    void setFinishCallback(int id, Completion fn);
    // Runs the call-backs of playbacks that ended since the last call. The frame loop calls it.
    void dispatchCompletions();

protected:
    // Backends that learn of ended playbacks in their own terms turn them into reportFinished calls
    // here; runs on the frame thread at the start of dispatchCompletions.
    virtual void collectFinished() {}
    // A new id for a playback of `path` (frame thread).
    int beginPlayback(const std::string& path);
    // Forgets a playback that will not complete (stop, uncache, failure); frame thread.
    void endPlayback(int id);
    // Any thread: the playback reached its end.
    void reportFinished(int id);
    const std::string* playbackPath(int id) const;
    std::vector<int> playbacksOf(const std::string& path) const;
    bool hasFinishCallback(int id) const {
        auto it = _active.find(id);
        return it != _active.end() && it->second.onFinish != nullptr;
    }

private:
    struct Active {
        std::string path;
        Completion onFinish;
    };
    std::unordered_map<int, Active> _active;
    int _nextId = 1;
    std::mutex _finishedMutex;
    std::vector<int> _finished;
};

// No device: playbacks are accepted for existing files and never end by themselves, so a headless
// run does not rotate music tracks every frame.
class NullAudioEngine : public AudioEngine {
public:
    int play(const std::string& path, float volume = 1.0f) override;
    void stop(int id) override { endPlayback(id); }
    void pause(int) override {}
    void resume(int) override {}
    void uncache(const std::string& path) override;
};

} // namespace eng

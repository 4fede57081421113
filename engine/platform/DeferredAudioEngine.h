// A sound device opened on a thread of its own. Opening one takes a good part of a tenth of a second,
// and longer where the system looks for a device that is not there; the window's first frame does not
// wait for it. Until the device is open, what the game plays is kept (stops, pauses and releases
// included) and starts once it is, so the launch's music begins a moment late instead of holding up
// the launch; after that every call goes straight to the device. When there is no device the null
// engine stands in. Depends on AudioEngine only.
#pragma once

#include "engine/platform/AudioEngine.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace eng {

class DeferredAudioEngine : public AudioEngine {
public:
    // Runs `open` on a new thread; it returns the device's engine, or null when there is none.
    explicit DeferredAudioEngine(std::function<std::unique_ptr<AudioEngine>()> open);
    ~DeferredAudioEngine() override;

    int play(const std::string& path, float volume = 1.0f) override;
    void stop(int id) override;
    void pause(int id) override;
    void resume(int id) override;
    void uncache(const std::string& path) override;

    // Waits for the opening thread and takes the device over (tests, and a quick quit).
    void waitForDevice();
    // True once the device (or the null engine in its place) takes the calls.
    bool hasDevice() const { return _device != nullptr; }

protected:
    // Takes the device over once it is open, then passes its completions on.
    void collectFinished() override;

private:
    // The device when the thread has opened it: the kept playbacks start on it.
    void adopt();
    // A playback of ours started on the device, which reports its end under our id.
    void start(int id, const std::string& path, float volume, bool paused);

    std::mutex _mutex;
    std::unique_ptr<AudioEngine> _opened; // handed over by the thread
    bool _openDone = false;
    std::unique_ptr<AudioEngine> _device;
    struct Kept {
        int id;
        std::string path;
        float volume;
        bool paused;
    };
    std::vector<Kept> _kept;
    std::unordered_map<int, int> _onDevice; // our id → the device's
    std::thread _opening;                   // last: it starts once everything it touches is there
};

} // namespace eng

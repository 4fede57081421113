/*
 * Lets the game play sounds while another thread still opens the audio device. Playbacks asked for
 * meanwhile wait in _kept; adopt() takes the device over and starts them. Callers hold this
 * class's ids, which _onDevice maps to the device's own.
 */
#include "engine/platform/DeferredAudioEngine.h"

#include <algorithm>

namespace eng {

// The thread starts during member initialisation, so the members it uses must be declared before
// _opening. An exception leaving `open` would end the program.
DeferredAudioEngine::DeferredAudioEngine(std::function<std::unique_ptr<AudioEngine>()> open)
    : _opening([this, open = std::move(open)] {
          std::unique_ptr<AudioEngine> device = open();
          std::lock_guard<std::mutex> lock(_mutex);
          _opened = std::move(device);
          _openDone = true;
      }) {}

DeferredAudioEngine::~DeferredAudioEngine() {
    if (_opening.joinable()) _opening.join();
}

void DeferredAudioEngine::waitForDevice() {
    if (_opening.joinable()) _opening.join();
    adopt();
}

void DeferredAudioEngine::adopt() {
    if (_device) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_openDone) return;
        // A null result from `open` means no device; the silent engine stands in, so _device is
        // set from here on.
        _device = _opened ? std::move(_opened) : std::make_unique<NullAudioEngine>();
    }
    std::vector<Kept> kept;
    kept.swap(_kept);
    for (const Kept& k : kept)
        start(k.id, k.path, k.volume, k.paused);
}

void DeferredAudioEngine::start(int id, const std::string& path, float volume, bool paused) {
    int onDevice = _device->play(path, volume);
    if (onDevice == kInvalidAudioId) {
        // The caller may already hold this id from a waiting play; it ends without a call-back.
        endPlayback(id);
        return;
    }
    if (paused) _device->pause(onDevice);
    _onDevice[id] = onDevice;
    // Runs inside collectFinished, before the base class collects finished ids, so the game's
    // call-back follows in the same dispatch.
    _device->setFinishCallback(onDevice, [this, id](int, const std::string&) {
        _onDevice.erase(id);
        reportFinished(id);
    });
}

void DeferredAudioEngine::collectFinished() {
    adopt();
    if (_device) _device->dispatchCompletions();
}

int DeferredAudioEngine::play(const std::string& path, float volume) {
    adopt();
    int id = beginPlayback(path);
    if (_device)
        start(id, path, volume, false);
    else
        _kept.push_back({id, path, volume, false});
    // start() has ended the playback if the device refused it.
    return isActive(id) ? id : kInvalidAudioId;
}

void DeferredAudioEngine::stop(int id) {
    endPlayback(id);
    std::erase_if(_kept, [id](const Kept& k) { return k.id == id; });
    if (auto it = _onDevice.find(id); it != _onDevice.end()) {
        int onDevice = it->second;
        // The device's id is copied first, since erasing invalidates `it`.
        _onDevice.erase(it);
        _device->stop(onDevice);
    }
}

void DeferredAudioEngine::pause(int id) {
    for (Kept& k : _kept)
        if (k.id == id) k.paused = true;
    if (auto it = _onDevice.find(id); it != _onDevice.end()) _device->pause(it->second);
}

void DeferredAudioEngine::resume(int id) {
    for (Kept& k : _kept)
        if (k.id == id) k.paused = false;
    if (auto it = _onDevice.find(id); it != _onDevice.end()) _device->resume(it->second);
}

void DeferredAudioEngine::uncache(const std::string& path) {
    // Playbacks of the file stop without completing, here as on the device.
    for (int id : playbacksOf(path)) {
        endPlayback(id);
        _onDevice.erase(id);
    }
    std::erase_if(_kept, [&](const Kept& k) { return k.path == path; });
    if (_device) _device->uncache(path);
}

} // namespace eng

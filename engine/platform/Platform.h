// The platform services in use, chosen by the backend at start-up and replaceable by tests: audio
// engine, settings store, device, host, graphics and the worker. Anything not set by a backend gets a
// harmless default on first use (no sound, a settings file in the writable directory, English, a host that
// only logs, no GPU, jobs run at once).
#pragma once

#include "engine/platform/AudioEngine.h"
#include "engine/platform/Device.h"
#include "engine/platform/Graphics.h"
#include "engine/platform/Host.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/Worker.h"

#include <memory>

namespace eng {

// File name of the settings store inside the writable directory.
constexpr const char* kSettingsFileName = "settings.json";

class Platform {
public:
    AudioEngine& audio();
    SettingsStore& settings();
    Device& device();
    Host& host();
    Graphics& graphics();
    Worker& worker();

    void setAudio(std::unique_ptr<AudioEngine> a) { _audio = std::move(a); }
    void setSettings(std::unique_ptr<SettingsStore> s) { _settings = std::move(s); }
    void setDevice(std::unique_ptr<Device> d) { _device = std::move(d); }
    void setHost(std::unique_ptr<Host> h) { _host = std::move(h); }
    void setGraphics(std::unique_ptr<Graphics> g) { _graphics = std::move(g); }
    void setWorker(std::unique_ptr<Worker> w) { _worker = std::move(w); }
    // True in --headless runs (no window, no sound device).
    bool headless() const { return _headless; }
    void setHeadless(bool h) { _headless = h; }

    // Drops every service (tests; the backend before it closes its device).
    void reset();

private:
    std::unique_ptr<AudioEngine> _audio;
    std::unique_ptr<SettingsStore> _settings;
    std::unique_ptr<Device> _device;
    std::unique_ptr<Host> _host;
    std::unique_ptr<Graphics> _graphics;
    std::unique_ptr<Worker> _worker;
    bool _headless = false;
};

Platform& platform();

} // namespace eng

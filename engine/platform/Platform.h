// The platform services in use, chosen by the backend at start-up and replaceable by tests: audio
// engine, settings store, device, host and graphics. Anything not set by a backend gets a harmless
// default on first use (no sound, a settings file in the writable directory, English, a host that
// only logs, no GPU).
#pragma once

#include "engine/platform/AudioEngine.h"
#include "engine/platform/Device.h"
#include "engine/platform/Graphics.h"
#include "engine/platform/Host.h"
#include "engine/platform/SettingsStore.h"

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

    void setAudio(std::unique_ptr<AudioEngine> a) { _audio = std::move(a); }
    void setSettings(std::unique_ptr<SettingsStore> s) { _settings = std::move(s); }
    void setDevice(std::unique_ptr<Device> d) { _device = std::move(d); }
    void setHost(std::unique_ptr<Host> h) { _host = std::move(h); }
    void setGraphics(std::unique_ptr<Graphics> g) { _graphics = std::move(g); }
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
    bool _headless = false;
};

Platform& platform();

} // namespace eng

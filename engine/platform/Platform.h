// The platform services in use, chosen by the backend at start-up and replaceable by tests: audio
// engine, settings store, device, host, graphics, the worker and the HTTP client. Anything not set by a
// backend gets a harmless default on first use (no sound, a settings file in the writable directory, English,
// a host that only logs, no GPU, jobs run at once, no network).
#pragma once

#include "engine/platform/AudioEngine.h"
#include "engine/platform/Device.h"
#include "engine/platform/Graphics.h"
#include "engine/platform/Host.h"
#include "engine/platform/Http.h"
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
    HttpClient& http();

    void setAudio(std::unique_ptr<AudioEngine> a) { _audio = std::move(a); }
    void setSettings(std::unique_ptr<SettingsStore> s) { _settings = std::move(s); }
    void setDevice(std::unique_ptr<Device> d) { _device = std::move(d); }
    void setHost(std::unique_ptr<Host> h) { _host = std::move(h); }
    void setGraphics(std::unique_ptr<Graphics> g) { _graphics = std::move(g); }
    void setWorker(std::unique_ptr<Worker> w) { _worker = std::move(w); }
    void setHttp(std::unique_ptr<HttpClient> h) { _http = std::move(h); }
    // --server and --name: the score server and the player's name the command line asked for ("": none).
    const std::string& scoreServer() const { return _scoreServer; }
    const std::string& playerName() const { return _playerName; }
    void setServicesOptions(std::string server, std::string name) {
        _scoreServer = std::move(server);
        _playerName = std::move(name);
    }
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
    std::unique_ptr<HttpClient> _http;
    std::string _scoreServer, _playerName;
    bool _headless = false;
};

Platform& platform();

} // namespace eng

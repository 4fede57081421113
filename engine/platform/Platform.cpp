#include "engine/platform/Platform.h"

#include "engine/core/Files.h"

namespace eng {

AudioEngine& Platform::audio() {
    if (!_audio) _audio = std::make_unique<NullAudioEngine>();
    return *_audio;
}

SettingsStore& Platform::settings() {
    if (!_settings)
        _settings = std::make_unique<FileSettingsStore>(files().writablePath() + kSettingsFileName);
    return *_settings;
}

Device& Platform::device() {
    if (!_device) _device = std::make_unique<FixedDevice>("en");
    return *_device;
}

Host& Platform::host() {
    if (!_host) _host = std::make_unique<RecordingHost>();
    return *_host;
}

Graphics& Platform::graphics() {
    if (!_graphics) _graphics = std::make_unique<NullGraphics>();
    return *_graphics;
}

Worker& Platform::worker() {
    if (!_worker) _worker = std::make_unique<Worker>();
    return *_worker;
}

HttpClient& Platform::http() {
    if (!_http) _http = std::make_unique<OfflineHttpClient>();
    return *_http;
}

void Platform::reset() {
    // Jobs still queued hand their results over while the services they use are still there.
    if (_worker) _worker->finish();
    _worker.reset();
    // A request still on its way is cut, so closing never waits for a server.
    _http.reset();
    _scoreServer.clear();
    _playerName.clear();
    _audio.reset();
    _settings.reset();
    _device.reset();
    _host.reset();
    _graphics.reset();
    _headless = false;
}

Platform& platform() {
    static Platform p;
    return p;
}

} // namespace eng

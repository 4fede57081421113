/*
 * Plays sounds through the page's JavaScript functions, while the base class hands out playback
 * ids and tracks which are active. The same id names a playback on both sides, so an end reported
 * by the page comes back through the exported C function to the engine held in gEngine.
 */
#include "engine/platform/web/WebAudioEngine.h"

#include "engine/platform/web/WebBridge.h"

#include <emscripten/emscripten.h>

namespace eng {
namespace {
WebAudioEngine* gEngine = nullptr;
}

WebAudioEngine::WebAudioEngine(std::string resourceRoot) : _root(std::move(resourceRoot)) {
    if (!_root.empty() && _root.back() != '/') _root += '/';
    slidetown_audio_init();
    gEngine = this;
}

WebAudioEngine::~WebAudioEngine() {
    // A newer engine may have registered itself since; it stays.
    if (gEngine == this) gEngine = nullptr;
}

std::string WebAudioEngine::urlFor(const std::string& path) const {
    // With root "res/", "res/a.mp3" becomes "a.mp3"; a path outside the root is passed on
    // unchanged.
    if (path.compare(0, _root.size(), _root) == 0) return path.substr(_root.size());
    return path;
}

int WebAudioEngine::play(const std::string& path, float volume) {
    int id = beginPlayback(path);
    slidetown_audio_play(id, urlFor(path).c_str(), volume);
    return id;
}

void WebAudioEngine::stop(int id) {
    slidetown_audio_stop(id);
    endPlayback(id);
}

void WebAudioEngine::pause(int id) {
    if (isActive(id)) slidetown_audio_pause(id);
}

void WebAudioEngine::resume(int id) {
    if (isActive(id)) slidetown_audio_resume(id);
}

void WebAudioEngine::uncache(const std::string& path) {
    for (int id : playbacksOf(path))
        stop(id);
    slidetown_audio_uncache(urlFor(path).c_str());
}

void WebAudioEngine::ended(int id) {
    if (gEngine) gEngine->reportFinished(id);
}

} // namespace eng

extern "C" EMSCRIPTEN_KEEPALIVE void slidetown_audio_ended(int id) {
    eng::WebAudioEngine::ended(id);
}

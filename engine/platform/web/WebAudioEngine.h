// The browser's audio engine on WebAudio: each file is fetched and decoded (decodeAudioData) on its
// first play, so start-up never waits for sounds, and its buffer is kept until uncached. The
// browser reports ends on the page's event loop; they are queued and delivered by the frame loop.
#pragma once

#include "engine/platform/AudioEngine.h"

#include <string>

namespace eng {

class WebAudioEngine : public AudioEngine {
public:
    // `resourceRoot` is the file-system folder whose files the page serves at the same relative URLs.
    explicit WebAudioEngine(std::string resourceRoot);
    ~WebAudioEngine() override;

    int play(const std::string& path, float volume = 1.0f) override;
    void stop(int id) override;
    void pause(int id) override;
    void resume(int id) override;
    void uncache(const std::string& path) override;

    // The page's "ended" of a playback (called from JavaScript).
    static void ended(int id);

private:
    std::string urlFor(const std::string& path) const;

    std::string _root;
};

} // namespace eng

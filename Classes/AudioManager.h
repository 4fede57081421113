// Sound effects by number, the four music tracks in rotation, and the two persistent options.
#pragma once

#include <string>

typedef int AUDIOTYPE;
typedef int MUSICTYPE;

class AudioManager {
public:
    static AudioManager* getInstance();

    // Called once at start-up; plays sound 0.
    void initManager();

    bool isEnableAudio();
    void enableAudio(bool enable);
    // Plays one effect once at full volume; values outside 1–37 play "muted".
    void playAudio(AUDIOTYPE type);

    bool isEnableMusic();
    void enableMusic(bool enable);
    // Starts the given track (1–4) without changing the current track.
    void playMusic(MUSICTYPE type);
    // Starts the current track.
    void playMusic();
    // Completion call-back of a track: moves on to the next one.
    void nextMusic(int id, const std::string& path);
    void stopMusic();
    // fromSystem: the request comes from the application going to the background or returning.
    void pauseMusic(bool fromSystem);
    void resumeMusic(bool fromSystem);
    bool isPausedMusic() const { return _pausedByGame; }
    void unCacheMusic();

    int getCurrentTrack() const { return _currentTrack; }
    // File stem of a sound number ("muted" outside 1–37).
    static std::string getAudioStem(AUDIOTYPE type);

private:
    bool _pausedByGame = false;
    int _currentTrack = 1;
    int _musicId = -1;
};

// Without a sound device, effects played all game long must not pile up as playbacks that never end.

#include "engine/core/Files.h"
#include "engine/platform/AudioEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

TEST(HeadlessAudio, ReplayedEffectsDoNotPileUpButAwaitedOnesStay) {
    auto dir =
        std::filesystem::temp_directory_path() / ("slidetown_headless_audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "res/sounds");
    for (const char* name : {"move.mp3", "music_1.mp3"})
        std::ofstream(dir / "res/sounds" / name) << "x";
    eng::files().setResourceRoot(dir.string());

    eng::NullAudioEngine audio;
    int music = audio.play("res/sounds/music_1.mp3");
    audio.setFinishCallback(music, [](int, const std::string&) {});
    int last = eng::kInvalidAudioId, first = audio.play("res/sounds/move.mp3");
    for (int i = 0; i < 1000; ++i)
        last = audio.play("res/sounds/move.mp3");

    EXPECT_FALSE(audio.isActive(first));
    EXPECT_TRUE(audio.isActive(last));
    // A playback someone waits for still never ends by itself, so music does not rotate every frame.
    int again = audio.play("res/sounds/music_1.mp3");
    EXPECT_TRUE(audio.isActive(music));
    EXPECT_TRUE(audio.isActive(again));
    std::filesystem::remove_all(dir);
}

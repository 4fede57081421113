#pragma once

// A fresh stage and platform for game tests: fake audio, settings in memory, an English device, a host
// that records, a temporary writable directory, every log line captured, and every manager as a new
// process has it, so that tests pass in any order. Stepped at 1/60 s.

#include "AudioManager.h"
#include "CityManager.h"
#include "GameManager.h"
#include "RewardManager.h"
#include "SavedGameManager.h"
#include "ScoreManager.h"
#include "ScreenShotManager.h"
#include "ServiceManager.h"
#include "StringManager.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Stage.h"
#include "engine/platform/FakeAudioEngine.h"
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

class GameFixture : public testing::Test {
protected:
    static constexpr double kDt = 1.0 / 60;

    void SetUp() override {
        namespace fs = std::filesystem;
        eng::Stage::reset();
        eng::stage().runScene(eng::Node::create());
        scene = eng::stage().scene();
        eng::random().seed(12345);

        // The process id keeps two builds' runs of the same test on one machine apart.
        auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("slidetown_" + std::string(info->test_suite_name()) + "_" +
                                           info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "res" / "sounds");
        eng::files().setResourceRoot(dir.string());
        eng::files().setSearchPaths({"res/SD"});
        eng::files().setWritablePath((dir / "data").string());
        eng::files().setReadOnly(false);

        eng::platform().reset();
        auto audioEngine = std::make_unique<eng::FakeAudioEngine>();
        audio = audioEngine.get();
        eng::platform().setAudio(std::move(audioEngine));
        eng::platform().setSettings(std::make_unique<eng::FileSettingsStore>(""));
        eng::platform().setDevice(std::make_unique<eng::FixedDevice>("en"));
        auto recordingHost = std::make_unique<eng::RecordingHost>();
        host = recordingHost.get();
        eng::platform().setHost(std::move(recordingHost));

        resetManagers();
        logLines.clear();
        eng::setLogQuiet(true);
        eng::setLogSink([this](eng::LogLevel, const std::string& line) { logLines.push_back(line); });
    }

    void TearDown() override {
        eng::setLogSink({});
        eng::setLogQuiet(false);
        eng::Stage::reset();
        eng::platform().reset();
        std::filesystem::remove_all(dir);
    }

    // The singletons as they are before the launch sequence.
    static void resetManagers() {
        *AudioManager::getInstance() = AudioManager();
        *CityManager::getInstance() = CityManager();
        *GameManager::getInstance() = GameManager();
        *RewardManager::getInstance() = RewardManager();
        *SavedGameManager::getInstance() = SavedGameManager();
        *ScoreManager::getInstance() = ScoreManager();
        *ScreenShotManager::getInstance() = ScreenShotManager();
        *ServiceManager::getInstance() = ServiceManager();
        *StringManager::getInstance() = StringManager();
    }

    // Makes empty sound files so the game finds them (the fake engine plays nothing).
    void addSoundFiles(const std::vector<std::string>& stems) {
        for (auto& s : stems)
            eng::files().writeFileAtomic((dir / "res" / "sounds" / (s + ".mp3")).string(), "x");
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            eng::stage().step(kDt);
    }
    int countLog(const std::string& line) const {
        int n = 0;
        for (auto& l : logLines)
            n += l == line;
        return n;
    }
    // Stems of the sounds played, in order ("res/sounds/move.mp3" → "move").
    std::vector<std::string> playedStems() const {
        std::vector<std::string> out;
        for (auto& p : audio->played())
            out.push_back(std::filesystem::path(p).stem().string());
        return out;
    }

    eng::Node* scene = nullptr;
    eng::FakeAudioEngine* audio = nullptr;
    eng::RecordingHost* host = nullptr;
    std::filesystem::path dir;
    std::vector<std::string> logLines;
};

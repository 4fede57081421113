/*
 * Builds the world shared by the city tests and gives them small helpers to drive and observe it.
 * The singletons outlive a test, so SetUp resets them before the city node is created, and two
 * growth events are then collected in posted with their stage time. A test usually picks a kind
 * through startGame, lets frames pass with seconds and compares the outcome.
 */
#pragma once

// A city node of cell size 40 × 20 and content width 400 in a fresh stage, with both catalogues
// filled, pictures written on demand and the growth events recorded.

#include "GameFixture.h"

#include "AudioManager.h"
#include "CityManager.h"
#include "CityNode.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "RewardManager.h"

#include "engine/core/Image.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class CityFixture : public GameFixture {
protected:
    static constexpr eng::Size kCell{40, 20};

    void SetUp() override {
        GameFixture::SetUp();
        CityManager::getInstance()->initManager();
        CityManager::getInstance()->resetMediumShape();
        RewardManager::getInstance()->initManager();
        RewardManager::getInstance()->resetCurRewardLevel();
        GameManager::getInstance()->setCityType(CityData::CITYTYPE_BASIC);

        auto node = CityNode::create();
        node->setAnchorPoint({0, 0});
        node->setContentSize({400, 300});
        node->initialize(kCell);
        // The scene takes the node over, so the pointer kept here is borrowed and must not be
        // deleted.
        city = scene->addChild(std::move(node));

        for (const char* name : {Events::SHOW_LEVELUP, Events::SPAWN_REWARDITEM}) {
            eng::stage().events().addObserver(this, name, [this](const eng::Event& e) {
                posted.push_back({e.name, e.intValue(-1), eng::stage().time()});
            });
        }
    }

    void TearDown() override {
        // The observers capture this and must be gone before the fixture is destroyed.
        eng::stage().events().removeAllObservers(this);
        GameManager::getInstance()->setCityType(CityData::CITYTYPE_NONE);
        GameFixture::TearDown();
    }

    // Writes a transparent picture of w × h pixels under the resource set.
    void addPicture(const std::string& name, int w, int h) {
        auto path = dir / "res" / "SD" / name;
        // An ofstream creates no directories, and names such as fields/farm/x.png need them.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << eng::encodePng(eng::Image::blank(w, h), 1);
    }

    void startGame(int kind) {
        GameManager::getInstance()->setCityType(kind);
        city->startGame();
    }

    // Converts to frames at 60 per second; the added 0.5 rounds to the nearest frame, so 1.75 s
    // gives 105 steps.
    void seconds(double s) { steps(static_cast<int>(s * 60 + 0.5)); }

    int countPosted(const std::string& name) const {
        int n = 0;
        for (auto& p : posted)
            n += p.name == name;
        return n;
    }
    int countPlayed(const std::string& stem) const {
        int n = 0;
        for (auto& s : playedStems())
            n += s == stem;
        return n;
    }

    struct Posted {
        std::string name;
        int value;
        double time;
    };

    CityNode* city = nullptr;
    std::vector<Posted> posted;
};

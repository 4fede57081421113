#pragma once

#include "engine/core/Stage.h"

#include <gtest/gtest.h>

// A fresh stage with a running scene, stepped at 1/60 s like the headless runner.
class StageTest : public testing::Test {
protected:
    static constexpr double kDt = 1.0 / 60;

    void SetUp() override {
        eng::Stage::reset();
        eng::stage().runScene(eng::Node::create());
        scene = eng::stage().scene();
    }
    void TearDown() override { eng::Stage::reset(); }

    void steps(int n) {
        for (int i = 0; i < n; ++i)
            eng::stage().step(kDt);
    }
    // Steps until pred() holds; returns the number of steps taken, or -1 after `limit`.
    template <class F> int stepsUntil(F pred, int limit = 100000) {
        for (int i = 1; i <= limit; ++i) {
            eng::stage().step(kDt);
            if (pred()) return i;
        }
        return -1;
    }
    eng::Node* addNode() { return scene->addChild(eng::Node::create()); }

    eng::Node* scene = nullptr;
};

// The worker of a build without threads: long jobs spread over frames within a budget, short ones at
// once, and everything in the order it was asked for.

#include "engine/platform/SlicedWorker.h"

#include <gtest/gtest.h>

#include <string>

using namespace eng;

namespace {

// Every step takes 1 ms of a clock of its own.
struct Steps {
    double now = 0;
    std::string log;
    std::function<bool()> job(char name, int steps) {
        return [this, name, left = steps]() mutable {
            now += 1;
            log += name;
            return --left == 0;
        };
    }
    std::function<void()> done(char name) {
        return [this, name] { log += std::string("[") + name + "]"; };
    }
};

TEST(SlicedWorkerTest, ALongJobTakesItsBudgetOfEachFrameAndWhatWaitsBehindItKeepsItsTurn) {
    Steps s;
    SlicedWorker worker(2.5, [&] { return s.now; });
    worker.postSteps(s.job('a', 5), s.done('a'));
    EXPECT_EQ(s.log, ""); // nothing runs inside postSteps
    // Behind the long job, a plain job (a saved game's removal) waits instead of running at once.
    worker.post([&] { s.log += 'b'; }, s.done('b'));
    EXPECT_EQ(s.log, "");

    worker.dispatchCompletions();
    EXPECT_EQ(s.log, "aaa"); // 3 steps: the budget is spent after the third
    worker.dispatchCompletions();
    EXPECT_EQ(s.log, "aaaaa[a]b[b]");

    // A plain job with nothing ahead of it runs at once, as a save must.
    worker.post([&] { s.log += 'c'; }, s.done('c'));
    EXPECT_EQ(s.log, "aaaaa[a]b[b]c[c]");
}

TEST(SlicedWorkerTest, AJobForTheNextFrameBeginsThereAndHoldsUpWhatFollows) {
    Steps s;
    SlicedWorker worker(10, [&] { return s.now; });
    worker.postNextFrame(
        [&] {
            s.log += 'p';
            return true;
        },
        s.job('a', 2), s.done('a'));
    worker.post([&] { s.log += 'b'; }, s.done('b'));
    EXPECT_EQ(s.log, "");
    worker.dispatchCompletions();
    EXPECT_EQ(s.log, "paa[a]b[b]");
}

// A read-back in bands: each part its steps, then the next part, within the frames' budget.
TEST(SlicedWorkerTest, AJobPreparedInPartsRunsEachPartsStepsBeforeTheNext) {
    Steps s;
    SlicedWorker worker(4.5, [&] { return s.now; });
    int parts = 0;
    worker.postNextFrame(
        [&] {
            s.log += 'p';
            return ++parts == 3;
        },
        [&, n = 0]() mutable {
            s.now += 1;
            s.log += 'a';
            return ++n % 2 == 0;
        },
        s.done('a'));
    worker.dispatchCompletions();
    EXPECT_EQ(s.log, "paapaapa"); // the budget spent after five steps
    worker.dispatchCompletions();
    EXPECT_EQ(s.log, "paapaapaa[a]");
}

TEST(SlicedWorkerTest, AFrameRunsAtLeastOneStepAndFinishRunsEverything) {
    Steps s;
    SlicedWorker worker(0, [&] { return s.now; });
    worker.postSteps(s.job('a', 3), s.done('a'));
    worker.postSteps(s.job('b', 2), s.done('b'));
    worker.dispatchCompletions();
    EXPECT_EQ(s.log, "a");
    worker.finish();
    EXPECT_EQ(s.log, "aaa[a]bb[b]");
    worker.finish(); // nothing left: nothing happens
    EXPECT_EQ(s.log, "aaa[a]bb[b]");
}

} // namespace

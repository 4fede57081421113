// The desktop worker: work off the frame thread, results back on it in order, and nothing lost.

#include "engine/platform/sdl/ThreadWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace eng;

namespace {

TEST(ThreadWorkerTest, WorkRunsOffTheFrameThreadAndResultsComeBackInOrderOnIt) {
    for (bool lockstep : {true, false}) {
        ThreadWorker worker(lockstep);
        const auto frameThread = std::this_thread::get_id();
        std::atomic<int> offThread{0};
        std::vector<int> done;
        for (int i = 0; i < 5; ++i)
            worker.post([&] { offThread += std::this_thread::get_id() != frameThread; },
                        [&, i] {
                            EXPECT_EQ(std::this_thread::get_id(), frameThread);
                            done.push_back(i);
                        });
        EXPECT_TRUE(done.empty()); // nothing comes back inside post
        if (lockstep) {
            // The next frame has every result, however long the work took.
            worker.dispatchCompletions();
            EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
        } else {
            worker.finish();
            EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
        }
        EXPECT_EQ(offThread, 5);
    }
}

// A job that begins with a read-back in the next frame: nothing of it runs before that frame, and
// what was posted after it waits for it.
TEST(ThreadWorkerTest, AJobForTheNextFrameBeginsOnTheFrameThreadThenAndKeepsItsTurn) {
    for (bool lockstep : {true, false}) {
        ThreadWorker worker(lockstep);
        const auto frameThread = std::this_thread::get_id();
        std::mutex m;
        std::vector<std::string> log;
        auto note = [&](const std::string& what) {
            std::lock_guard lock(m);
            log.push_back(what);
        };
        int steps = 0;
        worker.postNextFrame(
            [&] {
                EXPECT_EQ(std::this_thread::get_id(), frameThread);
                note("prepare");
                return true;
            },
            [&] {
                if (++steps < 3) return false;
                note("steps");
                return true;
            },
            [&] { note("done 1"); });
        worker.post([&] { note("work 2"); }, [&] { note("done 2"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        {
            std::lock_guard lock(m);
            EXPECT_TRUE(log.empty()); // the plain job behind it has not started either
        }
        worker.dispatchCompletions();
        worker.finish();
        // Work in order on the thread, results in order on the frame thread.
        auto at = [&](const std::string& what) {
            return std::find(log.begin(), log.end(), what) - log.begin();
        };
        ASSERT_EQ(log.size(), 5u);
        EXPECT_EQ(at("prepare"), 0);
        EXPECT_LT(at("steps"), at("work 2"));
        EXPECT_LT(at("steps"), at("done 1"));
        EXPECT_LT(at("done 1"), at("done 2"));
        EXPECT_LT(at("work 2"), at("done 2"));
        EXPECT_EQ(steps, 3);
    }
}

// A picture asked for by input, before the frame's dispatch, is read back only after that frame is
// drawn, like one asked for by the step after the dispatch; the end of everything does not wait.
TEST(ThreadWorkerTest, AJobForTheNextFrameWaitsForADrawnFrameWhereverItWasPosted) {
    ThreadWorker worker(false);
    int prepared = 0;
    auto post = [&] {
        worker.postNextFrame(
            [&] {
                ++prepared;
                return true;
            },
            [] { return true; }, [] {});
    };
    post();                       // input of frame 1, before its dispatch
    worker.dispatchCompletions(); // frame 1, then frame 1 is drawn
    EXPECT_EQ(prepared, 0);
    post();                       // the step of frame 1, after its dispatch
    worker.dispatchCompletions(); // frame 2: the first job's frame has been drawn
    EXPECT_EQ(prepared, 1);
    worker.dispatchCompletions(); // frame 3: the second's
    EXPECT_EQ(prepared, 2);
    post();
    worker.finish();
    EXPECT_EQ(prepared, 3);
}

// A read-back in bands: a part on the frame thread, its steps on the worker's, then the next part in
// a later frame; what follows waits for the last steps. A lockstep worker has it all back in one frame.
TEST(ThreadWorkerTest, AJobPreparedInPartsAlternatesPartsAndStepsAcrossFrames) {
    for (bool lockstep : {true, false}) {
        SCOPED_TRACE(lockstep);
        ThreadWorker worker(lockstep);
        const auto frameThread = std::this_thread::get_id();
        std::mutex m;
        std::string log;
        auto note = [&](char c) {
            std::lock_guard lock(m);
            log += c;
        };
        int parts = 0;
        uint64_t frame = 0, lastPartFrame = 0;
        bool sameFrame = false;
        worker.postNextFrame(
            [&] {
                EXPECT_EQ(std::this_thread::get_id(), frameThread);
                sameFrame |= parts > 0 && frame == lastPartFrame;
                lastPartFrame = frame;
                note('p');
                return ++parts == 3;
            },
            [&, n = 0]() mutable {
                EXPECT_NE(std::this_thread::get_id(), frameThread);
                note('s');
                return ++n % 2 == 0;
            },
            [&] { note('D'); });
        worker.post([&] { note('w'); }, [&] { note('d'); });
        worker.dispatchCompletions();
        if (!lockstep) {
            EXPECT_EQ(parts, 0); // a frame must be drawn first
            for (int i = 0; i < 2000 && parts < 3; ++i) {
                ++frame;
                worker.dispatchCompletions();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            worker.finish();
            EXPECT_FALSE(sameFrame) << "two parts in one frame";
        }
        // The plain job's work may come before or after the first job's done, never before its steps.
        ASSERT_EQ(log.size(), 12u) << log;
        EXPECT_EQ(log.substr(0, 9), "psspsspss");
        EXPECT_LT(log.find('D'), log.find('d'));
        EXPECT_LT(log.find('w'), log.find('d'));
    }
}

TEST(ThreadWorkerTest, AJobStillQueuedAtTheEndIsFinished) {
    std::atomic<bool> worked{false};
    bool delivered = false;
    {
        ThreadWorker worker(false);
        worker.post(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                worked = true;
            },
            [&] { delivered = true; });
    }
    EXPECT_TRUE(worked);
    EXPECT_TRUE(delivered);
}

// Behind: holding a job a lockstep worker would have handed back at the last dispatch.
TEST(ThreadWorkerTest, IsBehindWhileAJobALockstepWorkerWouldHaveBackIsNot) {
    ThreadWorker worker(false);
    std::atomic<bool> release{false};
    bool delivered = false;
    worker.post(
        [&] {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&] { delivered = true; });
    EXPECT_FALSE(worker.behind()); // its frame has not come yet
    worker.dispatchCompletions();
    EXPECT_TRUE(worker.behind());
    release = true;
    while (!delivered) {
        worker.dispatchCompletions();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(worker.behind());

    ThreadWorker lockstep(true);
    lockstep.post([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, [] {});
    lockstep.dispatchCompletions();
    EXPECT_FALSE(lockstep.behind());
}

} // namespace

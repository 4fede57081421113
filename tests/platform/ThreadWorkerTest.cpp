// The desktop worker: work off the frame thread, results back on it in order, and nothing lost.

#include "engine/platform/sdl/ThreadWorker.h"

#include <gtest/gtest.h>

#include <atomic>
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

} // namespace

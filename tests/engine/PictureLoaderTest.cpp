#include "engine/core/PictureLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace eng;

// The desktop trims its heaps in the idle hook: once a burst of pictures is decoded, not after each.
TEST(PictureLoader, IdleHookRunsOnceTheQueueHasRunDry) {
    PictureLoader loader;
    loader.setThreads(0);
    std::mutex m;
    std::condition_variable cv;
    int calls = 0;
    loader.setIdleHook([&] {
        std::lock_guard<std::mutex> lock(m);
        ++calls;
        cv.notify_all();
    });
    const std::string png = encodePng(Image::blank(64, 64));
    std::vector<std::shared_ptr<Texture>> pictures;
    for (int i = 0; i < 3; ++i)
        pictures.push_back(loader.open("p" + std::to_string(i), {64, 64}, {64, 64}, png, false, ""));
    // All three queued before a worker starts: its queue runs dry only after the last.
    loader.setThreads(1);
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return calls > 0; }));
    }
    loader.update();
    for (auto& p : pictures)
        EXPECT_FALSE(p->isEncoded()) << p->key() << " was not decoded when the hook ran";
    loader.setThreads(0); // joins the worker: no call can still be on its way
    EXPECT_EQ(calls, 1);
}

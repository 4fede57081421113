#include "engine/core/PictureLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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

// The window holds the decoders back while its first frame is made: what is queued meanwhile waits,
// a picture drawn meanwhile is still decoded at once, and lifting the limit decodes the rest.
TEST(PictureLoader, LimitedDecodersLeaveTheQueueWaiting) {
    PictureLoader loader;
    loader.setThreads(1);
    loader.limitDecoders(0);
    std::mutex m;
    std::condition_variable cv;
    bool idle = false;
    loader.setIdleHook([&] {
        std::lock_guard<std::mutex> lock(m);
        idle = true;
        cv.notify_all();
    });
    const std::string png = encodePng(Image::blank(64, 64));
    auto waiting = loader.open("waiting", {64, 64}, {64, 64}, png, false, "");
    auto drawn = loader.open("drawn", {64, 64}, {64, 64}, png, false, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    loader.update();
    EXPECT_TRUE(waiting->isEncoded());
    EXPECT_EQ(loader.pending(), 2u);

    loader.finish(*drawn);
    EXPECT_FALSE(drawn->isEncoded());
    EXPECT_EQ(loader.pending(), 1u);

    loader.limitDecoders(-1);
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return idle; }));
    }
    loader.update();
    EXPECT_FALSE(waiting->isEncoded());
    EXPECT_EQ(loader.pending(), 0u);
    loader.setThreads(0);
}

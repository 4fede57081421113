// Atlas pages' storage made on a thread of its own, in a second GL context that shares the window's
// textures: llvmpipe clears a new texture's memory as it makes it (10-18 ms of page faults for a page),
// which the frame thread then does not pay. The context draws into a hidden window of one pixel, since
// one surface cannot be current on two threads.
#pragma once

#include "engine/render/Renderer.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct SDL_Window;

namespace eng {

class StorageThread : public TextureStorage {
public:
    // With the window's context current on the calling thread (the frame thread); null (logged) when a
    // shared context cannot be made, and the renderer makes storage itself.
    static std::unique_ptr<StorageThread> open();
    ~StorageThread() override;
    StorageThread(const StorageThread&) = delete;
    StorageThread& operator=(const StorageThread&) = delete;

    uint32_t take(int width, int height, bool ask) override;
    void forget(int width, int height) override;
    bool making() override;

private:
    StorageThread(SDL_Window* window, void* context);
    void run();

    struct Storage {
        int width = 0, height = 0;
        uint32_t id = 0; // 0 until made
        bool making = false;
        bool wanted = true; // false: deleted once made
    };
    SDL_Window* _window;
    void* _context;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<Storage> _storage; // asked for, in order, and made
    bool _stopping = false;
    std::thread _thread;
};

} // namespace eng

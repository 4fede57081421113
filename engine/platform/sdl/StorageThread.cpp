/*
 * Makes blank RGBA textures on a second thread so that the frame thread can pick them up ready. A
 * request lives as one entry in a list guarded by the mutex: take() adds it with id 0, run() fills
 * in the id, and a later take() of the same size removes the entry and hands the texture over.
 * forget() withdraws a request, either by erasing it or by marking it for the thread to delete.
 * The condition variable wakes the thread for new entries, unwanted ones and the end.
 */
#include "engine/platform/sdl/StorageThread.h"

#include "engine/core/Log.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>

namespace eng {

std::unique_ptr<StorageThread> StorageThread::open() {
    SDL_Window* shown = SDL_GL_GetCurrentWindow();
    SDL_GLContext main = SDL_GL_GetCurrentContext();
    if (!shown || !main) return nullptr;
    SDL_Window* hidden = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!hidden) {
        log(LogLevel::Info, "Atlas pages are made in the frame: no window for a second context: %s",
            SDL_GetError());
        return nullptr;
    }
    // SDL shares textures with whichever context is current at creation, so the window's must
    // still be current here. The attribute goes back to 0 so that contexts made later do not share
    // by accident.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext context = SDL_GL_CreateContext(hidden);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Making a context makes it current: the frame's goes back.
    SDL_GL_MakeCurrent(shown, main);
    if (!context) {
        log(LogLevel::Info, "Atlas pages are made in the frame: no shared context: %s", SDL_GetError());
        SDL_DestroyWindow(hidden);
        return nullptr;
    }
    return std::unique_ptr<StorageThread>(new StorageThread(hidden, context));
}

StorageThread::StorageThread(SDL_Window* window, void* context) : _window(window), _context(context) {
    // The context is made current on the thread while the frame thread waits: the two never talk to
    // the display at once then.
    std::unique_lock lock(_mutex);
    // Both live on the constructor's stack. The thread writes them only before the wait below can
    // end, so its references are not used after the constructor returns.
    bool current = false, started = false;
    _thread = std::thread([this, &current, &started] {
        const bool ok = SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context)) == 0;
        {
            std::lock_guard held(_mutex);
            current = ok, started = true;
        }
        _wake.notify_all();
        if (ok) run();
        // Released here so that the destructor can delete the context from another thread.
        SDL_GL_MakeCurrent(_window, nullptr);
        SDL_TLSCleanup();
    });
    _wake.wait(lock, [&] { return started; });
    if (!current) log(LogLevel::Warning, "Atlas pages are made in the frame: %s", SDL_GetError());
}

StorageThread::~StorageThread() {
    {
        // Set under the mutex: otherwise the thread could test its condition, miss the change and
        // then sleep through the notification, and the join would hang.
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _thread.join();
    // What nobody took goes with the context; the textures the renderer took stay in the window's.
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    SDL_DestroyWindow(_window);
}

void StorageThread::run() {
    std::unique_lock lock(_mutex);
    auto toMake = [&] {
        return std::find_if(_storage.begin(), _storage.end(), [](const Storage& s) { return s.id == 0; });
    };
    auto unwanted = [&] {
        return std::find_if(_storage.begin(), _storage.end(),
                            [](const Storage& s) { return s.id && !s.wanted; });
    };
    for (;;) {
        _wake.wait(lock,
                   [&] { return _stopping || toMake() != _storage.end() || unwanted() != _storage.end(); });
        if (_stopping) break;
        // Unwanted textures go before new ones are made, one a pass. Erasing invalidates the
        // iterators, so the search starts over.
        if (auto it = unwanted(); it != _storage.end()) {
            glDeleteTextures(1, &it->id);
            _storage.erase(it);
            continue;
        }
        auto it = toMake();
        // The flag protects this entry while the lock is off: forget() will not erase it, and it
        // can be found again afterwards. The size is copied first because the list may change
        // meanwhile.
        it->making = true;
        const int w = it->width, h = it->height;
        lock.unlock();
        const auto start = std::chrono::steady_clock::now();
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        // Whole before the frame's context uses it.
        glFinish();
        log(LogLevel::Debug, "Texture storage of %d x %d made ahead in %.1f ms", w, h,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        lock.lock();
        // The old iterator may be stale, since take() and forget() can add or erase entries while
        // the lock is off. Only the entry being made has the flag, so the search finds it.
        it = std::find_if(_storage.begin(), _storage.end(), [](const Storage& s) { return s.making; });
        it->id = id, it->making = false;
    }
    // Made and never taken.
    for (const Storage& s : _storage)
        if (s.id) glDeleteTextures(1, &s.id);
    _storage.clear();
}

namespace {

// Finds the first entry of that size still wanted, made or not. The list's type is a template
// parameter because Storage is private to the class and cannot be named here.
template <class List> auto wantedOf(List& storage, int width, int height) {
    return std::find_if(storage.begin(), storage.end(),
                        [&](const auto& s) { return s.width == width && s.height == height && s.wanted; });
}

} // namespace

// Returns 0 until a texture is ready, then its id, which leaves the list and is the caller's from
// then on. With an empty list, take(512, 512, true) queues one entry; repeated calls return 0
// without queueing another, until one returns the id. The next call after that queues afresh.
uint32_t StorageThread::take(int width, int height, bool ask) {
    std::lock_guard lock(_mutex);
    auto it = wantedOf(_storage, width, height);
    if (it == _storage.end()) {
        if (ask) {
            _storage.push_back({width, height});
            _wake.notify_all();
        }
        return 0;
    }
    const uint32_t id = it->id;
    if (id) _storage.erase(it);
    return id;
}

// Counts entries still queued as well as the one in progress, since both have id 0.
bool StorageThread::making() {
    std::lock_guard lock(_mutex);
    return std::any_of(_storage.begin(), _storage.end(), [](const Storage& s) { return s.id == 0; });
}

void StorageThread::forget(int width, int height) {
    std::lock_guard lock(_mutex);
    auto it = wantedOf(_storage, width, height);
    if (it == _storage.end()) return;
    // Work not yet begun is simply dropped. An entry in progress has to stay, because run() looks
    // it up again when the texture is done.
    if (it->id == 0 && !it->making) {
        _storage.erase(it);
        return;
    }
    // Deleted by the thread, once made.
    it->wanted = false;
    _wake.notify_all();
}

} // namespace eng

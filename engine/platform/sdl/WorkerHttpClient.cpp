/*
 * Sends POST requests one at a time from a background thread. postJson() queues a job and returns
 * its id at once; run() sends it without holding the lock and stores the response under that id
 * until poll() takes the whole batch. The sender is loaded when the first job arrives; if that
 * fails, jobs are answered with the reason instead.
 */
#include "engine/platform/sdl/WorkerHttpClient.h"

#include "engine/core/Log.h"
#include "engine/platform/sdl/HttpSender.h"

#include <SDL2/SDL.h>

#include <filesystem>

namespace eng {

WorkerHttpClient::WorkerHttpClient(std::vector<std::string> modules)
    : _modules(std::move(modules)), _thread([this] { run(); }) {}

WorkerHttpClient::~WorkerHttpClient() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        // The thread may be blocked in a request, which this cuts short before the join. Jobs
        // still queued are dropped unanswered.
        if (_sender) _sender->stop();
    }
    _wake.notify_all();
    _thread.join();
}

uint64_t WorkerHttpClient::postJson(const std::string& url, const std::string& body) {
    uint64_t id;
    {
        std::lock_guard lock(_mutex);
        id = _next++;
        _jobs.push_back({id, url, body});
    }
    _wake.notify_all();
    return id;
}

std::vector<std::pair<uint64_t, HttpResponse>> WorkerHttpClient::poll() {
    std::lock_guard lock(_mutex);
    return std::exchange(_answers, {});
}

std::unique_ptr<HttpSender> WorkerHttpClient::loadSender(std::string& reason) const {
    std::error_code ec;
    for (const std::string& file : _modules) {
        // The first file that exists decides: if it does not load or lacks the function, later
        // ones are not tried.
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        // Kept loaded for the life of the process, like the libraries it brings.
        void* module = SDL_LoadObject(file.c_str());
        auto create =
            module ? reinterpret_cast<HttpSender* (*)()>(SDL_LoadFunction(module, "slidetownNewHttpSender"))
                   : nullptr;
        if (create) return std::unique_ptr<HttpSender>(create());
        reason = SDL_GetError();
        return nullptr;
    }
    reason = "no " + (_modules.empty() ? std::string("HTTP module") : _modules.front());
    return nullptr;
}

void WorkerHttpClient::run() {
    std::string failure;
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
        if (_stopping) break;
        // A failed load leaves its text in `failure`, so it is not tried again for each job. The
        // lock is off while loading so that postJson() and poll() do not wait for it.
        if (!_sender && failure.empty()) {
            lock.unlock();
            std::string reason;
            auto sender = loadSender(reason);
            if (!sender) {
                failure = "no HTTP module: " + reason;
                log(LogLevel::Warning, "Score requests cannot be sent: %s", failure.c_str());
            }
            lock.lock();
            _sender = std::move(sender);
            // The destructor may have run while _sender was still null, with nothing to stop;
            // without this check the job would still be sent.
            if (_stopping) break;
        }
        Job job = std::move(_jobs.front());
        _jobs.pop_front();
        lock.unlock();
        HttpResponse response = _sender ? _sender->postJson(job.url, job.body) : HttpResponse{0, "", failure};
        lock.lock();
        _answers.emplace_back(job.id, std::move(response));
    }
    // SDL keeps its error text per thread; a thread it did not start frees it itself.
    lock.unlock();
    SDL_TLSCleanup();
}

} // namespace eng

#include "engine/platform/sdl/ThreadWorker.h"

namespace eng {

ThreadWorker::ThreadWorker(bool lockstep) : _lockstep(lockstep), _thread([this] { run(); }) {}

ThreadWorker::~ThreadWorker() {
    finish();
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _thread.join();
}

void ThreadWorker::post(std::function<void()> work, std::function<void()> done) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back({std::move(work), std::move(done)});
    }
    _wake.notify_all();
}

void ThreadWorker::run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        auto next = _jobs.begin();
        while (next != _jobs.end() && next->finished)
            ++next;
        if (next == _jobs.end()) {
            if (_stopping) return;
            _wake.wait(lock);
            continue;
        }
        // Only finished jobs leave the queue (from its front), and a deque keeps references to the
        // others valid while it grows, so this job stays where it is while it runs unlocked.
        Job& job = *next;
        std::function<void()> work = std::move(job.work);
        lock.unlock();
        work();
        lock.lock();
        job.finished = true;
        _finished.notify_all();
    }
}

void ThreadWorker::dispatchCompletions() {
    complete(_lockstep);
}

void ThreadWorker::finish() {
    complete(true);
}

void ThreadWorker::complete(bool wait) {
    for (;;) {
        std::function<void()> done;
        {
            std::unique_lock lock(_mutex);
            if (_jobs.empty()) return;
            if (wait) _finished.wait(lock, [this] { return _jobs.front().finished; });
            if (!_jobs.front().finished) return;
            done = std::move(_jobs.front().done);
            _jobs.pop_front();
        }
        if (done) done();
    }
}

} // namespace eng

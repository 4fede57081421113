#include "engine/platform/sdl/ThreadWorker.h"

#include <vector>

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
        _jobs.push_back({std::move(work), std::move(done), nullptr, false, false, false, _dispatches + 1, 0});
    }
    _wake.notify_all();
}

void ThreadWorker::postNextFrame(std::function<bool()> prepare, std::function<bool()> step,
                                 std::function<void()> done) {
    std::lock_guard lock(_mutex);
    // Posted from input, before this frame's dispatch, or from the step after it: either way the
    // dispatch after next comes after a drawn frame, so the read-back finds the GPU done rather than
    // waiting for it inside the frame that asked for the picture.
    _jobs.push_back({[step = std::move(step)] {
                         while (!step()) {
                         }
                     },
                     std::move(done), std::move(prepare), true, false, false, _dispatches + 1,
                     _dispatches + 2});
}

void ThreadWorker::prepareJobs(bool all) {
    // Only this thread takes jobs off the queue or touches a waiting job, and a deque keeps
    // references valid while it grows: the jobs found stay where they are.
    std::vector<Job*> due;
    {
        std::lock_guard lock(_mutex);
        for (Job& job : _jobs)
            if (job.waiting && (all || job.prepareAt <= _dispatches)) due.push_back(&job);
    }
    if (due.empty()) return;
    std::vector<bool> last;
    for (Job* job : due)
        last.push_back(job->prepare());
    {
        std::lock_guard lock(_mutex);
        for (size_t i = 0; i < due.size(); ++i) {
            due[i]->waiting = false;
            due[i]->more = !last[i];
        }
    }
    _wake.notify_all();
}

void ThreadWorker::run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        auto next = _jobs.begin();
        while (next != _jobs.end() && next->finished)
            ++next;
        // A job whose frame-thread part has not run yet holds up the ones behind it.
        if (next == _jobs.end() || next->waiting) {
            if (_stopping && next == _jobs.end()) return;
            _wake.wait(lock);
            continue;
        }
        // Only finished jobs leave the queue (from its front), and a deque keeps references to the
        // others valid while it grows, so this job stays where it is while it runs unlocked.
        Job& job = *next;
        const bool more = job.more;
        std::function<void()> work = more ? job.work : std::move(job.work);
        lock.unlock();
        work();
        lock.lock();
        if (more) {
            // Its next frame-thread part, in the next dispatch; then these steps go on.
            job.more = false;
            job.waiting = true;
            job.prepareAt = _dispatches + 1;
        } else {
            job.finished = true;
        }
        _finished.notify_all();
    }
}

void ThreadWorker::dispatchCompletions() {
    {
        std::lock_guard lock(_mutex);
        ++_dispatches;
    }
    complete(_lockstep);
}

bool ThreadWorker::behind() {
    std::lock_guard lock(_mutex);
    // Jobs come back in order, so the front is the one most overdue.
    return !_jobs.empty() && _jobs.front().due <= _dispatches;
}

void ThreadWorker::finish() {
    complete(true);
}

void ThreadWorker::complete(bool wait) {
    prepareJobs(wait);
    for (;;) {
        std::function<void()> done;
        {
            std::unique_lock lock(_mutex);
            if (_jobs.empty()) return;
            // Posted by a `done` just now: it begins next frame, or at once when everything must end.
            if (_jobs.front().waiting) {
                if (!wait) return;
                lock.unlock();
                prepareJobs(true);
                continue;
            }
            if (wait)
                _finished.wait(lock, [this] { return _jobs.front().finished || _jobs.front().waiting; });
            if (_jobs.front().waiting) continue; // its next frame-thread part, above
            if (!_jobs.front().finished) return;
            done = std::move(_jobs.front().done);
            _jobs.pop_front();
        }
        if (done) done();
    }
}

} // namespace eng

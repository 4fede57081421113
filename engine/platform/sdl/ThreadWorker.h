// The desktop's Worker: one background thread that runs the jobs' work in order. In lockstep mode
// (headless runs) a job's `done` runs exactly on the frame after it was posted, waiting if needed,
// so a seeded run gives the same frames every time; otherwise it runs on the first frame after the
// work is finished.
#pragma once

#include "engine/platform/Worker.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace eng {

class ThreadWorker : public Worker {
public:
    explicit ThreadWorker(bool lockstep);
    ~ThreadWorker() override;

    void post(std::function<void()> work, std::function<void()> done) override;
    void postNextFrame(std::function<bool()> prepare, std::function<bool()> step,
                       std::function<void()> done) override;
    void dispatchCompletions() override;
    void finish() override;
    // Holds a job whose `done` a lockstep worker would already have run: one posted before the
    // last dispatchCompletions and not back yet. A window's script waits while it does.
    bool behind();

private:
    struct Job {
        std::function<void()> work;
        std::function<void()> done;
        std::function<bool()> prepare; // its frame-thread part
        bool waiting = false;          // until `prepare` has run, the thread leaves it be
        bool more = false;             // `prepare` runs again after these steps
        bool finished = false;
        uint64_t due = 0;       // the dispatch that would run its `done` in lockstep
        uint64_t prepareAt = 0; // the dispatch that runs `prepare`, unless everything must end
    };
    // Runs the frame-thread part of the jobs that have one and whose frame has come (`all`: every one).
    void prepareJobs(bool all);
    void run();
    // Runs `done` of the finished jobs at the front; with `wait`, waits for every job first.
    void complete(bool wait);

    const bool _lockstep;
    std::mutex _mutex;
    std::condition_variable _wake;     // the thread: a job or the end
    std::condition_variable _finished; // the frame thread: a job's work, or a part of it, ended
    std::deque<Job> _jobs;             // posted, in order; the thread works on the first unfinished
    bool _stopping = false;
    uint64_t _dispatches = 0; // dispatchCompletions calls so far
    std::thread _thread;
};

} // namespace eng

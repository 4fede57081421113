// Work the frame thread hands off and gets back, such as encoding a gallery picture: `work` runs
// off the frame thread where the backend has a thread for it, `done` always on the frame thread, in
// the order the jobs were posted. The default runs both at once (tests); the browser's runs long
// jobs a few steps a frame (SlicedWorker).
#pragma once

#include <functional>

namespace eng {

class Worker {
public:
    virtual ~Worker() = default;
    // Queues a job. `work` must not touch the scene, the settings or the files the frame thread uses.
    virtual void post(std::function<void()> work, std::function<void()> done) {
        work();
        done();
    }
    // A job in steps: `step` runs until it returns true. A thread runs them one after the other;
    // without one, a frame runs as many as fit in its spare time, so long work spreads over frames.
    virtual void postSteps(std::function<bool()> step, std::function<void()> done) {
        post(
            [step = std::move(step)] {
                while (!step()) {
                }
            },
            std::move(done));
    }
    // A job that begins on the frame thread in a later frame: `prepare` runs there, at the start of a
    // dispatchCompletions once a frame has been drawn since it was posted (a read-back of what the GPU
    // drew meanwhile), then the steps as postSteps runs them. Until `prepare` returns true it runs
    // again, in a later frame once the steps have returned true, and the steps go on after it (a
    // picture read back a band of rows at a time, each band encoded before the next is read). Jobs
    // posted after it wait for it, as always. The default runs all at once.
    virtual void postNextFrame(std::function<bool()> prepare, std::function<bool()> step,
                               std::function<void()> done) {
        while (!prepare())
            while (!step()) {
            }
        postSteps(std::move(step), std::move(done));
    }
    // Runs `done` of the jobs whose work has finished; the frame loop calls it once a frame.
    virtual void dispatchCompletions() {}
    // Waits for every job and runs their `done`: before results are read back, and before the end.
    virtual void finish() {}
};

} // namespace eng

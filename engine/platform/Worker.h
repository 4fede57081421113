// Work the frame thread hands off and gets back, such as encoding a gallery picture: `work` runs
// off the frame thread where the backend has a thread for it, `done` always on the frame thread, in
// the order the jobs were posted. The default runs both at once (tests, builds without threads).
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
    // Runs `done` of the jobs whose work has finished; the frame loop calls it once a frame.
    virtual void dispatchCompletions() {}
    // Waits for every job and runs their `done`: before results are read back, and before the end.
    virtual void finish() {}
};

} // namespace eng

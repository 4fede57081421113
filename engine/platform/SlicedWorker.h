// The Worker of a build without threads (the browser): jobs run on the frame thread, in order, a
// few steps each frame within a time budget, so that a long one (a gallery picture's encoding) never
// stalls a frame. A job posted while none waits runs at once, as the default worker does, so a save
// is written in the frame that asked for it.
#pragma once

#include "engine/platform/Worker.h"

#include <deque>

namespace eng {

class SlicedWorker : public Worker {
public:
    // `budgetMs` is what the steps of one frame may take together; a frame runs at least one step.
    // `clock` gives milliseconds (a test's own clock).
    explicit SlicedWorker(double budgetMs, std::function<double()> clock);

    void post(std::function<void()> work, std::function<void()> done) override;
    void postSteps(std::function<bool()> step, std::function<void()> done) override;
    void postNextFrame(std::function<bool()> prepare, std::function<bool()> step,
                       std::function<void()> done) override;
    void dispatchCompletions() override;
    void finish() override;

private:
    struct Job {
        std::function<bool()> step;
        std::function<void()> done;
        std::function<bool()> prepare; // runs before its first step, and again while it asks to
        bool prepared = false;         // its steps now go on from what `prepare` gave
    };
    // Runs steps until the queue is empty or, unless `all`, the budget is spent.
    void run(bool all);

    const double _budgetMs;
    std::function<double()> _clock;
    std::deque<Job> _jobs;
    bool _running = false;
};

} // namespace eng

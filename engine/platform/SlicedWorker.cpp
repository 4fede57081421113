#include "engine/platform/SlicedWorker.h"

namespace eng {

SlicedWorker::SlicedWorker(double budgetMs, std::function<double()> clock)
    : _budgetMs(budgetMs), _clock(std::move(clock)) {}

void SlicedWorker::post(std::function<void()> work, std::function<void()> done) {
    postSteps(
        [work = std::move(work)] {
            work();
            return true;
        },
        std::move(done));
    // Nothing queued before it: done now, as without a worker. Behind a long job it waits its turn,
    // so that what it does (a saved game removed) never comes before what was asked first.
    if (_jobs.size() == 1 && !_running) run(true);
}

void SlicedWorker::postSteps(std::function<bool()> step, std::function<void()> done) {
    _jobs.push_back({std::move(step), std::move(done), nullptr, false});
}

void SlicedWorker::postNextFrame(std::function<bool()> prepare, std::function<bool()> step,
                                 std::function<void()> done) {
    _jobs.push_back({std::move(step), std::move(done), std::move(prepare), false});
}

void SlicedWorker::dispatchCompletions() {
    run(false);
}

void SlicedWorker::finish() {
    run(true);
}

void SlicedWorker::run(bool all) {
    // A `done` that posts again adds to the queue this loop is working through.
    if (_running) return;
    _running = true;
    const double start = _clock();
    bool stepped = false;
    while (!_jobs.empty() && (all || !stepped || _clock() - start < _budgetMs)) {
        stepped = true;
        Job& job = _jobs.front();
        if (job.prepare && !job.prepared) {
            job.prepared = true;
            if (job.prepare()) job.prepare = nullptr;
        }
        if (!job.step()) continue;
        // More to prepare: its next part, then the steps go on.
        if (job.prepare) {
            job.prepared = false;
            continue;
        }
        std::function<void()> done = std::move(_jobs.front().done);
        _jobs.pop_front();
        if (done) done();
    }
    _running = false;
}

} // namespace eng

/*
 * Keeps the frame's callbacks and runs them in three passes. The unschedule calls only mark
 * entries dead, and update() erases those after its passes, so callbacks may schedule and
 * unschedule while the vectors are walked by index. Targets are plain pointers that live entries
 * dereference, so a node must be unscheduled before it is destroyed.
 */
#include "engine/core/Scheduler.h"

#include "engine/core/Node.h"

#include <algorithm>

namespace eng {

void Scheduler::scheduleUpdate(Node* target) {
    for (auto& u : _updates)
        if (u.alive && u.target == target) return;
    _updates.push_back({target});
}

void Scheduler::unscheduleUpdate(Node* target) {
    for (auto& u : _updates)
        if (u.target == target) u.alive = false;
}

void Scheduler::schedule(Node* target, std::function<void(float)> fn, float delay, float interval,
                         const std::string& key) {
    // A named timer replaces the node's earlier one of that name; unnamed timers add up.
    if (!key.empty()) unschedule(target, key);
    _timers.push_back({target, std::move(fn), key, std::max(0.0f, delay), interval});
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    for (auto& t : _timers)
        if (t.alive && t.target == target && t.key == key) t.alive = false;
}

void Scheduler::unscheduleAll(Node* target) {
    unscheduleUpdate(target);
    for (auto& t : _timers)
        if (t.target == target) t.alive = false;
}

void Scheduler::runOnNextFrame(std::function<void()> fn) {
    _queued.push_back(std::move(fn));
}

void Scheduler::update(double dt) {
    if (!_queued.empty()) {
        // Moved out first, so a function queued by one of these runs next frame.
        auto queued = std::move(_queued);
        _queued.clear();
        for (auto& fn : queued)
            fn();
    }

    // Updates added during this pass lie beyond the count and wait for the next frame.
    const size_t updates = _updates.size();
    for (size_t i = 0; i < updates; ++i) {
        Update u = _updates[i]; // copy: update() may schedule more and grow the vector
        if (u.alive && u.target->isRunning()) u.target->update(static_cast<float>(dt));
    }

    const size_t timers = _timers.size();
    for (size_t i = 0; i < timers; ++i) {
        // A node that is not running keeps its timers' remaining time.
        if (!_timers[i].alive || !_timers[i].target->isRunning()) continue;
        _timers[i].left -= dt;
        // The tolerance absorbs rounding: 1.0 less ten steps of 0.1 leaves about 1e-16, which
        // would otherwise cost another frame.
        if (_timers[i].left > 1e-9) continue;
        double elapsed = _timers[i].interval < 0 ? dt : std::max(dt, _timers[i].interval);
        if (_timers[i].interval < 0)
            _timers[i].alive = false;
        else
            _timers[i].left += std::max(_timers[i].interval, 0.0);
        // The interval was added to what was left, so lateness does not build up: 0.02 s late at
        // interval 0.5 leaves 0.48.
        auto fn = _timers[i].fn; // the timer may be unscheduled (and the vector grown) inside
        fn(static_cast<float>(elapsed));
    }

    std::erase_if(_updates, [](const Update& u) { return !u.alive; });
    std::erase_if(_timers, [](const Timer& t) { return !t.alive; });
}

void Scheduler::clear() {
    _updates.clear();
    _timers.clear();
    _queued.clear();
}

size_t Scheduler::timerCount(const Node* target) const {
    return static_cast<size_t>(std::count_if(_timers.begin(), _timers.end(),
                                             [&](const Timer& t) { return t.alive && t.target == target; }));
}

} // namespace eng

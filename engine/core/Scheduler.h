// Per-frame updates, one-shot and repeating timers bound to nodes, and a queue of functions for the
// next pass of the frame loop. A node's timers die with the node's removal from the scene.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

class Node;

class Scheduler {
public:
    void scheduleUpdate(Node* target);
    void unscheduleUpdate(Node* target);
    // interval < 0: once after `delay`; otherwise every `interval` seconds after the first `delay`.
    void schedule(Node* target, std::function<void(float)> fn, float delay, float interval,
                  const std::string& key);
    void unschedule(Node* target, const std::string& key);
    void unscheduleAll(Node* target);
    // Runs fn at the start of the next frame step.
    void runOnNextFrame(std::function<void()> fn);

    // Runs queued functions, then updates, then timers that came due.
    void update(double dt);
    void clear();
    size_t timerCount(const Node* target) const;

private:
    struct Update {
        Node* target;
        bool alive = true;
    };
    struct Timer {
        Node* target;
        std::function<void(float)> fn;
        std::string key;
        double left;
        double interval;
        bool alive = true;
    };
    std::vector<Update> _updates;
    std::vector<Timer> _timers;
    std::vector<std::function<void()>> _queued;
};

} // namespace eng

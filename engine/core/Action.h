// Timed actions on nodes and the manager that advances them.
//
// Timing rules the game relies on:
//  - actions advance in the order they were started;
//  - a call-back runs in the frame its time is reached, and call-backs due in the same frame run in
//    the order of their due times (ties: start order) — the manager splits a frame at each due time;
//  - time left over when one step of a sequence ends flows into the next step;
//  - an action started during a frame first advances on the next frame, so a duration-0 action
//    completes on the next step;
//  - stopping a node's actions cancels their pending call-backs.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace eng {

class Node;

constexpr double kNever = std::numeric_limits<double>::infinity();

class Action {
public:
    virtual ~Action() = default;

    // Binds the action to its node and captures its start state.
    virtual void start(Node* target);
    // Advances by dt seconds. Returns the time left over when the action finished within dt (≥ 0),
    // or a negative number while it still runs.
    virtual double advance(double dt) = 0;
    // Seconds from now until the next call-back inside this action fires; kNever when none.
    // Valid before start too (measured from the start then).
    virtual double nextInstant() const { return kNever; }
    // Total length in seconds (kNever for endless actions).
    virtual double duration() const = 0;
    // Seconds until the action ends.
    virtual double remaining() const = 0;
    // Stops early; cancels what is left. Subclasses may restore state (the shake puts its node back).
    virtual void stop() { _stopped = true; }

    bool isDone() const { return _done; }
    bool isStopped() const { return _stopped; }
    Node* target() const { return _target; }
    void setTag(int tag) { _tag = tag; }
    int tag() const { return _tag; }

protected:
    Node* _target = nullptr;
    bool _done = false;
    bool _stopped = false;
    int _tag = -1;
};

// An action that changes its node over a fixed time; subclasses implement update(t), t in [0, 1].
class IntervalAction : public Action {
public:
    explicit IntervalAction(double duration) : _duration(duration < 0 ? 0 : duration) {}

    void start(Node* target) override;
    double advance(double dt) override;
    double duration() const override { return _duration; }
    double remaining() const override { return _done ? 0 : std::max(0.0, _duration - _elapsed); }
    double elapsed() const { return _elapsed; }

    // Applies progress t (0 at the start, 1 at the end). Easing wrappers reshape t.
    virtual void update(double t) = 0;

private:
    double _duration;
    double _elapsed = 0;
};

// Runs a function; takes no time.
class CallFunc : public Action {
public:
    explicit CallFunc(std::function<void()> fn) : _fn(std::move(fn)) {}
    static std::unique_ptr<CallFunc> create(std::function<void()> fn) {
        return std::make_unique<CallFunc>(std::move(fn));
    }

    double advance(double dt) override;
    double nextInstant() const override { return _done ? kNever : 0; }
    double duration() const override { return 0; }
    double remaining() const override { return 0; }

private:
    std::function<void()> _fn;
};

// Steps one after another; each gets the time the previous one left over.
class Sequence : public Action {
public:
    explicit Sequence(std::vector<std::unique_ptr<Action>> steps) : _steps(std::move(steps)) {}
    template <class... A> static std::unique_ptr<Sequence> create(std::unique_ptr<A>... steps) {
        std::vector<std::unique_ptr<Action>> v;
        (v.push_back(std::move(steps)), ...);
        return std::make_unique<Sequence>(std::move(v));
    }

    void start(Node* target) override;
    double advance(double dt) override;
    double nextInstant() const override;
    double duration() const override;
    double remaining() const override;
    void stop() override;

private:
    std::vector<std::unique_ptr<Action>> _steps;
    size_t _index = 0;
    bool _indexStarted = false;
};

// Runs its actions at the same time; ends when the longest has ended.
class Spawn : public Action {
public:
    explicit Spawn(std::vector<std::unique_ptr<Action>> parts) : _parts(std::move(parts)) {}
    template <class... A> static std::unique_ptr<Spawn> create(std::unique_ptr<A>... parts) {
        std::vector<std::unique_ptr<Action>> v;
        (v.push_back(std::move(parts)), ...);
        return std::make_unique<Spawn>(std::move(v));
    }

    void start(Node* target) override;
    double advance(double dt) override;
    double nextInstant() const override;
    double duration() const override;
    double remaining() const override;
    void stop() override;

private:
    std::vector<std::unique_ptr<Action>> _parts;
};

// Repeats an action for ever. The inner action is rebuilt from a factory for each round, so every
// round starts from the node's state at that moment.
class RepeatForever : public Action {
public:
    explicit RepeatForever(std::function<std::unique_ptr<Action>()> factory);
    static std::unique_ptr<RepeatForever> create(std::function<std::unique_ptr<Action>()> factory) {
        return std::make_unique<RepeatForever>(std::move(factory));
    }

    void start(Node* target) override;
    double advance(double dt) override;
    double nextInstant() const override;
    double duration() const override { return kNever; }
    double remaining() const override { return kNever; }
    void stop() override;

private:
    std::function<std::unique_ptr<Action>()> _factory;
    std::unique_ptr<Action> _current;
    double _roundLength = 0;
    double _firstInstant = kNever;
};

// Advances every running action once per frame (see the timing rules above).
class ActionManager {
public:
    Action* add(Node* target, std::unique_ptr<Action> action);
    void removeAllFromTarget(Node* target);
    void remove(Action* action);
    void removeByTag(Node* target, int tag);
    Action* findByTag(const Node* target, int tag) const;
    size_t countForTarget(const Node* target) const;
    // Forgets the target without touching its actions (the node is being destroyed).
    void forgetTarget(Node* target);

    void update(double dt);
    void clear();

private:
    struct Entry {
        Node* target;
        std::unique_ptr<Action> action;
        bool alive = true;
    };
    std::vector<Entry> _entries;
    std::vector<Entry> _pending; // started during update; join after it
    bool _updating = false;
};

} // namespace eng

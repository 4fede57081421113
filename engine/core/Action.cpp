/*
 * Advances timed actions on nodes by handing out slices of frame time. ActionManager::update()
 * cuts the frame at due call-backs and passes each slice to advance(), which returns the unused
 * time, or a negative number while work remains. Sequence, Spawn and RepeatForever pass that time
 * on to the actions they hold, and nextInstant() tells the manager where to cut. Call-backs may
 * remove their own action, so the remove calls only mark entries dead, and update() erases them
 * after its loop.
 */
#include "engine/core/Action.h"

#include "engine/core/Node.h"

#include <algorithm>

namespace eng {

namespace {
// Floating sums of 1/60 land a hair short of round durations; this much counts as arrived.
constexpr double kEpsilon = 1e-9;
} // namespace

void Action::start(Node* target) {
    _target = target;
}

// --- IntervalAction ---

void IntervalAction::start(Node* target) {
    Action::start(target);
    _elapsed = 0;
    _done = false;
}

double IntervalAction::advance(double dt) {
    if (_done || _stopped) return dt;
    _elapsed += dt;
    if (_elapsed + kEpsilon >= _duration) {
        update(1.0);
        _done = true;
        // Arriving within kEpsilon can make the difference slightly negative, which callers would
        // read as still running.
        return std::max(0.0, _elapsed - _duration);
    }
    update(_duration > 0 ? _elapsed / _duration : 1.0);
    return -1;
}

// --- CallFunc ---

double CallFunc::advance(double dt) {
    if (_done || _stopped) return dt;
    // Set before the call, so a nested advance() cannot fire it again. start() does not reset it,
    // so each object fires once.
    _done = true;
    if (_fn) _fn();
    return dt;
}

// --- Sequence ---

void Sequence::start(Node* target) {
    Action::start(target);
    _index = 0;
    _indexStarted = false;
    _done = _steps.empty();
}

double Sequence::advance(double dt) {
    if (_stopped) return dt;
    while (_index < _steps.size()) {
        Action* step = _steps[_index].get();
        // Started only when its turn comes, so a step captures the state the earlier ones left
        // behind.
        if (!_indexStarted) {
            step->start(_target);
            _indexStarted = true;
        }
        double left = step->advance(dt);
        // A call-back may have stopped this sequence (or removed its node): go no further.
        if (_stopped) return -1;
        if (left < 0) return -1;
        dt = left;
        ++_index;
        _indexStarted = false;
    }
    _done = true;
    return dt;
}

// Sums the steps before the next call-back: a delay of 0.5 with 0.2 elapsed, then a CallFunc,
// gives 0.3. An endless step hides whatever follows it.
double Sequence::nextInstant() const {
    double t = 0;
    for (size_t i = _index; i < _steps.size(); ++i) {
        const Action* step = _steps[i].get();
        double ni = step->nextInstant();
        if (ni != kNever) return t + ni;
        t += (i == _index && _indexStarted) ? step->remaining() : step->duration();
        if (t == kNever) return kNever;
    }
    return kNever;
}

double Sequence::duration() const {
    double d = 0;
    for (auto& s : _steps)
        d += s->duration();
    return d;
}

double Sequence::remaining() const {
    if (_done) return 0;
    double r = 0;
    for (size_t i = _index; i < _steps.size(); ++i)
        r += (i == _index && _indexStarted) ? _steps[i]->remaining() : _steps[i]->duration();
    return r;
}

void Sequence::stop() {
    Action::stop();
    if (_index < _steps.size() && _indexStarted) _steps[_index]->stop();
}

// --- Spawn ---

void Spawn::start(Node* target) {
    Action::start(target);
    for (auto& p : _parts)
        p->start(target);
    _done = _parts.empty();
}

// The smallest leftover belongs to the part that ended last: parts with 0.1 and 0.3 to go and a dt
// of 0.5 leave 0.4 and 0.2, so 0.2 is returned.
double Spawn::advance(double dt) {
    if (_stopped) return dt;
    double leftover = dt;
    bool running = false;
    for (auto& p : _parts) {
        if (p->isDone()) continue;
        double left = p->advance(dt);
        if (_stopped) return -1;
        if (left < 0)
            running = true;
        else
            leftover = std::min(leftover, left);
    }
    if (running) return -1;
    _done = true;
    return leftover;
}

double Spawn::nextInstant() const {
    double best = kNever;
    for (auto& p : _parts)
        if (!p->isDone()) best = std::min(best, p->nextInstant());
    return best;
}

double Spawn::duration() const {
    double d = 0;
    for (auto& p : _parts)
        d = std::max(d, p->duration());
    return d;
}

double Spawn::remaining() const {
    double r = 0;
    for (auto& p : _parts)
        if (!p->isDone()) r = std::max(r, p->remaining());
    return r;
}

void Spawn::stop() {
    Action::stop();
    for (auto& p : _parts)
        if (!p->isDone()) p->stop();
}

// --- RepeatForever ---

RepeatForever::RepeatForever(std::function<std::unique_ptr<Action>()> factory)
    : _factory(std::move(factory)) {}

void RepeatForever::start(Node* target) {
    Action::start(target);
    _current = _factory ? _factory() : nullptr;
    if (!_current) {
        _done = true;
        return;
    }
    // Measured once, before the first round starts, and reused to predict later rounds, so the
    // factory must build rounds of equal timing.
    _roundLength = _current->duration();
    _firstInstant = _current->nextInstant();
    _current->start(target);
}

double RepeatForever::advance(double dt) {
    if (_stopped || !_current) return -1;
    // A round of zero length would loop without end inside one frame: run it once per frame.
    if (_roundLength <= kEpsilon) {
        _current->advance(dt);
        if (_stopped) return -1;
        _current = _factory();
        if (_current) _current->start(_target);
        return -1;
    }
    while (true) {
        double left = _current->advance(dt);
        if (_stopped || left < 0) return -1;
        dt = left;
        _current = _factory();
        if (!_current) return -1;
        _current->start(_target);
        if (dt <= 0) return -1;
    }
}

// With no call-back left in this round, looks into the next: a round of length 1 with its
// call-back at 0.2 gives 0.7 + 0.2 = 0.9 when 0.3 has elapsed.
double RepeatForever::nextInstant() const {
    if (!_current) return kNever;
    double ni = _current->nextInstant();
    if (ni != kNever) return ni;
    if (_firstInstant == kNever || _roundLength <= kEpsilon) return kNever;
    return _current->remaining() + _firstInstant;
}

void RepeatForever::stop() {
    Action::stop();
    if (_current) _current->stop();
}

// --- ActionManager ---

Action* ActionManager::add(Node* target, std::unique_ptr<Action> action) {
    if (!target || !action) return nullptr;
    Action* raw = action.get();
    raw->start(target);
    (_updating ? _pending : _entries).push_back({target, std::move(action)});
    return raw;
}

// Marks instead of erasing, because a call-back may get here while update() is walking _entries.
// The action object must outlive its own advance().
void ActionManager::removeAllFromTarget(Node* target) {
    for (auto* list : {&_entries, &_pending})
        for (auto& e : *list)
            if (e.alive && e.target == target) {
                e.alive = false;
                e.action->stop();
            }
}

void ActionManager::remove(Action* action) {
    for (auto* list : {&_entries, &_pending})
        for (auto& e : *list)
            if (e.alive && e.action.get() == action) {
                e.alive = false;
                e.action->stop();
            }
}

void ActionManager::removeByTag(Node* target, int tag) {
    for (auto* list : {&_entries, &_pending})
        for (auto& e : *list)
            if (e.alive && e.target == target && e.action->tag() == tag) {
                e.alive = false;
                e.action->stop();
                return;
            }
}

Action* ActionManager::findByTag(const Node* target, int tag) const {
    for (auto* list : {&_entries, &_pending})
        for (auto& e : *list)
            if (e.alive && e.target == target && e.action->tag() == tag) return e.action.get();
    return nullptr;
}

size_t ActionManager::countForTarget(const Node* target) const {
    size_t n = 0;
    for (auto* list : {&_entries, &_pending})
        for (auto& e : *list)
            if (e.alive && e.target == target) ++n;
    return n;
}

// Skips stop(), since an override may write to the node. update() tests alive before it uses
// target, so the null is not dereferenced.
void ActionManager::forgetTarget(Node* target) {
    for (auto* list : {&_entries, &_pending})
        for (auto& e : *list)
            if (e.target == target) {
                e.alive = false;
                e.target = nullptr;
            }
}

void ActionManager::update(double dt) {
    _updating = true;
    const size_t count = _entries.size(); // entries added by call-backs wait for the next frame
    double left = dt;
    // Split the frame at every due call-back so that call-backs run in the order of their times.
    for (int guard = 0; guard < 100000; ++guard) {
        double next = kNever;
        for (size_t i = 0; i < count; ++i) {
            Entry& e = _entries[i];
            if (e.alive && e.target->isRunning()) next = std::min(next, e.action->nextInstant());
        }
        // With a dt of 0.1 and a call-back due at 0.04, all running entries advance by 0.04 first
        // and by 0.06 in the next pass.
        double slice = std::min(next, left);
        for (size_t i = 0; i < count; ++i) {
            Entry& e = _entries[i];
            if (!e.alive || !e.target->isRunning()) continue;
            if (e.action->advance(slice) >= 0 && e.alive) e.alive = false;
        }
        left -= slice;
        // left + slice is the time there was before this slice, so the loop ends once no call-back
        // falls inside it. A call-back due now gives a slice of 0 and leaves left unchanged, hence
        // the cap on passes.
        if (next >= left + slice || left <= 0) break;
    }
    _updating = false;
    std::erase_if(_entries, [](const Entry& e) { return !e.alive; });
    for (auto& e : _pending)
        if (e.alive) _entries.push_back(std::move(e));
    _pending.clear();
}

// Destroys the actions without calling stop(), so nothing that stop() would restore is put back.
void ActionManager::clear() {
    _entries.clear();
    _pending.clear();
}

} // namespace eng

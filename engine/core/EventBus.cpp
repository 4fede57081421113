/*
 * Delivers named events synchronously from a list of observers kept in subscription order.
 * Removing an observer only marks its entry dead, and the outermost post erases dead entries once
 * delivery is over. Each entry's id is unique, so post can find it again after the vector has
 * grown or moved.
 */
#include "engine/core/EventBus.h"

#include <algorithm>

namespace eng {

void EventBus::addObserver(const void* observer, const std::string& name, Handler handler) {
    _observers.push_back({observer, name, std::move(handler), true, _nextId++});
}

void EventBus::removeObserver(const void* observer, const std::string& name) {
    for (auto& o : _observers)
        if (o.owner == observer && o.name == name) o.alive = false;
}

void EventBus::removeAllObservers(const void* observer) {
    for (auto& o : _observers)
        if (o.owner == observer) o.alive = false;
}

void EventBus::post(const std::string& name, EventObject object) {
    // A handler may post in turn; the count returns to zero only in the outermost call, which then
    // does the erasing.
    ++_posting;
    // Walk by id, not by reference: handlers may add observers and grow the vector.
    std::vector<uint64_t> ids;
    for (auto& o : _observers)
        if (o.alive && o.name == name) ids.push_back(o.id);
    Event event{name, object};
    for (uint64_t id : ids) {
        auto it = std::find_if(_observers.begin(), _observers.end(),
                               [id](const Observer& o) { return o.id == id; });
        // An earlier handler may have marked this entry dead, or emptied the whole list through
        // clear().
        if (it == _observers.end() || !it->alive) continue;
        Handler h = it->handler; // keep the handler alive even if its observer is removed inside
        h(event);
    }
    if (--_posting == 0) std::erase_if(_observers, [](const Observer& o) { return !o.alive; });
}

size_t EventBus::observerCount(const std::string& name) const {
    return static_cast<size_t>(std::count_if(_observers.begin(), _observers.end(),
                                             [&](const Observer& o) { return o.alive && o.name == name; }));
}

} // namespace eng

// The notification centre: named events with an optional int, bool, text or node, delivered
// synchronously to every observer of that name inside post().
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace eng {

class Node;

using EventObject = std::variant<std::monostate, int, bool, std::string, Node*>;

struct Event {
    const std::string& name;
    const EventObject& object;

    bool hasInt() const { return std::holds_alternative<int>(object); }
    bool hasBool() const { return std::holds_alternative<bool>(object); }
    bool hasText() const { return std::holds_alternative<std::string>(object); }
    bool hasNode() const { return std::holds_alternative<Node*>(object); }
    int intValue(int fallback = 0) const { return hasInt() ? std::get<int>(object) : fallback; }
    bool boolValue(bool fallback = false) const { return hasBool() ? std::get<bool>(object) : fallback; }
    std::string text() const { return hasText() ? std::get<std::string>(object) : std::string(); }
    Node* node() const { return hasNode() ? std::get<Node*>(object) : nullptr; }
};

class EventBus {
public:
    using Handler = std::function<void(const Event&)>;

    // `observer` identifies the subscriber for removal; one observer may watch many names.
    void addObserver(const void* observer, const std::string& name, Handler handler);
    void removeObserver(const void* observer, const std::string& name);
    void removeAllObservers(const void* observer);

    // Delivers now, in subscription order. Observers removed during delivery are not called;
    // observers added during delivery get the next post.
    void post(const std::string& name, EventObject object = {});
    void clear() { _observers.clear(); }
    size_t observerCount(const std::string& name) const;

private:
    struct Observer {
        const void* owner;
        std::string name;
        Handler handler;
        bool alive = true;
        uint64_t id;
    };
    std::vector<Observer> _observers;
    uint64_t _nextId = 1;
    int _posting = 0;
};

} // namespace eng

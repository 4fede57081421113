/*
 * Checks that the bus calls its observers inside post, hands over each kind of value as that kind,
 * and copes with observers added or removed during a delivery. An observer is known by an address,
 * here that of a local int whose value plays no part.
 */
#include "engine/core/EventBus.h"
#include "engine/core/Node.h"

#include <gtest/gtest.h>

using namespace eng;

TEST(EventBus, DeliversSynchronouslyWithEachObjectKind) {
    EventBus bus;
    int observer = 0;
    std::vector<std::string> got;
    bus.addObserver(&observer, "E", [&](const Event& e) {
        if (e.hasInt())
            got.push_back("int " + std::to_string(e.intValue()));
        else if (e.hasBool())
            got.push_back(e.boolValue() ? "true" : "false");
        else if (e.hasText())
            got.push_back("text " + e.text());
        else if (e.hasNode())
            got.push_back("node");
        else
            got.push_back("none");
    });
    Node n;
    bus.post("E", 3);
    EXPECT_EQ(got.size(), 1u); // delivered inside post
    bus.post("E", true);
    bus.post("E", std::string("hi"));
    bus.post("E", &n);
    bus.post("E");
    // Nobody observes this name, so the list below must not grow.
    bus.post("OTHER", 1);
    EXPECT_EQ(got, (std::vector<std::string>{"int 3", "true", "text hi", "node", "none"}));
}

TEST(EventBus, RemovalDuringDeliveryAndRemoveAll) {
    EventBus bus;
    int a = 0, b = 0;
    std::vector<std::string> got;
    bus.addObserver(&a, "E", [&](const Event&) {
        got.push_back("a");
        bus.removeAllObservers(&b); // b must not run in this delivery
        // Added in the middle of a delivery, so it must not run in that same one.
        bus.addObserver(&a, "E", [&](const Event&) { got.push_back("a2"); });
    });
    bus.addObserver(&b, "E", [&](const Event&) { got.push_back("b"); });
    bus.addObserver(&b, "F", [&](const Event&) { got.push_back("bf"); });
    bus.post("E");
    EXPECT_EQ(got, (std::vector<std::string>{"a"}));
    // Removing b without naming an event dropped its "F" handler too.
    bus.post("F");
    EXPECT_EQ(got.size(), 1u);
    // One call must remove both handlers that a has by now.
    bus.removeObserver(&a, "E");
    bus.post("E");
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(bus.observerCount("E"), 0u);
}

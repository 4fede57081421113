// The game's own small helpers: a shake action that always puts its node back, and the
// point-in-triangle test the slanted board buttons use.
#pragma once

#include "engine/core/Action.h"
#include "engine/core/Math.h"

#include <memory>

// A random float in [low, high) from the game's one random source.
float rangedRand(float low, float high);

namespace ORVANTIS {

// Jitters its node to a fresh random offset within ±strength every step and restores the start
// position when it ends or is stopped.
class ShakeTo : public eng::IntervalAction {
public:
    explicit ShakeTo(float duration) : eng::IntervalAction(duration) {}

    static std::unique_ptr<ShakeTo> create(float duration, float strength);
    static std::unique_ptr<ShakeTo> create(float duration, eng::Vec2 strength);

    bool initWithDuration(float duration, eng::Vec2 strength);

    void start(eng::Node* target) override;
    void stop() override;
    void update(double t) override;

    eng::Vec2 getStartPosition() const { return _startPosition; }
    eng::Vec2 getStrength() const { return _strength; }

private:
    eng::Vec2 _startPosition;
    eng::Vec2 _strength;
};

class Collision {
public:
    static eng::Vec2 GBSub(eng::Vec2 a, eng::Vec2 b);
    static float GBDot(eng::Vec2 a, eng::Vec2 b);
    // Strict barycentric test: points on an edge or a corner are outside, as is everything for a
    // degenerate triangle.
    static bool isPointInTriangle(eng::Vec2 p, eng::Vec2 a, eng::Vec2 b, eng::Vec2 c);
};

} // namespace ORVANTIS

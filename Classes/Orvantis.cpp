#include "Orvantis.h"

#include "engine/core/Node.h"
#include "engine/core/Random.h"

#include <cmath>

float rangedRand(float low, float high) {
    // A 31-bit integer over 2^31, as the shake has always drawn it.
    double r = eng::random().integer(0, 0x7fffffff) / 2147483648.0;
    float v = static_cast<float>(low + r * (static_cast<double>(high) - low));
    // Rounding to float can land on `high` itself when r is close to 1; keep the range half-open.
    if (high > low && v >= high) v = std::nextafter(high, low);
    return v;
}

namespace ORVANTIS {

std::unique_ptr<ShakeTo> ShakeTo::create(float duration, float strength) {
    return create(duration, eng::Vec2(strength, strength));
}

std::unique_ptr<ShakeTo> ShakeTo::create(float duration, eng::Vec2 strength) {
    auto action = std::make_unique<ShakeTo>(duration);
    action->initWithDuration(duration, strength);
    return action;
}

bool ShakeTo::initWithDuration(float /*duration*/, eng::Vec2 strength) {
    _strength = strength;
    return true;
}

void ShakeTo::start(eng::Node* target) {
    eng::IntervalAction::start(target);
    _startPosition = target->position();
}

void ShakeTo::stop() {
    if (_target) _target->setPosition(_startPosition);
    eng::IntervalAction::stop();
}

void ShakeTo::update(double t) {
    if (!_target) return;
    // The last step puts the node back; the base class does not call stop() at a natural end.
    if (t >= 1.0) {
        _target->setPosition(_startPosition);
        return;
    }
    eng::Vec2 offset(rangedRand(-_strength.x, _strength.x), rangedRand(-_strength.y, _strength.y));
    _target->setPosition(_startPosition + offset);
}

eng::Vec2 Collision::GBSub(eng::Vec2 a, eng::Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}

float Collision::GBDot(eng::Vec2 a, eng::Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

bool Collision::isPointInTriangle(eng::Vec2 p, eng::Vec2 a, eng::Vec2 b, eng::Vec2 c) {
    eng::Vec2 ac = GBSub(c, a);
    eng::Vec2 ab = GBSub(b, a);
    eng::Vec2 ap = GBSub(p, a);
    float cc = GBDot(ac, ac);
    float cb = GBDot(ac, ab);
    float cp = GBDot(ac, ap);
    float bb = GBDot(ab, ab);
    float bp = GBDot(ab, ap);
    float denom = cc * bb - cb * cb;
    // Collinear corners: no inside at all. Checked explicitly rather than relying on NaN comparisons.
    if (denom == 0.0f) return false;
    float inv = 1.0f / denom;
    float u = (bb * cp - cb * bp) * inv;
    if (u <= 0) return false;
    float w = (cc * bp - cb * cp) * inv;
    return w > 0 && u + w < 1;
}

} // namespace ORVANTIS

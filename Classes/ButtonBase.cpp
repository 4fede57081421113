/*
 * Hit tests for box-shaped and slanted buttons, plus the helper that swaps the action of one look
 * for that of the next.
 */
#include "ButtonBase.h"

#include "Orvantis.h"

#include "engine/core/Action.h"

#include <cmath>

namespace {

// On the segment a–b, ends excluded, within a small tolerance of the segment's length.
bool isPointOnOpenSegment(eng::Vec2 p, eng::Vec2 a, eng::Vec2 b) {
    eng::Vec2 ab = b - a, ap = p - a;
    float len2 = ab.dot(ab);
    // Equal ends leave no segment and would divide by zero; the negated test also turns away NaN.
    if (!(len2 > 0)) return false;
    float t = ap.dot(ab) / len2;
    if (!(t > 0 && t < 1)) return false;
    float distance = std::fabs(ab.cross(ap)) / std::sqrt(len2);
    // The tolerance is relative: on a segment 200 long, p may lie up to 0.02 off the line.
    return distance <= 1e-4f * std::sqrt(len2);
}

} // namespace

bool ButtonBase::isPointInFace(eng::Vec2 p, const Triangle& t1, const Triangle& t2) {
    using ORVANTIS::Collision;
    return Collision::isPointInTriangle(p, t1[0], t1[1], t1[2]) ||
           Collision::isPointInTriangle(p, t2[0], t2[1], t2[2]) || isPointOnOpenSegment(p, t1[0], t1[2]);
}

bool ButtonBase::isCollideButton(eng::Vec2 p) const {
    eng::Size s = boundingBox().size;
    return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
}

eng::Vec2 ButtonBase::getTapPoint() const {
    eng::Size s = boundingBox().size;
    // The box centre passes isCollideButton for a box of non-negative size.
    return {s.width / 2, s.height / 2};
}

void ButtonBase::restartAction(eng::Node* part, std::unique_ptr<eng::Action> action) {
    if (!part) return;
    part->stopAllActions();
    part->runAction(std::move(action));
}

/*
 * Implements the concrete actions that move, scale, fade and tint a node, wait for pictures or act
 * on the node once. The interval actions read the node's state in start() and write an absolute
 * value in update(t), so a change made elsewhere to the same property is overwritten on the next
 * update. Easing wrappers sit between the clock and an inner action and change only t.
 */
#include "engine/core/Actions.h"

#include "engine/core/Node.h"
#include "engine/core/PictureLoader.h"

#include <cmath>

namespace eng {

namespace {
float lerp(float a, float b, double t) {
    return static_cast<float>(a + (b - a) * t);
}
Vec2 lerp(Vec2 a, Vec2 b, double t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}
// Eased progress can exceed 1, hence the clamp: from 0 to 255 at t = 1.2 gives 306, which would
// wrap in a byte.
uint8_t lerpByte(uint8_t a, uint8_t b, double t) {
    double v = a + (static_cast<double>(b) - a) * t;
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l));
}
} // namespace

WaitForPictures::WaitForPictures(std::vector<std::shared_ptr<Texture>> pictures, int maxFrames)
    : _pictures(std::move(pictures)), _maxFrames(maxFrames) {
    // Counted from now: the frame that starts it already waits.
    pictureLoader().beginWait();
    _counted = true;
}

WaitForPictures::~WaitForPictures() {
    end();
}

// Reached from advance(), stop() and the destructor; _counted makes sure beginWait() is matched by
// one endWait() only.
void WaitForPictures::end() {
    if (_counted) pictureLoader().endWait();
    _counted = false;
    _pictures.clear();
}

void WaitForPictures::stop() {
    Action::stop();
    end();
}

// With _maxFrames at 120, calls 1 to 119 ask the loader and call 120 ends the wait regardless. In
// a Sequence the returned 0 lets a following CallFunc fire within the same call.
double WaitForPictures::advance(double dt) {
    if (_stopped) return dt;
    if (++_frames < _maxFrames && !pictureLoader().ready(_pictures)) return -1;
    _done = true;
    end();
    // What follows starts with the next frame, as if started in this one.
    return 0;
}

void whenPicturesReady(Node& node, std::vector<std::shared_ptr<Texture>> pictures,
                       std::function<void()> then) {
    if (pictureLoader().ready(pictures)) {
        then();
        return;
    }
    node.runAction(
        Sequence::create(WaitForPictures::create(std::move(pictures)), CallFunc::create(std::move(then))));
}

void MoveTo::start(Node* target) {
    IntervalAction::start(target);
    _from = target->position();
}
void MoveTo::update(double t) {
    _target->setPosition(lerp(_from, _to, t));
}

void MoveBy::start(Node* target) {
    IntervalAction::start(target);
    _from = target->position();
}
void MoveBy::update(double t) {
    _target->setPosition(lerp(_from, _from + _delta, t));
}

void BezierTo::start(Node* target) {
    IntervalAction::start(target);
    _from = target->position();
}
void BezierTo::update(double t) {
    double u = 1 - t;
    auto bez = [&](float a, float b, float c, float d) {
        return static_cast<float>(u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d);
    };
    _target->setPosition(bez(_from.x, _c1.x, _c2.x, _end.x), bez(_from.y, _c1.y, _c2.y, _end.y));
}

void JumpTo::start(Node* target) {
    IntervalAction::start(target);
    _from = target->position();
}
// Each hop is the parabola 4f(1 - f), which peaks at 1 when f is 0.5. With two jumps, t = 0.25 is
// the top of the first hop and t = 0.5 touches down between them. From t = 1 on there is no hop,
// even when easing overshoots.
void JumpTo::update(double t) {
    double frac = std::fmod(t * _jumps, 1.0);
    if (t >= 1.0) frac = 0;
    double hop = _height * 4 * frac * (1 - frac);
    Vec2 p = lerp(_from, _to, t);
    _target->setPosition(p.x, static_cast<float>(p.y + hop));
}

// The end point depends on _from, so it can be set only after JumpTo::start() has read the
// position.
void JumpBy::start(Node* target) {
    JumpTo::start(target);
    _to = _from + _delta;
}

void ScaleTo::start(Node* target) {
    IntervalAction::start(target);
    _fromX = target->scaleX();
    _fromY = target->scaleY();
}
void ScaleTo::update(double t) {
    _target->setScale(lerp(_fromX, _toX, t), lerp(_fromY, _toY, t));
}

void FadeTo::start(Node* target) {
    IntervalAction::start(target);
    _from = target->opacity();
}
void FadeTo::update(double t) {
    _target->setOpacity(lerpByte(_from, _to, t));
}

void TintTo::start(Node* target) {
    IntervalAction::start(target);
    _from = target->color();
}
void TintTo::update(double t) {
    _target->setColor(
        {lerpByte(_from.r, _to.r, t), lerpByte(_from.g, _to.g, t), lerpByte(_from.b, _to.b, t)});
}

// The inner action is started to capture its state but never advanced; this wrapper keeps the time
// and drives it through update() alone.
void EaseAction::start(Node* target) {
    IntervalAction::start(target);
    _inner->start(target);
}
void EaseAction::stop() {
    IntervalAction::stop();
    _inner->stop();
}

double easeInCurve(double t, double rate) {
    return std::pow(t, rate);
}
double easeOutCurve(double t, double rate) {
    return std::pow(t, 1.0 / rate);
}
double elasticOutCurve(double t, double period) {
    if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
    double s = period / 4;
    return std::pow(2.0, -10 * t) * std::sin((t - s) * 2 * M_PI / period) + 1;
}

double EaseIn::ease(double t) const {
    return easeInCurve(t, _rate);
}
double EaseOut::ease(double t) const {
    return easeOutCurve(t, _rate);
}
double EaseElasticOut::ease(double t) const {
    return elasticOutCurve(t, _period);
}

namespace {
// A call-back that acts on the action's own target, known only once the action starts.
struct TargetCall : CallFunc {
    explicit TargetCall(std::function<void(Node*)> fn) : CallFunc(nullptr), _fn(std::move(fn)) {}
    double advance(double dt) override {
        // Worked out before CallFunc::advance(), which sets _done. The base holds an empty
        // function, so only the _fn declared here runs.
        bool fire = !isDone() && !isStopped() && _target;
        double left = CallFunc::advance(dt);
        if (fire) _fn(_target);
        return left;
    }
    std::function<void(Node*)> _fn;
};
} // namespace

std::unique_ptr<CallFunc> showAction() {
    return std::make_unique<TargetCall>([](Node* n) { n->setVisible(true); });
}
std::unique_ptr<CallFunc> hideAction() {
    return std::make_unique<TargetCall>([](Node* n) { n->setVisible(false); });
}
std::unique_ptr<CallFunc> removeSelfAction() {
    return std::make_unique<TargetCall>([](Node* n) { n->removeFromParent(); });
}

} // namespace eng

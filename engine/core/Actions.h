// The concrete actions: moves, Bézier, jump, scale, fade, tint, delay, ease wrappers and a few
// instant helpers. Durations are in seconds; every factory returns an owning pointer for runAction.
#pragma once

#include "engine/core/Action.h"
#include "engine/core/Math.h"

#include <functional>
#include <memory>
#include <vector>

namespace eng {

class Texture;

class DelayTime : public IntervalAction {
public:
    using IntervalAction::IntervalAction;
    static std::unique_ptr<DelayTime> create(double d) { return std::make_unique<DelayTime>(d); }
    void update(double) override {}
};

// Ends once every one of its pictures can be drawn without sending anything to the GPU, or after
// `maxFrames` frames whatever they are at; in lockstep (PictureLoader::setLockstep) at once. While it
// runs the picture loader counts it as a wait (PictureLoader::waiting).
class WaitForPictures : public Action {
public:
    static constexpr int kMaxFrames = 120;
    explicit WaitForPictures(std::vector<std::shared_ptr<Texture>> pictures, int maxFrames = kMaxFrames);
    ~WaitForPictures() override;
    static std::unique_ptr<WaitForPictures> create(std::vector<std::shared_ptr<Texture>> pictures,
                                                   int maxFrames = kMaxFrames) {
        return std::make_unique<WaitForPictures>(std::move(pictures), maxFrames);
    }
    double advance(double dt) override;
    double duration() const override { return kNever; }
    double remaining() const override { return _done ? 0 : kNever; }
    void stop() override;

private:
    void end();
    std::vector<std::shared_ptr<Texture>> _pictures;
    int _maxFrames, _frames = 0;
    bool _counted = false;
};

// Runs `then` at once when the pictures are ready (PictureLoader::ready), else on `node` once they are
// or its wait has run out.
void whenPicturesReady(Node& node, std::vector<std::shared_ptr<Texture>> pictures,
                       std::function<void()> then);

class MoveTo : public IntervalAction {
public:
    MoveTo(double d, Vec2 to) : IntervalAction(d), _to(to) {}
    static std::unique_ptr<MoveTo> create(double d, Vec2 to) { return std::make_unique<MoveTo>(d, to); }
    void start(Node* target) override;
    void update(double t) override;

private:
    Vec2 _from, _to;
};

class MoveBy : public IntervalAction {
public:
    MoveBy(double d, Vec2 delta) : IntervalAction(d), _delta(delta) {}
    static std::unique_ptr<MoveBy> create(double d, Vec2 delta) { return std::make_unique<MoveBy>(d, delta); }
    void start(Node* target) override;
    void update(double t) override;

private:
    Vec2 _from, _delta;
};

// Cubic Bézier from the start position through two control points to the end point.
class BezierTo : public IntervalAction {
public:
    BezierTo(double d, Vec2 c1, Vec2 c2, Vec2 end) : IntervalAction(d), _c1(c1), _c2(c2), _end(end) {}
    static std::unique_ptr<BezierTo> create(double d, Vec2 c1, Vec2 c2, Vec2 end) {
        return std::make_unique<BezierTo>(d, c1, c2, end);
    }
    void start(Node* target) override;
    void update(double t) override;

private:
    Vec2 _from, _c1, _c2, _end;
};

// Moves to a point in `jumps` parabolic hops of the given height.
class JumpTo : public IntervalAction {
public:
    JumpTo(double d, Vec2 to, float height, int jumps)
        : IntervalAction(d), _to(to), _height(height), _jumps(jumps) {}
    static std::unique_ptr<JumpTo> create(double d, Vec2 to, float height, int jumps) {
        return std::make_unique<JumpTo>(d, to, height, jumps);
    }
    void start(Node* target) override;
    void update(double t) override;

protected:
    Vec2 _from, _to;
    float _height;
    int _jumps;
};

// Jumps by an offset (a zero offset jumps in place).
class JumpBy : public JumpTo {
public:
    JumpBy(double d, Vec2 delta, float height, int jumps) : JumpTo(d, {}, height, jumps), _delta(delta) {}
    static std::unique_ptr<JumpBy> create(double d, Vec2 delta, float height, int jumps) {
        return std::make_unique<JumpBy>(d, delta, height, jumps);
    }
    void start(Node* target) override;

private:
    Vec2 _delta;
};

class ScaleTo : public IntervalAction {
public:
    ScaleTo(double d, float sx, float sy) : IntervalAction(d), _toX(sx), _toY(sy) {}
    static std::unique_ptr<ScaleTo> create(double d, float s) { return std::make_unique<ScaleTo>(d, s, s); }
    static std::unique_ptr<ScaleTo> create(double d, float sx, float sy) {
        return std::make_unique<ScaleTo>(d, sx, sy);
    }
    void start(Node* target) override;
    void update(double t) override;

private:
    float _fromX = 1, _fromY = 1, _toX, _toY;
};

class FadeTo : public IntervalAction {
public:
    FadeTo(double d, uint8_t to) : IntervalAction(d), _to(to) {}
    static std::unique_ptr<FadeTo> create(double d, uint8_t to) { return std::make_unique<FadeTo>(d, to); }
    void start(Node* target) override;
    void update(double t) override;

private:
    uint8_t _from = 255, _to;
};

inline std::unique_ptr<FadeTo> fadeIn(double d) {
    return FadeTo::create(d, 255);
}
inline std::unique_ptr<FadeTo> fadeOut(double d) {
    return FadeTo::create(d, 0);
}

class TintTo : public IntervalAction {
public:
    TintTo(double d, Color3B to) : IntervalAction(d), _to(to) {}
    static std::unique_ptr<TintTo> create(double d, Color3B to) { return std::make_unique<TintTo>(d, to); }
    void start(Node* target) override;
    void update(double t) override;

private:
    Color3B _from, _to;
};

// Wraps an interval action and reshapes its progress.
class EaseAction : public IntervalAction {
public:
    explicit EaseAction(std::unique_ptr<IntervalAction> inner)
        : IntervalAction(inner->duration()), _inner(std::move(inner)) {}
    void start(Node* target) override;
    void update(double t) override { _inner->update(ease(t)); }
    void stop() override;
    virtual double ease(double t) const = 0;

private:
    std::unique_ptr<IntervalAction> _inner;
};

// t^rate: slow start.
class EaseIn : public EaseAction {
public:
    EaseIn(std::unique_ptr<IntervalAction> inner, double rate) : EaseAction(std::move(inner)), _rate(rate) {}
    static std::unique_ptr<EaseIn> create(std::unique_ptr<IntervalAction> inner, double rate) {
        return std::make_unique<EaseIn>(std::move(inner), rate);
    }
    double ease(double t) const override;

private:
    double _rate;
};

// t^(1/rate): slow end.
class EaseOut : public EaseAction {
public:
    EaseOut(std::unique_ptr<IntervalAction> inner, double rate) : EaseAction(std::move(inner)), _rate(rate) {}
    static std::unique_ptr<EaseOut> create(std::unique_ptr<IntervalAction> inner, double rate) {
        return std::make_unique<EaseOut>(std::move(inner), rate);
    }
    double ease(double t) const override;

private:
    double _rate;
};

// Overshoots and settles with a springy wobble of the given period.
class EaseElasticOut : public EaseAction {
public:
    EaseElasticOut(std::unique_ptr<IntervalAction> inner, double period)
        : EaseAction(std::move(inner)), _period(period) {}
    static std::unique_ptr<EaseElasticOut> create(std::unique_ptr<IntervalAction> inner,
                                                  double period = 0.3) {
        return std::make_unique<EaseElasticOut>(std::move(inner), period);
    }
    double ease(double t) const override;

private:
    double _period;
};

// The easing curves by themselves, for tests and for code that animates by hand.
double easeInCurve(double t, double rate);
double easeOutCurve(double t, double rate);
double elasticOutCurve(double t, double period);

// Instant helpers.
std::unique_ptr<CallFunc> showAction();
std::unique_ptr<CallFunc> hideAction();
// Removes the target from its parent (safe: destruction waits for the end of the step).
std::unique_ptr<CallFunc> removeSelfAction();

} // namespace eng

/*
 * Simulates short-lived quads that a node emits, moves and draws. Each update first emits what the
 * elapsed time allows, then ages and moves all living particles, then drops the expired ones.
 * Random variation is applied once, at birth, where the change per second is also worked out, so
 * later steps only add these rates. Stopping ends emission alone, and the system can remove itself
 * once the last particle is gone.
 */
#include "engine/core/Particles.h"

#include "engine/core/Random.h"
#include "engine/core/Sprite.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// With a factor between -1 and 1, vary(90, 10) lies between 80 and 100.
float vary(float base, float var) {
    return base + var * static_cast<float>(random().minusOneToOne());
}
} // namespace

std::unique_ptr<ParticleSystem> ParticleSystem::create(const ParticleParams& params,
                                                       std::shared_ptr<Texture> texture) {
    auto p = std::make_unique<ParticleSystem>();
    p->_params = params;
    p->_texture = texture ? std::move(texture) : Texture::white();
    return p;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0;
    _emitCounter = 0;
    _particles.clear();
}

void ParticleSystem::stopSystem() {
    _active = false;
    _elapsed = _params.duration;
    _emitCounter = 0;
}

void ParticleSystem::emit() {
    const auto& p = _params;
    Particle q{};
    // The lower limit keeps the divisions by q.life finite even when lifeVar is larger than life.
    q.life = std::max(0.01f, vary(p.life, p.lifeVar));
    q.age = 0;
    q.pos = {vary(0, p.positionVar.x), vary(0, p.positionVar.y)};
    float a = degToRad(vary(p.angle, p.angleVar));
    float v = vary(p.speed, p.speedVar);
    q.vel = {std::cos(a) * v, std::sin(a) * v};
    q.size = std::max(0.0f, vary(p.startSize, p.startSizeVar));
    // A negative endSize ends at the particle's own varied start size, so sizeDelta becomes 0.
    float end = p.endSize < 0 ? q.size : std::max(0.0f, vary(p.endSize, p.endSizeVar));
    q.sizeDelta = (end - q.size) / q.life;
    q.spin = vary(p.startSpin, p.startSpinVar);
    q.spinDelta = (vary(p.endSpin, p.endSpinVar) - q.spin) / q.life;
    const Color4B s = p.startColor, sv = p.startColorVar, e = p.endColor, ev = p.endColorVar;
    float sc[4] = {vary(s.r, sv.r), vary(s.g, sv.g), vary(s.b, sv.b), vary(s.a, sv.a)};
    float ec[4] = {vary(e.r, ev.r), vary(e.g, ev.g), vary(e.b, ev.b), vary(e.a, ev.a)};
    for (int i = 0; i < 4; ++i) {
        // Clamped before the rate is taken, so the fade runs between the two displayable colours
        // over exactly one life.
        q.color[i] = std::clamp(sc[i], 0.0f, 255.0f);
        q.colorDelta[i] = (std::clamp(ec[i], 0.0f, 255.0f) - q.color[i]) / q.life;
    }
    _particles.push_back(q);
}

void ParticleSystem::update(float dt) {
    if (_active) {
        // By default as many are born as die: 100 particles living 2 seconds give 50 per second.
        float rate = _params.emissionRate > 0 ? _params.emissionRate
                                              : _params.totalParticles / std::max(0.01f, _params.life);
        _emitCounter += dt;
        float interval = 1.0f / rate;
        // Time not used up carries over: at 50 per second the interval is 0.02, so a step of 0.05
        // emits two and keeps 0.01.
        while (_emitCounter > interval && static_cast<int>(_particles.size()) < _params.totalParticles) {
            emit();
            _emitCounter -= interval;
        }
        // A full system drops its saved time; otherwise the backlog would burst out as soon as
        // places became free.
        if (static_cast<int>(_particles.size()) >= _params.totalParticles) _emitCounter = 0;
        _elapsed += dt;
        // A negative duration never ends emission; 0 ends it after one update.
        if (_params.duration >= 0 && _elapsed >= _params.duration) stopSystem();
    }
    for (auto& q : _particles) {
        q.age += dt;
        q.vel += _params.gravity * dt;
        q.pos += q.vel * dt;
        q.size = std::max(0.0f, q.size + q.sizeDelta * dt);
        q.spin += q.spinDelta * dt;
        for (int i = 0; i < 4; ++i)
            q.color[i] = std::clamp(q.color[i] + q.colorDelta[i] * dt, 0.0f, 255.0f);
    }
    std::erase_if(_particles, [](const Particle& q) { return q.age >= q.life; });
    if (!_active && _particles.empty() && _params.autoRemoveOnFinish) {
        // Kept last, since the node leaves its parent here.
        unscheduleUpdate();
        removeFromParent();
    }
}

void ParticleSystem::draw(DrawList& out, const Affine& toWorld, uint8_t opacity) {
    if (!_texture || opacity == 0) return;
    for (const auto& q : _particles) {
        if (q.size <= 0) continue;
        float h = q.size * 0.5f;
        // Negated so that a positive spin turns clockwise with y up.
        float rad = degToRad(-q.spin);
        float cs = std::cos(rad), sn = std::sin(rad);
        Affine spin{cs, sn, -sn, cs, q.pos.x, q.pos.y};
        Color4B c(static_cast<uint8_t>(q.color[0]), static_cast<uint8_t>(q.color[1]),
                  static_cast<uint8_t>(q.color[2]), static_cast<uint8_t>(q.color[3] * opacity / 255.0f));
        // The quad is centred on its own origin, so it spins about its middle before moving to
        // q.pos.
        emitQuad(out, _texture.get(), _params.blend, toWorld * spin, {-h, -h, q.size, q.size}, {0, 0, 1, 1},
                 c);
    }
}

} // namespace eng

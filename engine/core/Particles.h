// A particle emitter for bursts such as fireworks: particles leave the emitter at an angle and speed,
// fall with gravity, spin, shrink and fade over their life. Positions are in the emitter's space.
#pragma once

#include "engine/core/Node.h"
#include "engine/core/Texture.h"

#include <memory>
#include <vector>

namespace eng {

struct ParticleParams {
    int totalParticles = 100;
    float duration = -1; // emission time; -1 emits for ever
    float life = 1, lifeVar = 0;
    float startSize = 10, startSizeVar = 0;
    float endSize = -1, endSizeVar = 0; // endSize -1: keep the start size
    float startSpin = 0, startSpinVar = 0;
    float endSpin = 0, endSpinVar = 0;
    float speed = 100, speedVar = 0;
    float angle = 90, angleVar = 0; // degrees, 0 = right, 90 = up
    Vec2 gravity;
    Vec2 positionVar;
    float emissionRate = 0; // particles per second; 0 = totalParticles / life
    Color4B startColor{255, 255, 255, 255}, startColorVar{0, 0, 0, 0};
    Color4B endColor{255, 255, 255, 0}, endColorVar{0, 0, 0, 0};
    bool autoRemoveOnFinish = false;
    BlendMode blend = BlendMode::Additive;
};

class ParticleSystem : public Node {
public:
    static std::unique_ptr<ParticleSystem> create(const ParticleParams& params,
                                                  std::shared_ptr<Texture> texture);

    ParticleParams& params() { return _params; }
    // Starts emitting from the beginning.
    void resetSystem();
    // Stops emitting; living particles play out.
    void stopSystem();
    bool isActive() const { return _active; }
    size_t particleCount() const { return _particles.size(); }

    void onEnter() override;
    void update(float dt) override;

protected:
    void draw(DrawList& out, const Affine& toWorld, uint8_t opacity) override;

private:
    struct Particle {
        Vec2 pos, vel;
        float life, age;
        float size, sizeDelta;
        float spin, spinDelta;
        float color[4], colorDelta[4];
    };
    void emit();

    ParticleParams _params;
    std::shared_ptr<Texture> _texture;
    std::vector<Particle> _particles;
    bool _active = true;
    float _elapsed = 0;
    float _emitCounter = 0;
};

} // namespace eng

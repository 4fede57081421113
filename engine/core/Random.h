// The one seeded source of randomness. Everything random in the game draws from here, so a seed
// fixes a whole run.
#pragma once

#include <cstdint>
#include <random>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 1) : _engine(seed) {}

    void seed(uint64_t s) { _engine.seed(s); }
    // Uniform integer in [lo, hi], both ends included; lo > hi gives lo.
    int integer(int lo, int hi);
    // Uniform real in [0, 1).
    double real();
    // 32 random bits (the seeds of the game's own streams).
    uint32_t bits32() { return static_cast<uint32_t>(_engine() >> 32); }
    // Uniform real in [-1, 1).
    double minusOneToOne() { return real() * 2.0 - 1.0; }

private:
    std::mt19937_64 _engine;
};

// The process-wide source used by the engine and the game.
Random& random();

} // namespace eng

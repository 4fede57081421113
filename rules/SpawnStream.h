// The random stream of one game's spawns: SplitMix64 from the game's seed, with its own mapping to
// integers and reals. Written out here rather than taken from <random>, so that any program that
// checks a game (the score server, another platform's build) draws exactly the same numbers.
#pragma once

#include <cstdint>

namespace rules {

class SpawnStream {
public:
    explicit SpawnStream(uint64_t seed = 0) : _state(seed) {}

    uint64_t next();
    // Uniform integer in [lo, hi], both ends included; lo > hi gives lo.
    int integer(int lo, int hi);
    // Uniform real in [0, 1).
    double real();

private:
    uint64_t _state;
};

} // namespace rules

#include "engine/core/Random.h"

namespace eng {

int Random::integer(int lo, int hi) {
    if (hi <= lo) return lo;
    // Own mapping rather than std::uniform_int_distribution, whose output differs between
    // standard libraries; a seed must replay the same everywhere.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t v;
    do {
        v = _engine();
    } while (v >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(v % span));
}

double Random::real() {
    return static_cast<double>(_engine() >> 11) * (1.0 / 9007199254740992.0);
}

Random& random() {
    static Random instance;
    return instance;
}

} // namespace eng

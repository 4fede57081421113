/*
 * Draws repeatable numbers from one 64-bit state; real() advances it once, integer() once or more.
 */
#include "rules/SpawnStream.h"

namespace rules {

uint64_t SpawnStream::next() {
    uint64_t z = (_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

int SpawnStream::integer(int lo, int hi) {
    if (hi <= lo) return lo;
    // Rejection keeps every value equally likely.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    // The largest multiple of span that fits; remainders of values beyond it would favour low
    // results.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t v;
    do {
        v = next();
    } while (v >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(v % span));
}

double SpawnStream::real() {
    // Keeps 53 bits, which a double holds exactly.
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

} // namespace rules

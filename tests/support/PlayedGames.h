#pragma once

// Seeded games played with the rules alone: real records for the tests and benchmarks that need valid
// games without playing them through the board.

#include "rules/Game.h"

#include <random>

// A game played to its end (or to `limit` moves) with directions drawn from a generator of the seed.
inline rules::Game playedGame(uint32_t seed, rules::CityKind city = rules::CityKind::Farm,
                              size_t limit = 100000) {
    rules::Game g = rules::Game::start(city, seed);
    std::mt19937 pick(seed);
    while (!g.isOver() && g.record().moves.size() < limit)
        g.move(static_cast<rules::Direction>(pick() % 4));
    return g;
}

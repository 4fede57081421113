#pragma once

// A player for the server benchmarks: two moves deep (every place a 2 could spawn), judged by a snake
// of weights that keeps the big tiles in the bottom-left corner. It plays like a decent person: about
// 1,500 moves a game, half of its games reach 2048. Games of real length are what the server replays.

#include "rules/Game.h"

#include <algorithm>

namespace benchplayer {

inline double worth(const rules::Board& b) {
    static constexpr double kWeight[4][4] = {
        {1, 2, 4, 8}, {128, 64, 32, 16}, {256, 512, 1024, 2048}, {32768, 16384, 8192, 4096}};
    double s = 1000.0 * (rules::kCells - b.count());
    for (const rules::Tile& t : b.tiles())
        s += t.value * kWeight[t.cell.y][t.cell.x];
    return s;
}

constexpr rules::Direction kDirections[] = {rules::Direction::Left, rules::Direction::Down,
                                            rules::Direction::Right, rules::Direction::Up};

inline double bestNext(const rules::Board& b) {
    double best = 0;
    for (rules::Direction d : kDirections) {
        rules::MovePlan p = b.plan(d);
        if (!p.changes) continue;
        rules::Board n = b;
        n.apply(p);
        best = std::max(best, worth(n));
    }
    return best;
}

inline rules::Direction choose(const rules::Board& b) {
    double best = -1;
    rules::Direction chosen = rules::Direction::Up;
    for (rules::Direction d : kDirections) {
        rules::MovePlan p = b.plan(d);
        if (!p.changes) continue;
        rules::Board n = b;
        n.apply(p);
        double total = 0;
        int places = 0;
        for (int y = 0; y < rules::kSide; ++y)
            for (int x = 0; x < rules::kSide; ++x)
                if (!n.at({x, y})) {
                    rules::Board m = n;
                    m.add({{x, y}, 2});
                    total += bestNext(m);
                    ++places;
                }
        double score = places ? total / places : worth(n);
        if (score > best) best = score, chosen = d;
    }
    return chosen;
}

// The seed's game played to its end (or `limit` moves).
inline rules::GameRecord play(uint32_t seed, size_t limit = 100000) {
    rules::Game g = rules::Game::start(rules::CityKind::Town, seed);
    while (!g.isOver() && g.record().moves.size() < limit)
        g.move(choose(g.board()));
    return g.record();
}

} // namespace benchplayer

#include "Bots.h"

#include <array>

namespace {

using Grid = std::array<std::array<int, 4>, 4>; // [x][y], 0 = empty

struct Outcome {
    bool moved = false;
    int gain = 0;
    int empty = 0;
};

// The board's rule: tiles slide towards the edge of the move (left: x = 0, up: y = 0) and each tile
// merges at most once, with the nearer one of an equal pair.
Outcome simulate(Grid g, Move m) {
    Outcome out;
    for (int line = 0; line < 4; ++line) {
        auto cell = [&](int i) -> int& {
            switch (m) {
            case Move::Left:
                return g[i][line];
            case Move::Right:
                return g[3 - i][line];
            case Move::Up:
                return g[line][i];
            default:
                return g[line][3 - i];
            }
        };
        std::array<int, 4> before{}, after{};
        int n = 0;
        bool mergeable = false;
        for (int i = 0; i < 4; ++i) {
            before[i] = cell(i);
            if (!before[i]) continue;
            if (mergeable && after[n - 1] == before[i]) {
                after[n - 1] *= 2;
                out.gain += after[n - 1];
                mergeable = false;
            } else {
                after[n++] = before[i];
                mergeable = true;
            }
        }
        for (int i = 0; i < 4; ++i) {
            out.moved = out.moved || before[i] != after[i];
            out.empty += after[i] == 0;
            cell(i) = after[i];
        }
    }
    return out;
}

} // namespace

Move chooseMove(const nlohmann::json& board, BotKind kind, std::mt19937_64& rng) {
    std::uniform_int_distribution<int> any(0, 3);
    if (kind == BotKind::Random) return static_cast<Move>(any(rng));
    Grid g{};
    for (const auto& t : board.value("tiles", nlohmann::json::array())) {
        int x = t.value("x", 0), y = t.value("y", 0);
        if (x >= 0 && x < 4 && y >= 0 && y < 4) g[x][y] = t.value("value", 0);
    }
    int bestScore = -1;
    Move best = static_cast<Move>(any(rng));
    for (int start = any(rng), i = 0; i < 4; ++i) {
        Move m = static_cast<Move>((start + i) % 4);
        Outcome o = simulate(g, m);
        if (!o.moved) continue;
        int score = o.gain * 16 + o.empty;
        if (score > bestScore) bestScore = score, best = m;
    }
    return best;
}

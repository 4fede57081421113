/*
 * Picks a bot's next move by trying the four directions on a copy of the reported board, and finds
 * the front screen by a fixed priority.
 */
#include "Bots.h"

#include "rules/Board.h"

#include <set>

Move chooseMove(const nlohmann::json& board, BotKind kind, std::mt19937_64& rng) {
    std::uniform_int_distribution<int> any(0, 3);
    if (kind == BotKind::Random) return static_cast<Move>(any(rng));
    rules::Board grid;
    for (const auto& t : board.value("tiles", nlohmann::json::array())) {
        rules::Cell c{t.value("x", 0), t.value("y", 0)};
        if (c.isInside() && !grid.at(c)) grid.add({c, t.value("value", 0)});
    }
    int bestScore = -1;
    Move best = static_cast<Move>(any(rng));
    // The random start breaks ties, since a later move must score strictly more to win. If no
    // direction changes the board, the random best stands.
    for (int start = any(rng), i = 0; i < 4; ++i) {
        Move m = static_cast<Move>((start + i) % 4);
        rules::MovePlan plan = grid.plan(static_cast<rules::Direction>(m));
        if (!plan.changes) continue;
        int gain = 0, empty = rules::kCells;
        for (const rules::TileStep& step : plan.steps) {
            gain += step.newValue;
            empty -= step.absorbed ? 0 : 1;
        }
        int score = gain * 16 + empty;
        if (score > bestScore) bestScore = score, best = m;
    }
    return best;
}

int frontScreen(const nlohmann::json& report) {
    std::set<int> present;
    for (const auto& s : report["screens"])
        if (s.value("display", false)) present.insert(s.value("type", 0));
    // The order is the priority: with 4 and 6 both displayed, 6 is returned.
    for (int type : {13, 6, 7, 4, 5, 11, 12})
        if (present.count(type)) return type;
    return 2;
}

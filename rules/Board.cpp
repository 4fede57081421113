/*
 * Works out a move in two stages on a flat list of tiles: plan() only reads the board and
 * describes one step per tile, and apply() carries the steps out by replacing the list. Steps and
 * tiles are matched by index alone, so a plan must be applied before the tiles change in any other
 * way. Where several tiles share a cell, lookups and merges see the first one in the list.
 */
#include "rules/Board.h"

#include <algorithm>

namespace rules {

const Tile* Board::at(Cell cell) const {
    for (const Tile& t : _tiles)
        if (t.cell == cell) return &t;
    return nullptr;
}

int Board::highestValue() const {
    int best = 0;
    for (const Tile& t : _tiles)
        best = std::max(best, t.value);
    return best;
}

MovePlan Board::plan(Direction dir) const {
    MovePlan plan;
    plan.steps.reserve(_tiles.size());
    // Every tile starts as staying put, so one the scan never meets, such as a second tile on a
    // cell, keeps its place.
    for (const Tile& t : _tiles)
        plan.steps.push_back({t.cell, 0, false});
    const bool horizontal = dir == Direction::Left || dir == Direction::Right;
    // −1 when the tiles move towards slot 0, +1 towards slot 3.
    const int sign = dir == Direction::Left || dir == Direction::Up ? -1 : +1;
    // The first tile on each cell, found once: the scan below looks every cell up.
    const Tile* first[kSide][kSide] = {};
    for (const Tile& t : _tiles)
        if (t.cell.isInside() && !first[t.cell.y][t.cell.x]) first[t.cell.y][t.cell.x] = &t;
    auto indexOf = [&](const Tile* t) { return static_cast<size_t>(t - _tiles.data()); };

    for (int line = 0; line < kSide; ++line) {
        const Tile* partner = nullptr;
        // Cells freed so far on this line, signed like the move. Moving left, 2 _ 2 4 reaches −1
        // at the gap and −2 after the merge, so the 4 goes from slot 3 to slot 1.
        int shift = 0;
        for (int i = 0; i < kSide; ++i) {
            const int along = sign < 0 ? i : kSide - 1 - i; // from the edge the tiles move towards
            const Cell cell = horizontal ? Cell{along, line} : Cell{line, along};
            const Tile* t = first[cell.y][cell.x];
            if (!t) {
                shift += sign;
                continue;
            }
            TileStep& step = plan.steps[indexOf(t)];
            if (partner && partner->value == t->value) {
                plan.steps[indexOf(partner)].newValue = partner->value * 2;
                step.absorbed = true;
                // The absorbed tile heads for the partner's cell before this move.
                step.target = horizontal ? Cell{partner->cell.x, cell.y} : Cell{cell.x, partner->cell.y};
                // The partner still carries its old value here, so without this reset a third
                // equal tile would be absorbed too: 2 2 2 2 must give 4 4.
                partner = nullptr;
                shift += sign;
                continue;
            }
            step.target = horizontal ? Cell{cell.x + shift, cell.y} : Cell{cell.x, cell.y + shift};
            partner = t;
        }
    }
    // Merges need no test of their own, since an absorbed tile always targets a cell other than
    // its own.
    for (size_t i = 0; i < _tiles.size(); ++i)
        plan.changes = plan.changes || !(plan.steps[i].target == _tiles[i].cell);
    return plan;
}

std::vector<int> Board::apply(const MovePlan& plan) {
    std::vector<int> made;
    if (plan.steps.size() != _tiles.size()) return made;
    std::vector<Tile> kept;
    kept.reserve(_tiles.size());
    for (size_t i = 0; i < _tiles.size(); ++i) {
        const TileStep& step = plan.steps[i];
        Tile t{step.target, _tiles[i].value};
        if (step.newValue > 0) {
            t.value = step.newValue;
            made.push_back(step.newValue);
        }
        if (!step.absorbed) kept.push_back(t);
    }
    _tiles = std::move(kept);
    return made;
}

bool Board::isStuck() const {
    if (count() < kCells) return false;
    for (const Tile& t : _tiles) {
        const Cell around[] = {{t.cell.x - 1, t.cell.y},
                               {t.cell.x + 1, t.cell.y},
                               {t.cell.x, t.cell.y + 1},
                               {t.cell.x, t.cell.y - 1}};
        // at() returns null where no tile stands, which also covers neighbours beyond the edge.
        for (Cell c : around)
            if (const Tile* n = at(c); n && n->value == t.value) return false;
    }
    return true;
}

} // namespace rules

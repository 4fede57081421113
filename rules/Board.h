// The 4 × 4 grid and its rules: slide and merge in a direction, the end test. Pure logic: no engine,
// no drawing, no randomness (spawns come from Game with its own stream).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace rules {

constexpr int kSide = 4;
constexpr int kCells = kSide * kSide;

// A cell of the grid: x from the left (0) to the right (3), y from the top row (0) to the bottom (3).
struct Cell {
    int x = 0;
    int y = 0;
    bool operator==(const Cell&) const = default;
    bool isInside() const { return x >= 0 && x < kSide && y >= 0 && y < kSide; }
};

// The stored codes of the directions (records keep them): never renumber.
enum class Direction : uint8_t { Left = 0, Right = 1, Up = 2, Down = 3 };

struct Tile {
    Cell cell;
    int value = 0;
    bool operator==(const Tile&) const = default;
};

// What one move does to one tile: the cell it goes to, the value it takes when it arrives (0: none)
// and whether it is absorbed into the tile it meets.
struct TileStep {
    Cell target;
    int newValue = 0;
    bool absorbed = false;
};

// One move worked out for a board: a step per tile, in the board's tile order.
struct MovePlan {
    std::vector<TileStep> steps;
    // True when at least one tile goes to another cell; a plan that changes nothing is no move.
    bool changes = false;
};

class Board {
public:
    // The tiles in the order they were placed (the order merges are counted in).
    const std::vector<Tile>& tiles() const { return _tiles; }
    int count() const { return static_cast<int>(_tiles.size()); }
    // The first tile standing on the cell, or null.
    const Tile* at(Cell cell) const;
    int highestValue() const;

    // Tiles slide towards the edge of the move and equal neighbours merge once, counted from that
    // edge: the first two of three equal tiles merge and the third only slides.
    MovePlan plan(Direction dir) const;
    // Carries out a plan made for this board: moves every tile, gives merged tiles their values and
    // drops the absorbed ones. Returns the values the merges made, in tile order.
    std::vector<int> apply(const MovePlan& plan);

    // Puts a tile on the board after the others (whatever stands on its cell).
    void add(Tile tile) { _tiles.push_back(tile); }
    void clear() { _tiles.clear(); }
    // A full grid on which no two orthogonal neighbours are equal.
    bool isStuck() const;

    bool operator==(const Board&) const = default;

private:
    std::vector<Tile> _tiles;
};

} // namespace rules

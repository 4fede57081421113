// One game of the board's rules: the grid, its own spawn stream from the game's seed, the score, the
// highest merge, the end, and the record that replays it. The board node plays a Game with
// animations; the score server replays one from a record to check it. Both must agree to the tile.
#pragma once

#include "rules/Board.h"
#include "rules/GameRecord.h"
#include "rules/SpawnStream.h"

#include <optional>
#include <string>
#include <vector>

namespace rules {

class Game {
public:
    // No game yet: an empty board.
    Game() = default;
    // A game about to open: empty board, stream and record from the seed.
    Game(CityKind city, uint32_t seed);
    // A new game with its two opening tiles placed.
    static Game start(CityKind city, uint32_t seed);

    // Places the two opening tiles (2s on distinct random cells) and returns them.
    std::vector<Tile> placeOpeningTiles();

    struct Slide {
        // False when the direction changes nothing (or the game is over): nothing happened.
        bool moved = false;
        MovePlan plan;
        // The values the merges made, in tile order.
        std::vector<int> made;
    };
    // The first half of a move: the tiles slide and merge and the move joins the record. The board
    // node shows it before it asks for the spawn.
    Slide slide(Direction dir);
    // The second half: one tile on a random free cell, 2 (or 4 one time in ten). Nullopt on a full
    // board. A spawn that leaves the grid stuck ends the game.
    std::optional<Tile> spawn();
    // A whole move as the board plays it: slide, then spawn when something moved.
    Slide move(Direction dir);

    // A tile on the cell with the value the rules give it: 2 while the board holds fewer than two
    // tiles, else 2 or 4 from the stream. The cell is not checked.
    Tile placeAt(Cell cell);
    // A tile of a given value (set-ups of tests and tools; a game so changed no longer replays).
    void put(Tile tile);
    void clearTiles() { _board.clear(); }

    const Board& board() const { return _board; }
    CityKind city() const { return _record.city; }
    uint32_t seed() const { return _record.seed; }
    int score() const { return _record.score; }
    int highestMerged() const { return _highestMerged; }
    bool isOver() const { return _record.over; }
    // The record so far: every move, the score, the highest tile and the end.
    const GameRecord& record() const { return _record; }

private:
    Cell pickFreeCell();
    void noteHighestTile();

    Board _board;
    SpawnStream _stream;
    GameRecord _record;
    int _highestMerged = 0;
};

// Where a record stopped agreeing with its replay: the index of the move (the move count when the
// moves all played but a claim at the end differs) and why.
struct ReplayFault {
    size_t move = 0;
    std::string reason;
};

struct Replay {
    Game game;
    std::optional<ReplayFault> fault;
};

// Plays a record's moves from its seed, stopping at the first move that changes nothing or comes
// after the end. The game it returns continues the same record, so a game saved as its record and
// replayed goes on exactly where it stopped.
Replay replay(const GameRecord& record);
// The replay and every claim of the record (score, highest tile, end); nullopt when all agree.
std::optional<ReplayFault> verify(const GameRecord& record);

} // namespace rules

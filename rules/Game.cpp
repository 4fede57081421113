/*
 * Runs a game as a repeatable sequence: the seeded stream picks cells and values, slide() applies
 * a plan and records the direction, and spawn() adds a tile and decides whether the game has
 * ended. A caller using the two halves itself must call spawn() after each slide that moved, as
 * move() does, or the replay will differ. replay() sends recorded directions through the same
 * move(), and verify() compares the outcome with the record.
 */
#include "rules/Game.h"

#include <algorithm>

namespace rules {

namespace {

// The city kind is part of the stream's seed, so a record cannot be passed off as another kind's.
uint64_t streamSeed(CityKind city, uint32_t seed) {
    // The kind fills the upper 32 bits and the seed the lower: kind 2 with seed 5 gives
    // 0x200000005.
    return static_cast<uint64_t>(static_cast<uint32_t>(city)) << 32 | seed;
}

} // namespace

Game::Game(CityKind city, uint32_t seed) : _stream(streamSeed(city, seed)) {
    _record.city = city;
    _record.seed = seed;
}

Game Game::start(CityKind city, uint32_t seed) {
    Game game(city, seed);
    game.placeOpeningTiles();
    return game;
}

std::vector<Tile> Game::placeOpeningTiles() {
    std::vector<Tile> placed;
    for (int k = 0; k < 2; ++k)
        placed.push_back(placeAt(pickFreeCell()));
    return placed;
}

Game::Slide Game::slide(Direction dir) {
    Slide out;
    if (_record.over) return out;
    out.plan = _board.plan(dir);
    if (!out.plan.changes) return out;
    out.moved = true;
    out.made = _board.apply(out.plan);
    for (int v : out.made) {
        _record.score += v;
        _highestMerged = std::max(_highestMerged, v);
    }
    _record.moves.push_back(dir);
    noteHighestTile();
    return out;
}

std::optional<Tile> Game::spawn() {
    if (_board.count() >= kCells) return std::nullopt;
    Tile t = placeAt(pickFreeCell());
    if (_board.isStuck()) _record.over = true;
    return t;
}

Game::Slide Game::move(Direction dir) {
    Slide out = slide(dir);
    if (out.moved) spawn();
    return out;
}

Tile Game::placeAt(Cell cell) {
    int value = 2;
    // With fewer than two tiles no number is drawn for the value. Changing the number or order of
    // draws would shift every later spawn and break the replay of existing records.
    if (_board.count() > 1) value = _stream.real() < 0.9 ? 2 : 4;
    Tile t{cell, value};
    put(t);
    return t;
}

void Game::put(Tile tile) {
    _board.add(tile);
    noteHighestTile();
}

Cell Game::pickFreeCell() {
    Cell c;
    // Needs at least one free cell or it never ends; spawn() checks the count first. Drawing x
    // before y is part of what a replay repeats.
    do {
        c.x = _stream.integer(0, kSide - 1);
        c.y = _stream.integer(0, kSide - 1);
    } while (_board.at(c));
    return c;
}

void Game::noteHighestTile() {
    _record.highestTile = _board.highestValue();
}

Replay replay(const GameRecord& record) {
    Replay out{Game::start(record.city, record.seed), std::nullopt};
    for (size_t i = 0; i < record.moves.size(); ++i) {
        // slide() would also refuse this move, but the test here gives it its own reason.
        if (out.game.isOver()) {
            out.fault = ReplayFault{i, "move after the end of the game"};
            break;
        }
        if (!out.game.move(record.moves[i]).moved) {
            out.fault = ReplayFault{i, "move changes nothing"};
            break;
        }
    }
    return out;
}

std::optional<ReplayFault> verify(const GameRecord& record) {
    if (record.version != GameRecord::kFormatVersion) return ReplayFault{0, "unknown record version"};
    Replay r = replay(record);
    if (r.fault) return r.fault;
    const GameRecord& played = r.game.record();
    const size_t end = record.moves.size();
    if (played.score != record.score) return ReplayFault{end, "score differs"};
    if (played.highestTile != record.highestTile) return ReplayFault{end, "highest tile differs"};
    if (played.over != record.over) return ReplayFault{end, "end of game differs"};
    return std::nullopt;
}

} // namespace rules

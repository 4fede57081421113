/*
 * Plays real moves on a BoardNode and checks tiles, score, events, sounds and input lock. SetUp
 * leaves a game running; a test then lays out its own tiles with setGrid, calls swipe, which also
 * runs the steps until the move is over, and reads the board back through grid. As a move adds a
 * tile whose place the test does not choose, withoutSpawn removes it before the exact comparison.
 * The two long games at the end are checked differently: one move by move against referenceMove,
 * the other by replaying the board's own record.
 */
#include "GameFixture.h"

#include "BoardNode.h"
#include "CityData.h"
#include "CityManager.h"
#include "CityNode.h"
#include "GameConstants.h"
#include "GameManager.h"
#include "RewardManager.h"
#include "ScoreManager.h"

#include <array>
#include <map>
#include <optional>

namespace {

enum class Dir { Left, Right, Up, Down };
using Grid = std::array<std::array<int, 4>, 4>; // [y][x], 0 = empty

// An independent model of one move: tiles slide towards the edge, equal neighbours merge once,
// counted from that edge. Returns the new grid and the score gained.
std::pair<Grid, int> referenceMove(const Grid& g, Dir d) {
    Grid out{};
    int gained = 0;
    for (int line = 0; line < 4; ++line) {
        // Maps an index counted from the edge the tiles move towards to a slot, so one loop serves
        // all directions. For Right, i = 0 is x = 3; for Down, i = 0 is y = 3.
        auto cell = [&](int i) -> std::pair<int, int> {
            switch (d) {
            case Dir::Left:
                return {i, line};
            case Dir::Right:
                return {3 - i, line};
            case Dir::Up:
                return {line, i};
            default:
                return {line, 3 - i};
            }
        };
        // Dropping the zeros makes tiles with a gap between them neighbours: {4, 0, 4, 8} becomes
        // 4, 4, 8 and the two 4s can merge.
        std::vector<int> values;
        for (int i = 0; i < 4; ++i) {
            auto [x, y] = cell(i);
            if (g[y][x]) values.push_back(g[y][x]);
        }
        std::vector<int> merged;
        for (size_t i = 0; i < values.size(); ++i) {
            if (i + 1 < values.size() && values[i] == values[i + 1]) {
                merged.push_back(values[i] * 2);
                gained += values[i] * 2;
                // Skips the partner just used, so a merged tile can't merge again in the same
                // move: {2, 2, 2, 2} gives {4, 4} with 8 points, not a single 8.
                ++i;
            } else {
                merged.push_back(values[i]);
            }
        }
        // Slots past the last merged value keep the 0 they got when out was initialised.
        for (size_t i = 0; i < merged.size(); ++i) {
            auto [x, y] = cell(static_cast<int>(i));
            out[y][x] = merged[i];
        }
    }
    return {out, gained};
}

class BoardRulesTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        addSoundFiles({"move", "merge"});
        ScoreManager::getInstance()->resetScore();
        CityManager::getInstance()->initManager();
        RewardManager::getInstance()->initManager();
        // The record test at the end expects this choice to appear in the game record as
        // CityKind::Town.
        GameManager::getInstance()->setCityType(CityData::CITYTYPE_BASIC);
        auto b = BoardNode::create();
        // The numbers in CellLayoutFollowsTheSlab depend on this size: its unit of 40 is a seventh
        // of 280.
        b->setContentSize({280, 280});
        // The scene takes ownership; board is only a borrowed pointer.
        board = scene->addChild(std::move(b));
        board->initialize();
        board->startGame();
        // Registered after startGame, so the list holds only what happens once the test itself
        // begins. The callbacks capture this and must be removed in TearDown.
        eng::stage().events().addObserver(this, Events::END_GAME,
                                          [this](const eng::Event&) { events.push_back("END"); });
        eng::stage().events().addObserver(this, Events::CLEAR_GAME,
                                          [this](const eng::Event&) { events.push_back("CLEAR"); });
    }
    void TearDown() override {
        eng::stage().events().removeAllObservers(this);
        GameFixture::TearDown();
    }

    // Replaces the tiles by the given grid.
    void setGrid(const Grid& g) {
        // Old tiles go first so that no slot ends up with two. Zeros are skipped, and tiles are
        // added row by row from y = 0, which fixes their order in the board's list.
        board->clearDropTileNodes();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if (g[y][x]) board->spawnDropTile(x, y, g[y][x]);
    }
    Grid grid() const {
        // Slots without a tile stay 0. Two tiles on one slot would show only as the later one, so
        // tests that care also check the number of tiles.
        Grid g{};
        for (auto* t : board->getDropTiles())
            g[t->getSlotY()][t->getSlotX()] = t->getSlotNumber();
        return g;
    }
    void swipe(Dir d) {
        switch (d) {
        case Dir::Left:
            board->swipeLeft();
            break;
        case Dir::Right:
            board->swipeRight();
            break;
        case Dir::Up:
            board->swipeUp();
            break;
        case Dir::Down:
            board->swipeDown();
            break;
        }
        // At 60 steps a second, 8 steps are about 0.13 s, so callers can read the final grid right
        // after swipe returns.
        steps(8); // 0.1 s of sliding and the end-of-move step
    }
    // The grid after a move, with the one spawned tile taken out; fails when not exactly one spawned.
    Grid withoutSpawn(const Grid& after, const Grid& expected) {
        Grid g = after;
        int spawned = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if (g[y][x] != expected[y][x]) {
                    // A difference is allowed only where the model left the slot empty; a wrong
                    // value on an occupied slot fails here.
                    EXPECT_EQ(expected[y][x], 0) << "tile changed at " << x << "," << y;
                    EXPECT_TRUE(g[y][x] == 2 || g[y][x] == 4);
                    // Clearing the slot makes the result equal to expected when the new tile was
                    // the only difference. With expected {4, 4, 0, 0} and a 2 found in the last
                    // slot, the 2 is taken out and spawned becomes 1.
                    g[y][x] = 0;
                    ++spawned;
                }
        EXPECT_EQ(spawned, 1);
        return g;
    }

    BoardNode* board = nullptr;
    std::vector<std::string> events;
};

// A line of four values, written from slot 0 to slot 3 (left to right, or top to bottom).
Grid lineGrid(std::array<int, 4> line, Dir d) {
    Grid g{};
    for (int i = 0; i < 4; ++i) {
        // Horizontal moves use row 1 and vertical ones column 2, with the other slots empty.
        // Values stay in slot order whatever the direction, so a result for Right is written {0,
        // 0, 2, 4}, with its gaps first.
        if (d == Dir::Left || d == Dir::Right)
            g[1][i] = line[i];
        else
            g[i][2] = line[i];
    }
    return g;
}

} // namespace

TEST_F(BoardRulesTest, LinesSlideAndMergeInEveryDirection) {
    struct Case {
        std::array<int, 4> before;
        Dir dir;
        std::array<int, 4> after;
        int gained;
    };
    // The pair nearest the target edge merges first: {2, 2, 2, 0} gives {4, 2, 0, 0} to the left
    // but {0, 0, 2, 4} to the right. In {8, 4, 2, 2} to the right, the new 4 must not join the old
    // 4 in the same move.
    const Case cases[] = {
        {{2, 2, 2, 2}, Dir::Left, {4, 4, 0, 0}, 8},   {{2, 2, 2, 0}, Dir::Left, {4, 2, 0, 0}, 4},
        {{2, 2, 2, 0}, Dir::Right, {0, 0, 2, 4}, 4},  {{4, 0, 4, 8}, Dir::Left, {8, 8, 0, 0}, 8},
        {{8, 4, 2, 2}, Dir::Right, {0, 8, 4, 4}, 4},  {{2, 2, 2, 0}, Dir::Up, {4, 2, 0, 0}, 4},
        {{2, 2, 2, 0}, Dir::Down, {0, 0, 2, 4}, 4},   {{0, 4, 0, 4}, Dir::Down, {0, 0, 0, 8}, 8},
        {{16, 0, 0, 16}, Dir::Up, {32, 0, 0, 0}, 32}, {{2, 4, 8, 16}, Dir::Right, {2, 4, 8, 16}, 0},
    };
    for (const auto& c : cases) {
        setGrid(lineGrid(c.before, c.dir));
        // The cases share one running game, so each gain is measured as a difference.
        int score = ScoreManager::getInstance()->getCurScore();
        swipe(c.dir);
        Grid expected = lineGrid(c.after, c.dir);
        // withoutSpawn insists on one new tile, so the case where nothing moves needs a plain
        // comparison.
        if (c.before == c.after) {
            EXPECT_EQ(grid(), expected); // nothing moved: no spawn either
        } else {
            EXPECT_EQ(withoutSpawn(grid(), expected), expected);
        }
        EXPECT_EQ(ScoreManager::getInstance()->getCurScore() - score, c.gained);
    }
}

TEST_F(BoardRulesTest, SwipeThatMovesNothingPlaysNoSoundSpawnsNothingAndKeepsTheBoardOpen) {
    setGrid(lineGrid({2, 4, 0, 0}, Dir::Left));
    // Forgets sounds from the setup, so that the check below sees only this swipe.
    audio->clearCalls();
    board->swipeLeft();
    EXPECT_FALSE(board->isInputLocked());
    // Longer than a whole move, to give a wrongly delayed spawn or sound time to show up.
    steps(10);
    EXPECT_EQ(board->getDropTiles().size(), 2u);
    EXPECT_TRUE(audio->played().empty());
}

TEST_F(BoardRulesTest, MoveLocksInputPlaysMoveThenMergeAndSpawnsOnce) {
    setGrid(lineGrid({2, 2, 0, 0}, Dir::Left));
    audio->clearCalls();
    board->swipeLeft();
    // The lock must be set inside swipeLeft itself, before any step runs; otherwise the second
    // swipe could start.
    EXPECT_TRUE(board->isInputLocked());
    board->swipeRight(); // refused while moving
    steps(8);
    EXPECT_FALSE(board->isInputLocked());
    // The exact list also proves that the refused swipe added no second "move".
    EXPECT_EQ(playedStems(), (std::vector<std::string>{"move", "merge"}));
    EXPECT_EQ(board->getDropTiles().size(), 2u); // the 4 and the new tile
}

TEST_F(BoardRulesTest, GameOpensWithTwoTwosAndTheBadgeShowsTwo) {
    // Repeated because a single opening could put the two tiles on different slots by luck.
    for (int round = 0; round < 20; ++round) {
        board->startMenu();
        board->startGame();
        ASSERT_EQ(board->getDropTiles().size(), 2u);
        auto* a = board->getDropTiles()[0];
        auto* b = board->getDropTiles()[1];
        EXPECT_EQ(a->getSlotNumber(), 2);
        EXPECT_EQ(b->getSlotNumber(), 2);
        EXPECT_FALSE(a->getSlotX() == b->getSlotX() && a->getSlotY() == b->getSlotY());
        // Opening tiles don't count as merged, so this is 0 although the badge already shows 2.
        EXPECT_EQ(board->getHighestMerged(), 0);
        EXPECT_TRUE(board->acceptsMoves());
    }
    ASSERT_NE(board->getCurLevelNode(), nullptr);
    EXPECT_EQ(board->getCurLevelNode()->getSlotNumber(), 2);
}

TEST_F(BoardRulesTest, FirstMergeRaisesTheHighestValueAndTheBadge) {
    setGrid(lineGrid({2, 2, 0, 0}, Dir::Left));
    swipe(Dir::Left);
    EXPECT_EQ(board->getHighestMerged(), 4);
    EXPECT_EQ(board->getCurLevelNode()->getSlotNumber(), 4);
    // The merge gives the city one upgrade, which may still be queued or already under way; the
    // sum covers both.
    EXPECT_EQ(board->getCityNode()->getUpgradeQueue() + (board->getCityNode()->isBusy() ? 1 : 0), 1);
}

TEST_F(BoardRulesTest, TwoThousandFortyEightClearsOnceAndLaterMergesKeepCounting) {
    // The first swipe gives {2048, 2048, 0, 0} and the clear event, the second joins them to 4096.
    // The two stay side by side at the left edge, so the new tile can't come between them.
    setGrid(lineGrid({1024, 1024, 2048, 0}, Dir::Left));
    swipe(Dir::Left);
    EXPECT_EQ(events, (std::vector<std::string>{"CLEAR"}));
    EXPECT_EQ(countLog("GAME CLEAR!"), 1);
    EXPECT_TRUE(board->acceptsMoves());
    swipe(Dir::Left);
    EXPECT_EQ(board->getHighestMerged(), 4096);
    EXPECT_EQ(board->getCurLevelNode()->getSlotNumber(), 4096);
    EXPECT_EQ(events, (std::vector<std::string>{"CLEAR"}));
}

TEST_F(BoardRulesTest, ClearOnAStuckFullGridPostsClearBeforeEnd) {
    // The top row becomes 2048, 8, 16 and leaves (3, 0) as the only free slot. The new 2 or 4
    // matches neither 16 beside it nor 256 below, and no other neighbours are equal, so the same
    // move both clears and ends the game.
    setGrid({{{1024, 1024, 8, 16}, {32, 64, 128, 256}, {512, 32, 64, 128}, {256, 512, 32, 64}}});
    swipe(Dir::Left);
    EXPECT_EQ(events, (std::vector<std::string>{"CLEAR", "END"}));
    EXPECT_TRUE(board->isGameEnded());
    EXPECT_EQ(countLog("GAME OVER!"), 1);
    EXPECT_FALSE(board->acceptsMoves());
}

TEST_F(BoardRulesTest, EndTestLooksOnlyAtOrthogonalNeighboursOnAFullGrid) {
    // 15 tiles: never the end, whatever the values.
    setGrid({{{2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 0}}});
    EXPECT_FALSE(board->isEndGame());
    // Full, and equal only across the wrap from the end of one row to the start of the next.
    setGrid({{{2, 4, 2, 8}, {8, 2, 4, 2}, {2, 4, 2, 4}, {4, 2, 4, 2}}});
    // Each row starts with the value that ended the row before: 8, then 2, then 4. A test that
    // walked the slots as one list would take these for possible merges.
    EXPECT_TRUE(board->isEndGame());
    // The changed bottom row has two 2s side by side, and the one at (2, 3) also equals the tile
    // above it, so a move is left.
    setGrid({{{2, 4, 2, 8}, {8, 2, 4, 2}, {2, 4, 2, 4}, {4, 2, 2, 8}}});
    EXPECT_FALSE(board->isEndGame());
}

TEST_F(BoardRulesTest, SpawnOnAFullBoardLogsAndOutOfRangeIsRefused) {
    setGrid({{{2, 4, 2, 8}, {8, 2, 4, 2}, {2, 4, 2, 4}, {4, 2, 4, 2}}});
    board->spawnDropTile();
    EXPECT_EQ(countLog("Boards has full!"), 1);
    // This grid has no merge left, so an end test would have posted END.
    EXPECT_TRUE(events.empty()); // no end test after a refused spawn
    board->spawnDropTile(4, 0);
    EXPECT_EQ(countLog("Out of range : 4, 0"), 1);
    EXPECT_EQ(board->getDropTiles().size(), 16u);
}

TEST_F(BoardRulesTest, MenuLocksTheBoardAndRemovesTheGame) {
    board->startMenu();
    EXPECT_TRUE(board->isInputLocked());
    EXPECT_TRUE(board->isGameEnded());
    EXPECT_TRUE(board->getDropTiles().empty());
    EXPECT_EQ(board->getCurLevelNode(), nullptr);
    EXPECT_EQ(board->getBoardScoreNode(), nullptr);
    // A swipe in the menu must be ignored; the steps give a late spawn time to appear.
    board->swipeLeft();
    steps(10);
    EXPECT_TRUE(board->getDropTiles().empty());
}

TEST_F(BoardRulesTest, CellLayoutFollowsTheSlab) {
    EXPECT_FLOAT_EQ(board->getUnit(), 40);
    EXPECT_FLOAT_EQ(board->getCellSide(), 45);
    // One slot in x shifts a cell by (45, 22.5), one slot in y by (0, -45). For (3, 3): 55 + 135 =
    // 190 and 75 + 67.5 - 135 = 7.5.
    const std::map<std::pair<int, int>, eng::Vec2> topLeft = {
        {{0, 0}, {55, 75}}, {{3, 0}, {190, 142.5f}}, {{0, 3}, {55, -60}}, {{3, 3}, {190, 7.5f}}};
    for (auto& [slot, pos] : topLeft) {
        auto* cell = board->getPlayTileFieldNode(slot.first, slot.second);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->position(), pos);
        // Runs from -1 at (0, 0) down to -16 at (3, 3), so no two cells share a z-order.
        EXPECT_EQ(cell->localZOrder(), -1 - 4 * slot.second - slot.first);
    }
    EXPECT_EQ(board->getPlayTileFieldNode(-1, 0), nullptr);
}

TEST_F(BoardRulesTest, FiveHundredSeededSwipesFollowTheRulesAndReplay) {
    auto play = [&](uint64_t seed) {
        // Seeded before the game starts, so the opening tiles belong to the repeated sequence as
        // well as the directions drawn below.
        eng::random().seed(seed);
        board->startMenu();
        ScoreManager::getInstance()->resetScore();
        board->startGame();
        std::vector<Grid> history;
        const Dir dirs[] = {Dir::Left, Dir::Right, Dir::Up, Dir::Down};
        for (int i = 0; i < 500 && !board->isGameEnded(); ++i) {
            Grid before = grid();
            int score = ScoreManager::getInstance()->getCurScore();
            Dir d = dirs[eng::random().integer(0, 3)];
            auto [expected, gained] = referenceMove(before, d);
            swipe(d);
            Grid after = grid();
            if (expected == before)
                EXPECT_EQ(after, before) << "move " << i;
            else
                EXPECT_EQ(withoutSpawn(after, expected), expected) << "move " << i;
            EXPECT_EQ(ScoreManager::getInstance()->getCurScore() - score, gained) << "move " << i;
            // HasFailure covers the whole test, so after a failure in the first game the second
            // also stops at its first move, instead of reporting hundreds of follow-up errors.
            if (testing::Test::HasFailure()) {
                ADD_FAILURE() << "seed " << seed;
                break;
            }
            history.push_back(after);
        }
        return history;
    };
    auto first = play(2024);
    auto second = play(2024);
    EXPECT_EQ(first, second);
    // Two very short games could agree without proving much.
    EXPECT_GT(first.size(), 50u);
}

TEST_F(BoardRulesTest, ABoardGameReplaysFromItsRecordTileForTile) {
    eng::random().seed(99);
    board->startMenu();
    // The record is compared with the total score below, so points from before this game must not
    // count.
    ScoreManager::getInstance()->resetScore();
    board->startGame();
    const Dir dirs[] = {Dir::Left, Dir::Right, Dir::Up, Dir::Down};
    // The limit turns a game that never ends into a failed assertion instead of an endless loop.
    for (int i = 0; i < 3000 && !board->isGameEnded(); ++i)
        swipe(dirs[eng::random().integer(0, 3)]);
    ASSERT_TRUE(board->isGameEnded());

    const rules::GameRecord& record = board->getGame().record();
    EXPECT_EQ(record.city, rules::CityKind::Town);
    EXPECT_EQ(record.score, ScoreManager::getInstance()->getCurScore());
    EXPECT_TRUE(record.over);
    EXPECT_FALSE(rules::verify(record));
    rules::Replay replayed = rules::replay(record);
    // The replayed game is read below, so a fault has to stop the test here.
    ASSERT_FALSE(replayed.fault);
    // Same tiles in the same order: the order decides which merge counts first on the next move.
    std::vector<rules::Tile> shown;
    for (auto* t : board->getDropTiles())
        shown.push_back({{t->getSlotX(), t->getSlotY()}, t->getSlotNumber()});
    EXPECT_EQ(shown, replayed.game.board().tiles());
    EXPECT_EQ(replayed.game.highestMerged(), board->getHighestMerged());
}

// What keeping the game in progress costs, at the busiest city of each kind with a long game behind
// it: the frame thread's part of a save (board and city taken, JSON made, handed to the worker), the
// worker's part (the file written and synced), and reading it back at start (parsed, checked, the
// record replayed). See bench/README.md.
#include "BenchSupport.h"

#include "CityData.h"
#include "SavedGame.h"

#include "engine/platform/sdl/ThreadWorker.h"
#include "rules/Game.h"

#include <cmath>

namespace {

using namespace bench;

// How good a board looks to a player who keeps the big tiles in one corner, snaking along the rows,
// with room left to move.
double looks(const rules::Board& board) {
    double total = 0;
    for (const rules::Tile& t : board.tiles()) {
        int y = t.cell.y, x = y % 2 ? 3 - t.cell.x : t.cell.x;
        total += t.value * std::pow(4.0, 15 - (y * 4 + x));
    }
    return total * (1 + 16 - board.count());
}

// The best a move can do, looking `depth` moves ahead over the average spawn of a 2.
double lookAhead(const rules::Board& board, int depth) {
    double best = -1;
    for (int d = 0; d < 4; ++d) {
        rules::Board after = board;
        rules::MovePlan plan = after.plan(static_cast<rules::Direction>(d));
        if (!plan.changes) continue;
        after.apply(plan);
        double sum = 0;
        int n = 0;
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y) {
                if (after.at({x, y})) continue;
                rules::Board spawned = after;
                spawned.add({{x, y}, 2});
                sum += depth > 1 ? lookAhead(spawned, depth - 1) : looks(spawned);
                ++n;
            }
        best = std::max(best, n ? sum / n : looks(after));
    }
    return best < 0 ? 0 : best;
}

// A long game, played a move ahead, until the board is stuck or `moves` are made.
rules::Game playedGame(int kind, uint32_t seed, int moves) {
    rules::Game game = rules::Game::start(*rules::cityKindFromCode(kind), seed);
    for (int i = 0; i < moves && !game.isOver(); ++i) {
        int best = -1;
        double bestScore = -1;
        for (int d = 0; d < 4; ++d) {
            rules::Board after = game.board();
            rules::MovePlan plan = after.plan(static_cast<rules::Direction>(d));
            if (!plan.changes) continue;
            after.apply(plan);
            double v = lookAhead(after, 1) + looks(after);
            if (v > bestScore) best = d, bestScore = v;
        }
        if (best < 0) break;
        game.move(static_cast<rules::Direction>(best));
    }
    return game;
}

// The longest of a few such games.
rules::Game longGame(int kind, int moves) {
    rules::Game longest;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        rules::Game game = playedGame(kind, seed, moves);
        if (game.record().moves.size() > longest.record().moves.size()) longest = game;
    }
    return longest;
}

struct Times {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    void print(const char* what) const {
        std::printf("  %-34s p50 %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", what, percentile(ms, 50),
                    percentile(ms, 99), percentile(ms, 100));
    }
};

int runKind(int kind, int rounds) {
    Game game(1080, 1920);
    if (!game.openContext()) {
        std::fprintf(stderr, "no GLES 2 context\n");
        return 1;
    }
    game.setUpServices();
    eng::platform().setWorker(std::make_unique<eng::ThreadWorker>(false));
    game.launch();
    game.seconds(2);
    if (!buildBusiestScene(game, kind)) {
        std::fprintf(stderr, "the game did not reach its board\n");
        return 1;
    }
    MainScene* scene = game.scene();
    BoardNode* board = game.board();
    rules::Game played = longGame(kind, 5000);

    // The saved game as the scene makes it, with the long game's record and board in it.
    SavedGame saved;
    board->saveBoard(saved);
    saved.cityType = kind;
    saved.record = played.record();
    saved.tiles.clear();
    for (const rules::Tile& t : played.board().tiles())
        saved.tiles.push_back({t.cell.x, t.cell.y, t.value});
    saved.score = played.score();
    saved.highestMerged = played.highestMerged();
    saved.phase = played.isOver() ? SavedGame::Over : SavedGame::Playing;
    const std::string text = saved.toJson().dump();
    const std::string path = eng::files().writablePath() + "bench_savedgame.json";

    Times capture, serialise, handOver, write, read;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        SavedGame g;
        board->saveBoard(g);
        capture.add(msSince(t0));
        g.record = played.record();
        t0 = Clock::now();
        std::string dumped = g.toJson().dump();
        serialise.add(msSince(t0));

        // The whole save on the frame thread, the previous one long written (as between two moves).
        eng::platform().worker().finish();
        t0 = Clock::now();
        scene->saveGame();
        handOver.add(msSince(t0));
        eng::platform().worker().finish();

        t0 = Clock::now();
        eng::files().writeFileAtomic(path, text);
        write.add(msSince(t0));

        t0 = Clock::now();
        auto back = eng::files().readFile(path);
        std::string error;
        auto parsed = SavedGame::fromJson(nlohmann::json::parse(*back), error);
        read.add(msSince(t0));
        if (!parsed) {
            std::fprintf(stderr, "the saved game does not read back: %s\n", error.c_str());
            return 1;
        }
    }
    CityNode* city = game.city();
    std::printf("== %s city at level %d: %zu buildings, %zu vehicles, %zu decorations; a game of %zu moves "
                "(score %d); file %.1f KB\n",
                kind == CityData::CITYTYPE_BASIC  ? "basic"
                : kind == CityData::CITYTYPE_FARM ? "farm"
                                                  : "skyscape",
                city->getRewardLevel(), city->getBuildingNodes().size(), city->getVehicleNodes().size(),
                saved.city.decorations.size(), played.record().moves.size(), played.score(),
                static_cast<double>(text.size()) / 1024);
    std::printf(" frame thread, per save:\n");
    capture.print("board and city taken");
    serialise.print("JSON made");
    handOver.print("MainScene::saveGame (all of it)");
    std::printf(" worker thread, per save:\n");
    write.print("written, synced, renamed, dir synced");
    std::printf(" at start:\n");
    read.print("read, parsed, checked, replayed");
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    printMachine();
    for (int kind : {CityData::CITYTYPE_BASIC, CityData::CITYTYPE_FARM, CityData::CITYTYPE_SKYSCAPE})
        if (int code = runKind(kind, rounds)) return code;
    return 0;
}

// The game as a player starts it, in a window: launch to the first swap, and peak memory over a full
// game, each beside the empty program (empty_window, built with the benchmarks) in the same run, and
// the full game's draw calls and slowest frame as the game counts them, at 1080 × 1920 and
// 1440 × 2560. The full game is played first in this process by the searching bot, headless
// and undrawn, which gives the script the window replays (the same seed makes it the same game) and the
// pictures of its busiest frame, which the empty program then draws. Needs a display: run it under
// xvfb-run (see bench/README.md).
#include "BenchSupport.h"

#include "CityData.h"
#include "GameManager.h"
#include "PopupButtonNode.h"

#include "engine/core/Label.h"
#include "engine/core/Sprite.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using namespace bench;

constexpr double kTarget = 1.15;
constexpr std::chrono::milliseconds kSettle{300}; // between two timed launches

// A picture of a frame: the file it comes from, or (for text) only its size.
struct Shown {
    std::string file;
    int w = 0, h = 0;
};

// The distinct pictures a frame shows: sprites and labels whose branch is visible and not transparent.
void collectShown(eng::Node* node, unsigned opacity, std::map<const eng::Texture*, Shown>& out) {
    if (!node->isVisible()) return;
    opacity = opacity * node->opacity() / 255;
    if (opacity == 0) return;
    if (auto* sprite = dynamic_cast<eng::Sprite*>(node); sprite && sprite->texture()) {
        const eng::Texture& t = *sprite->texture();
        out[&t] = {t.key(), t.pixelWidth(), t.pixelHeight()};
    } else if (auto* label = dynamic_cast<eng::Label*>(node); label && label->texture()) {
        const eng::Texture& t = *label->texture();
        out[&t] = {"", t.pixelWidth(), t.pixelHeight()};
    }
    for (eng::Node* child : node->children())
        collectShown(child, opacity, out);
}

struct Run {
    double firstSwapMs = -1; // from spawn to the line logged after the first swap
    double peakRssMb = 0;    // the program's own peak (only when started through --peak-of)
    int exitCode = -1;
    // The game's own account of its frames, logged as it ends (the five slowest as it lists them).
    unsigned long long framesDrawn = 0, mostCallsFrame = 0, slowestFrame = 0;
    double callsMean = 0, cpuP50 = 0, cpuP99 = 0, firstCpuMs = 0, slowestCpuMs = 0;
    int mostCalls = 0;
    std::string slowest;
};

constexpr const char* kPeakLine = "Peak RSS of the program kB ";

// The relay the memory runs start each program through: `window --peak-of PROGRAM ARGS...`. The
// kernel's peak for a child (wait4) is at least what the process that started it held at the time:
// posix_spawn's child shares its parent's memory until it execs, and the exec keeps that memory's peak
// as the child's. This benchmark has played a whole game in its own process by then (160-200 MB, more
// under load), which had become the empty program's figure. A fresh copy of this program holds a few
// MB, so the peak it reports is the program's own. Its last line of error output gives it.
int relayPeak(char** argv) {
    pid_t pid = 0;
    if (int err = posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ); err != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(err));
        return 127;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) return 127;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::fprintf(stderr, "%s%ld, exit %d\n", kPeakLine, usage.ru_maxrss, code);
    return 0;
}

// Starts a program with SLIDETOWN_LOG=debug, times its "First frame on screen" line and reads its
// "Frames drawn" line; started through the relay, also its own peak resident set and exit code.
Run spawnAndMeasure(const std::vector<std::string>& args) {
    Run run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "SLIDETOWN_LOG=", 14) != 0) env.emplace_back(*e);
    env.emplace_back("SLIDETOWN_LOG=debug");
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    auto t0 = Clock::now();
    int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (err != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(err));
        close(pipeFds[0]);
        return run;
    }
    std::string pending;
    char buf[4096];
    for (;;) {
        ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            if (run.firstSwapMs < 0 && line.find("First frame on screen") != std::string::npos)
                run.firstSwapMs = msSince(t0);
            if (size_t at = line.find("Frames drawn "); at != std::string::npos) {
                std::sscanf(
                    line.c_str() + at,
                    "Frames drawn %llu: draw calls mean %lf, max %d (frame %llu); cpu ms p50 %lf, p99 %lf, "
                    "the first %lf, slowest %lf (frame %llu)",
                    &run.framesDrawn, &run.callsMean, &run.mostCalls, &run.mostCallsFrame, &run.cpuP50,
                    &run.cpuP99, &run.firstCpuMs, &run.slowestCpuMs, &run.slowestFrame);
                if (size_t s = line.find("slowest "); s != std::string::npos)
                    run.slowest = line.substr(s + 8);
            }
            long peakKb = 0;
            int code = 0;
            if (line.starts_with(kPeakLine) &&
                std::sscanf(line.c_str() + std::strlen(kPeakLine), "%ld, exit %d", &peakKb, &code) == 2) {
                run.peakRssMb = static_cast<double>(peakKb) / 1024.0;
                run.exitCode = code;
            }
        }
    }
    close(pipeFds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && run.peakRssMb == 0)
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

double median(std::vector<double> v) {
    return percentile(std::move(v), 50);
}

struct FullGame {
    std::string script;
    std::vector<Shown> busiest;
    double busiestMpx = 0;
    uint64_t busiestFrame = 0;
    int moves = 0, highest = 0, best = 0;
    bool ended = false;
};

// The full game in this process: the searching bot plays the basic city to its end, closes the result
// screen and waits on the menu; every frame's pictures are looked at, none drawn.
FullGame playFullGame(const std::string& dumpFile) {
    FullGame out;
    Game game;
    if (!game.openContext()) return out;
    // Undrawn frames outrun the disk: with a free worker the game would wait out its saves over many
    // more frames than a window does.
    game.setUpServices(true);
    game.launch();
    Player player(Player::Style::Searching, CityData::CITYTYPE_BASIC, PopupButtonNode::BUTTON_CLOSE_ICON);
    bool backOnMenu = false;
    uint64_t menuSince = 0;
    while (game.frames() < 60 * 60 * 30) {
        // Back on the menu after the game, the player starts no other.
        if (!backOnMenu) player.act(game);
        game.step();
        std::map<const eng::Texture*, Shown> shown;
        collectShown(eng::stage().scene(), 255, shown);
        double px = 0;
        for (auto& [tex, s] : shown)
            px += static_cast<double>(s.w) * s.h;
        if (px / 1e6 > out.busiestMpx) {
            out.busiestMpx = px / 1e6;
            out.busiestFrame = game.frames();
            out.busiest.clear();
            for (auto& [tex, s] : shown)
                out.busiest.push_back(s);
        }
        // The menu's board counts as ended too: only a board in play or at its end is the game's.
        bool inGame = GameManager::getInstance()->getState() != GAMESTATE_MAIN;
        if (BoardNode* b = game.board(); inGame && b && b->isGameEnded()) {
            out.ended = true;
            out.highest = b->getHighestMerged();
        }
        bool onMenu = GameManager::getInstance()->getState() == GAMESTATE_MAIN && out.ended;
        if (onMenu && !backOnMenu) menuSince = game.frames();
        backOnMenu = onMenu;
        if (backOnMenu && game.frames() - menuSince > 120) break;
    }
    out.moves = player.moves();
    out.best = eng::buildStateReport(game.frames(), game.now()).value("best", 0);
    game.say("dump " + dumpFile);
    game.steps(1);
    game.say("quit");
    out.script = game.script();
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--peak-of") == 0) return relayPeak(argv + 2);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 5, memoryRuns = 3;
    bool launch = true, game = true;
    std::string out = "bench_window_out";
    std::vector<std::pair<int, int>> sizes{{1080, 1920}, {1440, 2560}};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        int w = 0, h = 0;
        if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--memory-runs" && i + 1 < argc) {
            memoryRuns = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2) {
            sizes = {{w, h}};
            ++i;
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--no-launch") {
            launch = false;
        } else if (a == "--only" && i + 1 < argc && std::strcmp(argv[i + 1], "launch") == 0) {
            game = false;
            ++i;
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--runs N] [--memory-runs N] [--size WxH] [--out DIR] [--no-launch | --only "
                "launch]\n",
                argv[0]);
            return 2;
        }
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "needs a display: xvfb-run -a -s \"-screen 0 1600x2700x24\" %s\n", argv[0]);
        return 2;
    }
    printMachine();
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("slidetown_window_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_directories(out);
    const std::string root = SLIDETOWN_BENCH_ROOT;
    const std::string gameExe = root + "/slidetown", emptyExe = root + "/bench/empty_window";

    auto sizeName = [](std::pair<int, int> s) {
        return std::to_string(s.first) + "x" + std::to_string(s.second);
    };
    auto gameArgs = [&](const std::string& size, const std::string& data) {
        return std::vector<std::string>{
            gameExe, "--size", size, "--seed", "1", "--lang", "en", "--data-dir", (dir / data).string()};
    };
    // Launch: both programs in turn, each time with a fresh data directory for the game; one run at
    // a time, so that they time the same machine. --no-launch leaves them out (the memory and frames
    // of the full game only), --only launch runs nothing else.
    for (auto wh : sizes) {
        if (!launch) break;
        std::string size = sizeName(wh);
        std::vector<double> emptyMs, gameMs;
        for (int i = 0; i < runs; ++i) {
            // The display server goes on clearing up after a program that has ended (its window, its
            // buffers): each program starts once that is over, not in the last one's wake.
            std::this_thread::sleep_for(kSettle);
            emptyMs.push_back(spawnAndMeasure({emptyExe, "--size", size, "--frames", "10"}).firstSwapMs);
            auto args = gameArgs(size, "launch_" + size + "_" + std::to_string(i));
            args.insert(args.end(), {"--frames", "10"});
            std::this_thread::sleep_for(kSettle);
            gameMs.push_back(spawnAndMeasure(args).firstSwapMs);
        }
        double e = median(emptyMs), g = median(gameMs);
        std::printf("%s launch to first swap ms (median of %d): game %.1f, empty program %.1f; ratio %.2f "
                    "(target %.2f)\n",
                    size.c_str(), runs, g, e, g / e, kTarget);
    }

    std::error_code ec;
    if (!game) {
        fs::remove_all(dir, ec);
        return 0;
    }
    FullGame full = playFullGame("@END@");
    if (full.script.empty()) {
        std::fprintf(stderr, "the full game could not be played\n");
        return 1;
    }
    std::string list;
    for (const Shown& s : full.busiest)
        list += s.file.empty() ? std::to_string(s.w) + "x" + std::to_string(s.h) + "\n" : s.file + "\n";
    const std::string pictures = out + "/pictures.txt";
    eng::files().writeFileAtomic(pictures, list);
    std::printf("full game (played here, before its replays): %d swipes, highest merge %d, ended %s; its "
                "busiest frame %llu "
                "shows %zu pictures, %.2f Mpx; script and pictures in %s\n",
                full.moves, full.highest, full.ended ? "yes" : "no",
                static_cast<unsigned long long>(full.busiestFrame), full.busiest.size(), full.busiestMpx,
                out.c_str());

    // The full game replayed from launch to its return to the menu (its script goes by game time, so it
    // stays the same game), with the empty program drawing the pictures of its busiest frame beside it:
    // --memory-runs times each, in turn, both started the same way (through the relay, with the same
    // CPUs and environment), their medians compared.
    struct MemoryRuns {
        std::string size, end;
        std::vector<Run> empty, played;
        std::vector<std::string> same;
    };
    std::vector<MemoryRuns> memory;
    for (auto wh : sizes) {
        MemoryRuns m{sizeName(wh), (dir / ("end_" + sizeName(wh) + ".json")).string(), {}, {}, {}};
        std::string script = full.script;
        script.replace(script.find("@END@"), 5, m.end);
        eng::files().writeFileAtomic(out + "/full_game_" + m.size + ".txt", script);
        memory.push_back(std::move(m));
    }
    const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
    auto ownPeak = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {self, "--peak-of"});
        return spawnAndMeasure(args);
    };
    // One program at a time, so that the game's frame times are its own.
    for (int r = 0; r < memoryRuns; ++r) {
        for (MemoryRuns& m : memory) {
            m.empty.push_back(
                ownPeak({emptyExe, "--size", m.size, "--frames", "120", "--pictures", pictures}));
            auto args = gameArgs(m.size, "full_" + m.size + "_" + std::to_string(r));
            args.insert(args.end(), {"--script", out + "/full_game_" + m.size + ".txt"});
            m.played.push_back(ownPeak(args));
            std::string same = "no end report";
            if (auto text = eng::files().readFile(m.end)) {
                auto end = nlohmann::json::parse(*text, nullptr, false);
                int best = end.is_object() ? end.value("best", -1) : -1;
                same =
                    best == full.best ? "same game" : "a different game (best " + std::to_string(best) + ")";
            }
            fs::remove(m.end, ec);
            m.same.push_back(same);
        }
    }
    cpu_set_t cpus;
    int cpuCount = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    int failures = 0;
    for (const MemoryRuns& m : memory) {
        std::vector<double> emptyMb, gameMb;
        std::string each;
        for (size_t r = 0; r < m.played.size(); ++r) {
            const Run &e = m.empty[r], &g = m.played[r];
            failures += g.exitCode != 0 || e.exitCode != 0;
            emptyMb.push_back(e.peakRssMb);
            gameMb.push_back(g.peakRssMb);
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s%.1f / %.1f (exit %d, %s)", r ? "; " : "", g.peakRssMb,
                          e.peakRssMb, g.exitCode, m.same[r].c_str());
            each += buf;
        }
        auto [gMin, gMax] = std::minmax_element(gameMb.begin(), gameMb.end());
        auto [eMin, eMax] = std::minmax_element(emptyMb.begin(), emptyMb.end());
        double gm = median(gameMb), em = median(emptyMb);
        std::printf(
            "%s peak RSS MB (medians of %zu, each program's own, on %d CPUs): full game %.1f (%.1f to "
            "%.1f), empty program drawing its busiest frame %.1f (%.1f to %.1f); ratio %.2f (target "
            "%.2f); game / empty each run: %s\n",
            m.size.c_str(), gameMb.size(), cpuCount, gm, *gMin, *gMax, em, *eMin, *eMax, gm / em, kTarget,
            each.c_str());
        // The frames of the first replay.
        const Run& g = m.played.front();
        std::printf(
            "%s full game in the window, %llu frames drawn: draw calls mean %.1f, max %d (frame %llu); "
            "max / target %.2f (target %d)\n",
            m.size.c_str(), g.framesDrawn, g.callsMean, g.mostCalls, g.mostCallsFrame,
            g.mostCalls / kDrawCallBudget, static_cast<int>(kDrawCallBudget));
        std::printf(
            "%s full game in the window: frame cpu ms p50 %.2f, p99 %.2f, slowest %.2f (frame %llu); slowest "
            "/ target %.2f (target %.0f ms); the five slowest: %s; the first frame %.2f ms, timed with "
            "the launch\n",
            m.size.c_str(), g.cpuP50, g.cpuP99, g.slowestCpuMs, g.slowestFrame,
            g.slowestCpuMs / kFrameBudgetMs, kFrameBudgetMs, g.slowest.c_str(), g.firstCpuMs);
    }
    fs::remove_all(dir, ec);
    return failures ? 1 : 0;
}

// slidetown_monkey: seeded soaks of the real game, headless. The monkey feeds random taps (mostly on
// the buttons the state report lists), drags, swipes, keys and background/foreground through the
// stage's input, the way the platform does, over several launches with different frame sizes; the
// bots play whole games through the result screens, retry and the gallery while RSS is sampled.
// After every frame the game's invariants are checked; a failure prints the seed and event index.
//
//   slidetown_monkey --events N [--seed S] [--runs R] [--finish-every K] [--data-dir DIR]
//   slidetown_monkey --bot random|greedy --games N [--seed S] [--data-dir DIR] [--snapshots 0]
//
// With --finish-every K the monkey, after every K events, plays the game on the board (or a new one)
// to its end with random swipes, so that result screens, the gallery and its re-ranking are in what
// its random input then meets. Both now and then kill the game (a new start on the same data, nothing
// saved on the way) and check that the start resumes the game kept on disk, and that what was kept
// is what the screen showed.
#include "AppDelegate.h"
#include "Bots.h"
#include "GameConstants.h"
#include "Invariants.h"
#include "LayerBase.h"
#include "MainScene.h"
#include "SavedGame.h"
#include "SavedGameManager.h"
#include "ScreenShotManager.h"
#include "StartButton.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Stage.h"
#include "engine/core/Texture.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/StateReport.h"
#include "engine/platform/sdl/GlWindow.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererGraphics.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kDt = 1.0 / 60;
constexpr std::array<eng::Size, 8> kFrameSizes = {
    {{1080, 1920}, {320, 480}, {640, 960}, {768, 1024}, {1440, 2560}, {480, 800}, {720, 1280}, {600, 1200}}};

// Where the run is, kept ready for a crash handler to print.
char gWhere[256] = "starting";

void onFatalSignal(int sig) {
    const char* head = "\nslidetown_monkey: crashed at ";
    (void)!write(2, head, std::strlen(head));
    (void)!write(2, gWhere, std::strlen(gWhere));
    (void)!write(2, "\n", 1);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Nodes of the tree, and the actions and timers they hold.
struct TreeCount {
    size_t nodes = 0, actions = 0, timers = 0;
};
void countTree(eng::Node* node, TreeCount& c) {
    ++c.nodes;
    c.actions += eng::stage().actions().countForTarget(node);
    c.timers += eng::stage().scheduler().timerCount(node);
    for (eng::Node* child : node->children())
        countTree(child, c);
}

// Bytes the heap has handed out and not taken back: growth here is kept memory, not fragmentation.
long heapKb() {
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

// Resident memory once the heap has handed its free pages back, so that it shows memory held.
long rssKb() {
    malloc_trim(0);
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Where a kept game and a state report disagree on what a kill must never change: the board, the
// score, the city kind, the buildings' levels and what the rewards have placed.
std::optional<std::string> keptDiffers(const SavedGame& kept, const json& report) {
    json tiles = json::array();
    for (const SavedTile& t : kept.tiles)
        tiles.push_back({{"value", t.value}, {"x", t.x}, {"y", t.y}});
    if (report.value("board", json::object()).value("tiles", json()) != tiles) return "tiles";
    if (report.value("score", -1) != kept.score) return "score";
    if (report.value("cityType", -1) != kept.cityType) return "city kind";
    int state = kept.phase == SavedGame::Playing ? GAMESTATE_PLAY : GAMESTATE_END;
    if (report.value("state", -1) != state) return "state";
    const json& city = report.value("city", json::object());
    if (city.value("rewardLevel", -1) != kept.city.rewardLevel) return "reward level";
    const json& buildings = city.value("buildings", json::array());
    if (buildings.size() != kept.city.buildings.size()) return "buildings";
    for (size_t i = 0; i < buildings.size(); ++i)
        if (buildings[i].value("level", -1) != kept.city.buildings[i].level) return "building levels";
    std::map<DecorationList, size_t> counts;
    for (const SavedDecoration& d : kept.city.decorations)
        ++counts[d.list];
    const std::pair<const char*, DecorationList> lists[] = {{"roadside", DecorationList::Roadside},
                                                            {"busStops", DecorationList::BusStop},
                                                            {"trafficLights", DecorationList::Traffic},
                                                            {"streetLamps", DecorationList::StreetLamp},
                                                            {"upTrees", DecorationList::UpTree}};
    for (auto [key, list] : lists)
        if (city.value(key, size_t(0)) != counts[list]) return std::string(key);
    if (city.value("vehicles", json::array()).size() != kept.city.vehicles.size()) return "vehicles";
    if (city.value("ship", false) != kept.city.ship ||
        city.value("lightHouse", false) != kept.city.lightHouse)
        return "ship or lighthouse";
    return std::nullopt;
}

// The game in this process: GL context, services, launches, frames and input.
class Harness {
public:
    Harness(uint64_t seed, std::string dataDir) : _seed(seed), _dataDir(std::move(dataDir)) {}
    ~Harness() { shutdown(); }

    bool open() {
        eng::GlWindow::Config wc;
        wc.headless = true;
        wc.width = wc.height = 16;
        if (!_window.open(wc)) return false;
        _renderer = std::make_unique<eng::Renderer>();
        return _renderer->init();
    }

    // A new process as far as the game can tell: fresh stage and services on the same data directory.
    void launch(eng::Size frame, const char* lang) {
        shutdown();
        _frameSize = frame;
        _lang = lang;
        eng::Platform& p = eng::platform();
        p.setHeadless(true);
        p.setDevice(std::make_unique<eng::FixedDevice>(_lang));
        if (snapshots)
            p.setGraphics(std::make_unique<eng::RendererGraphics>(*_renderer));
        else
            p.setGraphics(std::make_unique<eng::NullGraphics>());
        p.setHost(std::make_unique<eng::RecordingHost>());
        p.setAudio(std::make_unique<eng::NullAudioEngine>());
        p.setSettings(
            std::make_unique<eng::FileSettingsStore>(eng::files().writablePath() + eng::kSettingsFileName));
        eng::stage().setFrameSize(frame);
        eng::stage().setApplication(&_app);
        eng::stage().launch();
        _invariants.restart();
        _invariants.picturesRendered = snapshots;
        _launched = true;
        _report = eng::buildStateReport(_frames, static_cast<double>(_frames) * kDt);
    }

    void shutdown() {
        if (!_launched) return;
        eng::Stage::reset();
        eng::textureCache().clear();
        eng::platform().reset();
        _launched = false;
    }

    // One frame and the checks after it; false (and the reason printed) on a broken invariant.
    bool frame() {
        eng::platform().audio().dispatchCompletions();
        eng::stage().step(kDt);
        ++_frames;
        auto* scene = dynamic_cast<MainScene*>(eng::stage().scene());
        if (!scene) return fail("no main scene");
        _report = eng::buildStateReport(_frames, static_cast<double>(_frames) * kDt);
        for (const auto& s : _report["screens"])
            _screensSeen.insert(s.value("type", 0));
        if (_trace) {
            // Prints what changed: state, score and the screens with their display flags.
            std::string line = "state " + _report["state"].dump() + " score " + _report["score"].dump() +
                               " screens " + _report["screens"].dump();
            if (line != _lastTrace)
                std::fprintf(stderr, "frame %llu: %s\n", static_cast<unsigned long long>(_frames),
                             line.c_str());
            _lastTrace = line;
        }
        if (auto broken = _invariants.check(_report, scene)) {
            json brief = _report;
            brief.erase("city");
            std::fprintf(stderr, "state report: %s\n", brief.dump().c_str());
            return fail(*broken);
        }
        return true;
    }
    bool frames(int n) {
        for (int i = 0; i < n; ++i)
            if (!frame() || ended()) return !_failed;
        return true;
    }
    bool ended() const { return eng::stage().hasEnded(); }
    const json& report() const { return _report; }

    // --- input, in visible design units as a script gives them ---
    bool tap(eng::Vec2 p) {
        eng::Stage& st = eng::stage();
        if (_trace) std::fprintf(stderr, "tap %g %g\n", p.x, p.y);
        st.touchBegan(1, st.visibleToDesign(p));
        if (!frame()) return false;
        st.touchEnded(1, st.visibleToDesign(p));
        return frame();
    }
    bool drag(eng::Vec2 from, eng::Vec2 to, int steps) {
        eng::Stage& st = eng::stage();
        st.touchBegan(1, st.visibleToDesign(from));
        for (int i = 1; i <= steps; ++i) {
            if (!frame()) return false;
            float t = static_cast<float>(i) / static_cast<float>(steps);
            st.touchMoved(1, st.visibleToDesign(from + (to - from) * t));
        }
        st.touchEnded(1, st.visibleToDesign(to));
        return frame();
    }
    bool swipe(Move m) {
        eng::Size v = eng::stage().visibleSize();
        eng::Vec2 c{v.width / 2, v.height / 2};
        eng::Vec2 d = m == Move::Left    ? eng::Vec2{-60, 0}
                      : m == Move::Right ? eng::Vec2{60, 0}
                      : m == Move::Up    ? eng::Vec2{0, 60}
                                         : eng::Vec2{0, -60};
        return drag(c, c + d, 6);
    }
    bool key(eng::Key k) {
        eng::KeyEvent e;
        e.key = k;
        eng::stage().keyPressed(e);
        eng::stage().keyReleased(e);
        return frame();
    }
    bool pause(int framesAway) {
        eng::stage().enterBackground();
        if (!frames(framesAway)) return false;
        eng::stage().enterForeground();
        return frame();
    }

    // A kill -9 and a new start: nothing more is saved. Every change to a game is saved when it is
    // made, so with the tiles and the city still, the kept game is the one on screen; the new start
    // must show the kept game (or the menu when none is kept).
    bool killAndRestart() {
        const json before = _report;
        std::string error;
        std::optional<SavedGame> kept;
        auto text = eng::files().readFile(SavedGameManager::getInstance()->getFilePath());
        if (text) {
            kept = SavedGame::fromJson(json::parse(*text, nullptr, false), error);
            if (!kept) return fail("the kept game does not read back: " + error);
        }
        const json& board = before.value("board", json::object());
        const json& city = before.value("city", json::object());
        bool still = board.value("inputLocked", true) == false && city.value("busy", true) == false;
        if (before.value("state", 0) == GAMESTATE_PLAY && still) {
            if (!kept) return fail("a game in play is not kept");
            if (auto differs = keptDiffers(*kept, before))
                return fail("kept game differs from the screen: " + *differs);
        }
        ++_kills;
        shutdown();
        launch(_frameSize, _lang.c_str());
        if (!frames(2)) return false;
        if (!kept) return _report.value("state", -1) == GAMESTATE_MAIN || fail("no game kept, yet no menu");
        if (auto differs = keptDiffers(*kept, _report))
            return fail("resumed game differs from the kept: " + *differs);
        return true;
    }
    long kills() const { return _kills; }

    bool fail(const std::string& why) {
        std::fprintf(stderr, "slidetown_monkey: FAILED at %s: %s\nreplay: slidetown_monkey %s\n", gWhere,
                     why.c_str(), _replay.c_str());
        _failed = true;
        return false;
    }
    void setReplay(std::string r) { _replay = std::move(r); }
    uint64_t frameCount() const { return _frames; }
    const std::set<int>& screensSeen() const { return _screensSeen; }

private:
    uint64_t _seed;
    std::string _dataDir;
    eng::GlWindow _window;
    std::unique_ptr<eng::Renderer> _renderer;
    AppDelegate _app;
    Invariants _invariants;
    json _report;
    uint64_t _frames = 0;
    bool _launched = false;
    bool _failed = false;
    std::string _replay;
    std::set<int> _screensSeen;
    std::string _lastTrace;
    eng::Size _frameSize;
    std::string _lang = "en";
    long _kills = 0;

public:
    bool _trace = false;
    // Without the GPU's snapshots no game reaches the gallery (to tell its memory from the rest).
    bool snapshots = true;
};

// A visible button of a screen in the report, or none.
std::optional<eng::Vec2> buttonOf(const json& report, std::mt19937_64& rng, int screen = -1) {
    std::vector<eng::Vec2> taps;
    for (const auto& b : report["buttons"])
        if (screen < 0 || b.value("screen", 0) == screen)
            taps.push_back({b["tap"][0].get<float>(), b["tap"][1].get<float>()});
    if (taps.empty()) return std::nullopt;
    return taps[std::uniform_int_distribution<size_t>(0, taps.size() - 1)(rng)];
}

// One step towards the end of a game: start one from the menu, close what stands in front, swipe
// while the board takes moves, wait through the end banner. False once a result screen is in front.
bool finishStep(Harness& h, std::mt19937_64& rng, bool& ok) {
    const json& r = h.report();
    int state = r.value("state", 0), front = frontScreen(r);
    if (front == LayerBase::LAYER_GAMEOVER || front == LayerBase::LAYER_GAMECLEAR) return false;
    if (front == LayerBase::LAYER_LEVELUP) {
        auto b = buttonOf(r, rng, front);
        ok = b ? h.tap(*b) : h.frames(1);
    } else if (front != LayerBase::LAYER_PLAY) {
        // A screen takes the back key once it has come in, and is gone some frames later.
        ok = h.frames(30) && h.key(eng::Key::Back) && h.frames(60);
    } else if (state == GAMESTATE_MAIN) {
        std::vector<eng::Vec2> starts;
        for (const auto& b : r["buttons"])
            if (b.value("screen", 0) == LayerBase::LAYER_PLAY &&
                b.value("id", 0) >= StartButton::BUTTON_BASIC &&
                b.value("id", 0) <= StartButton::BUTTON_SKYSCAPE)
                starts.push_back({b["tap"][0].get<float>(), b["tap"][1].get<float>()});
        ok = starts.empty() ? h.frames(10)
                            : h.tap(starts[std::uniform_int_distribution<size_t>(0, starts.size() - 1)(rng)]);
    } else if (state == GAMESTATE_PLAY && r.contains("board") && !r["board"].value("inputLocked", true) &&
               !r["board"].value("gameEnded", false)) {
        ok = h.swipe(chooseMove(r["board"], BotKind::Random, rng));
    } else {
        ok = h.frames(10);
    }
    return true;
}

int runMonkey(Harness& h, uint64_t seed, long events, int runs, long finishEvery) {
    std::mt19937_64 rng(seed);
    auto real = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    long done = 0, finished = 0;
    // Steps of one game played to its end before the monkey gives up on it.
    constexpr long kFinishSteps = 20000;
    long finishing = 0;
    std::map<std::string, long> kinds;
    for (int run = 0; done < events; ++run) {
        eng::Size size =
            kFrameSizes[static_cast<size_t>(seed + static_cast<uint64_t>(run)) % kFrameSizes.size()];
        h.launch(size, run % 2 ? "ko" : "en");
        long until = run + 1 >= runs ? events : std::min(events, done + events / runs);
        while (done < until && !h.ended()) {
            std::snprintf(gWhere, sizeof gWhere, "seed %llu event %ld (run %d, %gx%g, frame %llu)",
                          static_cast<unsigned long long>(seed), done, run, size.width, size.height,
                          static_cast<unsigned long long>(h.frameCount()));
            ++done;
            if (finishEvery && done % finishEvery == 0) finishing = kFinishSteps;
            if (finishing > 0) {
                bool ok = true;
                if (finishStep(h, rng, ok)) {
                    ++kinds["finishing"];
                    --finishing;
                } else {
                    ++finished;
                    finishing = 0;
                }
                if (!ok) return 1;
                continue;
            }
            eng::Size v = eng::stage().visibleSize();
            auto anywhere = [&] { return eng::Vec2{real(-10, v.width + 10), real(-10, v.height + 10)}; };
            int roll = pick(0, 99);
            bool ok = true;
            // During a game the board in front gets mostly swipes, so that games also end.
            const json& r = h.report();
            bool playing = r.value("state", 0) == 1 && frontScreen(r) == 2;
            if (playing && pick(0, 99) < 70) {
                ++kinds["swipe"];
                ok = h.swipe(static_cast<Move>(pick(0, 3)));
            } else if (roll < 45) {
                auto b = buttonOf(h.report(), rng);
                ++kinds[b ? "button tap" : "tap"];
                ok = h.tap(b ? *b : anywhere());
            } else if (roll < 55) {
                ++kinds["tap"];
                ok = h.tap(anywhere());
            } else if (roll < 75) {
                ++kinds["swipe"];
                ok = h.swipe(static_cast<Move>(pick(0, 3)));
            } else if (roll < 82) {
                ++kinds["drag"];
                ok = h.drag(anywhere(), anywhere(), pick(1, 30));
            } else if (roll < 86) {
                ++kinds["back key"];
                ok = h.key(eng::Key::Back);
            } else if (roll < 89) {
                ++kinds["arrow key"];
                ok = h.key(static_cast<eng::Key>(
                    pick(static_cast<int>(eng::Key::Left), static_cast<int>(eng::Key::Down))));
            } else if (roll < 91 && pick(0, 9) == 0) {
                ++kinds["kill"];
                ok = h.killAndRestart();
            } else if (roll < 91) {
                ++kinds["background"];
                ok = h.pause(pick(1, 30));
            } else {
                ++kinds["wait"];
                ok = h.frames(pick(1, 90));
            }
            if (!ok) return 1;
            if (roll >= 91 || pick(0, 3) == 0) continue;
            // Let most events settle a little, as a player's pauses would.
            if (!h.frames(pick(0, 12))) return 1;
        }
    }
    const auto& seen = h.screensSeen();
    if (finishEvery && !(seen.count(LayerBase::LAYER_GAMEOVER) || seen.count(LayerBase::LAYER_GAMECLEAR))) {
        h.fail("no game reached its result screen");
        return 1;
    }
    std::printf(
        "monkey: seed %llu, %ld events, %llu frames, %ld games played to their end, %zu gallery records, "
        "0 failures\n",
        static_cast<unsigned long long>(seed), done, static_cast<unsigned long long>(h.frameCount()),
        finished, ScreenShotManager::getInstance()->getRecords().size());
    for (auto& [k, n] : kinds)
        std::printf("  %-10s %ld\n", k.c_str(), n);
    std::printf("  screens seen:");
    for (int s : h.screensSeen())
        std::printf(" %d", s);
    std::printf("\n");
    return 0;
}

int runBots(Harness& h, uint64_t seed, BotKind kind, long games) {
    std::mt19937_64 rng(seed);
    long played = 0, moves = 0, galleryVisits = 0, relaunches = 0;
    long rssAt100 = 0, rssFirst = 0;
    int bestSeen = 0;
    uint64_t lastProgress = 0;
    int lastState = -1;
    bool resultShown = false;
    h.launch(kFrameSizes[seed % kFrameSizes.size()], "en");
    rssFirst = rssKb();
    while (played < games) {
        std::snprintf(gWhere, sizeof gWhere, "seed %llu game %ld move %ld (frame %llu)",
                      static_cast<unsigned long long>(seed), played, moves,
                      static_cast<unsigned long long>(h.frameCount()));
        if (h.ended()) {
            ++relaunches;
            h.launch(kFrameSizes[(seed + static_cast<uint64_t>(relaunches)) % kFrameSizes.size()], "en");
        }
        if (!h.frame()) return 1;
        const json& r = h.report();
        int state = r.value("state", 0);
        if (state != lastState) {
            if (lastState == 1 && state == 2) {
                ++played;
                bestSeen = std::max(bestSeen, r.value("best", 0));
                if (played == 100) rssAt100 = rssKb();
                if (played % 100 == 0) {
                    TreeCount tree;
                    countTree(eng::stage().scene(), tree);
                    std::printf("bots: %ld games, best %d, rss %ld kB, heap %ld kB, textures %zu, nodes %zu, "
                                "actions %zu, timers %zu\n",
                                played, bestSeen, rssKb(), heapKb(), eng::textureCache().size(), tree.nodes,
                                tree.actions, tree.timers);
                }
            }
            lastState = state;
            lastProgress = h.frameCount();
            resultShown = false;
        }
        if (h.frameCount() - lastProgress > 60 * 60 * 30) {
            h.fail("no progress for 30 minutes of game time");
            return 1;
        }

        int front = frontScreen(r);
        if (front == 11) ++galleryVisits;
        resultShown = resultShown || front == 4 || front == 5;
        bool ok = true;
        if (state == 1 && front == 2 && r.contains("board") && !r["board"].value("inputLocked", true) &&
            !r["board"].value("gameEnded", false)) {
            ++moves;
            // Now and then the game is killed between two moves and goes on after the restart.
            if (std::uniform_int_distribution<int>(0, 149)(rng) == 0 && !h.killAndRestart()) return 1;
            ok = h.swipe(chooseMove(h.report()["board"], kind, rng));
        } else if (state == 2 && front == 2 && !resultShown) {
            // The game has ended and its announcement runs: a player waits for the result screen. (Leaving
            // now lets the announcement open a result screen over the next game.)
        } else if (front != 2 || state != 1) {
            // Menus and result screens: press one of the front screen's buttons now and then.
            if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) {
                auto b = buttonOf(r, rng, front);
                if (b) ok = h.tap(*b);
            }
        }
        if (!ok) return 1;
    }
    long rssLast = rssKb();
    // Growth past the first hundred games means something is kept per game.
    bool grew = rssAt100 && rssLast > rssAt100 + rssAt100 / 10 + 8192;
    std::printf(
        "bots (%s): seed %llu, %ld games, %ld moves, %ld gallery frames, %ld relaunches, %ld kills, best %d, "
        "%llu frames, %d failures\n  rss kB: start %ld, after 100 games %ld, last %ld; heap in use %ld kB\n",
        kind == BotKind::Greedy ? "greedy" : "random", static_cast<unsigned long long>(seed), played, moves,
        galleryVisits, relaunches, h.kills(), bestSeen, static_cast<unsigned long long>(h.frameCount()),
        grew ? 1 : 0, rssFirst, rssAt100, rssLast, heapKb());
    if (grew) {
        h.fail("RSS grew after the first 100 games");
        return 1;
    }
    return 0;
}

int usage() {
    std::fprintf(
        stderr,
        "usage: slidetown_monkey --events N [--seed S] [--runs R] [--finish-every K] [--data-dir DIR]\n"
        "       slidetown_monkey --bot random|greedy --games N [--seed S] [--data-dir DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    uint64_t seed = 1;
    long events = 0, games = 0, finishEvery = 0;
    int runs = 0;
    std::string dataDir, bot;
    bool trace = false, snapshots = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        std::string v = argv[++i];
        char* end = nullptr;
        long n = std::strtol(v.c_str(), &end, 10);
        bool number = !v.empty() && *end == 0 && n >= 0;
        if (a == "--seed" && number)
            seed = static_cast<uint64_t>(n);
        else if (a == "--events" && number)
            events = n;
        else if (a == "--games" && number)
            games = n;
        else if (a == "--finish-every" && number)
            finishEvery = n;
        else if (a == "--runs" && number && n > 0)
            runs = static_cast<int>(n);
        else if (a == "--snapshots")
            snapshots = v != "0";
        else if (a == "--trace")
            trace = v == "1";
        else if (a == "--data-dir")
            dataDir = v;
        else if (a == "--bot" && (v == "random" || v == "greedy"))
            bot = v;
        else
            return usage();
    }
    if ((events > 0) == (games > 0) || (games > 0 && bot.empty())) return usage();
    if (!runs) runs = static_cast<int>(std::clamp(events / 10000, 1L, 64L));

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL})
        std::signal(sig, onFatalSignal);

    // Beside the binary lies the build tree's res/.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    eng::files().setResourceRoot(exe.parent_path().string());
    bool ownDir = dataDir.empty();
    if (ownDir) {
        // Every move's save is synced to disk before the next move; in memory that costs nothing, and
        // the soak is about the game, not the disk.
        struct statvfs shm {};
        bool roomy = ::access("/dev/shm", W_OK) == 0 && ::statvfs("/dev/shm", &shm) == 0 &&
                     static_cast<double>(shm.f_bavail) * shm.f_frsize > 512.0 * (1 << 20);
        fs::path base = roomy ? fs::path("/dev/shm") : fs::temp_directory_path();
        dataDir = (base / ("slidetown_monkey_" + std::to_string(getpid()))).string();
    }
    fs::remove_all(dataDir, ec);
    fs::create_directories(dataDir, ec);
    eng::files().setWritablePath(dataDir);
    eng::random().seed(seed);
    eng::setLogQuiet(true);

    Harness h(seed, dataDir);
    std::string replay = "--seed " + std::to_string(seed) +
                         (games ? " --bot " + bot + " --games " + std::to_string(games)
                                : " --events " + std::to_string(events) + " --runs " + std::to_string(runs) +
                                      (finishEvery ? " --finish-every " + std::to_string(finishEvery) : ""));
    h.setReplay(replay);
    h._trace = trace;
    h.snapshots = snapshots;
    if (!h.open()) {
        std::fprintf(stderr, "slidetown_monkey: no offscreen GL context\n");
        return 1;
    }
    int code = games ? runBots(h, seed, bot == "greedy" ? BotKind::Greedy : BotKind::Random, games)
                     : runMonkey(h, seed, events, runs, finishEvery);
    h.shutdown();
    if (ownDir && code == 0) fs::remove_all(dataDir, ec);
    if (code) std::fprintf(stderr, "data directory kept: %s\n", dataDir.c_str());
    return code;
}

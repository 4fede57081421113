// A whole session, headless (the HDR set at 1080 × 1920): start-up to the first drawn frame and to the
// interactive menu split by stage, the idle menu's cost per frame, a full game played by the searching
// bot through scripted swipes with every frame timed and its draw calls counted, the end-of-game
// snapshot split into render, read-back and encode, the frames of the end of a game with its job
// inline, on the desktop's worker thread and on the browser's sliced worker, and the end of a game timed as
// the gallery fills to 15 records. See bench/README.md.
#include "BenchSupport.h"

#include "AudioManager.h"
#include "ButtonBase.h"
#include "CityData.h"
#include "CityManager.h"
#include "GameManager.h"
#include "GameReport.h"
#include "LayerBase.h"
#include "PopupButtonNode.h"
#include "RewardManager.h"
#include "ScoreManager.h"
#include "ScreenShotManager.h"
#include "ServiceManager.h"
#include "StringManager.h"

#include "engine/core/PictureLoader.h"
#include "engine/core/TextureAtlas.h"
#include "engine/platform/SlicedWorker.h"
#include "engine/platform/sdl/ThreadWorker.h"

#include <cstdlib>
#include <ctime>

namespace {

using namespace bench;

double cpuClockMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}
double processCpuMs() {
    return cpuClockMs(CLOCK_PROCESS_CPUTIME_ID);
}

struct FrameTime {
    double cpu = 0, total = 0;
    double step = 0, list = 0; // parts of the CPU side; the rest is the draw
    // The frame thread's own CPU time over the CPU side: what is left of it is time the thread
    // waited (for a lock, the disk) or was not scheduled on a loaded machine.
    double onCpu = 0;
    long late = 0; // pictures drawn before they were ready
};

// Frames start 1/60 s apart, as in a window, so that the picture loader's workers get the time they
// get in play; a frame that took longer is followed at once.
void pace() {
    static Clock::time_point next = Clock::now();
    auto now = Clock::now();
    if (now < next) std::this_thread::sleep_until(next);
    next = std::max(now, next) + std::chrono::microseconds(16667);
}

// Step, draw list, draw and glFinish into the target; the CPU part is everything before glFinish.
FrameTime frame(Game& game, Target& target, eng::DrawList& list, bool paced = true) {
    if (paced) pace();
    long late = eng::pictureLoader().lateCount();
    FrameTime t;
    auto t0 = Clock::now();
    double c0 = cpuClockMs(CLOCK_THREAD_CPUTIME_ID);
    game.step();
    t.step = msSince(t0);
    eng::stage().buildDrawList(list);
    t.list = msSince(t0) - t.step;
    target.bind();
    game.renderer().beginFrame(0, 0, target.width(), target.height(), {0, 0, 0, 255});
    game.renderer().draw(list, eng::stage().visibleRect());
    game.renderer().uploadAhead();
    t.cpu = msSince(t0);
    t.onCpu = cpuClockMs(CLOCK_THREAD_CPUTIME_ID) - c0;
    t.late = eng::pictureLoader().lateCount() - late;
    glFinish();
    t.total = msSince(t0);
    return t;
}

// The textures a frame's draw calls bind, in order: atlas pages by their group, other pictures by name.
std::string runsOf(const eng::DrawList& list) {
    std::string out;
    const eng::Texture* last = nullptr;
    for (const eng::Quad& q : list.quads()) {
        if (q.texture == last) continue;
        last = q.texture;
        std::string key = q.texture->key();
        out += (out.empty() ? "" : ", ") + key.substr(key.find_last_of('/') + 1);
    }
    return out;
}

// Every frame of a stretch of play: CPU side and draw calls, with the frames where each peaked.
struct PlayStats {
    std::vector<double> cpu;
    std::vector<int> calls;
    FrameTime slowest;
    uint64_t slowestFrame = 0;
    int slowestUploadKpx = 0;
    long late = 0, framesLate = 0;
    long overOnCpu = 0; // frames over the budget in the thread's own CPU time too
    int mostCalls = 0;
    uint64_t mostCallsFrame = 0;
    std::string mostCallsScreens, mostCallsRuns;
    // The slowest frames, slowest first, with what each did.
    std::vector<std::pair<double, std::string>> slow;

    void add(Game& game, const FrameTime& t, const eng::DrawList& list) {
        const eng::RenderStats& s = game.renderer().stats();
        cpu.push_back(t.cpu);
        calls.push_back(s.drawCalls);
        late += t.late;
        framesLate += t.late > 0;
        overOnCpu += t.onCpu > kFrameBudgetMs;
        if (t.cpu > slowest.cpu) {
            slowest = t;
            slowestFrame = game.frames();
            slowestUploadKpx = s.uploadedPixels / 1000;
        }
        if (t.cpu > kFrameBudgetMs && (slow.size() < 5 || t.cpu > slow.back().first)) {
            char what[160];
            std::snprintf(what, sizeof what,
                          "frame %llu %.1f ms (step %.1f, list %.1f, %d kpx sent, %ld late; on the CPU %.1f)",
                          static_cast<unsigned long long>(game.frames()), t.cpu, t.step, t.list,
                          s.uploadedPixels / 1000, t.late, t.onCpu);
            slow.emplace_back(t.cpu, what);
            std::sort(slow.begin(), slow.end(), [](auto& a, auto& b) { return a.first > b.first; });
            if (slow.size() > 5) slow.pop_back();
        }
        if (s.drawCalls > mostCalls) {
            mostCalls = s.drawCalls;
            mostCallsFrame = game.frames();
            mostCallsScreens = eng::buildStateReport(game.frames(), game.now())["screens"].dump();
            mostCallsRuns = runsOf(list);
        }
    }
    void print(const char* what) const {
        double sum = 0;
        for (int c : calls)
            sum += c;
        long over = std::count_if(cpu.begin(), cpu.end(), [](double ms) { return ms > kFrameBudgetMs; });
        double mean = calls.empty() ? 0 : sum / static_cast<double>(calls.size());
        std::printf(
            "%s, %zu frames: cpu ms p50 %.2f p99 %.2f max %.2f (frame %llu: step %.1f, list %.1f, draw "
            "%.1f, %d kpx uploaded, %ld pictures late); max / target %.2f (target %.0f ms), %ld frames over "
            "it (%ld of them in the frame thread's own CPU time); %ld pictures drawn before they were "
            "ready (target 0), in %ld frames\n",
            what, cpu.size(), percentile(cpu, 50), percentile(cpu, 99), slowest.cpu,
            static_cast<unsigned long long>(slowestFrame), slowest.step, slowest.list,
            slowest.cpu - slowest.step - slowest.list, slowestUploadKpx, slowest.late,
            slowest.cpu / kFrameBudgetMs, kFrameBudgetMs, over, overOnCpu, late, framesLate);
        for (auto& [ms, frame] : slow)
            std::printf("  slow: %s\n", frame.c_str());
        std::printf(
            "%s draw calls: mean %.1f, max %d (frame %llu, screens %s: %s); max / target %.2f (target "
            "%.0f)\n",
            what, mean, mostCalls, static_cast<unsigned long long>(mostCallsFrame), mostCallsScreens.c_str(),
            mostCallsRuns.c_str(), mostCalls / kDrawCallBudget, kDrawCallBudget);
    }
};

// Every record the gallery keeps (it shows the best ten of them).
int recordCount() {
    return static_cast<int>(ScreenShotManager::getInstance()->getRecords().size());
}

// The end of a game as the frame loop runs it: the frame that hands over to the result screen
// records the game (the main scene's call on GAME_RESULT): it renders the city and reads it back,
// and the picture's encoding, its file and the gallery's re-ranking follow as a job of the worker.
// Inline (no worker: tests) that frame does it all; on the desktop's thread, frames go on meanwhile;
// with the browser's sliced worker, each frame gives it a few milliseconds. The figures are the frame
// thread's CPU time (before glFinish): the hand-over frame, the slowest frame while the job runs, and
// the frame that takes the new records.
enum class EndWorker { Inline, Thread, Sliced };

void endOfGame(Game& game, Target& target, eng::DrawList& list, EndWorker kind) {
    auto& p = eng::platform();
    const char* name = "inline";
    if (kind == EndWorker::Thread) {
        p.setWorker(std::make_unique<eng::ThreadWorker>(false));
        name = "desktop thread";
    } else if (kind == EndWorker::Sliced) {
        p.setWorker(std::make_unique<eng::SlicedWorker>(4, [] { return msSince(Clock::time_point{}); }));
        name = "sliced, 4 ms a frame";
    } else {
        p.setWorker(std::make_unique<eng::Worker>());
    }
    auto* gallery = ScreenShotManager::getInstance();
    const size_t before = gallery->getRecords().size();
    // What the hand-over frame adds to its own frame: the main scene calls it while stepping.
    auto t0 = Clock::now();
    gallery->updateRecord(ScoreManager::getInstance()->getCurScore() + 1, game.city());
    double record = msSince(t0);
    std::vector<double> cpu; // the frames after it, up to the one that takes the new records
    auto e0 = Clock::now();
    while (gallery->getRecords().size() == before && cpu.size() < 600)
        cpu.push_back(frame(game, target, list, false).cpu);
    double worst = 0;
    for (size_t i = 1; i + 1 < cpu.size(); ++i)
        worst = std::max(worst, cpu[i]);
    std::printf(
        "end of game, %s: recording in the hand-over frame %.1f ms; next frame cpu %.1f ms, then %zu "
        "frames while the job runs (%.0f ms in all, slowest cpu %.1f ms), frame taking the records cpu "
        "%.1f ms\n",
        name, record, cpu.empty() ? 0.0 : cpu.front(), cpu.size() > 2 ? cpu.size() - 2 : 0, msSince(e0),
        worst, cpu.size() > 1 ? cpu.back() : 0.0);
    // The worker a window has.
    p.setWorker(std::make_unique<eng::ThreadWorker>(false));
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int w = 1080, h = 1920, galleryRecords = 15;
    bool galleryOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2) {
            ++i;
        } else if (a == "--gallery-only") {
            galleryOnly = true;
        } else if (a == "--records" && i + 1 < argc) {
            galleryRecords = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--size WxH] [--records N] [--gallery-only]\n", argv[0]);
            return 2;
        }
    }
    printMachine();
    auto launched = Clock::now();
    Game game(w, h);
    double contextMs = 0;
    if (!game.openContext(&contextMs)) {
        std::fprintf(stderr, "no GLES 2 context\n");
        return 1;
    }
    Target target;
    target.open(game.width(), game.height());
    glFinish();
    double emptyAppRss = rssMb();
    game.setUpServices();
    // Pictures are waited for where a screen asks, as in a window.
    eng::pictureLoader().setLockstep(false);

    // The launch sequence of AppDelegate::onLaunch, stage by stage.
    auto& st = eng::stage();
    auto t = Clock::now();
    StringManager::getInstance()->initManager();
    double stringsMs = msSince(t);
    t = Clock::now();
    ServiceManager::getInstance()->initManager();
    st.setDesignResolution({320, 480});
    auto set = AppDelegate::resourceSetForHeight(st.frameSize().height);
    st.setContentScaleFactor(set.contentScale);
    eng::files().setSearchPaths({set.folder});
    eng::textureCache().setAtlasGroups(AppDelegate::atlasGroups());
    eng::textureCache().planPages("atlas.txt", AppDelegate::atlasPlans(false), AppDelegate::atlasLabelRoom());
    eng::textureAtlas().keepPages(AppDelegate::keptAtlasGroups());
    double managersMs = msSince(t);
    t = Clock::now();
    AudioManager::getInstance()->initManager();
    double audioMs = msSince(t);
    t = Clock::now();
    CityManager::getInstance()->initManager();
    RewardManager::getInstance()->initManager();
    ScreenShotManager::getInstance()->initManager();
    GameManager::getInstance()->initManager();
    managersMs += msSince(t);
    t = Clock::now();
    auto scene = MainScene::create();
    GameReport::install(scene.get());
    st.runScene(std::move(scene));
    double sceneMs = msSince(t); // pictures read, fonts opened, nodes made
    size_t picturesAtStart = eng::textureCache().size();
    eng::DrawList list;
    t = Clock::now();
    FrameTime first = frame(game, target, list);
    double firstDrawMs = msSince(t);
    double firstFrameMs = msSince(launched);
    PlayStats menu;
    while (game.frames() < 600 && !Player::menuSettled(game))
        menu.add(game, frame(game, target, list), list);
    double menuMs = msSince(launched);
    std::printf(
        "start-up ms: context %.1f, strings %.1f, managers %.1f, audio %.1f, scene (pictures %zu, fonts) "
        "%.1f, first draw %.1f (cpu %.1f) -> first frame %.1f; interactive menu after %llu frames, %.1f\n",
        contextMs, stringsMs, managersMs, audioMs, picturesAtStart, sceneMs, firstDrawMs, first.cpu,
        firstFrameMs, static_cast<unsigned long long>(game.frames()), menuMs);
    menu.print("menu coming in");

    // Idle: the menu with nothing touched.
    game.seconds(3);
    std::vector<double> idleCpu, idleTotal, idleProcess;
    for (int i = 0; i < 600; ++i) {
        double p0 = processCpuMs();
        FrameTime ft = frame(game, target, list);
        idleTotal.push_back(ft.total);
        idleCpu.push_back(ft.cpu);
        idleProcess.push_back(processCpuMs() - p0);
    }
    std::printf("idle menu per frame ms: cpu p50 %.3f p99 %.3f, with glFinish p50 %.3f p99 %.3f, process cpu "
                "(all threads) p50 %.3f; %zu quads, %d draw calls\n",
                percentile(idleCpu, 50), percentile(idleCpu, 99), percentile(idleTotal, 50),
                percentile(idleTotal, 99), percentile(idleProcess, 50), list.size(),
                game.renderer().stats().drawCalls);

    // A full game of the basic city, every frame drawn, until the result screen of its end has been up a
    // second (a cleared game goes on to its end).
    // The frames go to a target of a sixteenth of the pixels: what the CPU does and the draw calls are
    // the same at any size, and the frame benchmark times full-size frames.
    Target small;
    small.open(std::max(1, w / 4), std::max(1, h / 4));
    Player player(Player::Style::Searching, CityData::CITYTYPE_BASIC, PopupButtonNode::BUTTON_RETRY);
    PlayStats play;
    double peakTexMb = 0;
    uint64_t gameStart = game.frames();
    long growthsBefore = eng::textureAtlas().growths(), compactionsBefore = eng::textureAtlas().compactions();
    int levelAtEnd = 0;
    // The frame of each game's end (snapshot written, gallery re-ranked), by the records it left.
    std::vector<std::pair<int, double>> endFrames;
    bool ended = false;
    while (!galleryOnly && !(ended && game.scene()->getLayer(LayerBase::LAYER_GAMEOVER)) &&
           game.frames() - gameStart < 60 * 60 * 30) {
        player.act(game);
        int before = recordCount();
        FrameTime ft = frame(game, small, list);
        play.add(game, ft, list);
        if (recordCount() != before) endFrames.push_back({recordCount(), ft.cpu});
        ended = ended || (game.board() && game.board()->isGameEnded());
        peakTexMb = std::max(peakTexMb, eng::Renderer::textureBytes() / 1048576.0);
        if (CityNode* c = game.city()) levelAtEnd = c->getRewardLevel();
    }
    for (int i = 0; i < 60 && !galleryOnly; ++i)
        play.add(game, frame(game, small, list), list);
    BoardNode* board = game.board();
    std::printf("full game: %d swipes, %.0f s of play, highest merge %d, city level %d, ended %s, gallery "
                "records %d\n",
                player.moves(), static_cast<double>(game.frames() - gameStart) / 60,
                board ? board->getHighestMerged() : 0, levelAtEnd,
                board && board->isGameEnded() ? "yes" : "no", recordCount());
    play.print("full game");
    std::printf("full game: atlas pages grew %ld times and were compacted %ld times\n",
                eng::textureAtlas().growths() - growthsBefore,
                eng::textureAtlas().compactions() - compactionsBefore);

    // The snapshot the gallery keeps, timed in its parts at the game's scale and at the frame's, on the
    // finished city still under its result screen.
    if (CityNode* city = galleryOnly ? nullptr : game.city()) {
        for (float scale : {1.0f, st.scale()}) {
            eng::DrawList cityList;
            auto r0 = Clock::now();
            city->visit(cityList, city->parent()->nodeToWorldTransform(), 255);
            auto img = game.renderer().renderNode(*city, scale);
            double renderAndRead = msSince(r0);
            if (!img) continue;
            Target snap;
            snap.open(img->width, img->height);
            auto d0 = Clock::now();
            game.renderer().beginFrame(0, 0, img->width, img->height, {0, 0, 0, 0});
            game.renderer().draw(cityList, {0, 0, img->width / scale, img->height / scale});
            glFinish();
            double render = msSince(d0);
            d0 = Clock::now();
            snap.read();
            double read = msSince(d0);
            std::printf(
                "snapshot at %.2f px/unit (%dx%d): render+read-back %.1f (render %.1f, read-back %.1f); "
                "encode",
                scale, img->width, img->height, renderAndRead, render, read);
            for (int level : {1, 3, 6, 9}) {
                auto e0 = Clock::now();
                auto png = eng::encodePng(*img, level);
                std::printf(" L%d %.1f ms %zu KB,", level, msSince(e0), png.size() / 1024);
            }
            // The gallery's own encoder, 16 rows a step, from the read-back as GL gives it.
            auto raw = game.renderer().renderNode(*city, scale, true);
            if (!raw) continue;
            auto e0 = Clock::now();
            eng::PngEncoder stepped(std::move(*raw), true);
            int steps = 1;
            while (!stepped.step(16))
                ++steps;
            double whole = msSince(e0);
            std::printf(" stepped %.1f ms in %d steps (%.2f ms a step) %zu KB\n", whole, steps, whole / steps,
                        stepped.take().size() / 1024);
        }
        for (EndWorker kind : {EndWorker::Inline, EndWorker::Thread, EndWorker::Sliced})
            endOfGame(game, target, list, kind);
    }

    // More games, quicker ones by the random bot, until the gallery keeps its fifteen records (at most
    // three hours of game time; a random game lasts minutes, most of it growth and announcements): the
    // frame of each game's end (snapshot written, gallery re-ranked) is timed. Most frames go undrawn.
    player.setStyle(Player::Style::Random);
    PlayStats gallery;
    uint64_t galleryStart = game.frames();
    growthsBefore = eng::textureAtlas().growths(), compactionsBefore = eng::textureAtlas().compactions();
    while (recordCount() < galleryRecords && game.frames() - galleryStart < 3 * 60 * 60 * 60) {
        player.act(game);
        int before = recordCount();
        // The frames around a game's end are all drawn, so the one that ends it is timed.
        BoardNode* b = game.board();
        if (game.frames() % 8 == 0 || (b && b->isGameEnded())) {
            FrameTime ft = frame(game, small, list, false);
            gallery.add(game, ft, list);
            if (recordCount() != before) endFrames.push_back({recordCount(), ft.cpu});
        } else {
            game.step();
        }
    }
    std::printf("gallery: %zu games, %d records; end-of-game frame cpu ms by records:", endFrames.size(),
                recordCount());
    for (auto& [records, ms] : endFrames)
        std::printf(" %d: %.1f", records, ms);
    std::printf("\n");
    gallery.print("gallery games (drawn frames)");
    std::printf("gallery games: atlas pages grew %ld times and were compacted %ld times\n",
                eng::textureAtlas().growths() - growthsBefore,
                eng::textureAtlas().compactions() - compactionsBefore);

    std::printf(
        "memory: peak RSS %.1f MB, empty GL app %.1f MB, game over it %.1f MB; textures now %.1f MB, peak "
        "%.1f MB; atlas pages:",
        rssMb("VmHWM:"), emptyAppRss, rssMb("VmHWM:") - emptyAppRss,
        eng::Renderer::textureBytes() / 1048576.0, peakTexMb);
    for (auto& page : eng::textureAtlas().pages())
        std::printf(" %s %dx%d (%.0f%% used)", page->group().c_str(), page->width(), page->height(),
                    100.0 * static_cast<double>(page->usedPixels()) / (page->width() * page->height()));
    std::printf("\n");
    return 0;
}

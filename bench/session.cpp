// A whole session, headless at 1080 × 1920 (the HDR set): start-up to the first drawn frame and to the
// interactive menu split by stage, the idle menu's cost per frame, a full game with its peak memory,
// and the end-of-game snapshot split into render, read-back and encode, and the frames of the end of
// a game with the encoding on the frame thread and on the worker. See bench/README.md.
#include "BenchSupport.h"

#include "AudioManager.h"
#include "ButtonBase.h"
#include "CityData.h"
#include "CityManager.h"
#include "GameManager.h"
#include "GameReport.h"
#include "RewardManager.h"
#include "ScoreManager.h"
#include "ScreenShotManager.h"
#include "ServiceManager.h"
#include "StringManager.h"

#include "engine/core/TextureAtlas.h"
#include "engine/platform/sdl/ThreadWorker.h"

#include <ctime>

namespace {

using namespace bench;

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Step, draw list, draw and glFinish into the target; the CPU part (before glFinish) in *cpu.
double frame(Game& game, Target& target, eng::DrawList& list, double* cpu = nullptr) {
    auto t0 = Clock::now();
    eng::stage().step(Game::kDt);
    eng::stage().buildDrawList(list);
    target.bind();
    game.renderer().beginFrame(0, 0, target.width(), target.height(), {0, 0, 0, 255});
    game.renderer().draw(list, eng::stage().visibleRect());
    if (cpu) *cpu = msSince(t0);
    glFinish();
    return msSince(t0);
}

// The end of a game as the frame loop runs it: the frame that hands over to the result screen
// records the game (the main scene's call on GAME_RESULT). Inline, that frame also encodes the picture
// and re-ranks the gallery; with the worker it renders and reads the picture back and hands the
// encoding on, frames go on while it encodes, and the frame after it re-ranks. The figures are the
// frame thread's CPU time (before glFinish): what the recording adds to a frame.
void endOfGame(Game& game, Target& target, eng::DrawList& list, bool worker) {
    auto& p = eng::platform();
    if (worker)
        p.setWorker(std::make_unique<eng::ThreadWorker>(false));
    else
        p.setWorker(std::make_unique<eng::Worker>());
    auto* gallery = ScreenShotManager::getInstance();
    const size_t before = gallery->getRecords().size();
    double cpu = 0;
    auto t0 = Clock::now();
    gallery->updateRecord(ScoreManager::getInstance()->getCurScore() + 1, game.city());
    double record = msSince(t0);
    frame(game, target, list, &cpu);
    double handOver = record + cpu, worst = 0, recording = 0;
    int frames = 0;
    auto e0 = Clock::now();
    while (gallery->getRecords().size() == before && frames < 600) {
        auto f0 = Clock::now();
        p.worker().dispatchCompletions();
        double dispatch = msSince(f0);
        frame(game, target, list, &cpu);
        ++frames;
        if (gallery->getRecords().size() != before)
            recording = dispatch + cpu;
        else
            worst = std::max(worst, dispatch + cpu);
    }
    if (!worker)
        std::printf(
            "end of game, encoded on the frame thread: hand-over frame cpu %.1f ms (recording %.1f)\n",
            handOver, record);
    else
        std::printf(
            "end of game, encoded on the worker: hand-over frame cpu %.1f ms (recording %.1f), then %d "
            "frames while it encodes (%.0f ms, slowest cpu %.1f ms), re-ranking frame cpu %.1f ms\n",
            handOver, record, frames - 1, msSince(e0), worst, recording);
    p.setWorker(std::make_unique<eng::Worker>());
}

} // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    printMachine();
    auto launched = Clock::now();
    Game game;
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
    double sceneMs = msSince(t); // pictures decoded, fonts opened, nodes made
    size_t picturesAtStart = eng::textureCache().size();
    eng::DrawList list;
    t = Clock::now();
    double firstCpu = 0;
    frame(game, target, list, &firstCpu);
    double firstDrawMs = msSince(t); // labels rasterised, pictures packed and uploaded
    double firstFrameMs = msSince(launched);
    // The menu is interactive once its buttons have popped in to their full size: before that they
    // take touches, but at a place and size the player cannot yet see.
    auto menuSettled = [&] {
        if (!game.board() || game.board()->getButtons().empty()) return false;
        for (auto& [id, button] : game.board()->getButtons())
            if (button->runningActionCount() > 0) return false;
        return true;
    };
    int menuFrames = 1;
    while (menuFrames < 600 && !menuSettled()) {
        frame(game, target, list);
        ++menuFrames;
    }
    double menuMs = msSince(launched);
    std::printf(
        "start-up ms: context %.1f, strings %.1f, managers %.1f, audio %.1f, scene (pictures %zu, fonts) "
        "%.1f, first draw %.1f (cpu %.1f) -> first frame %.1f; interactive menu after %d frames, %.1f\n",
        contextMs, stringsMs, managersMs, audioMs, picturesAtStart, sceneMs, firstDrawMs, firstCpu,
        firstFrameMs, menuFrames, menuMs);

    // Idle: the menu with nothing touched.
    game.seconds(3);
    std::vector<double> idleCpu, idleTotal, idleProcess;
    for (int i = 0; i < 600; ++i) {
        double cpu = 0, p0 = processCpuMs();
        idleTotal.push_back(frame(game, target, list, &cpu));
        idleCpu.push_back(cpu);
        idleProcess.push_back(processCpuMs() - p0);
    }
    std::printf("idle menu per frame ms: cpu p50 %.3f p99 %.3f, with glFinish p50 %.3f p99 %.3f, process cpu "
                "(all threads) p50 %.3f; %zu quads, %d draw calls\n",
                percentile(idleCpu, 50), percentile(idleCpu, 99), percentile(idleTotal, 50),
                percentile(idleTotal, 99), percentile(idleProcess, 50), list.size(),
                game.renderer().stats().drawCalls);

    // A full game of the basic city: swipes in turn until the board is full, every frame drawn.
    BoardNode* board = game.board();
    board->startButton(CityData::CITYTYPE_BASIC);
    game.seconds(3);
    int moves = 0;
    double peakTexMb = 0;
    for (int f = 0; f < 60 * 240 && !game.board()->isGameEnded(); ++f) {
        if (f % 12 == 0) {
            switch (moves++ % 4) {
            case 0:
                game.board()->swipeLeft();
                break;
            case 1:
                game.board()->swipeDown();
                break;
            case 2:
                game.board()->swipeRight();
                break;
            default:
                game.board()->swipeDown();
            }
        }
        // Every fourth frame drawn keeps the run short; the pictures are the same.
        if (f % 4 == 0)
            frame(game, target, list);
        else
            eng::stage().step(Game::kDt);
        peakTexMb = std::max(peakTexMb, eng::Renderer::textureBytes() / 1048576.0);
    }
    CityNode* city = game.city();
    std::printf("full game: %d swipes, highest merge %d, city level %d, ended %s\n", moves,
                game.board()->getHighestMerged(), city ? city->getRewardLevel() : 0,
                game.board()->isGameEnded() ? "yes" : "no");

    // The snapshot the gallery keeps, timed in its parts at the game's scale and at the frame's.
    if (city) {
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
            std::printf("\n");
        }
        endOfGame(game, target, list, false);
        endOfGame(game, target, list, true);
    }
    game.seconds(2);
    std::printf(
        "memory: peak RSS %.1f MB, empty GL app %.1f MB, game over it %.1f MB; textures now %.1f MB, peak "
        "%.1f MB, atlas pages %d\n",
        rssMb("VmHWM:"), emptyAppRss, rssMb("VmHWM:") - emptyAppRss,
        eng::Renderer::textureBytes() / 1048576.0, peakTexMb, eng::textureAtlas().pageCount());
    return 0;
}

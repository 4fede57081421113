// runMain for the desktop window and for headless runs. One frame of the loop: script events that
// are due, audio completions, the stage's step, then drawing. Headless runs use dt = 1/60 exactly and
// do not wait; the window runs the same fixed steps paced by real time.
#include "engine/platform/Main.h"

#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/PictureLoader.h"
#include "engine/core/Random.h"
#include "engine/core/Stage.h"
#include "engine/core/Texture.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/DeferredAudioEngine.h"
#include "engine/platform/GameServices.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Script.h"
#include "engine/platform/StateReport.h"
#include "engine/platform/sdl/DataFolder.h"
#include "engine/platform/sdl/GlWindow.h"
#include "engine/platform/sdl/ProcessMemory.h"
#include "engine/platform/sdl/SdlAudioEngine.h"
#include "engine/platform/sdl/SdlHost.h"
#include "engine/platform/sdl/SdlInput.h"
#include "engine/platform/sdl/ThreadWorker.h"
#include "engine/platform/sdl/WorkerHttpClient.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererGraphics.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#ifndef SLIDETOWN_VERSION
#define SLIDETOWN_VERSION "0"
#endif

namespace fs = std::filesystem;

namespace eng {
namespace {

constexpr double kFrameTime = 1.0 / 60.0;
constexpr double kFrameBudgetMs = 8.0; // the CPU side a frame may take

double msBetween(Uint64 from, Uint64 to) {
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

// The frame thread's own CPU time: beside the wall time, what a slow frame spent waiting or unscheduled.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string executableDir(const char* argv0) {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    return exe.parent_path().string();
}

// The places that may hold res/: beside the binary (a build tree) or ../share/slidetown (an install).
std::vector<fs::path> resourceRootCandidates(const std::string& exeDir) {
    return {fs::path(exeDir), fs::path(exeDir) / ".." / "share" / "slidetown"};
}

std::optional<std::string> findResourceRoot(const std::string& exeDir) {
    std::error_code ec;
    for (const fs::path& p : resourceRootCandidates(exeDir))
        if (fs::is_directory(p / "res", ec)) return fs::weakly_canonical(p, ec).string();
    return std::nullopt;
}

// Where the HTTP module may be: beside the binary (a build tree) or in ../lib/slidetown (an install).
std::vector<std::string> httpModuleCandidates(const std::string& exeDir) {
    const char* name = "slidetown-http.so";
    return {(fs::path(exeDir) / name).string(),
            (fs::path(exeDir) / ".." / "lib" / "slidetown" / name).lexically_normal().string()};
}

// The desktop's icon of the app id from the hicolor theme beside the resources: the build tree's
// icons/ next to res/, or the share/icons/ of an install. Empty when there is none.
std::string findWindowIcon(const std::string& resourceRoot, const std::string& appId) {
    std::error_code ec;
    const fs::path icon = fs::path("hicolor") / "256x256" / "apps" / (appId + ".png");
    for (const fs::path& dir : {fs::path(resourceRoot) / "icons", fs::path(resourceRoot) / ".." / "icons"})
        if (fs::is_regular_file(dir / icon, ec)) return (dir / icon).string();
    return "";
}

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/slidetown";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/slidetown";
}

// The frame inside an area of the window. The game's layout is made for portrait phones from 3:4 to
// 9:20; under the cover-and-crop fit a flatter frame would cut off the menu and the board, and a
// taller one leaves the background short. Such areas get a frame of the nearest supported shape,
// centred, with black bands.
Size portraitFrame(Size area) {
    if (area.height * 3 < area.width * 4)
        return {std::max(1.0f, std::floor(area.height * 3 / 4)), area.height};
    if (area.height * 9 > area.width * 20)
        return {area.width, std::max(1.0f, std::floor(area.width * 20 / 9))};
    return area;
}

// Where the frame goes inside the drawable: the frame's aspect kept, centred.
struct Present {
    int x = 0, y = 0, w = 1, h = 1;
};
Present fitFrame(Size frame, Size drawable) {
    float s = std::min(drawable.width / frame.width, drawable.height / frame.height);
    Present p;
    p.w = std::max(1, static_cast<int>(std::lround(frame.width * s)));
    p.h = std::max(1, static_cast<int>(std::lround(frame.height * s)));
    p.x = (static_cast<int>(drawable.width) - p.w) / 2;
    p.y = (static_cast<int>(drawable.height) - p.h) / 2;
    return p;
}

// A letterboxed frame's picture as the player sees it: centred in the whole area, black around it.
Image withBands(Image frame, Size area) {
    int w = static_cast<int>(area.width), h = static_cast<int>(area.height);
    if (w <= frame.width && h <= frame.height) return frame;
    w = std::max(w, frame.width), h = std::max(h, frame.height);
    Image out = Image::blank(w, h);
    for (size_t i = 3; i < out.pixels.size(); i += 4)
        out.pixels[i] = 255;
    Present p = fitFrame({static_cast<float>(frame.width), static_cast<float>(frame.height)}, area);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(out.at(p.x, p.y + y), frame.at(0, y), static_cast<size_t>(frame.width) * 4);
    return out;
}

class Runner {
public:
    Runner(const Options& o, Application& app, std::string program, std::string exeDir)
        : _opt(o), _app(app), _program(std::move(program)), _exeDir(std::move(exeDir)) {}
    int run(std::vector<ScriptEvent> script);

private:
    bool setUp();
    // Opens the window and the renderer, once the game has launched.
    bool openWindow();
    void tearDown();
    bool tick(); // one frame of game time; false when the run should end
    void draw();
    bool screenshot(const std::string& file);
    void syncFrameSize();
    void logFrameStats();

    const Options& _opt;
    Application& _app;
    std::string _program;
    std::string _exeDir;
    int _keyListener = 0;
    GlWindow::Config _windowConfig;
    GlWindow _window;
    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<ScriptPlayer> _player;
    ScriptClock _scriptClock;
    ThreadWorker* _worker = nullptr;
    DrawList _list;
    uint64_t _frame = 0;
    bool _quit = false;
    bool _shown = false;
    std::promise<void> _firstFrameShown;
    // What the window's frames cost, logged at the end for the benchmarks: the CPU side is the steps,
    // the draw list, the draw and the uploads ahead, everything but the swap.
    struct FrameStats {
        uint64_t callsTotal = 0;
        int mostCalls = 0;
        uint64_t mostCallsFrame = 0;
        std::vector<std::pair<float, uint64_t>> cpuMs; // with the frame number, every drawn frame
    } _stats;
    Uint64 _frameStart = 0;
    // The fixed steps the frame being drawn runs.
    struct FrameParts {
        int steps = 0;
        double stepsMs = 0, longestStepMs = 0, longestStepCpuMs = 0;
        double cpuStartMs = 0; // the thread's CPU time as the frame began
    } _parts;
    Size _fixedFrame;  // the whole requested area; the frame may be a portrait part of it
    Size _launchFrame; // the frame the game was laid out for
};

bool Runner::setUp() {
    GlWindow::Config& wc = _windowConfig;
    wc.headless = _opt.headless;
    if (_opt.headless) {
        // Frames are drawn into offscreen targets; the window's own surface stays tiny.
        wc.width = wc.height = 16;
    } else if (_opt.width > 0) {
        wc.width = _opt.width, wc.height = _opt.height;
    }
    if (!_opt.headless) {
        wc.iconFile = findWindowIcon(files().resourceRoot(), wc.appId);
        if (wc.iconFile.empty()) log(LogLevel::Info, "No window icon for %s", wc.appId.c_str());
    }
    // The GL driver loads while the game launches; the window opens after (openWindow).
    if (!_window.prepare(wc)) return false;
    _renderer = std::make_unique<Renderer>();

    if (_opt.width > 0)
        _fixedFrame = {static_cast<float>(_opt.width), static_cast<float>(_opt.height)};
    else if (_opt.headless)
        _fixedFrame = {1080, 1920};

    Platform& p = platform();
    p.setHeadless(_opt.headless);
    // A window waits for pictures where a screen asks; a headless run's frames must not depend on it.
    pictureLoader().setLockstep(_opt.headless);
    p.setDevice(std::make_unique<FixedDevice>(!_opt.lang.empty() ? _opt.lang : detectDeviceLanguage()));
    p.setGraphics(std::make_unique<RendererGraphics>(*_renderer));
    if (_opt.headless) {
        p.setHost(std::make_unique<RecordingHost>());
        p.setAudio(std::make_unique<NullAudioEngine>());
    } else {
        p.setHost(std::make_unique<SdlHost>());
        // The sound device opens on a thread of its own once the first frame is on screen: opening
        // it and loading the decoder meanwhile would slow the GL driver's loading and the first draw.
        // What the game plays before starts then.
        p.setAudio(std::make_unique<DeferredAudioEngine>([shown = _firstFrameShown.get_future().share()] {
            shown.wait();
            auto audio = SdlAudioEngine::open();
            // SDL keeps its error text per thread; a thread it did not start frees it itself.
            SDL_TLSCleanup();
            return audio;
        }));
    }
    p.setSettings(std::make_unique<FileSettingsStore>(files().writablePath() + kSettingsFileName));
    auto worker = std::make_unique<ThreadWorker>(_opt.headless);
    _worker = worker.get();
    p.setWorker(std::move(worker));
    p.setHttp(std::make_unique<WorkerHttpClient>(httpModuleCandidates(_exeDir)));
    p.setServicesOptions(_opt.server, _opt.playerName);

    Stage& st = stage();
    // A title set while the window is not open yet is given to it when it opens.
    st.onViewTitle = [this](const std::string& title) { _window.setTitle(title); };
    // F11 belongs to the window, whether it comes from the keyboard or from a script.
    if (!_opt.headless) {
        KeyListener keys;
        keys.onPressed = [this](const KeyEvent& k) {
            if (k.key != Key::F11 || k.repeat || k.modifiers != 0) return;
            _window.toggleFullscreen();
            // Not every window manager reports the new size; ask for it now.
            syncFrameSize();
        };
        _keyListener = st.addKeyListener(std::move(keys));
    }
    syncFrameSize();
    st.setApplication(&_app);
    return true;
}

bool Runner::openWindow() {
    // From here to the first swap the frame thread and the driver's threads are what the player waits
    // for: no decoder beside them (the background is decoded or under way, see run()).
    if (!_opt.headless) pictureLoader().limitDecoders(0);
    if (!_window.open(_windowConfig) || !_renderer->init()) return false;
    if (!stage().viewTitle().empty()) _window.setTitle(stage().viewTitle());
    syncFrameSize();
    return true;
}

void Runner::syncFrameSize() {
    // Before the window opens, the size it will have.
    Size area = _fixedFrame.width > 0 ? _fixedFrame
                : _window.isOpen()    ? _window.drawableSize()
                                      : _window.plannedDrawableSize(_windowConfig);
    if (area.width < 1 || area.height < 1) return;
    Size frame = portraitFrame(area);
    // The game lays its screens out once, at launch. Later sizes keep that shape and change only how
    // sharply it is drawn, with bands around it.
    if (_launchFrame.width > 0) {
        Present p = fitFrame(_launchFrame, area);
        frame = {static_cast<float>(p.w), static_cast<float>(p.h)};
    }
    if (!(frame == stage().frameSize())) stage().setFrameSize(frame);
}

void Runner::tearDown() {
    // Without a first frame the sound device's thread still ends, and the decoders go on.
    if (!_shown) {
        _firstFrameShown.set_value();
        pictureLoader().limitDecoders(-1);
    }
    _shown = true;
    // A gallery picture still being encoded is finished and recorded before anything goes.
    platform().worker().finish();
    if (_keyListener) stage().removeListener(_keyListener);
    _keyListener = 0;
    // Nodes and pictures go while the context that holds their textures is still there.
    Stage::reset();
    textureCache().clear();
    platform().reset();
    _renderer.reset();
    _window.close();
}

bool Runner::screenshot(const std::string& file) {
    Stage& st = stage();
    st.buildDrawList(_list);
    auto img = _renderer->renderToImage(_list, st.visibleRect(), st.scale(), {0, 0, 0, 255});
    if (img) img = withBands(std::move(*img), _fixedFrame.width > 0 ? _fixedFrame : _window.drawableSize());
    auto parent = fs::path(file).parent_path();
    if (!parent.empty()) files().createDirectory(parent.string());
    if (!img || !savePng(*img, file)) {
        log(LogLevel::Error, "Screenshot failed: %s", file.c_str());
        return false;
    }
    log(LogLevel::Info, "Screenshot %s (%dx%d)", file.c_str(), img->width, img->height);
    return true;
}

bool Runner::tick() {
    if (_player) {
        // Headless, the lockstep worker is never behind and nothing waits for pictures: the script's
        // frame is the loop's.
        bool ranOut = _scriptClock.ranOut();
        uint64_t frame =
            _scriptClock.next(!_opt.headless && (_worker->behind() || pictureLoader().waiting()));
        if (_scriptClock.ranOut() && !ranOut)
            log(LogLevel::Warning, "Script goes on after %d frames waiting for the worker",
                ScriptClock::kMaxHeldFrames);
        _player->tick(static_cast<double>(frame) * kFrameTime);
        if (_quit) return false;
    }
    platform().audio().dispatchCompletions();
    platform().worker().dispatchCompletions();
    gameServices().dispatchCompletions();
    stage().step(kFrameTime);
    ++_frame;
    if (stage().hasEnded()) return false;
    if (_opt.frames && _frame >= *_opt.frames) return false;
    // Without --frames a headless script run ends once the script has nothing left to do.
    if (_opt.headless && _player && !_opt.frames && _player->finished()) return false;
    return true;
}

void Runner::draw() {
    Stage& st = stage();
    Size drawable = _window.drawableSize();
    Present p = fitFrame(st.frameSize(), drawable);
    st.buildDrawList(_list);
    // The clear covers the whole drawable, so letterbox bands are black too.
    _renderer->beginFrame(p.x, p.y, p.w, p.h, {0, 0, 0, 255});
    _renderer->draw(_list, st.visibleRect());
    int calls = _renderer->stats().drawCalls;
    Uint64 beforeSwap = SDL_GetPerformanceCounter();
    double stepsMs = _parts.stepsMs;
    double cpuBeforeSwap = threadCpuMs();
    _window.swap();
    Uint64 afterSwap = SDL_GetPerformanceCounter();
    double cpuAfterSwap = threadCpuMs();
    // Benchmarks time the launch by this line: the frame is on screen once the swap returns; the
    // uploads ahead are for the frames after it.
    if (!_shown) {
        log(LogLevel::Debug, "First frame on screen");
        _firstFrameShown.set_value();
        pictureLoader().limitDecoders(-1);
        _window.showIcon();
    }
    _shown = true;
    _renderer->uploadAhead();
    Uint64 end = SDL_GetPerformanceCounter();
    double onCpu = (cpuBeforeSwap - _parts.cpuStartMs) + (threadCpuMs() - cpuAfterSwap);

    double drawMs = msBetween(_frameStart, beforeSwap), uploadsMs = msBetween(afterSwap, end);
    double cpuMs = drawMs + uploadsMs;
    // What a frame over the budget was made of, beside the log lines of what ran in it.
    if (cpuMs > kFrameBudgetMs && _frame > 1)
        log(LogLevel::Debug,
            "Slow frame %llu: cpu %.2f ms (%.2f on the CPU): %d steps %.2f (the longest %.2f, %.2f on "
            "the CPU), draw list and draw %.2f, uploads ahead %.2f; the swap %.2f",
            static_cast<unsigned long long>(_frame), cpuMs, onCpu, _parts.steps, stepsMs,
            _parts.longestStepMs, _parts.longestStepCpuMs, drawMs - stepsMs, uploadsMs,
            msBetween(beforeSwap, afterSwap));
    _stats.callsTotal += static_cast<uint64_t>(calls);
    if (calls > _stats.mostCalls) _stats.mostCalls = calls, _stats.mostCallsFrame = _frame;
    _stats.cpuMs.emplace_back(static_cast<float>(cpuMs), _frame);
}

void Runner::logFrameStats() {
    auto& all = _stats.cpuMs;
    if (all.empty()) return;
    // The first frame carries the launch's own work (every picture of the menu sent): part of the launch.
    float first = all.front().first;
    std::vector<std::pair<float, uint64_t>> rest(all.begin() + 1, all.end());
    std::sort(rest.begin(), rest.end(), std::greater<>());
    auto at = [&](double p) -> double {
        return rest.empty() ? 0.0 : rest[static_cast<size_t>(p * (rest.size() - 1))].first;
    };
    std::string slowest;
    for (size_t i = 0; i < std::min<size_t>(5, rest.size()); ++i) {
        char one[64];
        std::snprintf(one, sizeof one, "%s%.2f (frame %llu)", i ? ", " : "", rest[i].first,
                      static_cast<unsigned long long>(rest[i].second));
        slowest += one;
    }
    log(LogLevel::Debug,
        "Frames drawn %zu: draw calls mean %.1f, max %d (frame %llu); cpu ms p50 %.2f, p99 %.2f, the first "
        "%.2f, "
        "slowest %s",
        all.size(), static_cast<double>(_stats.callsTotal) / static_cast<double>(all.size()),
        _stats.mostCalls, static_cast<unsigned long long>(_stats.mostCallsFrame), at(0.5), at(0.01), first,
        slowest.c_str());
}

int Runner::run(std::vector<ScriptEvent> script) {
    if (!setUp()) {
        bool noDisplay = _window.noDisplay();
        tearDown();
        if (!noDisplay) return 1;
        std::fprintf(stderr, "%s: no display found (use --headless to run without a window)\n",
                     _program.c_str());
        return 2;
    }
    if (!_opt.script.empty()) {
        ScriptPlayer::Hooks hooks;
        hooks.screenshot = [this](const std::string& f) { return screenshot(f); };
        hooks.dump = [this](const std::string& f) {
            return writeStateReport(f, _frame, static_cast<double>(_frame) * kFrameTime);
        };
        hooks.quit = [this] { _quit = true; };
        // As a power cut or kill -9 would: no clean-up, nothing flushed.
        hooks.kill = [] { std::raise(SIGKILL); };
        hooks.flush = [] { platform().worker().finish(); };
        _player = std::make_unique<ScriptPlayer>(std::move(script), std::move(hooks));
    }
    // The GL driver is still loading on its thread: one decoder beside it takes the first picture the
    // launch queues (the background, all the first frame draws), the menu's others wait for the first
    // swap. Two decoders and the launch beside the driver's loading made it, and the first frame, later.
    if (!_opt.headless) pictureLoader().limitDecoders(1);
    if (!stage().launch()) log(LogLevel::Warning, "The application reported a failed launch");
    _launchFrame = stage().frameSize();
    if (!openWindow()) {
        tearDown();
        return 1;
    }

    SdlInput input([this](Vec2 wp) {
        Size win = _window.windowSize(), drawable = _window.drawableSize();
        Vec2 d{wp.x * drawable.width / std::max(1.0f, win.width),
               wp.y * drawable.height / std::max(1.0f, win.height)};
        Present p = fitFrame(stage().frameSize(), drawable);
        Size f = stage().frameSize();
        return Vec2{(d.x - p.x) * f.width / p.w, (d.y - p.y) * f.height / p.h};
    });

    bool running = !(_opt.frames && *_opt.frames == 0);
    if (_opt.headless) {
        SDL_Event e;
        while (running) {
            while (SDL_PollEvent(&e)) {
                SdlInput::Outcome out;
                input.handle(e, _window.windowSize(), out);
                if (out.quit) running = false;
            }
            if (!running) break;
            running = tick();
            // Build the draw list each frame, as a window would, so labels and nodes draw as usual.
            stage().buildDrawList(_list);
        }
    } else {
        Uint64 freq = SDL_GetPerformanceFrequency(), last = SDL_GetPerformanceCounter();
        double pending = kFrameTime; // first frame at once
        while (running) {
            SDL_Event e;
            // In the background nothing moves; wait for events instead of spinning.
            bool idle = input.inBackground() && !stage().isLoopRunning();
            if (idle ? SDL_WaitEventTimeout(&e, 100) : SDL_PollEvent(&e)) {
                do {
                    SdlInput::Outcome out;
                    input.handle(e, _window.windowSize(), out);
                    if (out.quit) running = false;
                    if (out.resized) syncFrameSize();
                } while (SDL_PollEvent(&e));
            }
            if (!running) break;
            Uint64 now = SDL_GetPerformanceCounter();
            pending += static_cast<double>(now - last) / static_cast<double>(freq);
            last = now;
            // Fixed steps; after a long stall (debugger, suspend) drop the backlog rather than race.
            if (pending > 0.25) pending = kFrameTime;
            _frameStart = SDL_GetPerformanceCounter();
            _parts = {};
            _parts.cpuStartMs = threadCpuMs();
            while (running && pending >= kFrameTime) {
                pending -= kFrameTime;
                Uint64 t0 = SDL_GetPerformanceCounter();
                double c0 = threadCpuMs();
                running = tick();
                double ms = msBetween(t0, SDL_GetPerformanceCounter());
                _parts.stepsMs += ms;
                if (ms > _parts.longestStepMs)
                    _parts.longestStepMs = ms, _parts.longestStepCpuMs = threadCpuMs() - c0;
                ++_parts.steps;
            }
            if (!running) break;
            if (_parts.steps > 0) draw();
            if (!_window.vsync() || _parts.steps == 0) SDL_Delay(1);
        }
    }

    logFrameStats();
    // Window closed, SIGTERM or SIGINT (SDL turns them into a quit), the script's end or quit: the
    // game may still save; tearDown then waits for the worker's writes.
    stage().terminate();
    int code = stage().hasEnded() ? stage().exitCode() : 0;
    if (_player && _player->failures() > 0 && code == 0) code = 1;
    tearDown();
    return code;
}

} // namespace

int runMain(int argc, char** argv, Application& app) {
    configureProcessMemory();
    std::string program = argc > 0 ? fs::path(argv[0]).filename().string() : "slidetown";
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string error;
    auto opt = parseCommandLine(args, error);
    if (!opt) {
        std::fprintf(stderr, "%s: %s (try --help)\n", program.c_str(), error.c_str());
        return 2;
    }
    if (opt->help) {
        std::fputs(usageText(program).c_str(), stdout);
        return 0;
    }
    if (opt->version) {
        std::printf("%s %s\n", program.c_str(), SLIDETOWN_VERSION);
        return 0;
    }
    if (opt->verbose) setLogLevel(LogLevel::Debug);
    std::vector<ScriptEvent> script;
    if (!opt->script.empty()) {
        auto text = files().readFile(opt->script, 16u << 20);
        if (!text) {
            std::fprintf(stderr, "%s: cannot read script '%s'\n", program.c_str(), opt->script.c_str());
            return 2;
        }
        auto parsed = parseScript(*text, error);
        if (!parsed) {
            std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), opt->script.c_str(), error.c_str());
            return 2;
        }
        script = std::move(*parsed);
    }

    std::string exeDir = executableDir(argc > 0 ? argv[0] : "");
    auto resourceRoot = findResourceRoot(exeDir);
    if (!resourceRoot) {
        // Without its pictures, sounds and fonts the game would run blank.
        auto places = resourceRootCandidates(exeDir);
        std::fprintf(stderr, "%s: no res/ folder found in '%s' or '%s'\n", program.c_str(),
                     places[0].lexically_normal().c_str(), places[1].lexically_normal().c_str());
        return 2;
    }
    files().setResourceRoot(*resourceRoot);
    std::string dataDir = opt->dataDir.empty() ? defaultDataDir() : opt->dataDir;
    // Without its data directory the game would lose every setting and finished city, and two games
    // on one directory would overwrite each other's records: refuse to start.
    DataFolder folder;
    switch (folder.open(dataDir, error)) {
    case DataFolder::Outcome::Owned:
        break;
    case DataFolder::Outcome::InUse:
        std::fprintf(stderr,
                     "%s: the data directory '%s' is in use: %s; only one game at a time can use it\n",
                     program.c_str(), dataDir.c_str(), error.c_str());
        // Started from a desktop icon nobody reads stderr.
        if (!opt->headless)
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Slidetown",
                                     "Slidetown is already running.\nOnly one game at a time can keep its "
                                     "saves in the same place.",
                                     nullptr);
        return 2;
    case DataFolder::Outcome::Unusable:
        std::fprintf(stderr, "%s: cannot use the data directory '%s': %s (choose another with --data-dir)\n",
                     program.c_str(), dataDir.c_str(), error.c_str());
        return 2;
    }
    files().setWritablePath(dataDir);

    // Headless runs are reproducible by default; a window gets a fresh game each time.
    uint64_t seed = opt->seed ? *opt->seed : (opt->headless ? 1 : std::random_device{}());
    random().seed(seed);
    log(LogLevel::Debug, "Seed %llu, resources in %s, data in %s", static_cast<unsigned long long>(seed),
        files().resourceRoot().c_str(), files().writablePath().c_str());

    Runner runner(*opt, app, program, exeDir);
    return runner.run(std::move(script));
}

} // namespace eng

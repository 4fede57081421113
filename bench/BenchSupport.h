// Shared by the whole-game benchmarks: a headless GLES 2 context, the platform services a headless run
// uses, the game launched through its own AppDelegate and stepped as the desktop loop steps it, a bot
// that plays whole games through scripted input, clocks, percentiles and the machine's name.
#pragma once

#include "AppDelegate.h"
#include "BoardNode.h"
#include "CityNode.h"
#include "LayerBase.h"
#include "MainScene.h"
#include "PlayLayer.h"
#include "RewardData.h"
#include "StartButton.h"

#include "../tools/monkey/Bots.h"
#include "Player.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Stage.h"
#include "engine/core/Texture.h"
#include "engine/platform/GameServices.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Script.h"
#include "engine/platform/StateReport.h"
#include "engine/platform/sdl/GlWindow.h"
#include "engine/platform/sdl/ProcessMemory.h"
#include "engine/platform/sdl/ThreadWorker.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererGraphics.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef SLIDETOWN_BENCH_ROOT
#define SLIDETOWN_BENCH_ROOT "."
#endif

namespace bench {

using Clock = std::chrono::steady_clock;

// Targets of real play: every frame's CPU side (before the swap or glFinish) and its draw calls.
constexpr double kFrameBudgetMs = 8;
constexpr double kDrawCallBudget = 12;

inline double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size())));
    return v[i];
}

inline std::string cpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

inline void printMachine() {
    std::printf("nproc %u, cpu %s\n", std::thread::hardware_concurrency(), cpuModel().c_str());
}

// Resident set size now and at its peak, in MB (from /proc/self/status).
inline double rssMb(const char* field = "VmRSS:") {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0;
}

// An offscreen colour target of the frame's size; the headless window's own surface is tiny.
class Target {
public:
    bool open(int w, int h) {
        _w = w, _h = h;
        glGenTextures(1, &_tex);
        glBindTexture(GL_TEXTURE_2D, _tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _tex, 0);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~Target() {
        if (_fbo) glDeleteFramebuffers(1, &_fbo);
        if (_tex) glDeleteTextures(1, &_tex);
    }
    void bind() const { glBindFramebuffer(GL_FRAMEBUFFER, _fbo); }
    // The target's pixels, rows top to bottom.
    eng::Image read() const {
        bind();
        eng::Image img = eng::Image::blank(_w, _h);
        std::vector<uint8_t> rows(img.pixels.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, _w, _h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < _h; ++y)
            std::copy_n(&rows[static_cast<size_t>(_h - 1 - y) * _w * 4], static_cast<size_t>(_w) * 4,
                        img.at(0, y));
        return img;
    }
    int width() const { return _w; }
    int height() const { return _h; }

private:
    GLuint _tex = 0, _fbo = 0;
    int _w = 0, _h = 0;
};

// The headless context, the services of a headless run and the game, launched at a frame size.
class Game {
public:
    explicit Game(int w = 1080, int h = 1920) : _w(w), _h(h) {}
    ~Game() { close(); }

    // Opens the context and the services; the timings of the two come back in ms.
    bool openContext(double* ms = nullptr) {
        eng::configureProcessMemory();
        auto t0 = Clock::now();
        eng::GlWindow::Config wc;
        wc.headless = true;
        wc.width = wc.height = 16;
        if (!_window.open(wc)) return false;
        _renderer = std::make_unique<eng::Renderer>();
        if (!_renderer->init()) return false;
        if (ms) *ms = msSince(t0);
        return true;
    }

    // `lockstep`: the worker of a headless run, each job back on the next frame, so the game's timing
    // does not hang on the disk's (a script recorded so is one a window replays as the same game).
    void setUpServices(bool lockstep = false) {
        namespace fs = std::filesystem;
        _data = fs::temp_directory_path() / ("slidetown_bench_" + std::to_string(::getpid()));
        fs::remove_all(_data);
        fs::create_directories(_data);
        eng::files().setResourceRoot(SLIDETOWN_BENCH_ROOT);
        eng::files().setWritablePath(_data.string() + "/");
        eng::random().seed(1);
        // The game's log only when asked for (SLIDETOWN_LOG=debug shows what ran in a slow frame).
        eng::setLogQuiet(!std::getenv("SLIDETOWN_LOG"));
        auto& p = eng::platform();
        p.setHeadless(true);
        p.setDevice(std::make_unique<eng::FixedDevice>("en"));
        p.setGraphics(std::make_unique<eng::RendererGraphics>(*_renderer));
        p.setHost(std::make_unique<eng::RecordingHost>());
        p.setAudio(std::make_unique<eng::NullAudioEngine>());
        // By default the worker a window has: encoding and saving go on off the frame thread.
        p.setWorker(std::make_unique<eng::ThreadWorker>(lockstep));
        p.setSettings(std::make_unique<eng::FileSettingsStore>(_data.string() + "/settings.json"));
        eng::stage().setFrameSize({static_cast<float>(_w), static_cast<float>(_h)});
        eng::stage().setApplication(&_app);
    }

    bool launch() { return eng::stage().launch(); }

    void close() {
        if (!_renderer) return;
        eng::Stage::reset();
        eng::textureCache().clear();
        eng::platform().reset();
        _renderer.reset();
        _window.close();
        std::error_code ec;
        std::filesystem::remove_all(_data, ec);
    }

    // One pass of the desktop loop: script input due now, the completions of the sound, the worker and
    // the game services, the step.
    void step() {
        _input.tick(now());
        eng::platform().audio().dispatchCompletions();
        eng::platform().worker().dispatchCompletions();
        eng::gameServices().dispatchCompletions();
        eng::stage().step(kDt);
        ++_frames;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            step();
    }
    void seconds(double s) { steps(static_cast<int>(s * 60 + 0.5)); }
    // Frames stepped since launch, and the time the desktop loop gives the script now.
    uint64_t frames() const { return _frames; }
    double now() const { return static_cast<double>(_frames) * kDt; }

    // Plays one script line ("swipe left", "tap 10 20") from this frame on, as `--script` would, and
    // keeps it, timed, so that the game can be replayed in a window.
    void say(const std::string& what) {
        char at[32];
        std::snprintf(at, sizeof at, "at %.6f ", now());
        std::string line = at + what + "\n";
        std::string error;
        if (auto events = eng::parseScript(line, error)) _input.add(std::move(*events));
        _script += line;
    }
    // No gesture of the script is under way.
    bool inputIdle() const { return _input.finished(); }
    const std::string& script() const { return _script; }

    MainScene* scene() const { return dynamic_cast<MainScene*>(eng::stage().scene()); }
    BoardNode* board() const {
        auto* s = scene();
        auto* play = s ? s->getPlayLayer() : nullptr;
        return play ? play->getBoardNode() : nullptr;
    }
    CityNode* city() const {
        auto* b = board();
        return b ? b->getCityNode() : nullptr;
    }
    eng::Renderer& renderer() { return *_renderer; }
    int width() const { return _w; }
    int height() const { return _h; }

    static constexpr double kDt = 1.0 / 60;

private:
    int _w, _h;
    eng::GlWindow _window;
    std::unique_ptr<eng::Renderer> _renderer;
    AppDelegate _app;
    std::filesystem::path _data;
    eng::ScriptPlayer _input{{}, {}};
    std::string _script;
    uint64_t _frames = 0;
};

// Plays whole games as a player would, through script lines: starts a game of its city kind from the
// menu, swipes what the bot chooses whenever the board takes a move, waits out the end of a game and
// presses a result screen's button (retry, or the close icon) once the screen has been up a second;
// after the close icon, the finished board's home button.
class Player {
public:
    // The searching player of the server benchmarks (bench/Player.h: games of real length, half of
    // them to 2048), or one of the soak bots.
    enum class Style { Searching, Random };
    Player(Style style, int cityType, int resultButton, uint64_t seed = 1)
        : _style(style), _city(cityType), _resultButton(resultButton), _rng(seed) {}

    void setStyle(Style style) { _style = style; }
    void setResultButton(int id) { _resultButton = id; }
    // Looks at the game and says the next line when it is time to; call once per frame, before it.
    void act(Game& game) {
        if (!game.inputIdle() || game.frames() < _quietUntil) return;
        nlohmann::json r = eng::buildStateReport(game.frames(), game.now());
        int state = r.value("state", 0), front = frontScreen(r);
        bool result = front == 4 || front == 5;
        _resultFrames = result ? _resultFrames + 1 : 0;
        _resultSeen = (_resultSeen || result) && state != 0;
        if (state == 0 && front == 2 && menuSettled(game)) {
            tapButton(game, r, 2, StartButton::BUTTON_BASIC + _city - 1);
        } else if (state == 1 && front == 2 && r.contains("board") &&
                   !r["board"].value("inputLocked", true) && !r["board"].value("gameEnded", false)) {
            static const char* kNames[] = {"swipe left", "swipe right", "swipe up", "swipe down"};
            game.say(kNames[_style == Style::Searching
                                ? static_cast<int>(benchplayer::choose(boardOf(r["board"])))
                                : static_cast<int>(chooseMove(r["board"], BotKind::Random, _rng))]);
            ++_moves;
        } else if (result && _resultFrames > 60) {
            // After a clear the game goes on (its end is still to come); otherwise the chosen button.
            if (front == 5 && tapButton(game, r, front, 3))
                _resultSeen = false;
            else
                tapButton(game, r, front, _resultButton);
        } else if (state == 2 && front == 2 && _resultSeen) {
            // The result screen closed over the finished board: its home button leads to the menu.
            tapButton(game, r, 2, kHomeButton);
        }
    }
    int moves() const { return _moves; }

    // The menu takes taps once its buttons have popped in to their full size.
    static bool menuSettled(const Game& game) {
        BoardNode* board = game.board();
        if (!board || board->getButtons().empty()) return false;
        for (auto& [id, button] : board->getButtons())
            if (button->runningActionCount() > 0) return false;
        return true;
    }

private:
    static rules::Board boardOf(const nlohmann::json& report) {
        rules::Board board;
        for (const auto& t : report.value("tiles", nlohmann::json::array())) {
            rules::Cell c{t.value("x", 0), t.value("y", 0)};
            if (c.isInside() && !board.at(c)) board.add({c, t.value("value", 0)});
        }
        return board;
    }

    // A tap, then a second to let the screens move before anything else.
    bool tapButton(Game& game, const nlohmann::json& r, int screen, int id) {
        for (const auto& b : r["buttons"])
            if (b.value("screen", 0) == screen && b.value("id", 0) == id) {
                game.say("tap " + std::to_string(b["tap"][0].get<float>()) + " " +
                         std::to_string(b["tap"][1].get<float>()));
                _quietUntil = game.frames() + 60;
                return true;
            }
        return false;
    }

    Style _style;
    int _city, _resultButton;
    std::mt19937_64 _rng;
    static constexpr int kHomeButton = 2;
    int _moves = 0;
    int _resultFrames = 0;
    bool _resultSeen = false;
    uint64_t _quietUntil = 0;
};

// Grows the city of `kind` to its end with every reward, fills the board and lights the fireworks.
inline bool buildBusiestScene(Game& game, int kind) {
    BoardNode* board = game.board();
    if (!board) return false;
    board->startButton(kind);
    game.seconds(3);
    CityNode* city = game.city();
    if (!city) return false;
    city->addUpgradeQueue(11);
    game.seconds(11 * 1.8 + 1);
    city->spawnRewardItem(12);
    game.seconds(1);
    // Up to nine vehicles: the city's own, then more of each kind in turn.
    for (int type = RewardData::REWARDTYPE_SCHOOLBUS; city->getVehicleNodes().size() < 9; ++type) {
        if (type > RewardData::REWARDTYPE_ICECREAM) type = RewardData::REWARDTYPE_SCHOOLBUS;
        city->spawnVehicle(static_cast<RewardData::REWARDTYPE>(type));
    }
    if (!city->getLightHouse()) city->spawnLightHouse();
    if (!city->getShipNode()) city->spawnShipNode();
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            if (!board->getDropTileFieldNode(x, y)) board->spawnDropTile(x, y);
    game.scene()->removeLayer(LayerBase::LAYER_LEVELUP);
    game.seconds(1);
    city->playFireWorksNodes();
    // Every burst past its delay and its fade-in, well into its animation.
    game.seconds(1.5);
    return true;
}

} // namespace bench

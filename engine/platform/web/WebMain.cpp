// runMain for the browser. The page hands us a canvas; we draw into it through WebGL (2 when there
// is one, else 1) with the same GLES 2 renderer as the desktop, keep its backing store at CSS size ×
// devicePixelRatio, turn touch, mouse, keys and page visibility into the stage's input and hooks,
// and run the frame loop on requestAnimationFrame in fixed steps of 1/60 s. The writable directory
// is loaded from IndexedDB before the game launches.
#include "engine/platform/Main.h"

#include "engine/core/Application.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Stage.h"
#include "engine/core/Texture.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/GameServices.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SlicedWorker.h"
#include "engine/platform/StateReport.h"
#include "engine/platform/web/FetchHttpClient.h"
#include "engine/platform/web/WebAudioEngine.h"
#include "engine/platform/web/WebBridge.h"
#include "engine/platform/web/WebServices.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererGraphics.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>

namespace eng {
namespace {

constexpr double kFrameTime = 1.0 / 60.0;
// What background work may take of a frame, in milliseconds.
constexpr double kWorkerBudgetMs = 4;
constexpr const char* kCanvas = "#canvas";
constexpr const char* kResourceRoot = "/app";
constexpr const char* kDataDir = "/data";

std::optional<KeyEvent> keyEventFromDom(const EmscriptenKeyboardEvent& k) {
    KeyEvent e;
    e.repeat = k.repeat;
    if (k.shiftKey) e.modifiers |= kModShift;
    if (k.ctrlKey) e.modifiers |= kModCtrl;
    if (k.altKey) e.modifiers |= kModAlt;
    if (k.metaKey) e.modifiers |= kModSuper;
    std::string key = k.key;
    if (key == "Escape" || key == "Backspace" || key == "GoBack" || key == "BrowserBack")
        e.key = Key::Back;
    else if (key == "ArrowLeft")
        e.key = Key::Left;
    else if (key == "ArrowRight")
        e.key = Key::Right;
    else if (key == "ArrowUp")
        e.key = Key::Up;
    else if (key == "ArrowDown")
        e.key = Key::Down;
    else if (key == "Enter")
        e.key = Key::Enter;
    else if (key == " ")
        e.key = Key::Space;
    else if (key == "F11")
        e.key = Key::F11;
    else if (key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]))) {
        e.key = Key::Letter;
        e.letter = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
    } else
        return std::nullopt;
    return e;
}

class Runner {
public:
    Runner(const Options& o, Application& app) : _opt(o), _app(app) {}
    bool setUp();
    void frame();
    void storageLoaded() { _storageReady = true; }
    // More pictures are in the file system: the ones already loaded get their data next frame.
    void filesArrived() { _arrivals = true; }
    // Another tab owns the saves now: this one stops for good (the page says so).
    void storageLost();
    std::string stateJson() const {
        return buildStateReport(_frame, static_cast<double>(_frame) * kFrameTime).dump();
    }
    void backKey();
    // The page is going (closed, reloaded, left, or into the back-forward cache): as the background,
    // where the game saves, in case no visibility change comes first.
    void pageHide() { setBackground(true); }

private:
    // Launched and still this tab's game: input reaches the stage.
    bool live() const { return _launched && !_handedOver; }
    void syncCanvasSize();
    void launch();
    void draw();
    // CSS pixels inside the canvas → frame pixel.
    Vec2 toFrame(double cssX, double cssY) const;
    void pointerDown(int id, Vec2 framePoint);
    void pointerMove(int id, Vec2 framePoint);
    void pointerUp(int id, Vec2 framePoint, bool cancelled = false);
    void setBackground(bool bg);
    void installInput();

    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self);
    static EM_BOOL onVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
    static EM_BOOL onContextLost(int type, const void* reserved, void* self);

    const Options& _opt;
    Application& _app;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE _context = 0;
    std::unique_ptr<Renderer> _renderer;
    DrawList _list;
    uint64_t _frame = 0;
    double _cssWidth = 1, _cssHeight = 1;
    bool _storageReady = false;
    bool _launched = false;
    bool _firstFrameDrawn = false;
    bool _quit = false;
    bool _background = false;
    bool _handedOver = false;
    bool _contextLost = false;
    bool _arrivals = false;
    bool _reshaped = false; // the page has another shape than the one the screens were laid out for
    int _pointer = -1;      // 0 the mouse, 1 a finger
    long _finger = 0;
    double _last = 0, _pending = kFrameTime;
};

Runner* gRunner = nullptr;

bool Runner::setUp() {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = false;
    attrs.depth = false;
    attrs.stencil = false;
    attrs.antialias = false;
    attrs.premultipliedAlpha = false;
    attrs.preserveDrawingBuffer = false;
    attrs.majorVersion = 2;
    _context = emscripten_webgl_create_context(kCanvas, &attrs);
    if (_context <= 0) {
        attrs.majorVersion = 1;
        _context = emscripten_webgl_create_context(kCanvas, &attrs);
    }
    if (_context <= 0) {
        log(LogLevel::Error, "Could not create a WebGL context");
        return false;
    }
    emscripten_webgl_make_context_current(_context);
    log(LogLevel::Info, "WebGL %d", attrs.majorVersion);
    _renderer = std::make_unique<Renderer>();
    if (!_renderer->init()) return false;

    Platform& p = platform();
    p.setDevice(std::make_unique<FixedDevice>(!_opt.lang.empty() ? _opt.lang : browserLanguage()));
    p.setGraphics(std::make_unique<RendererGraphics>(*_renderer));
    p.setHost(std::make_unique<WebHost>());
    p.setAudio(std::make_unique<WebAudioEngine>(kResourceRoot));
    p.setSettings(std::make_unique<FileSettingsStore>(files().writablePath() + kSettingsFileName));
    p.setHttp(std::make_unique<FetchHttpClient>());
    // No threads here: long work (a gallery picture) takes a few milliseconds of each frame.
    p.setWorker(std::make_unique<SlicedWorker>(kWorkerBudgetMs, [] { return emscripten_get_now(); }));
    p.setServicesOptions(_opt.server, _opt.playerName);
    setGameServices(std::make_unique<WebGameServices>());

    Stage& st = stage();
    st.onViewTitle = [](const std::string& title) { emscripten_set_window_title(title.c_str()); };
    syncCanvasSize();
    installInput();
    return true;
}

void Runner::syncCanvasSize() {
    double w = 0, h = 0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    if (w < 1 || h < 1) return;
    _cssWidth = w, _cssHeight = h;
    double dpr = emscripten_get_device_pixel_ratio();
    // The page picks the picture set by the same rounding, so both agree on the frame height.
    int pw = std::max(1, static_cast<int>(std::lround(w * dpr)));
    int ph = std::max(1, static_cast<int>(std::lround(h * dpr)));
    Size frame{static_cast<float>(pw), static_cast<float>(ph)};
    Stage& st = stage();
    if (_launched) {
        // Screens are laid out once, for the shape of the frame at launch. Another shape is laid out
        // as a fresh load at that size would be: the page starts again (the game in progress comes
        // back), and until then the frame keeps its shape. The same shape is only drawn sharper.
        Size was = Stage::visibleSizeFor(st.frameSize(), st.designResolution());
        Size now = Stage::visibleSizeFor(frame, st.designResolution());
        bool reshaped = std::fabs(was.width - now.width) > 0.5f || std::fabs(was.height - now.height) > 0.5f;
        if (reshaped != _reshaped) {
            _reshaped = reshaped;
            slidetown_layout_outdated(reshaped ? 1 : 0);
        }
        if (reshaped) return;
    }
    if (frame == st.frameSize()) return;
    int cw = 0, ch = 0;
    emscripten_get_canvas_element_size(kCanvas, &cw, &ch);
    if (cw != pw || ch != ph) emscripten_set_canvas_element_size(kCanvas, pw, ph);
    st.setFrameSize(frame);
}

Vec2 Runner::toFrame(double cssX, double cssY) const {
    Size f = stage().frameSize();
    return {static_cast<float>(cssX * f.width / _cssWidth), static_cast<float>(cssY * f.height / _cssHeight)};
}

void Runner::pointerDown(int id, Vec2 p) {
    if (_pointer >= 0 || !live()) return; // one touch at a time
    Stage& st = stage();
    st.touchBegan(id, st.frameToDesign(p));
    if (st.touchInProgress()) _pointer = id;
}

void Runner::pointerMove(int id, Vec2 p) {
    if (id != _pointer) return;
    stage().touchMoved(id, stage().frameToDesign(p));
}

void Runner::pointerUp(int id, Vec2 p, bool cancelled) {
    if (id != _pointer) return;
    _pointer = -1;
    Stage& st = stage();
    if (cancelled)
        st.touchCancelled(id, st.frameToDesign(p));
    else
        st.touchEnded(id, st.frameToDesign(p));
}

void Runner::setBackground(bool bg) {
    if (bg == _background || (_handedOver && !bg)) return;
    _background = bg;
    if (bg) {
        if (_pointer >= 0) {
            stage().touchCancelled(_pointer, {});
            _pointer = -1;
        }
        if (_launched) stage().enterBackground();
        // The page may be closed from here without another chance to save: work still spread over
        // frames (a finished game's gallery picture) is done now.
        platform().worker().finish();
        slidetown_storage_save_now();
    } else {
        if (_launched) stage().enterForeground();
        _pending = kFrameTime;
        _last = emscripten_get_now();
    }
}

EM_BOOL Runner::onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto* r = static_cast<Runner*>(self);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        Vec2 p = r->toFrame(t.targetX, t.targetY);
        switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
            if (r->_pointer < 0) {
                r->_finger = t.identifier;
                r->pointerDown(1, p);
            }
            break;
        case EMSCRIPTEN_EVENT_TOUCHMOVE:
            if (r->_pointer == 1 && t.identifier == r->_finger) r->pointerMove(1, p);
            break;
        case EMSCRIPTEN_EVENT_TOUCHEND:
            if (r->_pointer == 1 && t.identifier == r->_finger) r->pointerUp(1, p);
            break;
        case EMSCRIPTEN_EVENT_TOUCHCANCEL:
            if (r->_pointer == 1 && t.identifier == r->_finger) r->pointerUp(1, p, true);
            break;
        default:
            break;
        }
    }
    // Handled here: no emulated mouse events, no scrolling or zooming of the page.
    return EM_TRUE;
}

EM_BOOL Runner::onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto* r = static_cast<Runner*>(self);
    Vec2 p = r->toFrame(e->targetX, e->targetY);
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (e->button == 0) r->pointerDown(0, p);
        break;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
        if (e->buttons & 1) r->pointerMove(0, p);
        break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
        if (e->button == 0) r->pointerUp(0, p);
        break;
    case EMSCRIPTEN_EVENT_MOUSELEAVE:
        r->pointerUp(0, p);
        break;
    default:
        break;
    }
    return EM_FALSE;
}

EM_BOOL Runner::onKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    auto* r = static_cast<Runner*>(self);
    auto k = keyEventFromDom(*e);
    if (!k || !r->live()) return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN)
        stage().keyPressed(*k);
    else
        stage().keyReleased(*k);
    // Keep Backspace and the arrows from navigating or scrolling the page.
    return EM_TRUE;
}

EM_BOOL Runner::onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    static_cast<Runner*>(self)->setBackground(e->hidden != 0);
    return EM_FALSE;
}

// Every picture on the GPU goes with the context. The page starts the game again once the browser
// restores it (page.js); until then the game data is saved, so nothing recorded is lost.
EM_BOOL Runner::onContextLost(int, const void*, void* self) {
    log(LogLevel::Warning, "The WebGL context was lost");
    // Nothing drawn from here on: the objects of the lost context would only fail in a restored one.
    static_cast<Runner*>(self)->_contextLost = true;
    slidetown_storage_save_now();
    return EM_TRUE;
}

void Runner::installInput() {
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(kCanvas, this, EM_TRUE, onMouse);
    emscripten_set_mouseleave_callback(kCanvas, this, EM_TRUE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, onVisibility);
    emscripten_set_webglcontextlost_callback(kCanvas, this, EM_FALSE,
                                             reinterpret_cast<em_webgl_context_callback>(onContextLost));
}

void Runner::storageLost() {
    setBackground(true);
    _handedOver = true;
}

void Runner::backKey() {
    if (!live()) return;
    KeyEvent e;
    e.key = Key::Back;
    stage().keyPressed(e);
    stage().keyReleased(e);
}

void Runner::launch() {
    _launched = true;
    stage().setApplication(&_app);
    if (!stage().launch()) log(LogLevel::Warning, "The application reported a failed launch");
    _last = emscripten_get_now();
    _pending = kFrameTime;
}

void Runner::draw() {
    Stage& st = stage();
    Size f = st.frameSize();
    st.buildDrawList(_list);
    _renderer->beginFrame(0, 0, static_cast<int>(f.width), static_cast<int>(f.height), {0, 0, 0, 255});
    _renderer->draw(_list, st.visibleRect());
    if (!_firstFrameDrawn) {
        _firstFrameDrawn = true;
        slidetown_first_frame();
    }
    _renderer->uploadAhead();
}

void Runner::frame() {
    if (_handedOver) return;
    syncCanvasSize();
    if (!_launched) {
        if (!_storageReady) return;
        launch();
    }
    double now = emscripten_get_now();
    _pending += (now - _last) / 1000.0;
    _last = now;
    // Fixed steps; after a stall (a hidden tab, a debugger) drop the backlog rather than race.
    if (_pending > 0.25) _pending = kFrameTime;
    if (_arrivals) {
        _arrivals = false;
        textureCache().takeArrivals();
    }
    // Background work first, as on the desktop: a picture drawn in the last frame is read back here.
    platform().worker().dispatchCompletions();
    int steps = 0;
    while (_pending >= kFrameTime) {
        _pending -= kFrameTime;
        platform().audio().dispatchCompletions();
        gameServices().dispatchCompletions();
        stage().step(kFrameTime);
        ++_frame;
        ++steps;
    }
    if (steps > 0 && !_contextLost) draw();
    if (stage().hasEnded() && !_quit) {
        // The quit question was confirmed: save, stop the loop, let the page take over.
        _quit = true;
        platform().worker().finish();
        slidetown_storage_save_now();
        emscripten_pause_main_loop();
        slidetown_quit();
    }
}

void frameThunk() {
    if (gRunner) gRunner->frame();
}

} // namespace

int runMain(int argc, char** argv, Application& app) {
    // Each line goes to the console method of its level, so the browser can filter them.
    setLogWriter([](LogLevel level, const char* line) { slidetown_console(static_cast<int>(level), line); });
    // The page passes only the options a player may set in the address (language, seed, verbose).
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string error;
    auto opt = parseCommandLine(args, error);
    if (!opt) {
        log(LogLevel::Warning, "Ignoring the page's options: %s", error.c_str());
        opt = Options{};
    }
    if (opt->verbose) setLogLevel(LogLevel::Debug);
    static Options options = *opt;

    auto webFiles = std::make_unique<WebFiles>();
    WebFiles& wf = *webFiles;
    setFiles(std::move(webFiles));
    files().setResourceRoot(kResourceRoot);
    files().setWritablePath(kDataDir);
    wf.loadStreamedList(std::string(kResourceRoot) + "/streamed.txt");
    wf.loadStreamedList(std::string(kResourceRoot) + "/arriving.txt");

    random().seed(options.seed ? *options.seed : std::random_device{}());

    static Runner runner(options, app);
    if (!runner.setUp()) return 1;
    gRunner = &runner;
    slidetown_storage_mount(kDataDir);
    // Never returns: the browser calls frameThunk on every animation frame, and main's locals (the
    // application) stay alive.
    emscripten_set_main_loop(frameThunk, 0, 1);
    return 0;
}

} // namespace eng

extern "C" {

EMSCRIPTEN_KEEPALIVE void slidetown_storage_loaded(int ok) {
    if (!ok) eng::log(eng::LogLevel::Warning, "Game data could not be loaded; starting fresh");
    if (eng::gRunner) eng::gRunner->storageLoaded();
}

EMSCRIPTEN_KEEPALIVE void slidetown_files_arrived() {
    if (eng::gRunner) eng::gRunner->filesArrived();
}

EMSCRIPTEN_KEEPALIVE void slidetown_storage_lost() {
    if (eng::gRunner) eng::gRunner->storageLost();
}

// The state report (the same JSON as a script's dump), for the page and its tests.
EMSCRIPTEN_KEEPALIVE const char* slidetown_state() {
    static std::string json;
    json = eng::gRunner ? eng::gRunner->stateJson() : std::string("{}");
    return json.c_str();
}

EMSCRIPTEN_KEEPALIVE void slidetown_page_hide() {
    if (eng::gRunner) eng::gRunner->pageHide();
}

// The quads of pictures still on their way left out so far, and those pictures (tests of the
// streaming), as JSON.
EMSCRIPTEN_KEEPALIVE const char* slidetown_arriving_skipped() {
    static std::string json;
    nlohmann::json out = {{"quads", eng::TextureCache::arrivingQuadsSkipped},
                          {"pictures", eng::TextureCache::arrivingPicturesSkipped}};
    json = out.dump();
    return json.c_str();
}

// The browser's back (history navigation) is the game's back key.
EMSCRIPTEN_KEEPALIVE void slidetown_back_key() {
    if (eng::gRunner) eng::gRunner->backKey();
}
}

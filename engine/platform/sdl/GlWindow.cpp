#include "engine/platform/sdl/GlWindow.h"

#include "engine/core/Files.h"
#include "engine/core/Image.h"
#include "engine/core/Log.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

namespace eng {

GlWindow::~GlWindow() {
    close();
}

namespace {

// The GL driver is loaded once, for the life of the process, on a thread of its own: unloading it at
// exit gains nothing, and it turns the caches Mesa keeps into leaks in the eyes of sanitizer builds.
std::thread gDriverLoader;
bool gDriverRequested = false;

void setAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The frames are drawn in order, opaque, and without depth or stencil tests: a window that holds
    // no alpha, depth or stencil is less for the driver to set up, fill and present.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// The window's size in screen units: the configured one, or 9:16 at 85 % of the display height.
void plannedWindowSize(const GlWindow::Config& config, int& w, int& h) {
    w = config.width, h = config.height;
    if (w > 0 && h > 0) return;
    SDL_Rect usable{0, 0, 1280, 720};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    h = std::max(480, static_cast<int>(std::lround(usable.h * 0.85)));
    w = static_cast<int>(std::lround(h * 9.0 / 16.0));
}

// The window's icon from its file; a file that cannot be read or decoded is logged and left out.
std::optional<Image> readIcon(const std::string& file) {
    auto data = files().readFile(file, 8u << 20);
    if (!data) {
        log(LogLevel::Warning, "Could not read the window icon %s", file.c_str());
        return std::nullopt;
    }
    return decodeImage(*data, file); // logs what is wrong with it
}

} // namespace

bool GlWindow::prepare(const Config& config) {
    if (gDriverRequested) return true;
    if (config.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Touches and mouse stay apart: each reaches the stage once.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (!config.appId.empty()) {
        SDL_SetHint(SDL_HINT_APP_NAME, config.appId.c_str());
        // SDL 2.26 reads the X11 window class and the Wayland app id only from the environment.
        // A value the user set is kept.
        ::setenv("SDL_VIDEO_X11_WMCLASS", config.appId.c_str(), 0);
        ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", config.appId.c_str(), 0);
    }
    // No X11 or Wayland to talk to (and no driver chosen by hand): say so before SDL tries them.
    _noDisplay = !config.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
                 !std::getenv("SDL_VIDEODRIVER");
    if (_noDisplay) return false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            _noDisplay = !config.headless;
            if (!_noDisplay) log(LogLevel::Error, "Could not start the video system: %s", SDL_GetError());
            return false;
        }
    }
    // Without a display SDL falls back to its offscreen driver, and the game would run unseen.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!config.headless &&
        (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        _noDisplay = true;
        return false;
    }
    // Nothing else touches SDL's video state until open() has waited for this thread.
    gDriverRequested = true;
    gDriverLoader = std::thread([] {
        SDL_GL_LoadLibrary(nullptr);
        setAttributes();
        // SDL keeps its error text per thread; a thread it did not start frees it itself.
        SDL_TLSCleanup();
    });
    return true;
}

Size GlWindow::plannedDrawableSize(const Config& config) const {
    int w = 0, h = 0;
    plannedWindowSize(config, w, h);
    // Where the desktop scales windows, the display mode counts pixels and the bounds screen units.
    float scale = 1;
    SDL_Rect bounds{};
    SDL_DisplayMode mode{};
    if (!config.headless && SDL_GetDisplayBounds(0, &bounds) == 0 &&
        SDL_GetDesktopDisplayMode(0, &mode) == 0 && bounds.w > 0 && mode.w > bounds.w)
        scale = static_cast<float>(mode.w) / static_cast<float>(bounds.w);
    return {std::floor(static_cast<float>(w) * scale), std::floor(static_cast<float>(h) * scale)};
}

bool GlWindow::open(const Config& config) {
    if (!prepare(config)) return false;
    // The icon is read and decoded while the driver is still loading.
    std::optional<Image> icon;
    if (!config.headless && !config.iconFile.empty()) icon = readIcon(config.iconFile);
    if (gDriverLoader.joinable()) gDriverLoader.join();
    setAttributes();
    int w = 0, h = 0;
    plannedWindowSize(config, w, h);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!config.headless) flags |= SDL_WINDOW_RESIZABLE;
    _window =
        SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!_window) {
        log(LogLevel::Error, "Could not open a window: %s", SDL_GetError());
        close();
        return false;
    }
    if (!config.headless) SDL_SetWindowMinimumSize(_window, 180, 320);
    // Given to the window once the first frame is on screen (showIcon): 0.5-1.5 ms under Xvfb.
    if (icon) {
        _icon = std::make_unique<Image>(std::move(*icon));
        _iconFile = config.iconFile;
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        log(LogLevel::Error, "Could not create a GLES 2 context: %s", SDL_GetError());
        close();
        return false;
    }
    SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
    _vsync = config.vsync && !config.headless && SDL_GL_SetSwapInterval(1) == 0;
    if (!_vsync) SDL_GL_SetSwapInterval(0);
    return true;
}

void GlWindow::setIcon(Image& image, const std::string& file) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height,
                                                              32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        log(LogLevel::Warning, "Could not use the window icon %s: %s", file.c_str(), SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(_window, surface);
    SDL_FreeSurface(surface);
}

void GlWindow::close() {
    _icon.reset();
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    _context = nullptr;
    if (_window) SDL_DestroyWindow(_window);
    _window = nullptr;
    // A window prepared but never opened: the driver's loading ends before anything else happens.
    if (gDriverLoader.joinable()) gDriverLoader.join();
    // SDL video stays up with the pinned GL library until the process ends.
}

Size GlWindow::drawableSize() const {
    int w = 0, h = 0;
    if (_window) SDL_GL_GetDrawableSize(_window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Size GlWindow::windowSize() const {
    int w = 0, h = 0;
    if (_window) SDL_GetWindowSize(_window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void GlWindow::setTitle(const std::string& title) {
    if (_window) SDL_SetWindowTitle(_window, title.c_str());
}

void GlWindow::toggleFullscreen() {
    if (!_window) return;
    bool leaving = isFullscreen();
    if (!leaving) SDL_GetWindowSize(_window, &_windowedW, &_windowedH);
    if (SDL_SetWindowFullscreen(_window, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        log(LogLevel::Warning, "Could not change the full-screen mode: %s", SDL_GetError());
        return;
    }
    // Without a window manager nothing gives the window its old size back.
    if (leaving && _windowedW > 0 && _windowedH > 0) SDL_SetWindowSize(_window, _windowedW, _windowedH);
}

bool GlWindow::isFullscreen() const {
    return _window && (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void GlWindow::swap() {
    if (_window) SDL_GL_SwapWindow(_window);
}

void GlWindow::showIcon() {
    if (_window && _icon) setIcon(*_icon, _iconFile);
    _icon.reset();
}

} // namespace eng

// System libraries under SDL's desktop drivers keep process-long allocations they never free (the
// D-Bus connection, X and ALSA configuration caches); sanitizer builds must not count them as ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libasound.so\n"
           "leak:libpulse\n";
}

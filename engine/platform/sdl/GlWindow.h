// A window with a GLES 2 context through SDL2, also in headless runs, where SDL's offscreen video
// driver gives a real context through EGL with no display.
#pragma once

#include "engine/core/Math.h"

#include <memory>
#include <string>

struct SDL_Window;

// The desktop entry id; the window class, the Wayland app id and SDL's app name all carry it, so the
// desktop matches the window to its entry and icon. The build passes the id of the installed files.
#ifndef SLIDETOWN_APP_ID
#define SLIDETOWN_APP_ID "org.slidetown.Slidetown"
#endif

namespace eng {

struct Image;

class GlWindow {
public:
    struct Config {
        bool headless = false;
        int width = 0, height = 0; // window size in screen units; 0: 9:16 at 85 % of the display height
        std::string title = "Slidetown";
        std::string appId = SLIDETOWN_APP_ID;
        // A PNG or JPEG for the window's icon (task bars, window switchers); empty or headless: none.
        std::string iconFile;
        bool vsync = true;
    };

    GlWindow() = default;
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // Starts SDL video and begins loading the GL driver on a thread of its own (the slow part of
    // opening a window), so that other work can go on meanwhile; false (logged) on failure. Without
    // --headless a run with no display fails too, without a log line: see noDisplay(). open() does
    // this when it has not been done.
    bool prepare(const Config& config);
    // The drawable size, in pixels, that open() will give the window (after prepare()).
    Size plannedDrawableSize(const Config& config) const;
    // Opens the window once the GL driver is loaded; false (logged) on failure, as for prepare().
    bool open(const Config& config);
    // True after open() failed because a window was asked for and there is no display to show it.
    bool noDisplay() const { return _noDisplay; }
    void close();
    bool isOpen() const { return _window != nullptr; }

    SDL_Window* window() const { return _window; }
    // Pixels of the drawing surface (more than the window size on high-DPI screens).
    Size drawableSize() const;
    Size windowSize() const;
    void setTitle(const std::string& title);
    // Between a window and the whole screen (the desktop's resolution is kept).
    void toggleFullscreen();
    bool isFullscreen() const;
    void swap();
    // Gives the window the icon open() read, which the first frame does not wait for.
    void showIcon();
    bool vsync() const { return _vsync; }

private:
    // Sets the picture (read from `file`) as the window's icon.
    void setIcon(Image& image, const std::string& file);

    SDL_Window* _window = nullptr;
    std::unique_ptr<Image> _icon; // read by open(), until showIcon()
    std::string _iconFile;
    bool _noDisplay = false;
    void* _context = nullptr;
    bool _vsync = false;
    int _windowedW = 0, _windowedH = 0; // the size to return to from full screen
};

} // namespace eng

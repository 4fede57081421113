// A window with a GLES 2 context through SDL2, also in headless runs, where SDL's offscreen video
// driver gives a real context through EGL with no display.
#pragma once

#include "engine/core/Math.h"

#include <string>

struct SDL_Window;

namespace eng {

class GlWindow {
public:
    struct Config {
        bool headless = false;
        int width = 0, height = 0; // window size in screen units; 0: 9:16 at 85 % of the display height
        std::string title = "Slidetown";
        bool vsync = true;
    };

    GlWindow() = default;
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // Initialises SDL video and opens the window; false (logged) on failure.
    bool open(const Config& config);
    void close();
    bool isOpen() const { return _window != nullptr; }

    SDL_Window* window() const { return _window; }
    // Pixels of the drawing surface (more than the window size on high-DPI screens).
    Size drawableSize() const;
    Size windowSize() const;
    void setTitle(const std::string& title);
    void swap();
    bool vsync() const { return _vsync; }

private:
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _vsync = false;
};

} // namespace eng

// Shared helpers of the platform tests: one headless GL context for the whole test binary, a
// scratch directory per test, and a log catcher.
#pragma once

#include "engine/core/Files.h"
#include "engine/core/Image.h"
#include "engine/core/Log.h"
#include "engine/platform/sdl/GlWindow.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace test {

// The offscreen window and renderer, made on first use and kept for the process.
inline eng::Renderer& gl() {
    struct Context {
        eng::GlWindow window;
        eng::Renderer renderer;
    };
    static Context* ctx = [] {
        auto* c = new Context();
        eng::GlWindow::Config cfg;
        cfg.headless = true;
        cfg.width = cfg.height = 16;
        if (!c->window.open(cfg) || !c->renderer.init()) ADD_FAILURE() << "no headless GL context";
        return c;
    }();
    return ctx->renderer;
}

// A fresh empty directory under the system's temporary directory, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
        for (char& c : name)
            if (c == '/') c = '_';
        _path =
            std::filesystem::temp_directory_path() / ("slidetown-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    std::string file(const std::string& name) const { return (_path / name).string(); }
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Collects log lines while alive and keeps them off stderr.
class LogCatcher {
public:
    LogCatcher() {
        eng::setLogQuiet(true);
        eng::setLogSink([this](eng::LogLevel, const std::string& line) { lines.push_back(line); });
    }
    ~LogCatcher() {
        eng::setLogSink({});
        eng::setLogQuiet(false);
    }
    bool contains(const std::string& part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
};

inline std::string pixelString(const eng::Image& img, int x, int y) {
    const uint8_t* p = img.at(x, y);
    return "(" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
           std::to_string(p[3]) + ")";
}

// Each channel within `tol` of the expected value.
inline ::testing::AssertionResult pixelNear(const eng::Image& img, int x, int y, eng::Color4B want,
                                            int tol = 2) {
    const uint8_t* p = img.at(x, y);
    const int w[4] = {want.r, want.g, want.b, want.a};
    for (int c = 0; c < 4; ++c)
        if (std::abs(p[c] - w[c]) > tol)
            return ::testing::AssertionFailure()
                   << "pixel (" << x << "," << y << ") is " << pixelString(img, x, y) << ", want (" << w[0]
                   << "," << w[1] << "," << w[2] << "," << w[3] << ")";
    return ::testing::AssertionSuccess();
}

} // namespace test

#pragma once

// Helpers for the screen tests: plain pictures written into the fixture's small resource set.

#include "engine/core/Files.h"
#include "engine/core/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

// A plain opaque picture of w × h pixels as `name` under <root>/res/SD.
inline void addTestPicture(const std::filesystem::path& root, const std::string& name, int w, int h) {
    eng::Image img = eng::Image::blank(w, h);
    for (size_t i = 3; i < img.pixels.size(); i += 4)
        img.pixels[i] = 255;
    auto path = root / "res" / "SD" / name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(eng::files().writeFileAtomic(path.string(), eng::encodePng(img)));
}

inline void addTestPictures(const std::filesystem::path& root, std::initializer_list<const char*> names,
                            int w = 40, int h = 40) {
    for (const char* n : names)
        addTestPicture(root, n, w, h);
}

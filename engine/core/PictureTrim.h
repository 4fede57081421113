// The part of a picture an atlas page keeps: the smallest rectangle holding every pixel that is not
// fully transparent, one pixel wider on each side where the picture allows (the whole picture when
// nothing is visible). Header-only and standard library only, so that the picture generator writes the
// same boxes into the picture manifest as the atlas cuts at run time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace eng {

struct TrimBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// `rgba`: width × height pixels of straight or premultiplied RGBA, rows top to bottom, no padding.
// Only the transparent margins are scanned, from the outside in.
inline TrimBox visibleBox(const uint8_t* rgba, int width, int height) {
    auto alpha = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; };
    auto rowVisible = [&](int y) {
        for (int x = 0; x < width; ++x)
            if (alpha(x, y)) return true;
        return false;
    };
    int y0 = 0, y1 = height;
    while (y0 < y1 && !rowVisible(y0))
        ++y0;
    if (y0 == y1) return {0, 0, width, height};
    while (!rowVisible(y1 - 1))
        --y1;
    int x0 = width, x1 = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < x0; ++x)
            if (alpha(x, y)) {
                x0 = x;
                break;
            }
        for (int x = width - 1; x >= x1; --x)
            if (alpha(x, y)) {
                x1 = x + 1;
                break;
            }
    }
    return {std::max(0, x0 - 1), std::max(0, y0 - 1), std::min(width, x1 + 1), std::min(height, y1 + 1)};
}

} // namespace eng

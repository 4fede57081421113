// TrueType text rasterised on the CPU with stb_truetype: UTF-8 in, an alpha mask out. Fonts are
// loaded once per file and shared.
#pragma once

#include "engine/core/Image.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// A single-channel picture (0–255 coverage), rows top to bottom.
struct Mask {
    int width = 0, height = 0;
    std::vector<uint8_t> data;
    uint8_t& at(int x, int y) { return data[static_cast<size_t>(y) * width + x]; }
    uint8_t at(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
};

class Font {
public:
    // Null (and a log line) when the file is missing, empty or not a font.
    static std::shared_ptr<Font> load(const std::string& name);
    ~Font();

    struct Layout {
        std::vector<std::u32string> lines;
        std::vector<float> lineWidths; // pixels
        float lineHeight = 0;          // pixels, spacing included
        float ascent = 0;              // pixels
        float width = 0;               // widest line
        float height = 0;              // all lines
    };
    // Breaks text into lines at '\n' and, when maxWidth > 0, wraps at spaces (or between letters when
    // one word is wider than the box). Sizes in pixels.
    Layout layout(const std::string& utf8, float pixelSize, float maxWidth, float extraLineSpacing) const;
    // Draws a layout into a mask of the given size with the given alignment.
    void render(const Layout& l, float pixelSize, Mask& into, HAlign h, VAlign v, int padX, int padY) const;

    float advance(char32_t a, char32_t b, float pixelSize) const;

private:
    Font() = default;
    std::string _data;
    std::unique_ptr<struct FontInfo> _info;
};

std::u32string utf8ToUtf32(const std::string& s);

} // namespace eng

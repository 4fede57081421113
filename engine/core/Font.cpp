/*
 * Loads TrueType fonts, breaks text into lines and draws them as coverage into a mask. Font::load
 * shares one Font per file for as long as someone holds it. Text is first measured by layout,
 * whose result is then handed to render; both must get the same pixelSize, because render uses the
 * stored widths and heights to align. Both step through a line with advance, so drawn and measured
 * widths agree.
 */
#include "engine/core/Font.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <map>

namespace eng {

struct FontInfo {
    stbtt_fontinfo info;
};

// Decodes by the lead byte's top bits, then adds six bits from each continuation byte. For C3 A9
// the lead gives 3, and (3 << 6) | 0x29 is 0xE9, é. Malformed input is dropped without an error or
// a replacement character.
std::u32string utf8ToUtf32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int n;
        if (c < 0x80)
            cp = c, n = 1;
        else if ((c >> 5) == 6)
            cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14)
            cp = c & 0x0F, n = 3;
        else if ((c >> 3) == 30)
            cp = c & 0x07, n = 4;
        else {
            ++i; // stray byte: skip it
            continue;
        }
        // A sequence that runs past the end of the string stops the conversion, and the bytes left
        // are dropped.
        if (i + n > s.size()) break;
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // After a bad continuation byte only the lead byte is skipped, so the bytes behind it get
        // their own chance: C3 41 still yields 'A'.
        i += ok ? n : 1;
        if (ok) out.push_back(cp);
    }
    return out;
}

std::shared_ptr<Font> Font::load(const std::string& name) {
    // Weak pointers let a font be freed when its last user lets go; the next load finds the entry
    // expired and reads the file again. The key is the resolved path, so two names for one file
    // share a font.
    static std::map<std::string, std::weak_ptr<Font>> cache;
    std::string path = files().fullPathForFilename(name);
    if (path.empty()) {
        log(LogLevel::Warning, "Font not found: %s", name.c_str());
        return nullptr;
    }
    if (auto hit = cache[path].lock()) return hit;
    auto data = files().readFile(path, 32u << 20);
    // The header alone of a TrueType file takes 12 bytes, and stb_truetype checks no lengths while
    // reading it.
    if (!data || data->size() < 12) {
        log(LogLevel::Warning, "Font unreadable or empty: %s", path.c_str());
        return nullptr;
    }
    std::shared_ptr<Font> f(new Font());
    // stb_truetype keeps a pointer into these bytes instead of copying them, so _data must stay
    // unchanged for as long as _info is used.
    f->_data = std::move(*data);
    f->_info = std::make_unique<FontInfo>();
    auto* bytes = reinterpret_cast<const unsigned char*>(f->_data.data());
    int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
    if (offset < 0 || !stbtt_InitFont(&f->_info->info, bytes, offset)) {
        log(LogLevel::Warning, "Not a TrueType font: %s", path.c_str());
        return nullptr;
    }
    cache[path] = f;
    return f;
}

Font::~Font() = default;

// The distance from the start of `a` to the start of the next letter, kerning towards `b`
// included. Zero for `b` means that `a` ends the line. pixelSize is the size of the em square, not
// the height of a letter.
float Font::advance(char32_t a, char32_t b, float pixelSize) const {
    const stbtt_fontinfo* fi = &_info->info;
    float scale = stbtt_ScaleForMappingEmToPixels(fi, pixelSize);
    int adv, lsb;
    stbtt_GetCodepointHMetrics(fi, static_cast<int>(a), &adv, &lsb);
    float w = adv * scale;
    if (b) w += stbtt_GetCodepointKernAdvance(fi, static_cast<int>(a), static_cast<int>(b)) * scale;
    return w;
}

Font::Layout Font::layout(const std::string& utf8, float pixelSize, float maxWidth,
                          float extraLineSpacing) const {
    Layout l;
    const stbtt_fontinfo* fi = &_info->info;
    float scale = stbtt_ScaleForMappingEmToPixels(fi, pixelSize);
    int asc, desc, gap;
    stbtt_GetFontVMetrics(fi, &asc, &desc, &gap);
    l.ascent = asc * scale;
    // `desc` is negative below the baseline, so subtracting it adds the depth under the line.
    l.lineHeight = (asc - desc + gap) * scale + extraLineSpacing;

    auto measure = [&](const std::u32string& s) {
        float w = 0;
        for (size_t i = 0; i < s.size(); ++i)
            w += advance(s[i], i + 1 < s.size() ? s[i + 1] : 0, pixelSize);
        return w;
    };

    std::u32string text = utf8ToUtf32(utf8);
    std::u32string para;
    // Turns one paragraph into one or more lines. An empty paragraph still gives one empty line,
    // so blank lines in the text keep their height.
    auto flushParagraph = [&](const std::u32string& p) {
        if (maxWidth <= 0) {
            l.lines.push_back(p);
            return;
        }
        std::u32string line;
        size_t i = 0;
        while (i < p.size()) {
            // Next word including its trailing space.
            size_t j = i;
            while (j < p.size() && p[j] != U' ')
                ++j;
            while (j < p.size() && p[j] == U' ')
                ++j;
            std::u32string word = p.substr(i, j - i);
            std::u32string trial = line + word;
            std::u32string trimmed = trial;
            while (!trimmed.empty() && trimmed.back() == U' ')
                trimmed.pop_back();
            // Trailing spaces are left out of the measure, so a space may hang over the edge. With
            // letters and spaces 10 wide and a box of 50, "ab cd " fits as 50; adding "ef" makes
            // 80, so "ab cd" is stored and "ef" starts the next line.
            if (measure(trimmed) <= maxWidth || line.empty()) {
                if (line.empty() && measure(trimmed) > maxWidth) {
                    // A word wider than the box breaks between letters (Hangul lines do this too).
                    for (char32_t ch : word) {
                        std::u32string t2 = line + ch;
                        // A non-empty line is required, so each line takes at least one letter
                        // even in a box narrower than that letter. Spaces never cause a break,
                        // since they are trimmed at the end.
                        if (!line.empty() && measure(t2) > maxWidth && ch != U' ') {
                            l.lines.push_back(line);
                            line.clear();
                        }
                        line.push_back(ch);
                    }
                } else {
                    line = trial;
                }
            } else {
                while (!line.empty() && line.back() == U' ')
                    line.pop_back();
                l.lines.push_back(line);
                line = word;
            }
            i = j;
        }
        while (!line.empty() && line.back() == U' ')
            line.pop_back();
        l.lines.push_back(line);
    };
    for (char32_t c : text) {
        if (c == U'\n') {
            flushParagraph(para);
            para.clear();
        } else if (c != U'\r') {
            para.push_back(c);
        }
    }
    // The last paragraph has no '\n' behind it. Empty text also passes here, so a layout has at
    // least one line.
    flushParagraph(para);

    for (auto& line : l.lines) {
        float w = measure(line);
        l.lineWidths.push_back(w);
        l.width = std::max(l.width, w);
    }
    // The last line counts only from ascent to descent, without spacing below it. Three lines at a
    // lineHeight of 30 with 24 from ascent to descent give 2 * 30 + 24 = 84.
    l.height = l.lines.empty() ? 0 : l.lineHeight * (l.lines.size() - 1) + (asc - desc) * scale;
    return l;
}

void Font::render(const Layout& l, float pixelSize, Mask& into, HAlign h, VAlign v, int padX,
                  int padY) const {
    const stbtt_fontinfo* fi = &_info->info;
    float scale = stbtt_ScaleForMappingEmToPixels(fi, pixelSize);
    float innerW = static_cast<float>(into.width - 2 * padX),
          innerH = static_cast<float>(into.height - 2 * padY);
    // Negative when the text is taller than the space; what falls outside the mask is clipped
    // pixel by pixel below.
    float top = padY + (v == VAlign::Top      ? 0
                        : v == VAlign::Center ? (innerH - l.height) * 0.5f
                                              : innerH - l.height);
    std::vector<unsigned char> glyph;
    for (size_t li = 0; li < l.lines.size(); ++li) {
        const auto& line = l.lines[li];
        float lw = l.lineWidths[li];
        float x = padX + (h == HAlign::Left ? 0 : h == HAlign::Center ? (innerW - lw) * 0.5f : innerW - lw);
        float baseline = top + l.ascent + l.lineHeight * li;
        for (size_t i = 0; i < line.size(); ++i) {
            int cp = static_cast<int>(line[i]);
            int x0, y0, x1, y1;
            // The fraction of x goes into the glyph's rasterising and the whole part into its
            // place, so letter spacing is not rounded. The baseline is rounded to a whole pixel
            // instead.
            float fx = x - std::floor(x);
            stbtt_GetCodepointBitmapBoxSubpixel(fi, cp, scale, scale, fx, 0, &x0, &y0, &x1, &y1);
            int gw = x1 - x0, gh = y1 - y0;
            if (gw > 0 && gh > 0 && gw < 4096 && gh < 4096) {
                glyph.assign(static_cast<size_t>(gw) * gh, 0);
                stbtt_MakeCodepointBitmapSubpixel(fi, glyph.data(), gw, gh, gw, scale, scale, fx, 0, cp);
                int ox = static_cast<int>(std::floor(x)) + x0,
                    oy = static_cast<int>(std::lround(baseline)) + y0;
                for (int yy = 0; yy < gh; ++yy) {
                    int ty = oy + yy;
                    if (ty < 0 || ty >= into.height) continue;
                    for (int xx = 0; xx < gw; ++xx) {
                        int tx = ox + xx;
                        if (tx < 0 || tx >= into.width) continue;
                        uint8_t& d = into.at(tx, ty);
                        // Neighbouring glyph boxes may overlap, and the larger coverage wins so
                        // that an empty corner does not erase the letter before it.
                        d = std::max(d, glyph[static_cast<size_t>(yy) * gw + xx]);
                    }
                }
            }
            x += advance(line[i], i + 1 < line.size() ? line[i + 1] : 0, pixelSize);
        }
    }
}

} // namespace eng

// The help pages, English and Korean: swipe, merge, the city grows, rewards, and the desktop keys.
#include "Canvas.h"
#include "Draw.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace assetgen {

namespace {

// Captions have at most two lines ('\n' breaks them), so the page keeps one caption size that is
// still readable on the smallest screens, where the page is shown at its design size.
struct HelpText {
    const char* title;
    const char* steps[4];
    const char* goal;
    const char* keys;
};

const HelpText kEnglish{"How to play",
                        {"Swipe to slide\nevery tile", "Equal tiles\nmerge into one",
                         "A new best tile\ngrows the city", "Rewards: cars,\ntrees, a ship..."},
                        "Make 2048 to clear the game!",
                        "Keys: arrows, WASD or hjkl slide\nEsc or Backspace: back"};
const HelpText kKorean{"게임 방법",
                       {"화면을 밀어\n타일을 움직여요", "같은 숫자가 만나면\n하나로 합쳐져요",
                        "최고 숫자가 나오면\n도시가 자라요", "보상: 자동차,\n나무, 배..."},
                       "2048을 만들면 클리어!",
                       "키보드: 방향키, WASD, hjkl로 이동\nEsc, Backspace: 뒤로"};

std::vector<std::string> lines(const char* text) {
    std::vector<std::string> out(1);
    for (const char* c = text; *c; ++c)
        if (*c == '\n')
            out.emplace_back();
        else
            out.back() += *c;
    return out;
}

// The largest size up to `size` at which every line of every text fits `width`.
double fittingSize(cairo_t* cr, std::initializer_list<const char*> texts, double size, double width) {
    double fit = size;
    for (const char* t : texts)
        for (const std::string& line : lines(t))
            fit = std::min(fit, size * width / std::max(1.0, textWidth(cr, line, 0, size)));
    return fit;
}

void drawLines(cairo_t* cr, const char* text, double size, double cx, double firstBaseline, double lineHeight,
               Rgb c) {
    double y = firstBaseline;
    for (const std::string& line : lines(text)) {
        drawText(cr, line, 0, size, cx, y, Align::Centre, c);
        y += lineHeight;
    }
}

void tileWithNumber(cairo_t* cr, double cx, double cy, double t, Rgb c, const char* n) {
    double tint[3] = {c.r, c.g, c.b};
    drawTileAt(cr, cx, cy, t, tint);
    cairo_save(cr);
    cairo_translate(cr, cx + 0.12 * t, cy + 0.05 * t);
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1, -std::tan(25 * M_PI / 180), 0, 1, 0, 0);
    cairo_transform(cr, &m);
    // numbers in a deep shade of their tile, as on the board
    drawText(cr, n, 0, t * 0.5, 0, t * 0.18, Align::Centre, shade(c, 0.25));
    cairo_restore(cr);
}

void arrowRight(cairo_t* cr, double x, double y, double len, Rgb c) {
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + len - 4, y);
    setColor(cr, c);
    cairo_set_line_width(cr, 2.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    polygon(cr, {{x + len, y}, {x + len - 6, y - 4}, {x + len - 6, y + 4}});
    setColor(cr, c);
    cairo_fill(cr);
}

void drawHelp(cairo_t* cr, const ArtEntry& e) {
    const HelpText& t = e.a == 1 ? kKorean : kEnglish;
    const double w = e.width, h = e.height;
    roundedRect(cr, 2, 2, w - 4, h - 4, 16);
    setColor(cr, rgb(226, 150, 40));
    cairo_fill(cr);
    roundedRect(cr, 6, 6, w - 12, h - 12, 12);
    setColor(cr, rgb(255, 250, 240));
    cairo_fill(cr);
    const Rgb ink = rgb(89, 64, 29), accent = rgb(242, 159, 13);
    drawText(cr, t.title, 0, 18, w / 2, 28, Align::Centre, ink);
    // four panels: a picture above a caption of up to two lines, all captions at one size
    const double pw = (w - 30) / 2, ph = 90, top = 37;
    const double caption = fittingSize(cr, {t.steps[0], t.steps[1], t.steps[2], t.steps[3]}, 12, pw - 10),
                 lineHeight = caption * 1.22;
    for (int i = 0; i < 4; ++i) {
        const double x = 10 + (i % 2) * (pw + 10), y = top + (i / 2) * (ph + 6);
        roundedRect(cr, x, y, pw, ph, 8);
        setColor(cr, i % 3 == 0 ? rgb(232, 244, 248) : rgb(240, 248, 232));
        cairo_fill(cr);
        drawText(cr, std::to_string(i + 1), 0, 12, x + 10, y + 15, Align::Centre, accent);
        const double cx = x + pw / 2, cy = y + 30;
        switch (i) {
        case 0:
            tileWithNumber(cr, cx - 24, cy, 24, rgb(224, 205, 173), "2");
            arrowRight(cr, cx - 4, cy - 4, 32, accent);
            // finger
            circle(cr, cx + 14, cy + 10, 6);
            fillOutline(cr, rgb(255, 222, 190), 0.8);
            break;
        case 1:
            // 2 + 2 -> 4, each sign in the gap between two tiles
            tileWithNumber(cr, cx - 44, cy, 20, rgb(224, 205, 173), "2");
            drawText(cr, "+", 0, 15, cx - 27, cy + 5, Align::Centre, ink);
            tileWithNumber(cr, cx - 10, cy, 20, rgb(224, 205, 173), "2");
            arrowRight(cr, cx + 7, cy, 14, accent);
            tileWithNumber(cr, cx + 39, cy, 20, rgb(247, 193, 100), "4");
            break;
        case 2:
            drawBlockAt(cr, cx - 28, cy + 18, 20, 0, 2, 1, false);
            arrowRight(cr, cx - 7, cy + 2, 14, accent);
            drawBlockAt(cr, cx + 30, cy + 18, 20, 0, 8, 2, false);
            break;
        default:
            drawVehicleAt(cr, cx - 30, cy + 12, 42, 4, 3);
            drawDecorationAt(cr, cx, cy + 14, 28, 1, 1);
            drawVehicleAt(cr, cx + 30, cy + 12, 42, 10, 1);
            break;
        }
        const double firstBaseline =
            y + ph - 8 - lineHeight * (static_cast<double>(lines(t.steps[i]).size()) - 1);
        drawLines(cr, t.steps[i], caption, cx, firstBaseline, lineHeight, ink);
    }
    const double goalSize = fittingSize(cr, {t.goal}, 12, w - 24), goalBaseline = top + 2 * ph + 6 + 16;
    drawText(cr, t.goal, 0, goalSize, w / 2, goalBaseline, Align::Centre, rgb(241, 96, 110));
    // the desktop keys on a dark strip along the bottom, two lines
    const double keySize = fittingSize(cr, {t.keys}, 10.5, w - 36), keyLine = keySize * 1.25;
    const double stripTop = goalBaseline + 7, stripBottom = h - 9;
    roundedRect(cr, 12, stripTop, w - 24, stripBottom - stripTop, 8);
    setColor(cr, rgb(89, 64, 29), 0.85);
    cairo_fill(cr);
    const double firstKeys = (stripTop + stripBottom) / 2 - keyLine / 2 + keySize * 0.36;
    drawLines(cr, t.keys, keySize, w / 2, firstKeys, keyLine, rgb(255, 240, 210));
}

} // namespace

bool drawHelpArt(cairo_t* cr, const ArtEntry& e) {
    if (e.art != Art::Help) return false;
    drawHelp(cr, e);
    return true;
}

} // namespace assetgen

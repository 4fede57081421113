// The help pages, English and Korean: swipe, merge, the city grows, rewards, and the desktop keys.
#include "Canvas.h"
#include "Draw.h"

#include <cmath>
#include <string>

namespace assetgen {

namespace {

struct HelpText {
    const char* title;
    const char* steps[4];
    const char* goal;
    const char* keys;
};

const HelpText kEnglish{"How to play",
                        {"Swipe to slide every tile", "Equal tiles merge into one",
                         "Each new best tile grows the city", "Rewards: cars, trees, a ship..."},
                        "Make 2048 to clear the game!",
                        "Desktop: arrows / WASD / hjkl slide   Esc / Backspace: back"};
const HelpText kKorean{"게임 방법",
                       {"화면을 밀어 타일을 움직여요", "같은 숫자가 만나면 합쳐져요",
                        "최고 숫자를 만들 때마다 도시가 자라요", "보상: 자동차, 나무, 배..."},
                       "2048을 만들면 클리어!",
                       "PC: 방향키 / WASD / hjkl 이동   Esc / Backspace 뒤로"};

void tileWithNumber(cairo_t* cr, double cx, double cy, double t, Rgb c, const char* n) {
    double tint[3] = {c.r, c.g, c.b};
    drawTileAt(cr, cx, cy, t, tint);
    cairo_save(cr);
    cairo_translate(cr, cx + 0.12 * t, cy + 0.05 * t);
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1, -std::tan(25 * M_PI / 180), 0, 1, 0, 0);
    cairo_transform(cr, &m);
    drawText(cr, n, 0, t * 0.5, 0, t * 0.18, Align::Centre, Rgb{1, 1, 1}, t * 0.05, rgb(120, 90, 50));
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
    drawText(cr, t.title, 0, 19, w / 2, 30, Align::Centre, ink);
    // four panels
    const double pw = (w - 30) / 2, ph = 96;
    for (int i = 0; i < 4; ++i) {
        const double x = 10 + (i % 2) * (pw + 10), y = 42 + (i / 2) * (ph + 8);
        roundedRect(cr, x, y, pw, ph, 8);
        setColor(cr, i % 3 == 0 ? rgb(232, 244, 248) : rgb(240, 248, 232));
        cairo_fill(cr);
        drawText(cr, std::to_string(i + 1), 0, 12, x + 10, y + 15, Align::Centre, accent);
        const double cx = x + pw / 2, cy = y + 40;
        switch (i) {
        case 0: {
            tileWithNumber(cr, cx - 26, cy, 26, rgb(224, 205, 173), "2");
            arrowRight(cr, cx - 6, cy - 4, 34, accent);
            // finger
            circle(cr, cx + 14, cy + 12, 6);
            fillOutline(cr, rgb(255, 222, 190), 0.8);
            break;
        }
        case 1:
            tileWithNumber(cr, cx - 40, cy, 22, rgb(224, 205, 173), "2");
            drawText(cr, "+", 0, 16, cx - 16, cy + 6, Align::Centre, ink);
            tileWithNumber(cr, cx - 4, cy, 22, rgb(224, 205, 173), "2");
            arrowRight(cr, cx + 10, cy, 14, accent);
            tileWithNumber(cr, cx + 38, cy, 22, rgb(247, 193, 100), "4");
            break;
        case 2:
            drawBlockAt(cr, cx - 28, cy + 22, 22, 0, 2, 1, false);
            arrowRight(cr, cx - 6, cy + 4, 14, accent);
            drawBlockAt(cr, cx + 30, cy + 22, 22, 0, 8, 2, false);
            break;
        default:
            drawVehicleAt(cr, cx - 30, cy + 16, 46, 4, 3);
            drawDecorationAt(cr, cx, cy + 18, 30, 1, 1);
            drawVehicleAt(cr, cx + 30, cy + 16, 46, 10, 1);
            break;
        }
        // caption, shrunk to fit its panel
        double size = 10;
        const double tw = textWidth(cr, t.steps[i], 0, size);
        if (tw > pw - 10) size *= (pw - 10) / tw;
        drawText(cr, t.steps[i], 0, size, cx, y + ph - 12, Align::Centre, ink);
    }
    drawText(cr, t.goal, 0, 12, w / 2, h - 34, Align::Centre, rgb(241, 96, 110));
    double size = 8.5;
    const double tw = textWidth(cr, t.keys, 0, size);
    if (tw > w - 24) size *= (w - 24) / tw;
    roundedRect(cr, 12, h - 26, w - 24, 16, 8);
    setColor(cr, rgb(89, 64, 29), 0.85);
    cairo_fill(cr);
    drawText(cr, t.keys, 0, size, w / 2, h - 15, Align::Centre, rgb(255, 240, 210));
}

} // namespace

bool drawHelpArt(cairo_t* cr, const ArtEntry& e) {
    if (e.art != Art::Help) return false;
    drawHelp(cr, e);
    return true;
}

} // namespace assetgen

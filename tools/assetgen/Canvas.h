// Drawing helpers shared by every picture: colours, paths, isometric boxes and roofs, text through
// FreeType. All coordinates are design units; the generator scales the cairo context to the set.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace assetgen {

struct Rgb {
    double r = 1, g = 1, b = 1;
};

inline constexpr Rgb rgb(int r, int g, int b) {
    return Rgb{r / 255.0, g / 255.0, b / 255.0};
}
Rgb mix(Rgb a, Rgb b, double t);
Rgb shade(Rgb c, double f);   // multiplies towards black (f < 1) or lightens towards white (f > 1)
Rgb lighten(Rgb c, double t); // mixes with white

struct Pt {
    double x = 0, y = 0;
};

// Fixed-seed generator so that every run draws the same pictures.
class Rng {
public:
    explicit Rng(uint32_t seed) : _state(seed * 2654435761u + 12345u) {}
    double next(); // [0, 1)
    double range(double a, double b) { return a + (b - a) * next(); }
    int integer(int a, int b) { return a + static_cast<int>(next() * (b - a + 1)) % (b - a + 1); }

private:
    uint32_t _state;
};

void setColor(cairo_t* cr, Rgb c, double alpha = 1.0);
void polygon(cairo_t* cr, std::initializer_list<Pt> pts);
void polygon(cairo_t* cr, const std::vector<Pt>& pts);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Fills the current path and strokes it with a gentle darker outline.
void fillOutline(cairo_t* cr, Rgb fill, double lineWidth = 0.5, double outlineAlpha = 0.55,
                 double alpha = 1.0);
void fillOnly(cairo_t* cr, Rgb fill, double alpha = 1.0);
void circle(cairo_t* cr, double x, double y, double r);
void ellipse(cairo_t* cr, double x, double y, double rx, double ry);

// Isometric projection: ground x runs up-right, ground y up-left, z up; one ground unit spans `cell`
// across on screen, half that high, and a unit of height rises half a cell (a cube's edges are equal).
struct Iso {
    double ox = 0, oy = 0, cell = 40;
    double zs = 1; // height scale, below 1 only for landmarks that would leave the screen
    Pt p(double x, double y, double z = 0) const {
        return Pt{ox + (x - y) * cell * 0.5, oy - (x + y) * cell * 0.25 - z * cell * 0.5 * zs};
    }
};

struct BoxStyle {
    Rgb top, left, right;
    double outline = 0.45;
};
BoxStyle boxStyle(Rgb base);

// Axis-aligned box from (x, y, z) with size (sx, sy, sz); draws the three visible faces.
void isoBox(cairo_t* cr, const Iso& iso, double x, double y, double z, double sx, double sy, double sz,
            const BoxStyle& s);
// Quad on the left face (x = const), u along y, v along z, both absolute ground values.
void leftQuad(cairo_t* cr, const Iso& iso, double x, double y0, double y1, double z0, double z1);
// Quad on the right face (y = const), u along x.
void rightQuad(cairo_t* cr, const Iso& iso, double y, double x0, double x1, double z0, double z1);
// Quad on a top face (z = const).
void topQuad(cairo_t* cr, const Iso& iso, double z, double x0, double y0, double x1, double y1);
// Window rows on the two visible faces of a box.
void boxWindows(cairo_t* cr, const Iso& iso, double x, double y, double z, double sx, double sy, double sz,
                int rows, double rowHeight, double winW, double winH, Rgb glass, double firstZ = -1);
// Gable roof over a box top at height z; the ridge runs along x when alongX, else along y.
void gableRoof(cairo_t* cr, const Iso& iso, double x, double y, double z, double sx, double sy, double rise,
               bool alongX, Rgb roof, Rgb wall, double overhang = 0.04);
// Hip roof rising to one point (or a short ridge).
void hipRoof(cairo_t* cr, const Iso& iso, double x, double y, double z, double sx, double sy, double rise,
             Rgb roof);
// Vertical cylinder centred at (x, y) of ground radius r from z0 to z1.
void cylinder(cairo_t* cr, const Iso& iso, double x, double y, double r, double z0, double z1, Rgb body,
              bool drawTop = true);
// Cone or dome cap.
void cone(cairo_t* cr, const Iso& iso, double x, double y, double r, double z0, double rise, Rgb c);
void dome(cairo_t* cr, const Iso& iso, double x, double y, double r, double z0, Rgb c);
// Rounded tree crown: a shaded ball at the given screen point.
void ball(cairo_t* cr, double x, double y, double r, Rgb c, double outline = 0.45);
// Ground shadow ellipse.
void groundShadow(cairo_t* cr, const Iso& iso, double x, double y, double r, double alpha = 0.18);

// Text. Font 0 is the bold face (Latin and Hangul), font 1 the pixel face.
enum class Align { Left, Centre, Right };
void setFontFiles(const std::string& bold, const std::string& pixel);
bool fontsAvailable();
// Draws one line with its baseline centre/left/right at (x, y); returns the advance width.
double drawText(cairo_t* cr, const std::string& text, int font, double size, double x, double y, Align align,
                Rgb fill, double outlineWidth = 0, Rgb outline = Rgb{0, 0, 0}, double alpha = 1.0);
double textWidth(cairo_t* cr, const std::string& text, int font, double size);
// The inked part of one line drawn from (0, 0): left and right of the glyphs' outlines, top and
// bottom relative to the baseline (y down).
struct TextInk {
    double left = 0, right = 0, top = 0, bottom = 0;
};
TextInk textInk(cairo_t* cr, const std::string& text, int font, double size);

} // namespace assetgen

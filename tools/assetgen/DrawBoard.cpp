// The board: tile faces, its two slab faces, the buttons that stand on them, the level badge and the
// score plate. The slab's right face carries the 4 x 4 tiles (rows step down by a cell, columns step
// right and half a cell up), its left face the block buttons; tile pictures are near-white because the
// game tints them by value.
#include "Canvas.h"
#include "Draw.h"

#include <cmath>
#include <functional>

namespace assetgen {

namespace {

const Rgb kSlabLeft = rgb(206, 188, 166);
const Rgb kSlabRight = rgb(170, 148, 128);
const Rgb kSlot = rgb(190, 171, 152);
const Rgb kTileEdge = rgb(120, 108, 98);

// A tile cell on the right face: top-left corner, one step along the row (right and up) and one down.
struct Face {
    Pt o, u, v;
    Pt at(double a, double b) const { return Pt{o.x + u.x * a + v.x * b, o.y + u.y * a + v.y * b}; }
    void path(cairo_t* cr, double a0, double b0, double a1, double b1) const {
        polygon(cr, {at(a0, b0), at(a1, b0), at(a1, b1), at(a0, b1)});
    }
};

// Maps the unit square onto a face so glyphs can be drawn flat and come out on the slope.
void pushFace(cairo_t* cr, const Face& f) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, f.u.x, f.u.y, f.v.x, f.v.y, f.o.x, f.o.y);
    cairo_save(cr);
    cairo_transform(cr, &m);
}

constexpr double kTileInset = 0.045; // gap around a tile, as a fraction of the cell side
constexpr double kTileDepth = 0.12;  // how far a tile stands out of the face
constexpr double kTileLift = 0.035;  // the face's top edge lies this far above the tile node's top

// One raised tile whose back face cell has its top-left corner at `o` (y down), side t.
void drawRaisedTile(cairo_t* cr, Pt o, double t, Rgb base) {
    const Face back{o, Pt{t, -t / 2}, Pt{0, t}};
    const double d = kTileDepth * t;
    Face front = back;
    front.o = Pt{o.x + d, o.y + d / 2};
    const double a0 = kTileInset, a1 = 1 - kTileInset;
    // shadow cast onto the slab
    Face shadow = front;
    shadow.o = Pt{front.o.x + 0.03 * t, front.o.y + 0.06 * t};
    shadow.path(cr, a0, a0, a1, a1);
    cairo_set_source_rgba(cr, 0.2, 0.15, 0.1, 0.22);
    cairo_fill(cr);
    // left side and top side of the block
    polygon(cr, {back.at(a0, a0), front.at(a0, a0), front.at(a0, a1), back.at(a0, a1)});
    fillOutline(cr, shade(base, 0.8), 0.4, 0.5);
    polygon(cr, {back.at(a0, a0), back.at(a1, a0), front.at(a1, a0), front.at(a0, a0)});
    fillOutline(cr, lighten(base, 0.5), 0.4, 0.5);
    // front face with a soft vertical gradient and an inner bevel
    front.path(cr, a0, a0, a1, a1);
    const Pt top = front.at(0.5, a0), bottom = front.at(0.5, a1);
    cairo_pattern_t* g = cairo_pattern_create_linear(top.x, top.y - t * 0.25, bottom.x, bottom.y + t * 0.25);
    const Rgb hi = lighten(base, 0.4), lo = shade(base, 0.93);
    cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, kTileEdge, 0.55);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
    front.path(cr, a0 + 0.06, a0 + 0.06, a1 - 0.06, a1 - 0.06);
    setColor(cr, Rgb{1, 1, 1}, 0.6);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
}

// Recessed empty cell on the slab.
void drawSlot(cairo_t* cr, Pt o, double t, Rgb face) {
    const Face f{o, Pt{t, -t / 2}, Pt{0, t}};
    const double a0 = kTileInset * 0.6, a1 = 1 - kTileInset * 0.6;
    f.path(cr, a0, a0, a1, a1);
    fillOnly(cr, face);
    // inner shadow along the top and left edges
    polygon(cr, {f.at(a0, a0), f.at(a1, a0), f.at(a1, a0 + 0.06), f.at(a0 + 0.05, a0 + 0.08),
                 f.at(a0 + 0.05, a1), f.at(a0, a1)});
    fillOnly(cr, shade(face, 0.8), 0.8);
    polygon(cr, {f.at(a0, a1 - 0.03), f.at(a1, a1 - 0.03), f.at(a1, a1), f.at(a0, a1)});
    fillOnly(cr, lighten(face, 0.25), 0.7);
}

void drawTileField(cairo_t* cr, const ArtEntry& e) {
    const double t = kTile;
    // the node is t x t and its picture (2t wide) is centred on it: node top-left is (0, cy - t/2)
    const Pt o{0, e.height / 2 - t / 2 - kTileLift * t};
    if (e.a == 2)
        drawRaisedTile(cr, o, t, rgb(250, 248, 244));
    else
        drawSlot(cr, o, t, e.a == 0 ? shade(kSlot, 0.95) : kSlot);
}

void drawMaskRight(cairo_t* cr, const ArtEntry& e) {
    const double w = e.width, t = kTile, rise = w / 2;
    const double faceH = e.height - rise;
    polygon(cr, {{0, rise}, {w, 0}, {w, faceH}, {0, e.height}});
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, e.height);
    const Rgb hi = lighten(kSlabRight, 0.08), lo = shade(kSlabRight, 0.9);
    cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            drawSlot(cr, Pt{x * t, rise - x * t / 2 + y * t}, t, kSlot);
    // bottom rim under the tile grid and top edge highlight
    polygon(cr, {{0, rise + 4 * t}, {w, 4 * t}, {w, faceH}, {0, e.height}});
    fillOnly(cr, shade(kSlabRight, 0.75));
    cairo_move_to(cr, 0, rise + 0.6);
    cairo_line_to(cr, w, 0.6);
    setColor(cr, lighten(kSlabRight, 0.5), 0.9);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_move_to(cr, 0.5, rise);
    cairo_line_to(cr, 0.5, e.height);
    setColor(cr, lighten(kSlabRight, 0.35), 0.8);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

void drawMaskLeft(cairo_t* cr, const ArtEntry& e) {
    const double w = e.width, drop = w / 2, faceH = e.height - drop;
    polygon(cr, {{0, 0}, {w, drop}, {w, e.height}, {0, faceH}});
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, e.height);
    const Rgb hi = lighten(kSlabLeft, 0.1), lo = shade(kSlabLeft, 0.92);
    cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // faint courses of stone parallel to the top edge
    for (int i = 1; i < 9; ++i) {
        const double y = i * faceH / 9.0;
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, w, y + drop);
    }
    setColor(cr, shade(kSlabLeft, 0.85), 0.35);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
    const double rimH = 4.0;
    polygon(cr, {{0, faceH - rimH}, {w, e.height - rimH}, {w, e.height}, {0, faceH}});
    fillOnly(cr, shade(kSlabLeft, 0.78));
    cairo_move_to(cr, 0, 0.6);
    cairo_line_to(cr, w, drop + 0.6);
    setColor(cr, lighten(kSlabLeft, 0.55), 0.9);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_move_to(cr, w - 0.5, drop);
    cairo_line_to(cr, w - 0.5, e.height);
    setColor(cr, lighten(kSlabLeft, 0.45), 0.9);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

// Block on the left face: front face, top strip and right strip; `pressed` pushes the face back.
void drawBlock(cairo_t* cr, double W, double H, bool pressed) {
    auto P = [H](double x, double yUp) { return Pt{x, H - yUp}; };
    const double fw = 0.8695 * W, push = pressed ? 0.0575 * W : 0;
    const Pt fTL = P(push, 0.954 * H + push / 2), fBL = P(push, 0.318 * H + push / 2);
    const Pt fTR = P(fw + push, 0.636 * H + push / 2), fBR = P(fw + push, push / 2);
    const Pt bTL = P(0.1305 * W, 0.954 * H + 0.065 * W), bTR = P(W, 0.636 * H + 0.065 * W),
             bBR = P(W, 0.065 * W);
    const Rgb base = rgb(246, 246, 246);
    polygon(cr, {fTR, bTR, bBR, fBR});
    fillOutline(cr, shade(base, pressed ? 0.72 : 0.78), 0.5);
    polygon(cr, {fTL, bTL, bTR, fTR});
    fillOutline(cr, Rgb{1, 1, 1}, 0.5);
    polygon(cr, {fTL, fTR, fBR, fBL});
    fillOutline(cr, shade(base, pressed ? 0.88 : 0.97), 0.6);
    // inner bevel
    const double k = 0.06;
    auto lerp = [](Pt a, Pt b, double t) { return Pt{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
    const Pt c{(fTL.x + fBR.x) / 2, (fTL.y + fBR.y) / 2};
    polygon(cr, {lerp(fTL, c, k * 2), lerp(fTR, c, k * 2), lerp(fBR, c, k * 2), lerp(fBL, c, k * 2)});
    setColor(cr, pressed ? shade(base, 0.7) : Rgb{1, 1, 1}, 0.7);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
}

// The block button's front face as a unit-square frame.
Face blockFace(double W, double H) {
    return Face{Pt{0, 0.046 * H}, Pt{0.8695 * W, 0.318 * H}, Pt{0, 0.636 * H}};
}

void glyphGear(cairo_t* cr) {
    const int teeth = 8;
    cairo_new_path(cr);
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = i * M_PI / teeth, a1 = (i + 1) * M_PI / teeth;
        const double r = (i % 2 == 0) ? 0.34 : 0.26;
        cairo_arc(cr, 0.5, 0.5, r, a0 + 0.05, a1 - 0.05);
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, 0.5, 0.5, 0.11, 2 * M_PI, 0);
    cairo_close_path(cr);
}

void glyphHome(cairo_t* cr) {
    cairo_new_path(cr);
    polygon(cr, {{0.5, 0.16},
                 {0.86, 0.48},
                 {0.76, 0.48},
                 {0.76, 0.84},
                 {0.58, 0.84},
                 {0.58, 0.62},
                 {0.42, 0.62},
                 {0.42, 0.84},
                 {0.24, 0.84},
                 {0.24, 0.48},
                 {0.14, 0.48}});
}

// A circular arrow: a thick ring running clockwise from the upper right round to the top, ending in a
// head that sits square on the ring's end and points into the gap.
void glyphRestart(cairo_t* cr) {
    const double cx = 0.5, cy = 0.53, outer = 0.31, inner = 0.18, mid = (outer + inner) / 2;
    const double from = -0.25 * M_PI, to = 1.43 * M_PI;
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, outer, from, to);
    cairo_arc_negative(cr, cx, cy, inner, to, from);
    cairo_close_path(cr);
    const Pt radial{std::cos(to), std::sin(to)}, along{-std::sin(to), std::cos(to)};
    const double half = 0.15, length = 0.2;
    const Pt base{cx + mid * radial.x, cy + mid * radial.y};
    polygon(cr, {{base.x + half * radial.x, base.y + half * radial.y},
                 {base.x + length * along.x, base.y + length * along.y},
                 {base.x - half * radial.x, base.y - half * radial.y}});
}

void glyphTrophy(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, 0.28, 0.18);
    cairo_line_to(cr, 0.72, 0.18);
    cairo_curve_to(cr, 0.72, 0.5, 0.6, 0.58, 0.5, 0.58);
    cairo_curve_to(cr, 0.4, 0.58, 0.28, 0.5, 0.28, 0.18);
    cairo_close_path(cr);
    cairo_rectangle(cr, 0.45, 0.56, 0.1, 0.14);
    cairo_rectangle(cr, 0.32, 0.7, 0.36, 0.1);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0.27, 0.3, 0.1, M_PI * 0.5, M_PI * 1.5);
    cairo_arc_negative(cr, 0.27, 0.3, 0.05, M_PI * 1.5, M_PI * 0.5);
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, 0.73, 0.3, 0.1, M_PI * 0.5, -M_PI * 0.5);
    cairo_arc(cr, 0.73, 0.3, 0.05, -M_PI * 0.5, M_PI * 0.5);
    cairo_close_path(cr);
}

void glyphShare(cairo_t* cr) {
    cairo_new_path(cr);
    const Pt a{0.3, 0.5}, b{0.7, 0.27}, c{0.7, 0.73};
    for (Pt p : {a, b, c})
        circle(cr, p.x, p.y, 0.11);
    auto bar = [cr](Pt p, Pt q) {
        const double dx = q.x - p.x, dy = q.y - p.y, l = std::hypot(dx, dy), nx = -dy / l * 0.035,
                     ny = dx / l * 0.035;
        polygon(cr, {{p.x + nx, p.y + ny}, {q.x + nx, q.y + ny}, {q.x - nx, q.y - ny}, {p.x - nx, p.y - ny}});
    };
    bar(a, b);
    bar(a, c);
}

void glyphGallery(cairo_t* cr) {
    cairo_new_path(cr);
    roundedRect(cr, 0.17, 0.22, 0.66, 0.56, 0.06);
    roundedRect(cr, 0.24, 0.29, 0.52, 0.42, 0.03);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    polygon(cr, {{0.26, 0.69}, {0.42, 0.46}, {0.52, 0.58}, {0.6, 0.5}, {0.74, 0.69}});
    circle(cr, 0.63, 0.38, 0.06);
}

void fillGlyph(cairo_t* cr, const std::function<void(cairo_t*)>& glyph, Rgb fill, double shadowDx,
               double shadowDy) {
    cairo_save(cr);
    cairo_translate(cr, shadowDx, shadowDy);
    glyph(cr);
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.15, 0.35);
    cairo_fill(cr);
    cairo_restore(cr);
    glyph(cr);
    setColor(cr, fill);
    cairo_fill(cr);
}

void drawTileIcon(cairo_t* cr, const ArtEntry& e) {
    pushFace(cr, blockFace(e.width, e.height));
    cairo_translate(cr, 0.12, 0.12);
    cairo_scale(cr, 0.76, 0.76);
    std::function<void(cairo_t*)> g;
    switch (e.a) {
    case 1:
        g = glyphGear;
        break;
    case 2:
        g = glyphHome;
        break;
    case 3:
        g = glyphRestart;
        break;
    case 5:
        g = glyphTrophy;
        break;
    case 6:
        g = glyphShare;
        break;
    default:
        g = glyphGallery;
        break;
    }
    fillGlyph(cr, g, Rgb{1, 1, 1}, 0.03, 0.04);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_restore(cr);
}

// Start buttons: a long plank standing out of the right face.
struct Plank {
    double W, H;
    Pt P(double x, double yUp) const { return Pt{x, H - yUp}; }
    Pt fBL() const { return P(0.0476 * W, 0); }
    Pt fTL() const { return P(0.0476 * W, 0.3888 * H); }
    Pt fTR() const { return P(W, 0.972 * H); }
    Pt fBR() const { return P(W, 0.583 * H); }
    Face face() const {
        const Pt o = fTL(), r = fTR();
        return Face{o, Pt{r.x - o.x, r.y - o.y}, Pt{0, 0.3888 * H}};
    }
};

const Rgb kCityColors[4] = {rgb(255, 255, 255), rgb(247, 178, 84), rgb(107, 186, 123), rgb(78, 162, 224)};

void drawStartButton(cairo_t* cr, const ArtEntry& e) {
    const Plank p{e.width, e.height};
    const double d = 0.0476 * p.W;
    const Pt bTL = p.P(0, 0.3888 * p.H + d / 2), bBL = p.P(0, d / 2), bTR = p.P(p.W - d, 0.972 * p.H + d / 2);
    if (e.a == 0) {
        polygon(cr, {p.fTL(), p.fTR(), p.fBR(), p.fBL()});
        setColor(cr, Rgb{1, 1, 1}, 0.32);
        cairo_fill_preserve(cr);
        setColor(cr, Rgb{1, 1, 1}, 0.95);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        return;
    }
    const Rgb c = kCityColors[e.a];
    polygon(cr, {bTL, p.fTL(), p.fBL(), bBL});
    fillOutline(cr, shade(c, 0.7), 0.5);
    polygon(cr, {bTL, bTR, p.fTR(), p.fTL()});
    fillOutline(cr, lighten(c, 0.45), 0.5);
    polygon(cr, {p.fTL(), p.fTR(), p.fBR(), p.fBL()});
    const Pt a = p.fTL(), b = p.fBL();
    cairo_pattern_t* g = cairo_pattern_create_linear(a.x, a.y, b.x, b.y);
    const Rgb hi = lighten(c, 0.22), lo = shade(c, 0.9);
    cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, shade(c, 0.5), 0.6);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
    const Face f = p.face();
    f.path(cr, 0.015, 0.1, 0.985, 0.9);
    setColor(cr, Rgb{1, 1, 1}, 0.45);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
}

// Flat pictogram of each city kind in a 1 x 1 box.
void glyphCity(cairo_t* cr, int kind) {
    cairo_new_path(cr);
    if (kind == 1) {
        polygon(
            cr,
            {{0.12, 0.5}, {0.35, 0.24}, {0.58, 0.5}, {0.52, 0.5}, {0.52, 0.82}, {0.18, 0.82}, {0.18, 0.5}});
        polygon(cr, {{0.52, 0.56}, {0.7, 0.36}, {0.9, 0.56}, {0.85, 0.56}, {0.85, 0.82}, {0.52, 0.82}});
    } else if (kind == 2) {
        polygon(cr,
                {{0.1, 0.48}, {0.2, 0.3}, {0.4, 0.22}, {0.6, 0.3}, {0.7, 0.48}, {0.7, 0.84}, {0.1, 0.84}});
        cairo_rectangle(cr, 0.74, 0.3, 0.16, 0.54);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0.82, 0.3, 0.08, M_PI, 2 * M_PI);
        cairo_close_path(cr);
    } else {
        cairo_rectangle(cr, 0.14, 0.36, 0.2, 0.48);
        cairo_rectangle(cr, 0.38, 0.14, 0.22, 0.7);
        cairo_rectangle(cr, 0.64, 0.46, 0.2, 0.38);
        cairo_rectangle(cr, 0.47, 0.06, 0.04, 0.1);
    }
}

void drawStartIcon(cairo_t* cr, const ArtEntry& e) {
    const Plank p{e.width, e.height};
    const Face f = p.face();
    // the face is about three times as wide as it is tall: draw in a 3 x 1 frame
    Face wide = f;
    wide.u = Pt{f.u.x / 3, f.u.y / 3};
    pushFace(cr, wide);
    const Rgb c = kCityColors[e.a];
    circle(cr, 0.55, 0.5, 0.36);
    setColor(cr, shade(c, 0.72), 0.6);
    cairo_fill(cr);
    circle(cr, 0.52, 0.47, 0.34);
    fillOutline(cr, Rgb{1, 1, 1}, 0.03, 0.4);
    cairo_save(cr);
    cairo_translate(cr, 0.52 - 0.24, 0.47 - 0.25);
    cairo_scale(cr, 0.48, 0.48);
    glyphCity(cr, e.a);
    setColor(cr, shade(c, 0.85));
    cairo_fill(cr);
    cairo_restore(cr);
    const char* english[4] = {"", "TOWN", "FARM", "CITY"};
    const char* korean[4] = {"", "마을", "농장", "도시"};
    const char* const* words = e.korean ? korean : english;
    cairo_save(cr);
    // letters drawn in a square frame so they are not stretched
    cairo_translate(cr, 1.05, 0.72);
    cairo_scale(cr, 1.0, 1.0);
    drawText(cr, words[e.a], 0, 0.56, 0.04, 0.04, Align::Left, shade(c, 0.45), 0, Rgb{}, 0.45);
    drawText(cr, words[e.a], 0, 0.56, 0, 0, Align::Left, Rgb{1, 1, 1}, 0.045, shade(c, 0.55));
    cairo_restore(cr);
    cairo_restore(cr);
}

void drawScorePlate(cairo_t* cr, const ArtEntry& e) {
    const double W = e.width, H = e.height, k = 6, ev = H - 0.5 * W;
    auto P = [H](double x, double yUp) { return Pt{x, H - yUp}; };
    const Pt fTL = P(0, H - k / 2), fTR = P(W - k, H - k / 2 - 0.5 * (W - k));
    const Pt fBR = P(W - k, fTR.y < 0 ? 0 : H - k / 2 - 0.5 * (W - k) - ev), fBL = P(0, H - k / 2 - ev);
    const Pt bTL = P(k, H), bTR = P(W, H - 0.5 * (W - k)), bBR = P(W, H - 0.5 * (W - k) - ev);
    const Rgb base = rgb(245, 245, 245);
    polygon(cr, {fTR, bTR, bBR, fBR});
    fillOutline(cr, shade(base, 0.72), 0.5);
    polygon(cr, {fTL, bTL, bTR, fTR});
    fillOutline(cr, Rgb{1, 1, 1}, 0.5);
    polygon(cr, {fTL, fTR, fBR, fBL});
    fillOutline(cr, shade(base, 0.93), 0.6);
    // a slot where the number sits, along the bottom right
    const Face f{fTL, Pt{fTR.x - fTL.x, fTR.y - fTL.y}, Pt{0, fBL.y - fTL.y}};
    f.path(cr, 0.3, 0.22, 0.97, 0.9);
    fillOnly(cr, shade(base, 0.62));
    f.path(cr, 0.3, 0.22, 0.97, 0.3);
    fillOnly(cr, shade(base, 0.45), 0.6);
    // a small people mark at the left end
    pushFace(cr, Face{f.at(0.06, 0.2), Pt{f.u.x * 0.18, f.u.y * 0.18}, Pt{0, f.v.y * 0.62}});
    circle(cr, 0.5, 0.28, 0.17);
    cairo_move_to(cr, 0.16, 0.95);
    cairo_curve_to(cr, 0.16, 0.5, 0.84, 0.5, 0.84, 0.95);
    cairo_close_path(cr);
    setColor(cr, Rgb{1, 1, 1});
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawLevelBadge(cairo_t* cr, const ArtEntry& e) {
    // label centre: 0.7 of the width, 0.15 of the node height above the picture centre
    const double nodeH = 1.5 * 1.36685 * 1.25 * kUnit;
    const Pt c{0.7 * e.width, e.height / 2 - 0.15 * nodeH};
    const double s = 1.7 * kUnit, v = 1.3 * kUnit, d = 6;
    const Pt fTL{c.x - s / 2, c.y - v / 2 - s / 4}, fTR{c.x + s / 2, c.y - v / 2 + s / 4};
    const Pt fBR{fTR.x, fTR.y + v}, fBL{fTL.x, fTL.y + v};
    auto back = [d](Pt p) { return Pt{p.x + d, p.y - d / 2}; };
    const Rgb base = rgb(248, 248, 248);
    // shadow on the slab
    polygon(cr,
            {{fTL.x + 3, fTL.y + 5}, {fTR.x + 3, fTR.y + 5}, {fBR.x + 3, fBR.y + 5}, {fBL.x + 3, fBL.y + 5}});
    cairo_set_source_rgba(cr, 0.2, 0.15, 0.1, 0.2);
    cairo_fill(cr);
    polygon(cr, {fTR, back(fTR), back(fBR), fBR});
    fillOutline(cr, shade(base, 0.74), 0.5);
    polygon(cr, {fTL, back(fTL), back(fTR), fTR});
    fillOutline(cr, Rgb{1, 1, 1}, 0.5);
    polygon(cr, {fTL, fTR, fBR, fBL});
    fillOutline(cr, shade(base, 0.97), 0.6);
    const Face f{fTL, Pt{fTR.x - fTL.x, fTR.y - fTL.y}, Pt{0, v}};
    f.path(cr, 0.05, 0.06, 0.95, 0.94);
    setColor(cr, Rgb{1, 1, 1}, 0.8);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // small star in the upper-left corner
    pushFace(cr, Face{f.at(0.06, 0.08), Pt{f.u.x * 0.2, f.u.y * 0.2}, Pt{0, v * 0.26}});
    cairo_new_path(cr);
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 0.22 : 0.5;
        if (i == 0)
            cairo_move_to(cr, 0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
        else
            cairo_line_to(cr, 0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
    }
    cairo_close_path(cr);
    setColor(cr, shade(base, 0.7));
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace

void drawTileAt(cairo_t* cr, double cx, double cy, double t, double tint[3]) {
    drawRaisedTile(cr, Pt{cx - t / 2, cy - t / 4}, t, Rgb{tint[0], tint[1], tint[2]});
}

bool drawBoardArt(cairo_t* cr, const ArtEntry& e) {
    switch (e.art) {
    case Art::TileField:
        drawTileField(cr, e);
        return true;
    case Art::LevelBadge:
        drawLevelBadge(cr, e);
        return true;
    case Art::MaskRight:
        drawMaskRight(cr, e);
        return true;
    case Art::MaskLeft:
        drawMaskLeft(cr, e);
        return true;
    case Art::BlockButton:
        drawBlock(cr, e.width, e.height, e.a == 1);
        return true;
    case Art::TileIcon:
        drawTileIcon(cr, e);
        return true;
    case Art::StartButton:
        drawStartButton(cr, e);
        return true;
    case Art::StartIcon:
        drawStartIcon(cr, e);
        return true;
    case Art::ScorePlate:
        drawScorePlate(cr, e);
        return true;
    default:
        return false;
    }
}

} // namespace assetgen

// Drawing helpers: colours, isometric primitives and FreeType text for the picture generator.
#include "Canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>

namespace assetgen {

// Linear per channel: t = 0 gives a and t = 1 gives b. t is not clamped here, so values outside
// that range overshoot.
Rgb mix(Rgb a, Rgb b, double t) {
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb shade(Rgb c, double f) {
    if (f > 1) return lighten(c, f - 1);
    return Rgb{c.r * f, c.g * f, c.b * f};
}

Rgb lighten(Rgb c, double t) {
    return mix(c, Rgb{1, 1, 1}, std::clamp(t, 0.0, 1.0));
}

// A xorshift step, which would stay at zero for ever from a zero state, so the state must not be
// zero. The low 24 bits divided by 2^24 give a value from 0 up to but not including 1.
double Rng::next() {
    _state ^= _state << 13;
    _state ^= _state >> 17;
    _state ^= _state << 5;
    return (_state & 0xffffff) / double(0x1000000);
}

void setColor(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// The explicit vector picks the other overload; passing the list on as it is would call this one
// again.
void polygon(cairo_t* cr, std::initializer_list<Pt> pts) {
    polygon(cr, std::vector<Pt>(pts));
}

// Only adds a closed sub-path and paints nothing, so the caller has to fill or clear it. An empty
// list leaves the path as it was.
void polygon(cairo_t* cr, const std::vector<Pt>& pts) {
    if (pts.empty()) return;
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i)
        cairo_line_to(cr, pts[i].x, pts[i].y);
    cairo_close_path(cr);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Corners may not overlap: with w = 10, h = 4 and r = 3 the radius becomes 2.
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path the first arc would be joined by a line to the current point.
    cairo_new_sub_path(cr);
    // With y pointing down, -M_PI / 2 is up, so the corners run clockwise from the top right and
    // cairo draws the straight sides between the arcs.
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

// Paints the current path and leaves it empty on both branches, so the next shape starts fresh.
// The outline is a darker tone of the fill, and its opacity is multiplied by `alpha` so that both
// fade together.
void fillOutline(cairo_t* cr, Rgb fill, double lineWidth, double outlineAlpha, double alpha) {
    setColor(cr, fill, alpha);
    cairo_fill_preserve(cr);
    if (lineWidth > 0) {
        setColor(cr, shade(fill, 0.55), outlineAlpha * alpha);
        cairo_set_line_width(cr, lineWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    } else {
        // The fill preserved the path for a stroke that does not come, so it is dropped here.
        cairo_new_path(cr);
    }
}

void fillOnly(cairo_t* cr, Rgb fill, double alpha) {
    setColor(cr, fill, alpha);
    cairo_fill(cr);
}

void circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_close_path(cr);
}

// A unit circle drawn under a scaled matrix. The matrix is restored before the caller strokes, or
// the line width would be stretched too. Neither radius may be zero, since cairo rejects a matrix
// that cannot be inverted.
void ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// The top is lightest and the right face darkest, as if lit from the left; the roofs and cylinders
// below follow the same light.
BoxStyle boxStyle(Rgb base) {
    return BoxStyle{lighten(base, 0.18), shade(base, 0.88), shade(base, 0.7)};
}

// Draws just the three faces that meet in the near upper corner (x, y, z1): the one at the low x
// on the left, the one at the low y on the right, and the top. Boxes do not sort themselves, so
// callers draw the far ones first.
void isoBox(cairo_t* cr, const Iso& iso, double x, double y, double z, double sx, double sy, double sz,
            const BoxStyle& s) {
    const double x1 = x + sx, y1 = y + sy, z1 = z + sz;
    polygon(cr, {iso.p(x, y, z), iso.p(x, y1, z), iso.p(x, y1, z1), iso.p(x, y, z1)});
    fillOutline(cr, s.left, s.outline);
    polygon(cr, {iso.p(x, y, z), iso.p(x1, y, z), iso.p(x1, y, z1), iso.p(x, y, z1)});
    fillOutline(cr, s.right, s.outline);
    polygon(cr, {iso.p(x, y, z1), iso.p(x1, y, z1), iso.p(x1, y1, z1), iso.p(x, y1, z1)});
    fillOutline(cr, s.top, s.outline);
}

// This and the next two add a rectangle lying in one face of a box to the path; painting it is up
// to the caller.
void leftQuad(cairo_t* cr, const Iso& iso, double x, double y0, double y1, double z0, double z1) {
    polygon(cr, {iso.p(x, y0, z0), iso.p(x, y1, z0), iso.p(x, y1, z1), iso.p(x, y0, z1)});
}

void rightQuad(cairo_t* cr, const Iso& iso, double y, double x0, double x1, double z0, double z1) {
    polygon(cr, {iso.p(x0, y, z0), iso.p(x1, y, z0), iso.p(x1, y, z1), iso.p(x0, y, z1)});
}

void topQuad(cairo_t* cr, const Iso& iso, double z, double x0, double y0, double x1, double y1) {
    polygon(cr, {iso.p(x0, y0, z), iso.p(x1, y0, z), iso.p(x1, y1, z), iso.p(x0, y1, z)});
}

void boxWindows(cairo_t* cr, const Iso& iso, double x, double y, double z, double sx, double sy, double sz,
                int rows, double rowHeight, double winW, double winH, Rgb glass, double firstZ) {
    // A negative firstZ asks for windows centred in their row: with rowHeight 1 and winH 0.4 the
    // first sill lies 0.3 above z.
    if (firstZ < 0) firstZ = z + (rowHeight - winH) * 0.5;
    for (int r = 0; r < rows; ++r) {
        const double z0 = firstZ + r * rowHeight;
        // Stops at the first row that would come within 0.02 of the top edge, even if more rows
        // were asked for.
        if (z0 + winH > z + sz - 0.02) break;
        // One window for every two window widths of wall, and at least one on a narrow wall. sy =
        // 1 and winW = 0.2 give 2, centred at 0.25 and 0.75.
        const int nl = std::max(1, static_cast<int>(sy / (winW * 2.0)));
        for (int i = 0; i < nl; ++i) {
            const double c = y + sy * (i + 0.5) / nl;
            leftQuad(cr, iso, x, c - winW / 2, c + winW / 2, z0, z0 + winH);
            fillOutline(cr, shade(glass, 0.92), 0.25, 0.35);
        }
        const int nr = std::max(1, static_cast<int>(sx / (winW * 2.0)));
        for (int i = 0; i < nr; ++i) {
            const double c = x + sx * (i + 0.5) / nr;
            rightQuad(cr, iso, y, c - winW / 2, c + winW / 2, z0, z0 + winH);
            fillOutline(cr, shade(glass, 0.75), 0.25, 0.35);
        }
    }
}

// Later polygons cover earlier ones, so the far slope comes first, then the wall triangle, then
// the near slope. The overhang widens the slopes but not the triangle, which stays flush with the
// wall.
void gableRoof(cairo_t* cr, const Iso& iso, double x, double y, double z, double sx, double sy, double rise,
               bool alongX, Rgb roof, Rgb wall, double overhang) {
    const double o = overhang;
    const Rgb lit = lighten(roof, 0.12), dark = shade(roof, 0.78);
    if (alongX) {
        const double ym = y + sy / 2, xa = x - o, xb = x + sx + o;
        // back slope, gable end on the left face, front slope
        polygon(cr, {iso.p(xa, y + sy + o, z), iso.p(xb, y + sy + o, z), iso.p(xb, ym, z + rise),
                     iso.p(xa, ym, z + rise)});
        fillOutline(cr, lit, 0.45);
        polygon(cr, {iso.p(x, y, z), iso.p(x, y + sy, z), iso.p(x, ym, z + rise)});
        fillOutline(cr, shade(wall, 0.88), 0.45);
        polygon(cr,
                {iso.p(xa, y - o, z), iso.p(xb, y - o, z), iso.p(xb, ym, z + rise), iso.p(xa, ym, z + rise)});
        fillOutline(cr, dark, 0.45);
    } else {
        // With the ridge along y the near slope faces left, so it gets the lit colour and the far
        // one the dark, the reverse of the branch above.
        const double xm = x + sx / 2, ya = y - o, yb = y + sy + o;
        polygon(cr, {iso.p(x + sx + o, ya, z), iso.p(x + sx + o, yb, z), iso.p(xm, yb, z + rise),
                     iso.p(xm, ya, z + rise)});
        fillOutline(cr, dark, 0.45);
        polygon(cr, {iso.p(x, y, z), iso.p(x + sx, y, z), iso.p(xm, y, z + rise)});
        fillOutline(cr, shade(wall, 0.72), 0.45);
        polygon(cr,
                {iso.p(x - o, ya, z), iso.p(x - o, yb, z), iso.p(xm, yb, z + rise), iso.p(xm, ya, z + rise)});
        fillOutline(cr, lit, 0.45);
    }
}

// Draws only the two slopes that meet at the near corner a; the far corner c takes no part.
void hipRoof(cairo_t* cr, const Iso& iso, double x, double y, double z, double sx, double sy, double rise,
             Rgb roof) {
    const Pt apex = iso.p(x + sx / 2, y + sy / 2, z + rise);
    const Pt a = iso.p(x, y, z), b = iso.p(x + sx, y, z), c = iso.p(x + sx, y + sy, z),
             d = iso.p(x, y + sy, z);
    polygon(cr, {d, a, apex});
    fillOutline(cr, lighten(roof, 0.1), 0.45);
    polygon(cr, {a, b, apex});
    fillOutline(cr, shade(roof, 0.78), 0.45);
    (void)c;
}

void cylinder(cairo_t* cr, const Iso& iso, double x, double y, double r, double z0, double z1, Rgb body,
              bool drawTop) {
    const Pt b = iso.p(x, y, z0), t = iso.p(x, y, z1);
    // A ground circle appears as an ellipse half as high as it is wide: r = 1 with a cell of 20
    // gives rx of about 14.1 and ry of about 7.1. The cone, dome and shadow use the same formula.
    const double rx = r * iso.cell / std::sqrt(2.0), ry = rx / 2;
    // Both ends have the same y, so the shading runs purely from left to right, brightest at 0.3
    // of the width.
    cairo_pattern_t* g = cairo_pattern_create_linear(b.x - rx, 0, b.x + rx, 0);
    const Rgb l = shade(body, 0.95), m = lighten(body, 0.1), d = shade(body, 0.66);
    cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(g, 0.3, m.r, m.g, m.b);
    cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
    cairo_new_path(cr);
    cairo_move_to(cr, t.x - rx, t.y);
    cairo_line_to(cr, b.x - rx, b.y);
    cairo_save(cr);
    cairo_translate(cr, b.x, b.y);
    cairo_scale(cr, rx, ry);
    // Going down from M_PI to 0 passes through the bottom of the screen, which is the front half
    // of the base. The arc starts exactly where the line before it ended.
    cairo_arc_negative(cr, 0, 0, 1, M_PI, 0);
    cairo_restore(cr);
    cairo_line_to(cr, t.x + rx, t.y);
    cairo_close_path(cr);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so ours can be released at once.
    cairo_pattern_destroy(g);
    setColor(cr, shade(body, 0.5), 0.5);
    cairo_set_line_width(cr, 0.45);
    cairo_stroke(cr);
    // The lid comes last to cover the straight edge that closes the body at the top. Without it
    // that edge stays visible unless something is drawn over it.
    if (drawTop) {
        ellipse(cr, t.x, t.y, rx, ry);
        fillOutline(cr, lighten(body, 0.25), 0.45);
    }
}

// Built like the cylinder, but both sides run to a single tip, and closing the path draws the
// right side.
void cone(cairo_t* cr, const Iso& iso, double x, double y, double r, double z0, double rise, Rgb c) {
    const Pt b = iso.p(x, y, z0), t = iso.p(x, y, z0 + rise);
    const double rx = r * iso.cell / std::sqrt(2.0), ry = rx / 2;
    cairo_pattern_t* g = cairo_pattern_create_linear(b.x - rx, 0, b.x + rx, 0);
    const Rgb l = lighten(c, 0.12), d = shade(c, 0.68);
    cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
    cairo_new_path(cr);
    cairo_move_to(cr, t.x, t.y);
    cairo_line_to(cr, b.x - rx, b.y);
    cairo_save(cr);
    cairo_translate(cr, b.x, b.y);
    cairo_scale(cr, rx, ry);
    cairo_arc_negative(cr, 0, 0, 1, M_PI, 0);
    cairo_restore(cr);
    cairo_close_path(cr);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, shade(c, 0.5), 0.5);
    cairo_set_line_width(cr, 0.45);
    cairo_stroke(cr);
}

void dome(cairo_t* cr, const Iso& iso, double x, double y, double r, double z0, Rgb c) {
    const Pt b = iso.p(x, y, z0);
    const double rx = r * iso.cell / std::sqrt(2.0), ry = rx / 2;
    cairo_pattern_t* g =
        cairo_pattern_create_radial(b.x - rx * 0.35, b.y - rx * 0.6, rx * 0.1, b.x, b.y, rx * 1.1);
    const Rgb l = lighten(c, 0.3), d = shade(c, 0.7);
    cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, b.x, b.y);
    cairo_scale(cr, rx, ry);
    cairo_arc_negative(cr, 0, 0, 1, M_PI, 0);
    cairo_restore(cr);
    // Cairo takes the end angle as -M_PI here, so the arc goes over the top from right to left.
    // The outline is thus a half circle standing on the front half of a flat ellipse.
    cairo_arc_negative(cr, b.x, b.y, rx, 0, M_PI);
    cairo_close_path(cr);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, shade(c, 0.5), 0.5);
    cairo_set_line_width(cr, 0.45);
    cairo_stroke(cr);
}

void ball(cairo_t* cr, double x, double y, double r, Rgb c, double outline) {
    // The outer circle is slightly larger than the ball, so the rim stops just short of the
    // darkest tone.
    cairo_pattern_t* g = cairo_pattern_create_radial(x - r * 0.4, y - r * 0.45, r * 0.1, x, y, r * 1.05);
    const Rgb l = lighten(c, 0.28), d = shade(c, 0.72);
    cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(g, 0.55, c.r, c.g, c.b);
    cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
    circle(cr, x, y, r);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    if (outline > 0) {
        setColor(cr, shade(c, 0.45), 0.5);
        cairo_set_line_width(cr, outline);
        cairo_stroke(cr);
    } else {
        cairo_new_path(cr);
    }
}

// Lies at height 0 whatever the height of the object above it, and has to be drawn before that
// object.
void groundShadow(cairo_t* cr, const Iso& iso, double x, double y, double r, double alpha) {
    const Pt c = iso.p(x, y, 0);
    const double rx = r * iso.cell / std::sqrt(2.0);
    ellipse(cr, c.x, c.y, rx, rx / 2);
    cairo_set_source_rgba(cr, 0.1, 0.12, 0.1, alpha);
    cairo_fill(cr);
}

namespace {

// Held while the shared faces are loaded or used to measure and trace text, as FreeType objects
// must not be used from several threads at once.
std::mutex gFontMutex;
FT_Library gLibrary = nullptr;
cairo_font_face_t* gFaces[2] = {nullptr, nullptr};

// Returns null for an empty path or an unreadable font, and applyFont then falls back. Cairo does
// not take over the FT_Face, which must stay open as long as the cairo face is in use.
cairo_font_face_t* loadFace(const std::string& path) {
    FT_Face face = nullptr;
    if (path.empty() || FT_New_Face(gLibrary, path.c_str(), 0, &face) != 0) return nullptr;
    return cairo_ft_font_face_create_for_ft_face(face, 0);
}

// The caller must hold gFontMutex. Any font number other than 1 means the bold face.
void applyFont(cairo_t* cr, int font, double size) {
    cairo_font_face_t* f = gFaces[font == 1 ? 1 : 0];
    if (f)
        cairo_set_font_face(cr, f);
    else
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* o = cairo_font_options_create();
    // Without hinting, glyph shapes and widths are not rounded to whole pixels, so text measures
    // in proportion to its size.
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

// The save and restore keep the caller's own font and size unchanged by measuring.
cairo_text_extents_t extentsOf(cairo_t* cr, const std::string& text, int font, double size) {
    std::lock_guard lock(gFontMutex);
    cairo_save(cr);
    applyFont(cr, font, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    cairo_restore(cr);
    return e;
}

} // namespace

void setFontFiles(const std::string& bold, const std::string& pixel) {
    std::lock_guard lock(gFontMutex);
    // The library is set up once and kept for later calls. If that fails the faces stay null and
    // text uses the sans-serif fallback.
    if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0) return;
    gFaces[0] = loadFace(bold);
    gFaces[1] = loadFace(pixel);
}

bool fontsAvailable() {
    return gFaces[0] != nullptr;
}

// The advance includes leading and trailing blanks, which the inked box of textInk leaves out.
double textWidth(cairo_t* cr, const std::string& text, int font, double size) {
    return extentsOf(cr, text, font, size).x_advance;
}

TextInk textInk(cairo_t* cr, const std::string& text, int font, double size) {
    const cairo_text_extents_t e = extentsOf(cr, text, font, size);
    // Relative to the pen position on the baseline, with y down: a bearing of -8 and a height of
    // 10 give -8 to 2, the last 2 below the baseline.
    return TextInk{e.x_bearing, e.x_bearing + e.width, e.y_bearing, e.y_bearing + e.height};
}

double drawText(cairo_t* cr, const std::string& text, int font, double size, double x, double y, Align align,
                Rgb fill, double outlineWidth, Rgb outline, double alpha) {
    cairo_save(cr);
    double advance = 0;
    {
        // The lock covers only the work that needs the font; afterwards the text is a plain path.
        // Measuring is done inline because extentsOf takes the same mutex and would deadlock.
        std::lock_guard lock(gFontMutex);
        applyFont(cr, font, size);
        cairo_text_extents_t e;
        cairo_text_extents(cr, text.c_str(), &e);
        advance = e.x_advance;
        // For x = 100 and an advance of 30, the text starts at 85 when centred and at 70 when
        // right-aligned.
        double sx = x;
        if (align == Align::Centre)
            sx = x - e.x_advance / 2;
        else if (align == Align::Right)
            sx = x - e.x_advance;
        cairo_new_path(cr);
        cairo_move_to(cr, sx, y);
        cairo_text_path(cr, text.c_str());
    }
    if (outlineWidth > 0) {
        setColor(cr, outline, alpha);
        // The stroke straddles the glyph edge and the fill then covers its inner half, so twice
        // the width leaves outlineWidth showing outside.
        cairo_set_line_width(cr, outlineWidth * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    setColor(cr, fill, alpha);
    cairo_fill(cr);
    cairo_restore(cr);
    return advance;
}

} // namespace assetgen

// Screen pictures: background, title, cloud, banners, nine-slice frames (plain centres, detail kept in
// the corners), switch, icons, ribbon, arrows and the empty-gallery picture. Tinted frames are drawn in
// greys so the game's tint gives them their colour.
#include "Canvas.h"
#include "Draw.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace assetgen {

namespace {

// Sets a straight gradient as the current source and paints nothing, so the caller must still fill
// or stroke. One alpha applies to all stops. The axis is read in the user space in force at the
// call, so any translate or scale has to come first.
void linear(cairo_t* cr, double x0, double y0, double x1, double y1,
            std::initializer_list<std::pair<double, Rgb>> stops, double alpha = 1) {
    cairo_pattern_t* g = cairo_pattern_create_linear(x0, y0, x1, y1);
    for (const auto& [o, c] : stops)
        cairo_pattern_add_color_stop_rgba(g, o, c.r, c.g, c.b, alpha);
    cairo_set_source(cr, g);
    // The context took its own reference in cairo_set_source, so dropping ours here frees nothing
    // still in use and leaves no leak.
    cairo_pattern_destroy(g);
}

// Only adds a closed path; the caller colours it. Outer and inner corners alternate, starting at
// the top: five points give ten corners 36 degrees apart, the odd ones at r * inner. For r = 10
// the notches lie 4.5 from the centre.
void star(cairo_t* cr, double x, double y, double r, double inner = 0.45, int points = 5) {
    // Drops the current point so the star does not join up with an earlier subpath.
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        const double a = -M_PI / 2 + i * M_PI / points, rr = i % 2 ? r * inner : r;
        if (i == 0)
            cairo_move_to(cr, x + rr * std::cos(a), y + rr * std::sin(a));
        else
            cairo_line_to(cr, x + rr * std::cos(a), y + rr * std::sin(a));
    }
    cairo_close_path(cr);
}

// The cloud's lobes (centre x, centre y, radius, all in fractions of the cloud's box; a lobe is 1.7
// times as tall as wide) and its flat base.
constexpr double kCloudLobes[][3] = {{0.18, 0.66, 0.2},  {0.34, 0.46, 0.27}, {0.55, 0.38, 0.32},
                                     {0.75, 0.52, 0.24}, {0.88, 0.7, 0.14},  {0.5, 0.7, 0.28}};
// The stretch multiplies a lobe's vertical radius only, and the drop is the shadow's downward
// shift as a fraction of the box height. drawCloudPicture measures with both, so the picture's fit
// follows any change made here.
constexpr double kCloudLobeStretch = 1.7, kCloudShadowDrop = 0.05;

// Adds the lobes and the base as overlapping subpaths of one path. They merge into one silhouette
// only under the winding fill rule; even-odd would punch holes where two overlap. Both w and h
// must be non-zero, since scaling by zero puts a cairo context into an error state.
void cloudShape(cairo_t* cr, double x, double y, double w, double h) {
    for (const auto& b : kCloudLobes) {
        cairo_new_sub_path(cr);
        // A unit circle drawn under a scale becomes the ellipse. Restoring the matrix does not
        // undo it, because path points are transformed as they are added and the path is not part
        // of the saved state.
        cairo_save(cr);
        cairo_translate(cr, x + b[0] * w, y + b[1] * h);
        cairo_scale(cr, b[2] * w, b[2] * h * kCloudLobeStretch);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    }
    cairo_new_sub_path(cr);
    // The base spans 0.12 to 0.92 of the width and 0.6 to 0.92 of the height, and its corner
    // radius is half its height, so the ends are fully round. drawCloudPicture starts its bounds
    // from these same four numbers, so change them together.
    roundedRect(cr, x + 0.12 * w, y + 0.6 * h, 0.8 * w, 0.32 * h, 0.16 * h);
}

// Paints the silhouette twice: first a bluish copy shifted down as the shadow, then the white body
// over it. The box is a reference for the fractions, not a limit: the third lobe reaches 0.38 -
// 0.32 * 1.7 = -0.164, above the top edge.
void drawCloud(cairo_t* cr, double x, double y, double w, double h, double alpha) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_save(cr);
    cairo_translate(cr, 0, h * kCloudShadowDrop);
    cloudShape(cr, x, y, w, h);
    cairo_set_source_rgba(cr, 0.55, 0.68, 0.82, 0.35 * alpha);
    cairo_fill(cr);
    // Undoes the shadow's shift before the body is built; for h = 50 the two lie 2.5 apart.
    cairo_restore(cr);
    cloudShape(cr, x, y, w, h);
    // The gradient ends at the box edges, and lobes that stick out above or below simply carry on
    // in the end colours.
    linear(cr, 0, y, 0, y + h, {{0, rgb(255, 255, 255)}, {0.6, rgb(250, 252, 255)}, {1, rgb(214, 228, 242)}},
           alpha);
    cairo_fill(cr);
}

// The menu's cloud on its own picture: every lobe and the shadow under it inside the canvas.
void drawCloudPicture(cairo_t* cr, const ArtEntry& e) {
    // The extremes begin at the flat base and the loop widens them lobe by lobe. With the present
    // table they become -0.02 to 1.02 across and -0.164 to 1.226 down, the last including the
    // shadow.
    double left = 0.12, right = 0.92, top = 0.6, bottom = 0.92 + kCloudShadowDrop;
    for (const auto& b : kCloudLobes) {
        left = std::min(left, b[0] - b[2]);
        right = std::max(right, b[0] + b[2]);
        top = std::min(top, b[1] - b[2] * kCloudLobeStretch);
        bottom = std::max(bottom, b[1] + b[2] * kCloudLobeStretch + kCloudShadowDrop);
    }
    // Solves for the box size whose painted extent fills the canvas less a 2 pixel margin. For a
    // width of 108 that is 104 / 1.04 = 100.
    const double margin = 2, w = (e.width - 2 * margin) / (right - left),
                 h = (e.height - 2 * margin) / (bottom - top);
    // Shifts the box so its furthest lobe lands on the margin: with w = 100 and left = -0.02 the
    // box starts at x = 4 and the lobe touches x = 2.
    drawCloud(cr, margin - left * w, margin - top * h, w, h, 1.0);
}

// Paints from back to front: sky, glow, clouds, hills, birds. Heights mostly scale with the
// canvas, while the clouds' sizes and the x positions of clouds and birds are plain pixels.
void drawBackground(cairo_t* cr, const ArtEntry& e) {
    const double w = e.width, h = e.height;
    cairo_rectangle(cr, 0, 0, w, h);
    linear(cr, 0, 0, 0, h,
           {{0, rgb(120, 196, 232)},
            {0.35, rgb(176, 222, 240)},
            {0.62, rgb(226, 240, 236)},
            {1, rgb(250, 238, 210)}});
    cairo_fill(cr);
    // soft sun glow
    cairo_pattern_t* g = cairo_pattern_create_radial(0.78 * w, 0.16 * h, 4, 0.78 * w, 0.16 * h, 0.5 * w);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.98, 0.86, 0.8);
    // Same colour as the inner stop with zero alpha, so only the opacity fades. Past the outer
    // radius the last stop continues, which leaves the rest of the sky untouched.
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.98, 0.86, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Starts left of the canvas on purpose of the layout: the cloud's left end is cut off by the
    // picture's edge.
    drawCloud(cr, -30, 0.22 * h, 150, 50, 0.55);
    drawCloud(cr, 210, 0.3 * h, 130, 44, 0.5);
    drawCloud(cr, 40, 0.47 * h, 110, 36, 0.4);
    // distant hills
    for (int layer = 0; layer < 2; ++layer) {
        // The nearer layer sits lower, at 0.80 of the height against 0.74, and is painted second
        // so it covers the foot of the far one.
        const double base = (0.74 + 0.06 * layer) * h;
        cairo_move_to(cr, 0, h);
        cairo_line_to(cr, 0, base);
        for (int i = 0; i <= 16; ++i) {
            const double x = w * i / 16.0;
            // The product of two sines of different pace keeps the ridge from looking regular, and
            // the layer term shifts the second ridge against the first. The product lies within -1
            // to 1, so y stays between base - 24 and base + 12.
            const double y = base - 18 * std::sin(i * 0.9 + layer * 2.1) * std::sin(i * 0.37 + 1) - 6;
            cairo_line_to(cr, x, y);
        }
        cairo_line_to(cr, w, h);
        cairo_close_path(cr);
        setColor(cr, layer == 0 ? rgb(178, 214, 186) : rgb(150, 198, 160), 0.8);
        cairo_fill(cr);
    }
    // a few birds
    for (const auto& b : {Pt{60, 0.18 * h}, Pt{74, 0.17 * h}, Pt{250, 0.42 * h}}) {
        // Each bird begins a new subpath, so one stroke after the loop draws them all without
        // lines between them.
        cairo_move_to(cr, b.x - 4, b.y);
        cairo_curve_to(cr, b.x - 2, b.y - 2, b.x - 1, b.y - 2, b.x, b.y);
        cairo_curve_to(cr, b.x + 1, b.y - 2, b.x + 2, b.y - 2, b.x + 4, b.y);
    }
    setColor(cr, rgb(90, 110, 130), 0.6);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
}

// Measures the nine letters, shrinks them if they are too wide, centres the painted extent and
// then draws letter by letter from the left. Vertical positions are fixed pixels and do not follow
// the entry's height.
void drawTitle(cairo_t* cr, const ArtEntry& e) {
    const char* letters[] = {"S", "L", "I", "D", "E", "T", "O", "W", "N"};
    const Rgb cols[] = {rgb(247, 138, 139), rgb(249, 165, 109), rgb(247, 193, 100),
                        rgb(107, 186, 123), rgb(78, 182, 234),  rgb(107, 191, 203),
                        rgb(241, 107, 131), rgb(130, 170, 128), rgb(249, 165, 109)};
    // Each letter has a white outline and a stepped shadow down and to the right.
    const double outline = 2.6, steps = 6, stepX = 0.6, stepY = 0.9, margin = 6;
    // Fills widths as a side effect and returns the painted extent relative to the first slot's
    // left edge. Slots are 0.92 of the text width, which sets the letters closer. Outline is
    // allowed for on both sides, the shadow's 6 * 0.6 = 3.6 only on the right.
    auto layout = [&](double size, double* widths) {
        double total = 0;
        for (int i = 0; i < 9; ++i)
            total += widths[i] = textWidth(cr, letters[i], 0, size) * 0.92;
        // From the left edge of the first letter's ink to the right edge of the last one's.
        const double inkLeft =
            widths[0] / 2 - textWidth(cr, letters[0], 0, size) / 2 + textInk(cr, letters[0], 0, size).left;
        const double lastCentre = total - widths[8] / 2;
        const double inkRight =
            lastCentre - textWidth(cr, letters[8], 0, size) / 2 + textInk(cr, letters[8], 0, size).right;
        return std::pair{inkLeft - outline, inkRight + outline + steps * stepX};
    };
    double size = 50, widths[9];
    auto [left, right] = layout(size, widths);
    const double room = e.width - 2 * margin;
    if (right - left > room) {
        // Reduces the size in proportion: an extent of 320 with room for 288 turns 50 into 45. The
        // layout must then run again, because the slot widths and the extent still belong to the
        // old size.
        size *= room / (right - left);
        std::tie(left, right) = layout(size, widths);
    }
    // Subtracting left centres the visible paint rather than the slots. With a width of 300 and an
    // extent of -1 to 281, x becomes 10 and the paint runs from 9 to 291.
    double x = (e.width - (right - left)) / 2 - left;
    for (int i = 0; i < 9; ++i) {
        // Letters alternate between y = 67 and y = 74, which gives the bouncing line.
        const double y = 70 + (i % 2 ? 4 : -3);
        // Runs from the farthest step inwards, so the offsets go from (3.6, 5.4) to (0.6, 0.9) and
        // the letter itself lands on top.
        for (int k = static_cast<int>(steps); k >= 1; --k)
            drawText(cr, letters[i], 0, size, x + widths[i] / 2 + k * stepX, y + k * stepY, Align::Centre,
                     shade(cols[i], 0.55), 0, Rgb{}, 1);
        drawText(cr, letters[i], 0, size, x + widths[i] / 2, y, Align::Centre, cols[i], outline,
                 Rgb{1, 1, 1});
        // A second pass without outline puts the full letter face over the white edge, so the
        // outline cannot thin the strokes.
        drawText(cr, letters[i], 0, size, x + widths[i] / 2, y, Align::Centre, cols[i]);
        x += widths[i];
    }
    // The tagline plate keeps to the right, so the aeroplane that hovers at the title's lower left
    // (its nose reaches about 0.39 of the title's width on the narrowest screens) stays clear of it.
    const char* tagline = e.korean ? "밀고 · 합치고 · 짓고" : "SLIDE  MERGE  BUILD";
    // The extra 14 leaves 7 pixels on each side of the text, and the plate grows leftwards from
    // its fixed right edge.
    const double tagSize = 11, plateW = textWidth(cr, tagline, 0, tagSize) + 14,
                 plateRight = e.width - 2 * margin;
    roundedRect(cr, plateRight - plateW, 86, plateW, 22, 11);
    fillOutline(cr, rgb(89, 64, 29), 0.8, 0.6, 0.85);
    drawText(cr, tagline, 0, tagSize, plateRight - plateW / 2, 101.5, Align::Centre, rgb(255, 238, 190));
}

// Uses fixed coordinates and ignores the entry. The parts are painted back to front: the tail fin
// goes first so the fuselage hides its root, while the wing and propeller come last and lie over
// the body.
void drawAirplane(cairo_t* cr, const ArtEntry&) {
    // side view, nose to the right
    const Rgb body = rgb(250, 250, 252), red = rgb(241, 107, 131), blue = rgb(78, 182, 234);
    polygon(cr, {{20, 40}, {10, 14}, {22, 14}, {38, 38}});
    fillOutline(cr, red, 0.8);
    cairo_move_to(cr, 12, 40);
    cairo_curve_to(cr, 12, 30, 30, 28, 60, 28);
    cairo_curve_to(cr, 80, 28, 90, 34, 90, 42);
    cairo_curve_to(cr, 90, 50, 78, 54, 60, 54);
    cairo_line_to(cr, 24, 52);
    cairo_curve_to(cr, 16, 51, 12, 46, 12, 40);
    cairo_close_path(cr);
    linear(cr, 0, 28, 0, 54, {{0, body}, {1, rgb(200, 210, 222)}});
    // Keeps the path so the same fuselage outline can be stroked next; a plain fill would clear
    // it.
    cairo_fill_preserve(cr);
    setColor(cr, rgb(90, 100, 120), 0.6);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_move_to(cr, 14, 44);
    cairo_line_to(cr, 88, 44);
    setColor(cr, red);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    for (int i = 0; i < 4; ++i) {
        roundedRect(cr, 38 + i * 9, 33, 6, 6, 2);
        fillOutline(cr, blue, 0.5);
    }
    roundedRect(cr, 76, 32, 9, 7, 3);
    fillOutline(cr, blue, 0.5);
    polygon(cr, {{40, 46}, {66, 46}, {54, 66}, {46, 66}});
    fillOutline(cr, shade(red, 0.95), 0.8);
    ellipse(cr, 93, 42, 2.5, 12);
    fillOutline(cr, rgb(180, 180, 190), 0.5, 0.5, 0.7);
    circle(cr, 91, 42, 3);
    fillOutline(cr, red, 0.5);
}

// The entry's a picks both text and colour and must be 0 to 3, as it indexes the arrays unchecked.
// Tails and folds are painted first, then the band over their inner ends, then stitching and text.
void drawBanner(cairo_t* cr, const ArtEntry& e) {
    const char* english[] = {"NO MORE MOVES", "PERFECT!", "GAME OVER", "GAME CLEAR"};
    const char* korean[] = {"더 움직일 수 없어요!", "완벽해요!", "게임 오버", "게임 클리어"};
    const char* const* texts = e.korean ? korean : english;
    const Rgb cols[] = {rgb(241, 107, 131), rgb(247, 178, 84), rgb(113, 82, 115), rgb(74, 186, 133)};
    const Rgb c = cols[e.a];
    // For h = 100 the band runs from 17 to 73 and the tails, set 16 lower, from 33 to 89. Moving
    // the band up by 0.05 of the height makes room for them.
    const double w = e.width, h = e.height, tail = h * 0.42, band = h * 0.56, top = (h - band) / 2 - h * 0.05;
    // folded tails
    for (int side = 0; side < 2; ++side) {
        // Side 0 is the left tail and side 1 its mirror image. Each reaches 0.4 * tail under the
        // band, and the outer edge is notched inwards by the same amount.
        const double x0 = side ? w - tail * 1.4 : 0, x1 = side ? w : tail * 1.4;
        const double inner = side ? x0 : x1, outer = side ? x1 : x0;
        polygon(cr, {{inner, top + h * 0.16},
                     {outer, top + h * 0.16},
                     {outer + (side ? -tail * 0.4 : tail * 0.4), top + h * 0.16 + band / 2},
                     {outer, top + h * 0.16 + band},
                     {inner, top + h * 0.16 + band}});
        fillOutline(cr, shade(c, 0.72), 1.0);
        // The dark fold fills the gap between the band's lower corner and the tail behind it. Its
        // tip at inner minus or plus 0.4 * tail is exactly the band's side edge.
        polygon(cr, {{inner, top + band},
                     {inner, top + band + h * 0.16},
                     {side ? inner + tail * 0.4 : inner - tail * 0.4, top + band}});
        fillOnly(cr, shade(c, 0.5));
    }
    roundedRect(cr, tail, top, w - 2 * tail, band, 4);
    linear(cr, 0, top, 0, top + band, {{0, lighten(c, 0.2)}, {1, shade(c, 0.9)}});
    cairo_fill_preserve(cr);
    setColor(cr, shade(c, 0.5), 0.7);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    roundedRect(cr, tail + 3, top + 3, w - 2 * tail - 6, band - 6, 3);
    setColor(cr, Rgb{1, 1, 1}, 0.5);
    cairo_set_line_width(cr, 0.8);
    {
        static const double dash[] = {3, 2};
        cairo_set_dash(cr, dash, 2, 0);
    }
    cairo_stroke(cr);
    // The dash pattern stays on the context until cleared, and would otherwise break up the
    // outlines of the text and stars drawn below.
    cairo_set_dash(cr, nullptr, 0, 0);
    double size = band * 0.62;
    const double maxW = w - 2 * tail - 16;
    const double tw = textWidth(cr, texts[e.a], 0, size);
    // Shrinks only, never enlarges: text 250 wide with 200 available gets 0.8 of its size. The ink
    // has to be measured after this, at the final size.
    if (tw > maxW) size *= maxW / tw;
    // Hangul stands taller than capitals: it is centred on its ink instead.
    const TextInk ink = textInk(cr, texts[e.a], 0, size);
    // Ink from -28 to 4 around the baseline gives +12, so the ink ends up 16 above and 16 below
    // the band's middle. Capitals use a fixed 0.36 of the size instead.
    const double base = top + band / 2 + (e.korean ? -(ink.top + ink.bottom) / 2 : size * 0.36);
    drawText(cr, texts[e.a], 0, size, w / 2 + 1, base + 1.5, Align::Centre, shade(c, 0.4));
    drawText(cr, texts[e.a], 0, size, w / 2, base, Align::Centre, Rgb{1, 1, 1}, size * 0.06, shade(c, 0.45));
    // Only the two happy messages, PERFECT! and GAME CLEAR, get stars at the band's upper corners.
    if (e.a == 1 || e.a == 3)
        for (int s = 0; s < 2; ++s) {
            star(cr, s ? w - tail * 0.9 : tail * 0.9, top + band * 0.15, h * 0.09);
            fillOutline(cr, rgb(255, 230, 120), 0.6);
        }
}

// Nine-slice frames: the outer 40 % on each side holds the rounded corners and any detail.
void drawFrame(cairo_t* cr, const ArtEntry& e) {
    const double w = e.width, h = e.height;
    switch (e.a) {
    case kFramePopup:
        // No rivets: the close button and the bottom buttons would cover three of the four corners.
        roundedRect(cr, 1, 1, w - 2, h - 2, 14);
        setColor(cr, rgb(170, 170, 170));
        cairo_fill(cr);
        // Ends 2 pixels above the darker shape, which shows below it as a lip.
        roundedRect(cr, 1, 1, w - 2, h - 4, 14);
        setColor(cr, rgb(215, 215, 215));
        cairo_fill(cr);
        roundedRect(cr, 5, 5, w - 10, h - 12, 10);
        setColor(cr, rgb(255, 255, 255));
        cairo_fill(cr);
        break;
    case kFrameOverlay:
        roundedRect(cr, 0, 0, w, h, 18);
        setColor(cr, rgb(16, 20, 34));
        cairo_fill(cr);
        break;
    case kFrameLevelUp: {
        roundedRect(cr, 2, 2, w - 4, h - 4, 16);
        setColor(cr, rgb(226, 160, 60));
        cairo_fill(cr);
        // Its bottom is at h - 5 against h - 2 for the darker shape, leaving a 3 pixel lip.
        roundedRect(cr, 2, 2, w - 4, h - 7, 16);
        setColor(cr, rgb(255, 212, 112));
        cairo_fill(cr);
        roundedRect(cr, 7, 7, w - 14, h - 17, 11);
        linear(cr, 0, 7, 0, h - 10, {{0, rgb(255, 255, 255)}, {1, rgb(250, 246, 236)}});
        cairo_fill(cr);
        // medal on the left
        const double cx = 0.112 * w, cy = h * 0.48;
        polygon(
            cr,
            {{cx - 12, cy + 8}, {cx - 20, cy + 34}, {cx - 10, cy + 30}, {cx - 4, cy + 38}, {cx, cy + 10}});
        fillOutline(cr, rgb(78, 182, 234), 0.6);
        polygon(
            cr,
            {{cx + 12, cy + 8}, {cx + 20, cy + 34}, {cx + 10, cy + 30}, {cx + 4, cy + 38}, {cx, cy + 10}});
        fillOutline(cr, rgb(241, 107, 131), 0.6);
        // Painted after both ribbons, so the disc covers their upper ends and they seem to hang
        // from behind it.
        circle(cr, cx, cy, 22);
        fillOutline(cr, rgb(247, 178, 60), 1.0);
        circle(cr, cx, cy, 17);
        fillOutline(cr, rgb(255, 212, 112), 0.6);
        star(cr, cx, cy + 1, 12);
        fillOutline(cr, rgb(255, 250, 230), 0.6);
        // separator between the two lines
        cairo_move_to(cr, 0.225 * w, h * 0.5);
        // Starts clear of the medal: at w = 300 the disc ends at 33.6 + 22 = 55.6 and the line
        // begins at 67.5.
        cairo_line_to(cr, w - 16, h * 0.5);
        setColor(cr, rgb(230, 220, 200));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
    }
    case kFrameButtonLeft:
    case kFrameButtonRight:
    case kFrameButtonDown:
    case kFrameButtonScale:
    case kFrameButtonUp: {
        // Large radii mark the free corners. The left button is large only at the bottom left, the
        // right one only at the bottom right, the down button at both, and the scale and up
        // buttons at all four. Both top corners share rtl.
        const double big = 14, small = e.a == kFrameButtonScale ? 14 : 5;
        const double rtl = e.a == kFrameButtonScale || e.a == kFrameButtonUp ? big : small;
        const double rbl = (e.a == kFrameButtonLeft || e.a == kFrameButtonDown || e.a == kFrameButtonScale ||
                            e.a == kFrameButtonUp)
                               ? big
                               : small;
        const double rbr = (e.a == kFrameButtonRight || e.a == kFrameButtonDown || e.a == kFrameButtonScale ||
                            e.a == kFrameButtonUp)
                               ? big
                               : small;
        // Goes clockwise from the top right; cairo_arc adds the straight edge from the end of the
        // previous arc. The width and height passed in must hold the two radii on each side, or
        // the edges would run backwards.
        auto shape = [&](double x, double y, double ww, double hh) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, x + ww - rtl, y + rtl, rtl, -M_PI / 2, 0);
            cairo_arc(cr, x + ww - rbr, y + hh - rbr, rbr, 0, M_PI / 2);
            cairo_arc(cr, x + rbl, y + hh - rbl, rbl, M_PI / 2, M_PI);
            cairo_arc(cr, x + rtl, y + rtl, rtl, M_PI, 1.5 * M_PI);
            cairo_close_path(cr);
        };
        shape(1, 1, w - 2, h - 2);
        setColor(cr, rgb(150, 150, 150));
        cairo_fill(cr);
        shape(1, 1, w - 2, h - 5);
        linear(cr, 0, 1, 0, h - 4, {{0, rgb(255, 255, 255)}, {1, rgb(226, 226, 226)}});
        cairo_fill(cr);
        // A faint white sheen over the upper 42 % of the face.
        shape(3, 3, w - 6, (h - 5) * 0.42);
        setColor(cr, Rgb{1, 1, 1}, 0.35);
        cairo_fill(cr);
        break;
    }
    case kFramePanel:
        roundedRect(cr, 1, 1, w - 2, h - 2, 12);
        setColor(cr, rgb(200, 200, 200));
        cairo_fill(cr);
        // Inset 3 at the top but only 1 at the bottom, so the grey edge is heaviest above and the
        // panel looks sunken.
        roundedRect(cr, 3, 4, w - 6, h - 6, 10);
        setColor(cr, rgb(255, 255, 255));
        cairo_fill(cr);
        break;
    default:
        break;
    }
}

void drawSwitchTrack(cairo_t* cr, const ArtEntry& e) {
    const double w = e.width, h = e.height;
    // The radius is half the shape's height, which makes both ends half circles; the inner shape
    // below keeps the same rule.
    roundedRect(cr, 1, 1, w - 2, h - 2, h / 2 - 1);
    setColor(cr, rgb(180, 180, 180));
    cairo_fill(cr);
    roundedRect(cr, 2, 2.5, w - 4, h - 4, h / 2 - 2);
    linear(cr, 0, 2, 0, h - 2, {{0, rgb(205, 205, 205)}, {0.4, rgb(250, 250, 250)}, {1, rgb(255, 255, 255)}});
    cairo_fill(cr);
}

// Takes the centre from the width for both directions, so the picture is expected to be square. At
// 40 pixels the shadow spans 3 to 39 and the knob 2 to 37, which leaves a 2 pixel crescent of
// shadow underneath.
void drawSwitchKnob(cairo_t* cr, const ArtEntry& e) {
    const double c = e.width / 2;
    circle(cr, c, c + 1, c - 2);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_fill(cr);
    circle(cr, c, c - 0.5, c - 2.5);
    linear(cr, 0, 2, 0, e.height - 2, {{0, rgb(255, 255, 255)}, {1, rgb(214, 218, 224)}});
    cairo_fill_preserve(cr);
    setColor(cr, rgb(140, 144, 150), 0.7);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
}

void drawIcon(cairo_t* cr, const ArtEntry& e) {
    const double w = e.width, h = e.height;
    switch (e.a) {
    case kIconClose:
        // The first pass is a wide translucent cross, the second a narrower white one on top. At w
        // = 50 they are 9 and 6 thick, so a 1.5 rim remains. The path is rebuilt each time because
        // stroking clears it.
        for (int pass = 0; pass < 2; ++pass) {
            cairo_move_to(cr, w * 0.3, h * 0.3);
            cairo_line_to(cr, w * 0.7, h * 0.7);
            cairo_move_to(cr, w * 0.7, h * 0.3);
            cairo_line_to(cr, w * 0.3, h * 0.7);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_width(cr, pass ? w * 0.12 : w * 0.18);
            if (pass)
                setColor(cr, Rgb{1, 1, 1});
            else
                cairo_set_source_rgba(cr, 0.2, 0.12, 0.05, 0.35);
            cairo_stroke(cr);
        }
        break;
    case kIconPeoples: {
        const Rgb a = rgb(78, 182, 234), b = rgb(249, 165, 109);
        circle(cr, w * 0.66, h * 0.32, w * 0.13);
        fillOutline(cr, b, 0.8);
        cairo_move_to(cr, w * 0.44, h * 0.86);
        // The curve does not reach its control points: the shoulders peak at 0.25 * 0.86 + 0.75 *
        // 0.5 = 0.59 of the height, below the head. This figure is drawn first so the front one
        // overlaps it.
        cairo_curve_to(cr, w * 0.44, h * 0.5, w * 0.9, h * 0.5, w * 0.9, h * 0.86);
        cairo_close_path(cr);
        fillOutline(cr, b, 0.8);
        circle(cr, w * 0.38, h * 0.36, w * 0.15);
        fillOutline(cr, a, 0.8);
        cairo_move_to(cr, w * 0.1, h * 0.92);
        cairo_curve_to(cr, w * 0.1, h * 0.52, w * 0.66, h * 0.52, w * 0.66, h * 0.92);
        cairo_close_path(cr);
        fillOutline(cr, a, 0.8);
        break;
    }
    case kIconCash:
        for (int i = 3; i >= 0; --i) {
            ellipse(cr, w * 0.5, h * (0.72 - i * 0.13), w * 0.36, h * 0.12);
            fillOutline(cr, rgb(247, 193, 70), 0.8);
        }
        // The highlight shares its centre with the highest coin, 0.72 - 3 * 0.13 = 0.33, so the
        // two must move together.
        ellipse(cr, w * 0.5, h * 0.33, w * 0.24, h * 0.07);
        setColor(cr, rgb(255, 236, 150));
        cairo_fill(cr);
        break;
    case kIconBest:
        polygon(cr, {{w * 0.12, h * 0.3},
                     {w * 0.32, h * 0.52},
                     {w * 0.5, h * 0.18},
                     {w * 0.68, h * 0.52},
                     {w * 0.88, h * 0.3},
                     {w * 0.8, h * 0.78},
                     {w * 0.2, h * 0.78}});
        fillOutline(cr, rgb(247, 193, 60), 1.0);
        cairo_rectangle(cr, w * 0.2, h * 0.72, w * 0.6, h * 0.1);
        fillOutline(cr, rgb(226, 150, 40), 0.8);
        for (double x : {0.12, 0.5, 0.88}) {
            // Puts a ball just above each crown tip: 0.16 over the middle tip at 0.18, and 0.28
            // over the outer ones at 0.3.
            circle(cr, w * x, h * (x == 0.5 ? 0.16 : 0.28), w * 0.06);
            fillOutline(cr, rgb(241, 107, 131), 0.6);
        }
        break;
    default:
        break;
    }
}

void drawRibbon(cairo_t* cr, const ArtEntry& e) {
    const double w = e.width, h = e.height, c = rgb(241, 107, 131).r;
    (void)c;
    const Rgb red = rgb(241, 96, 110);
    polygon(cr,
            {{0, h * 0.3}, {w * 0.16, h * 0.3}, {w * 0.16, h * 0.95}, {0, h * 0.95}, {w * 0.06, h * 0.62}});
    fillOutline(cr, shade(red, 0.75), 0.8);
    polygon(cr,
            {{w, h * 0.3}, {w * 0.84, h * 0.3}, {w * 0.84, h * 0.95}, {w, h * 0.95}, {w * 0.94, h * 0.62}});
    fillOutline(cr, shade(red, 0.75), 0.8);
    // The middle band hides the tails' inner ends, which reach in to 0.16 of the width while the
    // band starts at 0.1.
    polygon(cr, {{w * 0.1, h * 0.05}, {w * 0.9, h * 0.05}, {w * 0.9, h * 0.8}, {w * 0.1, h * 0.8}});
    linear(cr, 0, 0, 0, h * 0.8, {{0, lighten(red, 0.2)}, {1, shade(red, 0.9)}});
    cairo_fill_preserve(cr);
    setColor(cr, shade(red, 0.5), 0.6);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // The dark folds go on last and fill the corner between the band's lower edge and the tail's
    // inner end.
    polygon(cr, {{w * 0.1, h * 0.8}, {w * 0.16, h * 0.8}, {w * 0.16, h * 0.95}});
    fillOnly(cr, shade(red, 0.5));
    polygon(cr, {{w * 0.9, h * 0.8}, {w * 0.84, h * 0.8}, {w * 0.84, h * 0.95}});
    fillOnly(cr, shade(red, 0.5));
}

void drawArrow(cairo_t* cr, const ArtEntry& e) {
    const double w = e.width, h = e.height;
    cairo_save(cr);
    // The shape points right; a value of 1 mirrors it through x to w - x, moving the tip from 0.84
    // to 0.16 of the width. The shadow's shift comes later and is mirrored too, so it then falls
    // to the left.
    if (e.a == 1) {
        cairo_translate(cr, w, 0);
        cairo_scale(cr, -1, 1);
    }
    auto shape = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, w * 0.24, h * 0.36);
        cairo_line_to(cr, w * 0.5, h * 0.36);
        cairo_line_to(cr, w * 0.5, h * 0.18);
        cairo_line_to(cr, w * 0.84, h * 0.5);
        cairo_line_to(cr, w * 0.5, h * 0.82);
        cairo_line_to(cr, w * 0.5, h * 0.64);
        cairo_line_to(cr, w * 0.24, h * 0.64);
        cairo_close_path(cr);
    };
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_translate(cr, 1.5, 2.5);
    // The path has to be built after the shift, since its points are fixed when added; that is why
    // the shape is made again for the arrow itself.
    shape();
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 0.3);
    cairo_set_line_width(cr, 8);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    cairo_translate(cr, -1.5, -2.5);
    shape();
    setColor(cr, rgb(226, 140, 20));
    cairo_set_line_width(cr, 8);
    // The stroke is 8 wide and centred on the edge. The fill that follows covers its inner half,
    // leaving a 4 pixel orange border outside the shape.
    cairo_stroke_preserve(cr);
    linear(cr, 0, h * 0.2, 0, h * 0.8, {{0, rgb(255, 255, 255)}, {1, rgb(255, 236, 200)}});
    cairo_fill(cr);
    // Removes the mirroring and also the round joins and line width set above.
    cairo_restore(cr);
}

void drawGalleryEmpty(cairo_t* cr, const ArtEntry& e) {
    const double w = e.width, h = e.height;
    roundedRect(cr, 10, 14, w - 20, h - 28, 8);
    fillOutline(cr, rgb(196, 150, 100), 1.2);
    // Lies 10 pixels inside the wooden shape on every side, and that difference is the visible
    // frame.
    roundedRect(cr, 20, 24, w - 40, h - 48, 4);
    linear(cr, 0, 24, 0, h - 24, {{0, rgb(190, 226, 244)}, {1, rgb(240, 246, 236)}});
    cairo_fill_preserve(cr);
    setColor(cr, rgb(140, 100, 60), 0.6);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // a dashed isometric lot waiting for a city
    const Iso iso{w / 2, h - 34, 44};
    topQuad(cr, iso, 0, 0, 0, 1, 1);
    setColor(cr, rgb(120, 170, 110), 0.5);
    cairo_fill_preserve(cr);
    setColor(cr, rgb(70, 110, 70), 0.8);
    cairo_set_line_width(cr, 1);
    {
        static const double dash[] = {3, 2};
        cairo_set_dash(cr, dash, 2, 0);
    }
    cairo_stroke(cr);
    // Back to solid lines before the question mark's outline is drawn.
    cairo_set_dash(cr, nullptr, 0, 0);
    drawText(cr, "?", 0, 34, w / 2, h * 0.5, Align::Centre, Rgb{1, 1, 1}, 2.2, rgb(140, 100, 60));
}

} // namespace

// Sends the entry to its painter. True means the kind belongs here, even if an unlisted frame or
// icon value painted nothing; false means the context was not touched. Painters may leave settings
// behind, such as the close icon's round line caps, so later drawing on the same context should
// set what it needs.
bool drawUiArt(cairo_t* cr, const ArtEntry& e) {
    switch (e.art) {
    case Art::Background:
        drawBackground(cr, e);
        return true;
    case Art::Title:
        drawTitle(cr, e);
        return true;
    case Art::Airplane:
        drawAirplane(cr, e);
        return true;
    case Art::Cloud:
        drawCloudPicture(cr, e);
        return true;
    case Art::Banner:
        drawBanner(cr, e);
        return true;
    case Art::Frame:
        drawFrame(cr, e);
        return true;
    case Art::SwitchTrack:
        drawSwitchTrack(cr, e);
        return true;
    case Art::SwitchKnob:
        drawSwitchKnob(cr, e);
        return true;
    case Art::Icon:
        drawIcon(cr, e);
        return true;
    case Art::Ribbon:
        drawRibbon(cr, e);
        return true;
    case Art::Arrow:
        drawArrow(cr, e);
        return true;
    case Art::GalleryEmpty:
        drawGalleryEmpty(cr, e);
        return true;
    default:
        return false;
    }
}

} // namespace assetgen

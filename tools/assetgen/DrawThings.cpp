// Things that stand or move in the city: vehicles in four directions, the ship, decorations, the
// turbine's turning frames, the new badge, coin frames, the dust puff, the fireworks burst and its
// particle, and the reward thumbnails built from the same drawings.
#include "Canvas.h"
#include "Draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {

namespace {

// The tyre colour is used for every wheel, both in wheels() and in the tractor's own loops; the
// window colour serves glass() and the school bus's window band.
const Rgb kTyre = rgb(60, 60, 70);
const Rgb kWindow = rgb(150, 200, 230);

// A unit direction along one ground axis. One of fx and fy is 0, so a box in the vehicle's frame
// stays aligned with the axes after turning, which drawBox() relies on. The side vector is the
// forward one turned a quarter: forward (0, 1) gives side (1, 0), and forward (1, 0) gives side
// (0, -1).
struct Heading {
    double fx, fy;                   // forward on the ground
    double px() const { return fy; } // right-hand side
    double py() const { return -fx; }
};

// Directions 0 to 3 mean +y, -y, +x and -x; other values fall into the last case. The faces that
// show are those at low x and low y, so 1 and 3 show the front of a vehicle, while 0 and 2 show
// its rear.
Heading heading(int dir) {
    switch (dir) {
    case 0:
        return {0, 1};
    case 1:
        return {0, -1};
    case 2:
        return {1, 0};
    default:
        return {-1, 0};
    }
}

// Draws vehicle boxes given in the vehicle's own frame (forward, side, up) around a ground centre.
struct Body {
    cairo_t* cr;
    Iso iso;
    // Ground centre in cell units, with the lane shift already applied. The boxes, the wheels and
    // the parts vehicle() paints by hand are placed relative to it.
    double cx, cy;
    Heading h;
    // One queued box: f runs along the heading, s towards the side vector and z upwards, each as a
    // low and high bound. A negative red in front or rear means that end has no lights.
    struct Part {
        double f0, f1, s0, s1, z0, z1;
        Rgb c, front, rear;
    };
    // Mutable because the drawing methods are const, yet box() fills this queue and flush()
    // empties it.
    mutable std::vector<Part> parts;
    // Parts are drawn by flush(): ground-level bodies back to front, then what sits on them bottom-up.
    void box(double f0, double f1, double s0, double s1, double z0, double z1, Rgb c,
             Rgb front = Rgb{-1, 0, 0}, Rgb rear = Rgb{-1, 0, 0}) const {
        // Nothing is painted yet. Parts may be queued in an order that suits the description of
        // the vehicle, and flush() finds the painting order for the current heading.
        parts.push_back(Part{f0, f1, s0, s1, z0, z1, c, front, rear});
    }
    // Ground x plus y of the part's centre, relative to the body. The viewer looks from low x and
    // low y, so a larger sum is farther away. cx and cy are left out because they add the same
    // amount to every part.
    double depth(const Part& p) const {
        const double f = (p.f0 + p.f1) / 2, sd = (p.s0 + p.s1) / 2;
        return (f * h.fx + sd * h.px()) + (f * h.fy + sd * h.py());
    }
    // Paints the queue with a painter's algorithm: later parts cover earlier ones. Anything drawn
    // straight to cairo lands at once, so a vehicle that adds such details on top of its boxes
    // must call this first.
    void flush() const {
        std::vector<Part> low, high;
        // The 0.1 limit separates bodies from what they carry. The truck's cargo box (0.06) and
        // cab (0.05) are both low and are ordered by depth, while its window at 0.2 is high and
        // comes after both.
        for (const Part& p : parts)
            (p.z0 < 0.1 ? low : high).push_back(p);
        std::stable_sort(low.begin(), low.end(), [this](const Part& a, const Part& b) {
            // Depths are compared in steps of 0.05, so that nearly equal ones count as a tie and
            // the lower part goes first; a full tie keeps the queue order. For the truck in
            // direction 3, the cargo box has depth 0.13 (step 3) and the cab -0.3 (step -6), so
            // the cargo box is painted first and the cab over it.
            const double da = std::round(depth(a) * 20), db = std::round(depth(b) * 20);
            return da != db ? da > db : a.z0 < b.z0;
        });
        // Here height decides first, so a roof covers the cabin below it; depth only orders parts
        // starting at the same height, such as the two halves of the police beacon.
        std::stable_sort(high.begin(), high.end(), [this](const Part& a, const Part& b) {
            return a.z0 != b.z0 ? a.z0 < b.z0 : depth(a) > depth(b);
        });
        for (const auto* list : {&low, &high})
            for (const Part& p : *list)
                drawBox(p.f0, p.f1, p.s0, p.s1, p.z0, p.z1, p.c, p.front, p.rear);
        // Emptying the queue lets a vehicle flush several times. Without it, the closing flush()
        // in vehicle() would repaint the boxes over details drawn in between.
        parts.clear();
    }
    void drawBox(double f0, double f1, double s0, double s1, double z0, double z1, Rgb c, Rgb front,
                 Rgb rear) const {
        // The four ground corners, from each pairing of a forward and a side bound. Depending on
        // the heading, f0 may end up at the higher x or y, so the minimum and maximum are taken
        // afterwards to give isoBox() a corner and positive sizes.
        const double xs[4] = {cx + f0 * h.fx + s0 * h.px(), cx + f1 * h.fx + s0 * h.px(),
                              cx + f0 * h.fx + s1 * h.px(), cx + f1 * h.fx + s1 * h.px()};
        const double ys[4] = {cy + f0 * h.fy + s0 * h.py(), cy + f1 * h.fy + s0 * h.py(),
                              cy + f0 * h.fy + s1 * h.py(), cy + f1 * h.fy + s1 * h.py()};
        const double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
        const double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
        isoBox(cr, iso, x0, y0, z0, x1 - x0, y1 - y0, z1 - z0, boxStyle(c));
        // the visible end faces (x = x0 is the left face, y = y0 the right face)
        auto mark = [&](bool leftFace, bool isFront) {
            const Rgb col = isFront ? front : rear;
            // The default colour of box() has a red of -1, which marks an end without lights.
            if (col.r < 0) return;
            const double zl0 = z0 + (z1 - z0) * 0.35, zl1 = z0 + (z1 - z0) * 0.7;
            // Two lamps, at 15 to 30 % and 70 to 85 % of the face's width, between 35 and 70 % of
            // its height. On the bus body, from 0.05 to 0.24, they reach from about 0.117 to
            // 0.183.
            for (double t : {0.15, 0.7}) {
                if (leftFace)
                    leftQuad(cr, iso, x0, y0 + (y1 - y0) * t, y0 + (y1 - y0) * (t + 0.15), zl0, zl1);
                else
                    rightQuad(cr, iso, y0, x0 + (x1 - x0) * t, x0 + (x1 - x0) * (t + 0.15), zl0, zl1);
                fillOnly(cr, col);
            }
        };
        // A vehicle moving along x shows an end on the left face, one moving along y on the right
        // face. The visible face is the low side of the axis, so it is the front only when the
        // heading is negative.
        if (h.fx != 0) mark(true, h.fx < 0);
        if (h.fy != 0) mark(false, h.fy < 0);
    }
    // Paints four wheels at once rather than queueing them: axles at f0 and f1, wheels w apart,
    // centres raised by the radius r. vehicle() calls this before any flush(), so the bodies cover
    // the parts of the wheels behind them.
    void wheels(double f0, double f1, double w, double r) const {
        for (double f : {f0, f1})
            for (double s : {-w / 2, w / 2}) {
                const Pt p = iso.p(cx + f * h.fx + s * h.px(), cy + f * h.fy + s * h.py(), r);
                ellipse(cr, p.x, p.y, iso.cell * r * 0.45, iso.cell * r * 0.5);
                fillOnly(cr, kTyre);
            }
    }
    // Side windows on the visible long side of a cabin.
    void glass(double f0, double f1, double s0, double s1, double z0, double z1) const {
        box(f0, f1, s0, s1, z0, z1, kWindow);
    }
};

// Draws one vehicle in a unit cell: shadow first, then wheels, then queued boxes, with flush()
// settling their order. Sizes are in cell units, so the same figures serve the map, the help page
// and the thumbnails. A kind without a case of its own is drawn as the ship.
void vehicle(cairo_t* cr, const Iso& iso, int kind, int dir) {
    const Heading h = heading(dir);
    // Vehicles keep 0.1 to the side of the cell's middle, so opposite headings use different
    // lanes: direction 0 gives x = 0.6 and direction 1 gives x = 0.4. The ship stays centred.
    const double lane = kind == 10 ? 0 : 0.1;
    Body b{cr, iso, 0.5 + lane * h.px(), 0.5 + lane * h.py(), h, {}};
    // The long kinds, bus, truck and ship, get the wider shadow.
    groundShadow(cr, iso, b.cx, b.cy, kind == 8 || kind == 1 || kind == 10 ? 0.42 : 0.32, 0.2);
    const Rgb head = rgb(255, 250, 200), tail = rgb(240, 70, 70);
    switch (kind) {
    case 1: // school bus
        b.wheels(-0.26, 0.24, 0.28, 0.06);
        b.box(-0.38, 0.38, -0.15, 0.15, 0.05, 0.24, rgb(250, 196, 40), head, tail);
        b.box(-0.38, 0.34, -0.15, 0.15, 0.24, 0.36, kWindow);
        b.box(-0.38, 0.34, -0.15, 0.15, 0.36, 0.4, rgb(250, 200, 60));
        break;
    case 2: // van
        b.wheels(-0.18, 0.18, 0.28, 0.06);
        b.box(-0.3, 0.3, -0.15, 0.15, 0.05, 0.22, rgb(236, 240, 248), head, tail);
        b.box(-0.3, 0.16, -0.14, 0.14, 0.22, 0.38, rgb(236, 240, 248));
        b.glass(0.08, 0.22, -0.13, 0.13, 0.22, 0.34);
        b.box(-0.3, 0.3, -0.151, 0.151, 0.12, 0.15, rgb(78, 162, 224));
        break;
    case 3: { // ambulance
        b.wheels(-0.2, 0.2, 0.28, 0.06);
        b.box(0.1, 0.32, -0.14, 0.14, 0.05, 0.28, rgb(250, 250, 250), head, tail);
        b.glass(0.14, 0.3, -0.13, 0.13, 0.2, 0.3);
        b.box(-0.32, 0.12, -0.15, 0.15, 0.05, 0.42, rgb(250, 250, 250), head, tail);
        // This box and the next form a flat cross on the roof: both are centred 0.1 behind the
        // middle, 0.2 long, and only 0.005 thick.
        b.box(-0.2, 0.0, -0.025, 0.025, 0.42, 0.425, rgb(241, 80, 90));
        b.box(-0.125, -0.075, -0.1, 0.1, 0.42, 0.425, rgb(241, 80, 90));
        b.box(0.04, 0.1, -0.07, 0.07, 0.42, 0.47, rgb(241, 80, 90));
        break;
    }
    case 4:   // sedan
    case 5:   // police
    case 6: { // taxi
        const Rgb body = kind == 4 ? rgb(241, 96, 110) : kind == 5 ? rgb(250, 250, 252) : rgb(250, 200, 60);
        b.wheels(-0.17, 0.17, 0.26, 0.055);
        b.box(-0.28, 0.28, -0.13, 0.13, 0.05, 0.17, body, head, tail);
        if (kind == 5) b.box(-0.28, 0.28, -0.131, 0.131, 0.05, 0.11, rgb(60, 80, 140));
        // The cabin is one box of window colour from the body's top at 0.17 to 0.28, where the
        // thin roof in the body colour closes it.
        b.glass(-0.14, 0.12, -0.115, 0.115, 0.17, 0.28);
        b.box(-0.12, 0.1, -0.11, 0.11, 0.28, 0.3, body);
        if (kind == 5) {
            b.box(-0.04, 0.0, -0.08, 0.0, 0.3, 0.34, rgb(241, 70, 80));
            b.box(-0.04, 0.0, 0.0, 0.08, 0.3, 0.34, rgb(60, 120, 240));
        }
        if (kind == 6) b.box(-0.04, 0.04, -0.06, 0.06, 0.3, 0.35, rgb(255, 255, 240));
        break;
    }
    case 7: { // tractor
        const Rgb green = rgb(100, 180, 90);
        // The big rear wheels are painted directly, before the body is flushed, so the body
        // overlaps them.
        for (double s : {-0.15, 0.15}) {
            const Pt p = iso.p(b.cx - 0.14 * h.fx + s * h.px(), b.cy - 0.14 * h.fy + s * h.py(), 0.13);
            ellipse(cr, p.x, p.y, iso.cell * 0.07, iso.cell * 0.13);
            fillOnly(cr, kTyre);
        }
        b.box(-0.06, 0.26, -0.09, 0.09, 0.06, 0.2, green, head, tail);
        b.box(-0.24, -0.02, -0.12, 0.12, 0.06, 0.22, green, head, tail);
        b.glass(-0.22, -0.04, -0.1, 0.1, 0.22, 0.38);
        b.box(-0.24, -0.02, -0.12, 0.12, 0.38, 0.41, rgb(250, 220, 90));
        // The body has to be on the canvas now, because the front wheels and the pipe below go
        // straight to cairo and would otherwise vanish under the closing flush().
        b.flush();
        for (double s : {-0.12, 0.12}) {
            const Pt p = iso.p(b.cx + 0.17 * h.fx + s * h.px(), b.cy + 0.17 * h.fy + s * h.py(), 0.07);
            ellipse(cr, p.x, p.y, iso.cell * 0.04, iso.cell * 0.07);
            fillOnly(cr, kTyre);
        }
        // The pipe stands on the bonnet: it starts at 0.2, the top of the front box, and ends at
        // 0.34.
        const Pt e0 = iso.p(b.cx + 0.1 * h.fx, b.cy + 0.1 * h.fy, 0.2),
                 e1 = iso.p(b.cx + 0.1 * h.fx, b.cy + 0.1 * h.fy, 0.34);
        cairo_move_to(cr, e0.x, e0.y);
        cairo_line_to(cr, e1.x, e1.y);
        setColor(cr, rgb(80, 80, 80));
        cairo_set_line_width(cr, iso.cell * 0.02);
        cairo_stroke(cr);
        break;
    }
    case 8: // truck
        b.wheels(-0.3, 0.28, 0.28, 0.06);
        b.box(-0.42, 0.16, -0.15, 0.15, 0.06, 0.42, rgb(236, 232, 222), head, tail);
        b.box(0.18, 0.42, -0.14, 0.14, 0.05, 0.3, rgb(78, 140, 210), head, tail);
        b.glass(0.3, 0.4, -0.12, 0.12, 0.2, 0.29);
        break;
    case 9: { // ice-cream van
        b.wheels(-0.18, 0.18, 0.28, 0.06);
        b.box(-0.3, 0.3, -0.15, 0.15, 0.05, 0.36, rgb(255, 190, 226), head, tail);
        b.glass(0.12, 0.24, -0.14, 0.14, 0.22, 0.33);
        b.box(-0.3, 0.3, -0.151, 0.151, 0.08, 0.12, rgb(120, 200, 220));
        // Puts the van on the canvas before the cone is drawn on its roof at 0.36.
        b.flush();
        const Pt c = iso.p(b.cx - 0.08 * h.fx, b.cy - 0.08 * h.fy, 0.36);
        // Screen y grows downwards, so the third point is the cone's tip, pointing down into the
        // roof; the scoop sits above the wide edge.
        polygon(cr, {{c.x - iso.cell * 0.04, c.y - iso.cell * 0.05},
                     {c.x + iso.cell * 0.04, c.y - iso.cell * 0.05},
                     {c.x, c.y + iso.cell * 0.02}});
        fillOutline(cr, rgb(226, 180, 110), 0.3);
        circle(cr, c.x, c.y - iso.cell * 0.08, iso.cell * 0.05);
        fillOutline(cr, rgb(255, 240, 245), 0.3);
        break;
    }
    default: { // ship
        const Rgb hull = rgb(250, 250, 252);
        // The hull starts slightly below ground level, at -0.02, and stops at 0.3 forward, where
        // the hand-drawn bow takes over.
        b.box(-0.4, 0.3, -0.16, 0.16, -0.02, 0.12, rgb(226, 90, 90));
        b.box(-0.4, 0.3, -0.16, 0.16, 0.12, 0.2, hull);
        // The hull must be painted before the bow polygons, which are not queued; the
        // superstructure is queued only afterwards, so it comes out on top of both.
        b.flush();
        // pointed bow
        const Pt t = iso.p(b.cx + 0.46 * h.fx, b.cy + 0.46 * h.fy, 0.2);
        // The bow's deck is a triangle from the hull's two front corners at 0.3 to a point at
        // 0.46, level with the hull's top at 0.2. Changing the hull's length, width or height
        // means changing these points too.
        const Pt l = iso.p(b.cx + 0.3 * h.fx - 0.16 * h.px(), b.cy + 0.3 * h.fy - 0.16 * h.py(), 0.2);
        const Pt r = iso.p(b.cx + 0.3 * h.fx + 0.16 * h.px(), b.cy + 0.3 * h.fy + 0.16 * h.py(), 0.2);
        const Pt tl = iso.p(b.cx + 0.46 * h.fx, b.cy + 0.46 * h.fy, -0.02);
        polygon(cr, {l, t, tl,
                     iso.p(b.cx + 0.3 * h.fx - 0.16 * h.px(), b.cy + 0.3 * h.fy - 0.16 * h.py(), -0.02)});
        fillOutline(cr, shade(hull, 0.8), 0.4);
        polygon(cr, {l, t, r});
        fillOutline(cr, rgb(210, 180, 140), 0.4);
        b.box(-0.3, 0.08, -0.11, 0.11, 0.2, 0.36, hull);
        b.glass(-0.28, 0.06, -0.111, 0.111, 0.27, 0.32);
        b.box(-0.22, 0.0, -0.09, 0.09, 0.36, 0.44, rgb(240, 240, 244));
        const Pt f = iso.p(b.cx - 0.2 * h.fx, b.cy - 0.2 * h.fy, 0.44);
        (void)f;
        // Paints the superstructure so that the funnel, which is drawn directly, can stand on its
        // top at 0.44.
        b.flush();
        cylinder(cr, iso, b.cx - 0.18 * h.fx, b.cy - 0.18 * h.fy, 0.05, 0.44, 0.6, rgb(241, 96, 110));
        break;
    }
    }
    // Paints whatever is still queued. Most kinds rely on this one call for all their boxes; for
    // those that flushed everything earlier the queue is empty and nothing happens.
    b.flush();
}

// Trunk plus three overlapping balls around its top. The two darker side balls come first and the
// brightest, highest one last, so it covers the middle. With size 1 in a cell of 40, r is 8 and
// the top ball has radius 6.8, centred 3.6 above the trunk's end.
void tree(cairo_t* cr, const Iso& iso, double size, Rgb leaf) {
    groundShadow(cr, iso, 0.52, 0.48, 0.22 * size);
    const Pt b = iso.p(0.5, 0.5, 0), t = iso.p(0.5, 0.5, 0.7 * size);
    cairo_move_to(cr, b.x, b.y);
    cairo_line_to(cr, t.x, t.y);
    setColor(cr, rgb(140, 96, 64));
    cairo_set_line_width(cr, iso.cell * 0.06);
    cairo_stroke(cr);
    const double r = iso.cell * 0.2 * size;
    ball(cr, t.x - r * 0.45, t.y + r * 0.1, r * 0.75, shade(leaf, 0.92));
    ball(cr, t.x + r * 0.45, t.y + r * 0.15, r * 0.7, shade(leaf, 0.85));
    ball(cr, t.x, t.y - r * 0.45, r * 0.85, leaf);
}

// Draws one decoration in a unit cell, scaled through iso.cell. Only the wind turbine (kind 12)
// uses the frame. Kinds without a case, such as the 16 that drawThumb() asks for, give the
// grown-up tree.
void decoration(cairo_t* cr, const Iso& iso, int kind, int frame) {
    switch (kind) {
    case 1:
        tree(cr, iso, 1.0, rgb(110, 184, 96));
        break;
    case 2: {
        groundShadow(cr, iso, 0.52, 0.48, 0.2);
        // Three cones from the bottom up, each narrower and partly covering the one below: radii
        // 0.26, 0.20 and 0.14, starting at heights 0.25, 0.60 and 0.95.
        for (int i = 0; i < 3; ++i)
            cone(cr, iso, 0.5, 0.5, 0.26 - i * 0.06, 0.25 + i * 0.35, 0.6, rgb(70, 150, 100));
        break;
    }
    case 3: {
        tree(cr, iso, 0.95, rgb(130, 180, 80));
        const Pt t = iso.p(0.5, 0.5, 0.66);
        // Fruit offsets are screen units for a cell of 40 and are scaled with the cell: {-4, 1}
        // becomes (-8, 2) in a cell of 80.
        for (const Pt o : {Pt{-4, 1}, Pt{3, -2}, Pt{1, 3}, Pt{-1, -5}, Pt{5, 2}}) {
            circle(cr, t.x + o.x * iso.cell / 40, t.y + o.y * iso.cell / 40, iso.cell * 0.03);
            setColor(cr, rgb(230, 60, 60));
            cairo_fill(cr);
        }
        break;
    }
    case 4: {
        groundShadow(cr, iso, 0.52, 0.48, 0.16);
        const Pt b = iso.p(0.5, 0.5, 0), t = iso.p(0.5, 0.5, 1.1);
        cairo_move_to(cr, b.x, b.y);
        cairo_line_to(cr, b.x, b.y - iso.cell * 0.1);
        setColor(cr, rgb(140, 96, 64));
        cairo_set_line_width(cr, iso.cell * 0.05);
        cairo_stroke(cr);
        ellipse(cr, t.x, (t.y + b.y) / 2 - iso.cell * 0.08, iso.cell * 0.12, iso.cell * 0.3);
        // The shading runs over a fixed 5 units on each side of the axis. In a cell of 40 the
        // crown is 4.8 wide on each side, so it shows nearly the whole range; in a larger cell the
        // end colours simply continue outwards.
        cairo_pattern_t* g = cairo_pattern_create_linear(t.x - 5, 0, t.x + 5, 0);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.78, 0.82, 0.4);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.5, 0.62, 0.25);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        setColor(cr, rgb(90, 110, 50), 0.5);
        cairo_set_line_width(cr, 0.4);
        cairo_stroke(cr);
        break;
    }
    case 5: // solar panels
        for (int i = 0; i < 2; ++i) {
            const double y0 = 0.18 + i * 0.36;
            // Each panel is a sloping quad: the edge nearer the viewer lies at height 0.1 and the
            // far edge, 0.26 further back, at 0.34. The short legs are drawn only under the near
            // edge.
            const Pt a = iso.p(0.2, y0, 0.1), b = iso.p(0.8, y0, 0.1), c = iso.p(0.8, y0 + 0.26, 0.34),
                     d = iso.p(0.2, y0 + 0.26, 0.34);
            for (const Pt q : {a, b}) {
                cairo_move_to(cr, q.x, q.y);
                cairo_line_to(cr, q.x, q.y + iso.cell * 0.05);
            }
            setColor(cr, rgb(120, 120, 130));
            cairo_set_line_width(cr, 0.6);
            cairo_stroke(cr);
            polygon(cr, {a, b, c, d});
            fillOutline(cr, rgb(70, 110, 180), 0.5);
            for (double t : {0.33, 0.66}) {
                const Pt p0 = iso.p(0.2 + 0.6 * t, y0, 0.1), p1 = iso.p(0.2 + 0.6 * t, y0 + 0.26, 0.34);
                cairo_move_to(cr, p0.x, p0.y);
                cairo_line_to(cr, p1.x, p1.y);
            }
            setColor(cr, rgb(170, 200, 240), 0.7);
            cairo_set_line_width(cr, 0.35);
            cairo_stroke(cr);
        }
        break;
    case 6:
    case 7: { // bus stop at the back edge of the road
        // Both kinds are one shelter mirrored across the cell's diagonal: position and size swap x
        // with y. Any change to one orientation needs its counterpart in the other.
        const bool alongX = kind == 6;
        const double x = alongX ? 0.2 : 0.82, y = alongX ? 0.82 : 0.2;
        const double sx = alongX ? 0.56 : 0.12, sy = alongX ? 0.12 : 0.56;
        isoBox(cr, iso, x, y, 0, sx, sy, 0.06, boxStyle(rgb(150, 110, 80)));
        // The back wall is 0.03 thick and starts 0.09 into the 0.12 deep base, so it ends exactly
        // at the far edge. The roof drawn next overhangs the base by 0.03 on every side.
        isoBox(cr, iso, alongX ? x : x + 0.09, alongX ? y + 0.09 : y, 0, alongX ? sx : 0.03,
               alongX ? 0.03 : sy, 0.55,
               BoxStyle{rgb(200, 230, 244), rgb(170, 214, 236), rgb(140, 190, 220), 0.4});
        isoBox(cr, iso, x - 0.03, y - 0.03, 0.55, sx + 0.06, sy + 0.06, 0.06, boxStyle(rgb(78, 162, 224)));
        const Pt p0 = alongX ? iso.p(x + sx + 0.06, y, 0) : iso.p(x, y - 0.06, 0);
        cairo_move_to(cr, p0.x, p0.y);
        cairo_line_to(cr, p0.x, p0.y - iso.cell * 0.42);
        setColor(cr, rgb(110, 110, 120));
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
        circle(cr, p0.x, p0.y - iso.cell * 0.44, iso.cell * 0.06);
        fillOutline(cr, rgb(250, 196, 40), 0.5);
        break;
    }
    case 8:
    case 9:
    case 10:
    case 11: { // traffic light at the outer corner of the ring
        // The four kinds pick the four corners (u, v): 8 is (0.86, 0.86), 9 is (0.14, 0.14), 10 is
        // (0.14, 0.86) and 11 is (0.86, 0.14).
        const double u = (kind == 8 || kind == 11) ? 0.86 : 0.14, v = (kind == 8 || kind == 10) ? 0.86 : 0.14;
        const Pt b = iso.p(u, v, 0), t = iso.p(u, v, 1.2);
        cairo_move_to(cr, b.x, b.y);
        cairo_line_to(cr, t.x, t.y);
        setColor(cr, rgb(90, 90, 100));
        cairo_set_line_width(cr, iso.cell * 0.035);
        cairo_stroke(cr);
        roundedRect(cr, t.x - iso.cell * 0.06, t.y - iso.cell * 0.02, iso.cell * 0.12, iso.cell * 0.3, 1);
        fillOutline(cr, rgb(60, 64, 72), 0.5);
        const Rgb lamps[3] = {rgb(253, 87, 63), rgb(250, 200, 60), rgb(35, 196, 92)};
        for (int i = 0; i < 3; ++i) {
            // The lamps go down the screen from the post's end, red first, 0.09 of a cell apart,
            // which keeps all three inside the 0.3 tall housing.
            circle(cr, t.x, t.y + iso.cell * (0.03 + i * 0.09), iso.cell * 0.035);
            fillOnly(cr, lamps[i]);
        }
        break;
    }
    case 12: { // wind turbine; the rotor faces the viewer
        groundShadow(cr, iso, 0.52, 0.48, 0.18);
        const Pt b = iso.p(0.5, 0.5, 0), hub = iso.p(0.5, 0.5, 2.5);
        polygon(cr, {{b.x - iso.cell * 0.05, b.y},
                     {b.x + iso.cell * 0.05, b.y},
                     {hub.x + iso.cell * 0.02, hub.y},
                     {hub.x - iso.cell * 0.02, hub.y}});
        fillOutline(cr, rgb(244, 244, 248), 0.5);
        roundedRect(cr, hub.x - iso.cell * 0.06, hub.y - iso.cell * 0.04, iso.cell * 0.16, iso.cell * 0.08,
                    1.5);
        fillOutline(cr, rgb(230, 232, 236), 0.5);
        const double len = iso.cell * 0.34;
        for (int i = 0; i < 3; ++i) {
            // Frames count from 1 and turn the rotor by 40 degrees each. The blades are 120
            // degrees apart, so three frames make a seamless loop: a fourth would look just like
            // the first.
            const double a = (frame - 1) * 40.0 * M_PI / 180 + i * 2 * M_PI / 3;
            cairo_save(cr);
            cairo_translate(cr, hub.x, hub.y);
            cairo_rotate(cr, a);
            cairo_move_to(cr, 0, -iso.cell * 0.02);
            cairo_curve_to(cr, len * 0.3, -iso.cell * 0.05, len * 0.8, -iso.cell * 0.02, len, 0);
            cairo_curve_to(cr, len * 0.8, iso.cell * 0.015, len * 0.3, iso.cell * 0.02, 0, iso.cell * 0.02);
            cairo_close_path(cr);
            fillOutline(cr, rgb(252, 252, 255), 0.4);
            cairo_restore(cr);
        }
        circle(cr, hub.x, hub.y, iso.cell * 0.03);
        fillOutline(cr, rgb(200, 200, 210), 0.4);
        break;
    }
    case 13: { // advertising board
        for (double u : {0.3, 0.7}) {
            const Pt a = iso.p(u, 0.5, 0), c = iso.p(u, 0.5, 0.5);
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, c.x, c.y);
        }
        setColor(cr, rgb(110, 110, 120));
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
        rightQuad(cr, iso, 0.5, 0.12, 0.88, 0.5, 1.1);
        fillOutline(cr, rgb(250, 250, 245), 0.6);
        rightQuad(cr, iso, 0.5, 0.18, 0.82, 0.58, 1.02);
        fillOnly(cr, rgb(247, 138, 139));
        break;
    }
    case 14: { // lighthouse on a rock
        const Pt r = iso.p(0.5, 0.5, 0.05);
        ellipse(cr, r.x, r.y, iso.cell * 0.38, iso.cell * 0.18);
        fillOutline(cr, rgb(160, 156, 150), 0.5);
        // Five red and white bands, each 0.6 high, narrow from radius 0.22 to 0.14 and end at 3.1,
        // where the gallery begins. The lamp room and the roof continue from there, so another
        // band would mean raising all of them and the glow.
        for (int i = 0; i < 5; ++i) {
            const double z0 = 0.1 + i * 0.6;
            cylinder(cr, iso, 0.5, 0.5, 0.22 - i * 0.02, z0, z0 + 0.6,
                     i % 2 ? rgb(250, 250, 250) : rgb(236, 86, 86), false);
        }
        cylinder(cr, iso, 0.5, 0.5, 0.2, 3.1, 3.2, rgb(90, 90, 100));
        cylinder(cr, iso, 0.5, 0.5, 0.13, 3.2, 3.55, rgb(255, 240, 150));
        cone(cr, iso, 0.5, 0.5, 0.17, 3.55, 0.35, rgb(200, 70, 70));
        // The glow is centred about halfway up the lamp room, which spans 3.2 to 3.55, and fades
        // to full transparency at its rim, so the circle has no visible edge.
        const Pt l = iso.p(0.5, 0.5, 3.38);
        cairo_pattern_t* g = cairo_pattern_create_radial(l.x, l.y, 0, l.x, l.y, iso.cell * 0.4);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.6, 0.7);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.95, 0.6, 0);
        circle(cr, l.x, l.y, iso.cell * 0.4);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        break;
    }
    case 15: { // street lamp by the road, arm over the road
        // The arm ends at y = -0.05, just outside the lamp's own cell, which is how it hangs over
        // the neighbouring road.
        const Pt b = iso.p(0.5, 0.2, 0), t = iso.p(0.5, 0.2, 1.5), arm = iso.p(0.5, -0.05, 1.5);
        cairo_move_to(cr, b.x, b.y);
        cairo_line_to(cr, t.x, t.y);
        cairo_line_to(cr, arm.x, arm.y);
        setColor(cr, rgb(80, 90, 110));
        cairo_set_line_width(cr, iso.cell * 0.035);
        cairo_stroke(cr);
        cairo_pattern_t* g =
            cairo_pattern_create_radial(arm.x, arm.y + 2, 0, arm.x, arm.y + 2, iso.cell * 0.25);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.6, 0.8);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.95, 0.6, 0);
        circle(cr, arm.x, arm.y + 2, iso.cell * 0.25);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        ellipse(cr, arm.x, arm.y + 0.8, iso.cell * 0.07, iso.cell * 0.035);
        fillOutline(cr, rgb(255, 240, 170), 0.5);
        break;
    }
    default: // grown-up tree
        groundShadow(cr, iso, 0.52, 0.48, 0.3);
        {
            const Pt b = iso.p(0.5, 0.5, 0), t = iso.p(0.5, 0.5, 0.9);
            cairo_move_to(cr, b.x, b.y);
            cairo_line_to(cr, t.x, t.y);
            setColor(cr, rgb(130, 90, 60));
            cairo_set_line_width(cr, iso.cell * 0.08);
            cairo_stroke(cr);
            const double r = iso.cell * 0.16;
            const Rgb leaf = rgb(96, 170, 90);
            ball(cr, t.x - r, t.y + r * 0.3, r, shade(leaf, 0.9));
            ball(cr, t.x + r, t.y + r * 0.4, r * 0.95, shade(leaf, 0.82));
            ball(cr, t.x - r * 0.5, t.y - r * 0.7, r * 1.05, leaf);
            ball(cr, t.x + r * 0.6, t.y - r * 0.6, r * 0.9, lighten(leaf, 0.05));
            ball(cr, t.x, t.y - r * 1.5, r * 0.8, lighten(leaf, 0.1));
        }
        break;
    }
}

void drawNewBadge(cairo_t* cr, const ArtEntry& e) {
    // The rounded body takes 74 % of the height; the rest is left for the small pointer below it.
    const double w = e.width, h = e.height, body = h * 0.74;
    roundedRect(cr, 2, 1, w - 4, body, body / 2);
    // The pointer begins 2 units above the body's lower edge, so no gap shows between them. The
    // white outline that follows is traced round the body alone.
    polygon(cr, {{w / 2 - 4, body - 1}, {w / 2 + 4, body - 1}, {w / 2, h - 1}});
    setColor(cr, rgb(253, 87, 63));
    cairo_fill(cr);
    roundedRect(cr, 2, 1, w - 4, body, body / 2);
    setColor(cr, Rgb{1, 1, 1}, 0.9);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    const double size = body * 0.62;
    if (e.korean) {
        // Hangul stands taller than capitals: centred on its ink.
        const TextInk ink = textInk(cr, "신규", 0, size);
        // The baseline is moved so that the middle of the ink falls on the body's middle. If the
        // ink reached from -9 to 1 around the baseline, its middle would be -4 and the baseline
        // would go 4 below the centre.
        drawText(cr, "신규", 0, size, w / 2, 1 + body / 2 - (ink.top + ink.bottom) / 2, Align::Centre,
                 Rgb{1, 1, 1});
    } else {
        drawText(cr, "NEW", 0, size, w / 2, 1 + body * 0.72, Align::Centre, Rgb{1, 1, 1});
    }
}

void drawDust(cairo_t* cr, const ArtEntry& e) {
    // Frames 1 to 16 map to an age p from 0 to 1.
    const double p = (e.a - 1) / 15.0, w = e.width, h = e.height;
    // Opacity starts at 0.7 and climbs until p reaches 0.15, then falls along a curve to 0 in the
    // last frame, so the puff ends fully transparent.
    const double alpha = p < 0.15 ? 0.7 + 2 * p : std::max(0.0, 1.0 - std::pow((p - 0.15) / 0.85, 1.4));
    // The fixed seed gives every frame the same random numbers, so each ball keeps its angle and
    // base size while the puff grows. Adding or reordering range() calls in the loop would change
    // the whole animation.
    Rng rng(99);
    for (int i = 0; i < 11; ++i) {
        const double a = i * 2 * M_PI / 11 + rng.range(-0.2, 0.2);
        // The square root makes the puff burst outwards quickly and then slow down: at a quarter
        // of its age the spread is already 0.575 of a final 0.95.
        const double spread = 0.2 + 0.75 * std::sqrt(p);
        const double x = w / 2 + std::cos(a) * w * 0.42 * spread,
                     y = h * 0.62 + std::sin(a) * h * 0.22 * spread - p * h * 0.18;
        const double r = (3 + rng.range(0, 3)) * (0.8 + 1.6 * p);
        ball(cr, x, y, r, rgb(236, 226, 206), 0);
        (void)alpha;
    }
    // fade the whole puff by its age
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    cairo_set_source_rgba(cr, 0, 0, 0, alpha);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// Draws one frame of the animation: the rocket climbs up to frame 6, the burst opens until frame
// 24, then it sinks and fades out by frame 38. Width is used for both axes, so the picture is
// meant to be square.
void drawFireworks(cairo_t* cr, const ArtEntry& e) {
    const int f = e.a;
    const double w = e.width, c = w / 2;
    const Rgb cols[5] = {rgb(253, 87, 63), rgb(255, 230, 80), rgb(0, 186, 255), rgb(255, 182, 227),
                         rgb(0, 255, 102)};
    if (f <= 6) {
        // The rocket climbs from the bottom edge to the centre: in frame 3 it is at three quarters
        // of the width, in frame 6 at half, where the burst then opens.
        const double q = f / 6.0, y = w - q * (w / 2);
        cairo_move_to(cr, c, w);
        cairo_line_to(cr, c, y);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, w, 0, y);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.9, 0.6, 0);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.9, 0.6, 0.9);
        cairo_set_source(cr, g);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        cairo_pattern_destroy(g);
        circle(cr, c, y, 2.2);
        setColor(cr, rgb(255, 250, 220));
        cairo_fill(cr);
        return;
    }
    const double q = std::min(1.0, (f - 6) / 18.0);
    // The rings open fast and slow down towards radius 44: frame 15 is halfway in time (q = 0.5)
    // but already at 33.
    const double radius = 44 * (1 - (1 - q) * (1 - q));
    // Fading and sinking both start after frame 24. Frame 31, for example, has half the opacity
    // and a droop of 5.6 units.
    const double fade = f <= 24 ? 1.0 : std::max(0.0, 1.0 - (f - 24) / 14.0);
    const double droop = f <= 24 ? 0 : (f - 24) * 0.8;
    if (f <= 9) {
        cairo_pattern_t* g = cairo_pattern_create_radial(c, c, 0, c, c, 20);
        // A short flash at the centre, with opacity 0.9, 0.6 and 0.3 in frames 7, 8 and 9.
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.9, 0.9 - (f - 7) * 0.3);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 0.9, 0);
        circle(cr, c, c, 20);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    for (int ring = 0; ring < 3; ++ring) {
        // The rings hold 14, 18 and 22 sparks at 100, 72 and 44 % of the radius, and each is
        // turned a little against the last so that the sparks do not line up.
        const int n = 14 + ring * 4;
        const double rr = radius * (1.0 - ring * 0.28);
        const Rgb col = cols[(ring * 2 + 1) % 5];
        for (int i = 0; i < n; ++i) {
            const double a = i * 2 * M_PI / n + ring * 0.3;
            const double x = c + std::cos(a) * rr, y = c + std::sin(a) * rr + droop * (1 + ring * 0.3);
            // The trail points back to the centre and is at most a quarter of the ring's radius,
            // so it stays short while the burst is still small. Its far end lags above the sinking
            // spark.
            const double tail = std::min(8.0, rr * 0.25);
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x - std::cos(a) * tail, y - std::sin(a) * tail - droop * 0.3);
            setColor(cr, col, 0.5 * fade);
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
            // In the fading phase each spark turns white and larger in every third frame; adding i
            // spreads the flashes around the ring instead of lighting all sparks together.
            const bool twinkle = f > 24 && ((i + f) % 3 == 0);
            circle(cr, x, y, (twinkle ? 2.0 : 1.5) * (0.6 + 0.4 * fade));
            setColor(cr, twinkle ? Rgb{1, 1, 1} : col, fade);
            cairo_fill(cr);
        }
    }
}

// A soft round glow with a sharp four-pointed star on top. The centre comes from the width alone,
// so the entry should be square.
void drawSpark(cairo_t* cr, const ArtEntry& e) {
    const double c = e.width / 2;
    cairo_pattern_t* g = cairo_pattern_create_radial(c, c, 0, c, c, c);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.35, 1, 1, 0.9, 0.8);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 0.8, 0);
    cairo_rectangle(cr, 0, 0, e.width, e.height);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // The points alternate between tips half a unit inside the edges and waists only 1.2 from the
    // centre along each axis, which makes the rays thin.
    polygon(cr, {{c, 0.5},
                 {c + 1.2, c - 1.2},
                 {e.width - 0.5, c},
                 {c + 1.2, c + 1.2},
                 {c, e.height - 0.5},
                 {c - 1.2, c + 1.2},
                 {0.5, c},
                 {c - 1.2, c - 1.2}});
    setColor(cr, Rgb{1, 1, 1}, 0.9);
    cairo_fill(cr);
}

void drawCoin(cairo_t* cr, const ArtEntry& e) {
    const double c = e.width / 2, r = c - 1;
    // Width factors of the turning coin, indexed by frames 1 to 3: full face, 60 % and almost
    // edge-on. Frame 0 is no valid frame; its zero would be an invalid scale for cairo if the star
    // were drawn with it.
    const double squash[4] = {0, 1.0, 0.6, 0.16};
    const double rx = r * squash[e.a];
    // The rim is shifted by 0.6 in the turned frames, so it shows beside the face as the coin's
    // thickness. It is never narrower than 0.9 on each side, which keeps the edge-on coin visible.
    ellipse(cr, c + (e.a == 1 ? 0 : 0.6), c, std::max(rx, 0.9), r);
    fillOutline(cr, rgb(214, 150, 30), 0.6);
    if (e.a < 3) {
        ellipse(cr, c, c, rx * 0.92, r * 0.92);
        cairo_pattern_t* g = cairo_pattern_create_linear(c - rx, 0, c + rx, 0);
        cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.9, 0.45);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.72, 0.2);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        ellipse(cr, c, c, rx * 0.62, r * 0.62);
        setColor(cr, rgb(214, 150, 30), 0.7);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
        cairo_save(cr);
        cairo_translate(cr, c, c);
        // The star is squeezed by the same factor as the coin. Cairo transforms points as they are
        // added and keeps the path across cairo_restore(), so filling after the restore still
        // paints the squeezed shape.
        cairo_scale(cr, squash[e.a], 1);
        polygon(cr, {{0, -3.2},
                     {1, -1},
                     {3.2, -1},
                     {1.4, 0.6},
                     {2, 3},
                     {0, 1.6},
                     {-2, 3},
                     {-1.4, 0.6},
                     {-3.2, -1},
                     {-1, -1}});
        cairo_restore(cr);
        setColor(cr, rgb(255, 246, 200));
        cairo_fill(cr);
    }
}

void drawThumb(cairo_t* cr, const ArtEntry& e) {
    const double w = e.width, c = w / 2;
    circle(cr, c, c, c - 2);
    cairo_pattern_t* g = cairo_pattern_create_radial(c - 8, c - 10, 4, c, c, c);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.86, 0.93, 0.96);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, rgb(242, 159, 13));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // Two tables indexed by e.a, which must be 0 to 14. In each position exactly one of them is
    // nonzero: a vehicle kind, or else a decoration kind. Position 5, for instance, has no vehicle
    // and decoration 16.
    const int vehicles[15] = {4, 0, 0, 0, 1, 0, 3, 0, 5, 0, 10, 7, 8, 0, 0};
    const int decos[15] = {0, 6, 9, 15, 0, 16, 0, 1, 0, 5, 0, 0, 0, 3, 12};
    cairo_save(cr);
    // The ring's stroke reaches inwards to c - 3.25, so this slightly smaller clip keeps the
    // picture from painting over it.
    circle(cr, c, c, c - 3.5);
    cairo_clip(cr);
    if (vehicles[e.a]) {
        const double cell = 84;
        // Direction 3 shows a vehicle's front; the ship, in position 10, uses direction 1 instead.
        vehicle(cr, Iso{c, c + 6 + cell / 4, cell}, vehicles[e.a], e.a == 10 ? 1 : 3);
    } else {
        const int k = decos[e.a];
        // Tall decorations get a smaller cell so that they fit the circle: a height of 80 gives
        // 2000 / 80 = 25, while heights below about 35 keep the full 56.
        const double cell = std::min(56.0, 50.0 * 40.0 / decorationHeight(k));
        decoration(cr, Iso{c, 54 + cell * 0.12, cell}, k, 1);
    }
    cairo_restore(cr);
}

} // namespace

// Gives other drawings, such as the help page, access to the file-local vehicle() at a free
// position and scale. ox, oy and cell become the projection's origin and cell size.
void drawVehicleAt(cairo_t* cr, double ox, double oy, double cell, int kind, int dir) {
    vehicle(cr, Iso{ox, oy, cell}, kind, dir);
}

void drawDecorationAt(cairo_t* cr, double ox, double oy, double cell, int kind, int frame) {
    decoration(cr, Iso{ox, oy, cell}, kind, frame);
}

// Chooses the drawing by e.art. The meaning of e.a and e.b depends on it: kind and direction for a
// vehicle, kind and frame for a decoration, a frame number for dust, fireworks and coin, and a
// table position for a thumbnail. False means nothing was drawn because the entry belongs to some
// other drawing function.
bool drawThingArt(cairo_t* cr, const ArtEntry& e) {
    switch (e.art) {
    case Art::Vehicle:
        // A cell spans the full width. The vehicle's origin is at three quarters of the height,
        // whereas a decoration's is at the bottom edge, leaving the height above it for tall ones.
        vehicle(cr, Iso{e.width / 2, e.height * 0.75, e.width}, e.a, e.b);
        return true;
    case Art::Decoration:
        decoration(cr, Iso{e.width / 2, e.height, e.width}, e.a, e.b);
        return true;
    case Art::NewBadge:
        drawNewBadge(cr, e);
        return true;
    case Art::BuildDust:
        drawDust(cr, e);
        return true;
    case Art::Fireworks:
        drawFireworks(cr, e);
        return true;
    case Art::Spark:
        drawSpark(cr, e);
        return true;
    case Art::Coin:
        drawCoin(cr, e);
        return true;
    case Art::RewardThumb:
        drawThumb(cr, e);
        return true;
    default:
        return false;
    }
}

} // namespace assetgen

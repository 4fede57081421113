// The city: terrain cells (a diamond top on a quarter-cell slab, so neighbours overlap without gaps),
// the bare lot marker, the basic and farm block pictures that grow level by level over a 2 x 2 block,
// and the skyscraper pieces (lobby, floor, roof, crane) that stack at the heights the game computes.
#include "Canvas.h"
#include "Draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {

namespace {

// Paints the town scenery as flat vector shapes on an isometric ground. drawCityArt picks a
// painter by the entry's kind and returns false for kinds it does not know. Painters set up an Iso
// from the picture's width, then lay down ground, buildings and details through the shared
// helpers. There is no depth test: whatever is painted later covers what came before, so the call
// order decides what stands in front. The cairo context carries path, colour and transform from
// step to step, and the entry's fields a to d choose the variant.
struct TerrainColors {
    // Both terrain tables fill these by position, so a colour added or moved here must be added or
    // moved in each table as well. soilLeft goes on the slab's x = 0 face, soilRight on its y = 0
    // face.
    Rgb grass, grassDark, soilLeft, soilRight, road, walk, line;
};

const TerrainColors kBasicTerrain{rgb(146, 204, 118), rgb(120, 184, 100), rgb(200, 160, 118),
                                  rgb(164, 126, 92),  rgb(132, 136, 148), rgb(222, 220, 212),
                                  rgb(250, 250, 240)};
const TerrainColors kFarmTerrain{rgb(170, 196, 96),  rgb(142, 172, 80),  rgb(178, 128, 84), rgb(140, 96, 62),
                                 rgb(206, 174, 124), rgb(186, 154, 106), rgb(160, 126, 84)};

// Maps ground (u, v) in [0, 1]^2 of the cell onto its diamond.
void pushGround(cairo_t* cr, const Iso& iso) {
    // The projected corners give the matrix: one column is a step along ground x, the other a step
    // along ground y. With a cell of 40 they are (20, -10) and (-20, -10). The map is linear, so
    // coordinates beyond 1 land correctly too, which the 2 x 2 blocks rely on.
    const Pt o = iso.p(0, 0), pu = iso.p(1, 0), pv = iso.p(0, 1);
    cairo_matrix_t m;
    cairo_matrix_init(&m, pu.x - o.x, pu.y - o.y, pv.x - o.x, pv.y - o.y, o.x, o.y);
    // Saved here but not restored: each caller ends with its own cairo_restore. Until then line
    // widths count in fractions of a cell and strokes are slanted with the ground.
    cairo_save(cr);
    cairo_transform(cr, &m);
}

// Takes two corners, while cairo_rectangle wants a corner and a size. It only adds to the path, so
// several calls can be merged into one fill.
void groundRect(cairo_t* cr, double u0, double v0, double u1, double v1) {
    cairo_rectangle(cr, u0, v0, u1 - u0, v1 - v0);
}

void drawSlab(cairo_t* cr, const Iso& iso, const TerrainColors& c, bool waterFront) {
    // Half a height unit is 0.5 * 40 * 0.5 = 10 design units for a cell of 40. drawTerrain puts
    // the front corner half the picture's width from the top, so the slab ends three quarters of
    // the width down.
    const double z0 = -0.5;
    polygon(cr, {iso.p(0, 0, z0), iso.p(0, 1, z0), iso.p(0, 1, 0), iso.p(0, 0, 0)});
    fillOutline(cr, c.soilLeft, 0.4);
    polygon(cr, {iso.p(0, 0, z0), iso.p(1, 0, z0), iso.p(1, 0, 0), iso.p(0, 0, 0)});
    fillOutline(cr, c.soilRight, 0.4);
    // The river seen at the cut front edge, from x = 0.18 to 0.82, slightly wider than the 0.2 to
    // 0.8 channel painted on the top. It begins 0.12 below the ground, under the grass lip, and
    // stops 0.05 above the slab's base.
    if (waterFront) {
        polygon(cr, {iso.p(0.18, 0, -0.12), iso.p(0.82, 0, -0.12), iso.p(0.82, 0, z0 + 0.05),
                     iso.p(0.18, 0, z0 + 0.05)});
        fillOnly(cr, rgb(80, 150, 190));
    }
    // grass lip along the top of both sides
    polygon(cr, {iso.p(0, 0, -0.07), iso.p(0, 1, -0.07), iso.p(0, 1, 0), iso.p(0, 0, 0)});
    fillOnly(cr, shade(c.grass, 0.85));
    polygon(cr, {iso.p(0, 0, -0.07), iso.p(1, 0, -0.07), iso.p(1, 0, 0), iso.p(0, 0, 0)});
    fillOnly(cr, shade(c.grass, 0.7));
    // pebbles in the soil
    Rng rng(7);
    // The z range keeps pebbles below the grass lip, which ends at -0.07, and above the slab's
    // base at -0.5. The coin toss puts each one on the x = 0 or the y = 0 face.
    for (int i = 0; i < 5; ++i) {
        const double a = rng.range(0.1, 0.9), z = rng.range(-0.42, -0.15);
        const Pt p = rng.next() < 0.5 ? iso.p(0, a, z) : iso.p(a, 0, z);
        circle(cr, p.x, p.y, 0.5);
        setColor(cr, shade(c.soilRight, 0.8), 0.6);
        cairo_fill(cr);
    }
}

// Scatters 14 small tufts and, on request, 4 flowers. Positions are ground fractions kept away
// from the cell's edges, but the strokes are sized in design units, so tufts stand upright on
// screen instead of lying on the slope.
void grassTexture(cairo_t* cr, const Iso& iso, const TerrainColors& c, uint32_t seed, bool flowers) {
    Rng rng(seed);
    for (int i = 0; i < 14; ++i) {
        const Pt p = iso.p(rng.range(0.08, 0.92), rng.range(0.08, 0.92));
        cairo_move_to(cr, p.x - 0.8, p.y);
        cairo_line_to(cr, p.x, p.y - 1.4);
        cairo_line_to(cr, p.x + 0.8, p.y);
        setColor(cr, c.grassDark, 0.8);
        cairo_set_line_width(cr, 0.35);
        cairo_stroke(cr);
    }
    if (flowers)
        for (int i = 0; i < 4; ++i) {
            const Pt p = iso.p(rng.range(0.15, 0.85), rng.range(0.15, 0.85));
            circle(cr, p.x, p.y, 0.7);
            setColor(cr, i % 2 ? rgb(255, 240, 120) : rgb(255, 182, 227));
            cairo_fill(cr);
        }
}

// Road arms: bit 0 = -x, 1 = +x, 2 = -y, 3 = +y.
void drawRoad(cairo_t* cr, const Iso& iso, const TerrainColors& c, int arms, bool crossing, bool farm) {
    // The road fills 0.22 to 0.78 of the cell's width. A town road gets 0.08 of pavement on either
    // side, so its full strip is 0.14 to 0.86; a farm track has none.
    const double r0 = 0.22, r1 = 0.78, walk = farm ? 0.0 : 0.08;
    pushGround(cr, iso);
    // Builds the road's outline widened by pad: a centre square plus one rectangle per arm, each
    // reaching from the middle to the cell's edge. Pad widens the strip only, never the arm's end,
    // so at the border it meets a neighbour's arm of the same width.
    auto area = [&](double pad) {
        cairo_new_path(cr);
        groundRect(cr, r0 - pad, r0 - pad, r1 + pad, r1 + pad);
        if (arms & 1) groundRect(cr, 0, r0 - pad, 0.5, r1 + pad);
        if (arms & 2) groundRect(cr, 0.5, r0 - pad, 1, r1 + pad);
        if (arms & 4) groundRect(cr, r0 - pad, 0, r1 + pad, 0.5);
        if (arms & 8) groundRect(cr, r0 - pad, 0.5, r1 + pad, 1);
    };
    // The arm rectangles overlap the centre square. With the winding rule the overlaps stay filled
    // and the shape reads as one area; with even-odd they would turn into holes.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (!farm) {
        area(walk);
        setColor(cr, c.walk);
        cairo_fill(cr);
        area(0.005);
        setColor(cr, shade(c.walk, 0.78));
        cairo_fill(cr);
    } else {
        area(0.03);
        setColor(cr, shade(c.grass, 0.85));
        cairo_fill(cr);
    }
    area(0);
    setColor(cr, c.road);
    cairo_fill(cr);
    // markings
    const double dash = 0.09;
    cairo_set_line_width(cr, farm ? 0.05 : 0.035);
    if (farm) {
        // wheel ruts
        setColor(cr, shade(c.road, 0.85));
        // Each rut runs to the cell's edge on sides that have an arm and stops at the road's
        // border on the others. For a corner with arms -x and -y, the ruts along x go from 0 to
        // 0.78.
        for (double off : {0.36, 0.64}) {
            if (arms & 3) {
                cairo_move_to(cr, (arms & 1) ? 0 : r0, off);
                cairo_line_to(cr, (arms & 2) ? 1 : r1, off);
            }
            if (arms & 12) {
                cairo_move_to(cr, off, (arms & 4) ? 0 : r0);
                cairo_line_to(cr, off, (arms & 8) ? 1 : r1);
            }
        }
        cairo_stroke(cr);
    } else {
        setColor(cr, c.line, 0.9);
        auto dashed = [&](double x0, double y0, double x1, double y1) {
            const double len = std::hypot(x1 - x0, y1 - y0);
            // A dash and its gap take 0.18. A full cell gives int(1 / 0.18) = 5 dashes and a half
            // cell int(0.5 / 0.18) = 2. Each starts half a dash in, so the first covers 0.045 to
            // 0.135.
            const int n = static_cast<int>(len / (2 * dash));
            for (int i = 0; i < n; ++i) {
                const double t0 = (i * 2 + 0.5) * dash / len, t1 = (i * 2 + 1.5) * dash / len;
                cairo_move_to(cr, x0 + (x1 - x0) * t0, y0 + (y1 - y0) * t0);
                cairo_line_to(cr, x0 + (x1 - x0) * t1, y0 + (y1 - y0) * t1);
            }
        };
        // A plain straight road gets its centre line in one run across the cell. Other shapes draw
        // a separate half line per arm, meeting at the centre.
        const bool straightX = arms == 3, straightY = arms == 12;
        if (straightX || (arms & 1)) dashed(0, 0.5, straightX ? 1 : 0.5, 0.5);
        if (!straightX && (arms & 2)) dashed(0.5, 0.5, 1, 0.5);
        if (straightY || (arms & 4)) dashed(0.5, 0, 0.5, straightY ? 1 : 0.5);
        if (!straightY && (arms & 8)) dashed(0.5, 0.5, 0.5, 1);
        cairo_stroke(cr);
    }
    if (crossing) {
        setColor(cr, farm ? shade(c.road, 1.2) : Rgb{1, 1, 1}, 0.95);
        // Five bars across the road, each 0.06 wide with a pitch of 0.11: the first starts at 0.26
        // and the last ends at 0.76, inside the road's 0.22 to 0.78. They lie lengthwise in the
        // road's direction, so the axes swap for a road along y.
        for (int i = 0; i < 5; ++i) {
            const double a = r0 + 0.04 + i * 0.11;
            if (arms == 12)
                groundRect(cr, a, 0.38, a + 0.06, 0.62);
            else
                groundRect(cr, 0.38, a, 0.62, a + 0.06);
        }
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void drawFence(cairo_t* cr, const Iso& iso, double u0, double v0, double u1, double v1, Rgb wood) {
    const int posts = 4;
    // The loop includes both ends, so four spans give five uprights at 0, 0.25, 0.5, 0.75 and 1 of
    // the length. Posts rise to 0.14, just above the upper rail at 0.12.
    for (int i = 0; i <= posts; ++i) {
        const double t = double(i) / posts, u = u0 + (u1 - u0) * t, v = v0 + (v1 - v0) * t;
        const Pt a = iso.p(u, v, 0), b = iso.p(u, v, 0.14);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
    }
    for (double z : {0.06, 0.12}) {
        const Pt a = iso.p(u0, v0, z), b = iso.p(u1, v1, z);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
    }
    setColor(cr, wood);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
}

void cropRows(cairo_t* cr, const Iso& iso, double u0, double v0, double u1, double v1, Rgb a, Rgb b,
              bool alongU) {
    pushGround(cr, iso);
    groundRect(cr, u0, v0, u1, v1);
    setColor(cr, a);
    cairo_fill(cr);
    const int n = 6;
    for (int i = 0; i < n; ++i) {
        // Each of the six rows fills 45% of its pitch, from 0.25 to 0.7, so the base colour shows
        // between rows and at both edges. Over a full cell the first row covers about 0.042 to
        // 0.117.
        const double t0 = (i + 0.25) / n, t1 = (i + 0.7) / n;
        if (alongU)
            groundRect(cr, u0, v0 + (v1 - v0) * t0, u1, v0 + (v1 - v0) * t1);
        else
            groundRect(cr, u0 + (u1 - u0) * t0, v0, u0 + (u1 - u0) * t1, v1);
    }
    setColor(cr, b);
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawTerrain(cairo_t* cr, const ArtEntry& e) {
    const bool farm = e.b == 1;
    const TerrainColors& c = farm ? kFarmTerrain : kBasicTerrain;
    // The origin is the cell's front corner. For a width of 40 it sits at (20, 20), the back
    // corner at (20, 0), and the side corners touch the picture's edges at y = 10.
    const Iso iso{e.width / 2, e.width / 2, e.width};
    const int type = e.a;
    // Types from 17 up skip the cases in the switch and are painted afterwards. Type 17 is the
    // river's rounded end; other river types run straight through the cell.
    const bool river = type >= 17;
    drawSlab(cr, iso, c, type == 18);
    topQuad(cr, iso, 0, 0, 0, 1, 1);
    setColor(cr, c.grass);
    // The fill keeps the path so that the faint edge line below can trace the same diamond.
    cairo_fill_preserve(cr);
    setColor(cr, shade(c.grass, 0.7), 0.35);
    cairo_set_line_width(cr, 0.35);
    cairo_stroke(cr);
    switch (type) {
    case 1: // building lot
        if (farm) {
            cropRows(cr, iso, 0.06, 0.06, 0.94, 0.94, rgb(176, 136, 90), rgb(150, 112, 72), true);
        } else {
            pushGround(cr, iso);
            groundRect(cr, 0.04, 0.04, 0.96, 0.96);
            setColor(cr, kBasicTerrain.walk);
            cairo_fill(cr);
            groundRect(cr, 0.12, 0.12, 0.88, 0.88);
            setColor(cr, rgb(160, 212, 128));
            cairo_fill(cr);
            cairo_restore(cr);
            grassTexture(cr, iso, c, 3, false);
        }
        break;
    case 2: // grass
        if (farm) {
            cropRows(cr, iso, 0, 0, 1, 1, rgb(196, 200, 96), rgb(226, 196, 96), false);
            drawFence(cr, iso, 0.02, 0.02, 0.98, 0.02, rgb(150, 110, 70));
        } else {
            grassTexture(cr, iso, c, 11, true);
        }
        break;
    // Types 4 to 16 are road shapes written as arm bits: 12 runs along y and 3 along x. Types 6
    // and 7 add a crossing, 8 to 11 are corners, 12 to 15 have three arms and 16 has all four.
    case 4:
        drawRoad(cr, iso, c, 12, false, farm);
        break;
    case 5:
        drawRoad(cr, iso, c, 3, false, farm);
        break;
    case 6:
        drawRoad(cr, iso, c, 12, true, farm);
        break;
    case 7:
        drawRoad(cr, iso, c, 3, true, farm);
        break;
    case 8:
        drawRoad(cr, iso, c, 1 | 4, false, farm);
        break;
    case 9:
        drawRoad(cr, iso, c, 2 | 8, false, farm);
        break;
    case 10:
        drawRoad(cr, iso, c, 2 | 4, false, farm);
        break;
    case 11:
        drawRoad(cr, iso, c, 1 | 8, false, farm);
        break;
    case 12:
        drawRoad(cr, iso, c, 1 | 2 | 4, false, farm);
        break;
    case 13:
        drawRoad(cr, iso, c, 4 | 8 | 2, false, farm);
        break;
    case 14:
        drawRoad(cr, iso, c, 4 | 8 | 1, false, farm);
        break;
    case 15:
        drawRoad(cr, iso, c, 1 | 2 | 8, false, farm);
        break;
    case 16:
        drawRoad(cr, iso, c, 15, false, farm);
        break;
    // Types without a case keep the plain grass top, which is also the ground the river is painted
    // on.
    default:
        break;
    }
    if (river) {
        const double v1 = type == 17 ? 0.82 : 1.0;
        pushGround(cr, iso);
        cairo_new_path(cr);
        if (type == 17) {
            // The curve's control points lie at 0.9 but the bank itself turns back at 0.55 * 0.25
            // + 0.9 * 0.75 = 0.8125. The water inside uses 0.82 and turns at about 0.75, which
            // leaves a strip of bank all round.
            cairo_move_to(cr, 0.14, 0);
            cairo_line_to(cr, 0.14, 0.55);
            cairo_curve_to(cr, 0.14, 0.9, 0.86, 0.9, 0.86, 0.55);
            cairo_line_to(cr, 0.86, 0);
            cairo_close_path(cr);
        } else {
            groundRect(cr, 0.14, 0, 0.86, v1);
        }
        setColor(cr, farm ? rgb(190, 170, 110) : rgb(226, 214, 170));
        cairo_fill(cr);
        if (type == 17) {
            cairo_move_to(cr, 0.2, 0);
            cairo_line_to(cr, 0.2, 0.55);
            cairo_curve_to(cr, 0.2, 0.82, 0.8, 0.82, 0.8, 0.55);
            cairo_line_to(cr, 0.8, 0);
            cairo_close_path(cr);
        } else {
            groundRect(cr, 0.2, 0, 0.8, 1);
        }
        setColor(cr, rgb(96, 176, 214));
        cairo_fill(cr);
        // ripples
        setColor(cr, Rgb{1, 1, 1}, 0.6);
        cairo_set_line_width(cr, 0.03);
        for (double v : {0.15, 0.45, 0.75}) {
            // The third ripple would start at 0.75, where the rounded end's water stops, so it is
            // left out there.
            if (type == 17 && v > 0.6) continue;
            cairo_move_to(cr, 0.35, v);
            cairo_line_to(cr, 0.35, v + 0.12);
            cairo_move_to(cr, 0.62, v + 0.12);
            cairo_line_to(cr, 0.62, v + 0.22);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
        if (type == 17)
            for (int i = 0; i < 3; ++i) {
                const Pt p = iso.p(0.15 + i * 0.05, 0.78 + i * 0.04, 0);
                cairo_move_to(cr, p.x, p.y);
                cairo_line_to(cr, p.x - 0.3, p.y - 3);
                setColor(cr, rgb(90, 140, 70));
                cairo_set_line_width(cr, 0.5);
                cairo_stroke(cr);
            }
    }
}

// ---- buildings -------------------------------------------------------------------------------------

struct Palette {
    Rgb wall, roof, trim;
};

// Indexed from 0. drawBlock steps through the table with (shape + i) % 4, while landmarkBasic uses
// shape - 1.
const Palette kHousePalettes[4] = {{rgb(250, 236, 210), rgb(226, 112, 96), rgb(255, 255, 255)},
                                   {rgb(214, 232, 240), rgb(90, 130, 170), rgb(255, 255, 255)},
                                   {rgb(246, 220, 180), rgb(170, 110, 80), rgb(255, 250, 240)},
                                   {rgb(232, 226, 246), rgb(120, 150, 110), rgb(255, 255, 255)}};
const Rgb kGlass = rgb(170, 214, 236);

// The proportions are set for size 0.3 and scale from there. Size 0.24 gives a factor of 0.8: a
// trunk 0.28 high and a crown radius of 0.104 cells. The shadow goes first, so trunk and crown
// cover it.
void tree(cairo_t* cr, const Iso& iso, double x, double y, double size, Rgb leaf) {
    groundShadow(cr, iso, x + 0.03, y - 0.03, 0.12 * size / 0.3);
    const Pt base = iso.p(x, y, 0), top = iso.p(x, y, 0.35 * size / 0.3);
    cairo_move_to(cr, base.x, base.y);
    cairo_line_to(cr, top.x, top.y);
    setColor(cr, rgb(130, 90, 60));
    cairo_set_line_width(cr, iso.cell * 0.03);
    cairo_stroke(cr);
    ball(cr, top.x, top.y - iso.cell * 0.05 * size / 0.3, iso.cell * 0.13 * size / 0.3, leaf);
}

// One development stage on one plot of the block (plot corner at (x, y), one cell square).
void basicPlot(cairo_t* cr, const Iso& iso, double x, double y, int d, const Palette& p, int variant) {
    // Stage 0 and below is a garden. drawBlock passes negative stages for plots that have not
    // started yet, so this test must catch those before d is used as an index into the tables
    // further down.
    if (d <= 0) {
        tree(cr, iso, x + 0.3, y + 0.62, 0.28, rgb(110, 180, 96));
        tree(cr, iso, x + 0.66, y + 0.34, 0.24, rgb(130, 196, 100));
        // A second Iso with its origin at (x + 0.2, y + 0.2) and a quarter of the cell turns the
        // unit square into a flower bed that covers 0.2 to 0.45 of the plot on both axes.
        pushGround(cr, Iso{iso.p(x + 0.2, y + 0.2).x, iso.p(x + 0.2, y + 0.2).y, iso.cell * 0.25});
        cairo_rectangle(cr, 0, 0, 1, 1);
        setColor(cr, rgb(255, 190, 200));
        cairo_fill(cr);
        cairo_restore(cr);
        return;
    }
    const bool alongX = variant % 2 == 0;
    if (d <= 4) {
        const double sizes[5][3] = {
            {0, 0, 0}, {0.5, 0.45, 0.32}, {0.6, 0.55, 0.42}, {0.66, 0.6, 0.66}, {0.74, 0.7, 0.86}};
        // The longer side follows the ridge: with alongX stage 2 is 0.6 by 0.55, otherwise 0.55 by
        // 0.6. The offsets below centre the house, so 0.6 starts 0.2 into the plot.
        const double sx = sizes[d][alongX ? 0 : 1], sy = sizes[d][alongX ? 1 : 0], h = sizes[d][2];
        const double bx = x + (1 - sx) / 2, by = y + (1 - sy) / 2;
        if (d >= 2) tree(cr, iso, x + 0.88, y + 0.88, 0.2, rgb(110, 180, 96));
        isoBox(cr, iso, bx, by, 0, sx, sy, h, boxStyle(p.wall));
        // door and windows
        rightQuad(cr, iso, by, bx + sx * 0.42, bx + sx * 0.58, 0, std::min(0.22, h * 0.7));
        fillOutline(cr, shade(p.roof, 0.7), 0.3);
        const int rows = d >= 3 ? 2 : 1;
        for (int r = 0; r < rows; ++r) {
            // Rows share the wall height evenly and a window is at most 0.12 high. Stage 3 has h =
            // 0.66 and two rows, so the windows span 0.10 to 0.22 and 0.43 to 0.55.
            const double z0 = 0.1 + r * h / rows, z1 = z0 + std::min(0.12, h / rows * 0.45);
            leftQuad(cr, iso, bx, by + sy * 0.3, by + sy * 0.5, z0, z1);
            fillOutline(cr, shade(kGlass, 0.9), 0.3);
            leftQuad(cr, iso, bx, by + sy * 0.62, by + sy * 0.82, z0, z1);
            fillOutline(cr, shade(kGlass, 0.9), 0.3);
            // The right face also carries the door. Stage 1 has windows on both sides of it; from
            // stage 2 on the ground row stays empty there, and only an upper row gets windows.
            if (r > 0 || d < 2) {
                rightQuad(cr, iso, by, bx + sx * 0.12, bx + sx * 0.3, z0, z1);
                fillOutline(cr, shade(kGlass, 0.75), 0.3);
                rightQuad(cr, iso, by, bx + sx * 0.7, bx + sx * 0.88, z0, z1);
                fillOutline(cr, shade(kGlass, 0.75), 0.3);
            }
        }
        // Stage 4 gets a hip roof widened by 0.03 on each side. Below that the gable rises with
        // the stage: 0.30, 0.34 and 0.38 for stages 1 to 3.
        if (d == 4)
            hipRoof(cr, iso, bx - 0.03, by - 0.03, h, sx + 0.06, sy + 0.06, 0.3, p.roof);
        else
            gableRoof(cr, iso, bx, by, h, sx, sy, 0.26 + 0.04 * d, alongX, p.roof, p.wall);
        if (d >= 2) {
            // chimney
            const Pt c0 = iso.p(bx + sx * 0.75, by + sy * 0.7, h);
            (void)c0;
            // Painted after the roof, because it has to show on top of it. It begins 0.08 above
            // the wall's top and ends 0.30 above it.
            isoBox(cr, iso, bx + sx * 0.72, by + sy * 0.66, h + 0.08, 0.08, 0.08, 0.22,
                   boxStyle(rgb(190, 120, 100)));
        }
        return;
    }
    // apartments, offices and towers
    const double heights[] = {0, 0, 0, 0, 0, 1.2, 1.6, 2.0, 2.5, 3.0, 3.4, 3.6};
    // The first five entries are never read, since those stages have returned by now. Stages past
    // 11 reuse the last height, 3.6.
    const double h = heights[std::min(d, 11)];
    const double s = d >= 8 ? 0.72 : 0.8;
    const double bx = x + (1 - s) / 2, by = y + (1 - s) / 2;
    const bool glass = d >= 7;
    const Rgb wall = glass ? mix(p.wall, rgb(150, 196, 226), 0.6) : p.wall;
    isoBox(cr, iso, bx, by, 0, s, s, h, boxStyle(wall));
    if (glass) {
        // vertical mullions on glass towers
        for (int i = 1; i < 5; ++i) {
            const double t = i / 5.0;
            // The mullions start at 0.15, just under the shop band's upper edge at 0.16. The band
            // is painted later and hides their feet on the right face.
            const Pt a = iso.p(bx, by + s * t, 0.15), b = iso.p(bx, by + s * t, h);
            const Pt c = iso.p(bx + s * t, by, 0.15), dd = iso.p(bx + s * t, by, h);
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
            cairo_move_to(cr, c.x, c.y);
            cairo_line_to(cr, dd.x, dd.y);
        }
        setColor(cr, Rgb{1, 1, 1}, 0.5);
        cairo_set_line_width(cr, 0.4);
        cairo_stroke(cr);
        // Each floor line is one path from the far left edge round the front corner to the far
        // right edge, so the two faces meet exactly. A height of 2.0 gives seven lines, at 0.3 to
        // 1.8.
        for (double z = 0.3; z < h - 0.05; z += 0.25) {
            const Pt a = iso.p(bx, by + s, z), b = iso.p(bx, by, z), c = iso.p(bx + s, by, z);
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
            cairo_line_to(cr, c.x, c.y);
        }
        setColor(cr, shade(wall, 0.6), 0.5);
        cairo_set_line_width(cr, 0.35);
        cairo_stroke(cr);
    } else {
        // The row count is cut down to a whole number: a height of 1.2 gives 4 rows and 1.6 gives
        // 6, leaving the remainder as plain wall at the top.
        boxWindows(cr, iso, bx, by, 0, s, s, h, static_cast<int>(h / 0.25), 0.25, 0.12, 0.13, kGlass, 0.12);
    }
    // ground floor shop band
    rightQuad(cr, iso, by, bx + 0.05, bx + s - 0.05, 0, 0.16);
    fillOutline(cr, shade(p.roof, 1.2), 0.3);
    // parapet and rooftop
    isoBox(cr, iso, bx + 0.06, by + 0.06, h, s - 0.12, s - 0.12, 0.06, boxStyle(shade(wall, 0.95)));
    // From stage 9 the roof carries a mast half a unit high with a red light. Lower towers get a
    // small roof box instead, and only for odd variants.
    if (d >= 9) {
        const Pt a = iso.p(bx + s / 2, by + s / 2, h), b = iso.p(bx + s / 2, by + s / 2, h + 0.5);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        setColor(cr, rgb(120, 120, 130));
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
        circle(cr, b.x, b.y, 0.9);
        setColor(cr, rgb(253, 87, 63));
        cairo_fill(cr);
    } else if (variant % 2) {
        isoBox(cr, iso, bx + s * 0.2, by + s * 0.5, h, 0.18, 0.18, 0.14, boxStyle(rgb(180, 180, 186)));
    }
}

// One farm plot by stage: fields at 0 or below, a shed with a half field at 1, a farmhouse at 2,
// and a red barn from 3 on that gains height and extras. An even variant lays the ridge and field
// rows along x, though the shed's are fixed.
void farmPlot(cairo_t* cr, const Iso& iso, double x, double y, int d, int variant) {
    const Rgb barn = rgb(214, 84, 72), white = rgb(250, 246, 236), silo = rgb(210, 214, 220);
    const bool alongX = variant % 2 == 0;
    if (d <= 0) {
        cropRows(cr, iso, x + 0.08, y + 0.08, x + 0.92, y + 0.92, rgb(150, 190, 80), rgb(240, 206, 96),
                 alongX);
        drawFence(cr, iso, x + 0.05, y + 0.05, x + 0.95, y + 0.05, rgb(160, 120, 80));
        drawFence(cr, iso, x + 0.05, y + 0.05, x + 0.05, y + 0.95, rgb(160, 120, 80));
        return;
    }
    if (d == 1) {
        cropRows(cr, iso, x + 0.45, y + 0.08, x + 0.92, y + 0.92, rgb(150, 190, 80), rgb(240, 206, 96),
                 false);
        isoBox(cr, iso, x + 0.12, y + 0.3, 0, 0.28, 0.34, 0.26, boxStyle(rgb(190, 150, 110)));
        gableRoof(cr, iso, x + 0.12, y + 0.3, 0.26, 0.28, 0.34, 0.14, false, rgb(150, 110, 80),
                  rgb(190, 150, 110));
        return;
    }
    if (d == 2) {
        isoBox(cr, iso, x + 0.2, y + 0.22, 0, 0.56, 0.5, 0.4, boxStyle(white));
        rightQuad(cr, iso, y + 0.22, x + 0.42, x + 0.54, 0, 0.22);
        fillOutline(cr, rgb(150, 100, 70), 0.3);
        leftQuad(cr, iso, x + 0.2, y + 0.34, y + 0.5, 0.14, 0.28);
        fillOutline(cr, kGlass, 0.3);
        gableRoof(cr, iso, x + 0.2, y + 0.22, 0.4, 0.56, 0.5, 0.26, alongX, rgb(110, 150, 90), white);
        drawFence(cr, iso, x + 0.04, y + 0.04, x + 0.96, y + 0.04, rgb(250, 250, 250));
        tree(cr, iso, x + 0.85, y + 0.85, 0.22, rgb(120, 170, 80));
        return;
    }
    // barns with gambrel roofs, silos, greenhouses, windmills
    const double barnH = 0.42 + 0.06 * std::min(d, 9);
    const double bsx = alongX ? 0.62 : 0.5, bsy = alongX ? 0.5 : 0.62;
    const double bx = x + 0.1, by = y + 0.12;
    if (d >= 5) {
        // silo behind the barn
        const int silos = d >= 8 ? 2 : 1;
        // Painted before the barn, which then hides their feet. The second silo, from stage 8,
        // stands 0.34 nearer the viewer and so comes second. At stage 5 the shaft is 1.5 high, at
        // stage 8 it is 1.86.
        for (int i = 0; i < silos; ++i) {
            const double sx = x + 0.8 - i * 0.0, sy = y + 0.78 - i * 0.34;
            cylinder(cr, iso, sx, sy, 0.14, 0, 0.9 + 0.12 * d, silo);
            dome(cr, iso, sx, sy, 0.14, 0.9 + 0.12 * d, rgb(200, 90, 80));
        }
    }
    isoBox(cr, iso, bx, by, 0, bsx, bsy, barnH, boxStyle(barn));
    // white trim and the big door
    if (alongX) {
        // The door belongs on the gable end. With the ridge along x that end is the left face;
        // otherwise it is the right one.
        leftQuad(cr, iso, bx, by + bsy * 0.3, by + bsy * 0.7, 0, barnH * 0.7);
        fillOutline(cr, shade(barn, 0.75), 0.4);
        // The same quad is traced once more so that the white stroke after this branch has a path
        // to draw.
        leftQuad(cr, iso, bx, by + bsy * 0.3, by + bsy * 0.7, 0, barnH * 0.7);
    } else {
        rightQuad(cr, iso, by, bx + bsx * 0.3, bx + bsx * 0.7, 0, barnH * 0.7);
        fillOutline(cr, shade(barn, 0.65), 0.4);
        rightQuad(cr, iso, by, bx + bsx * 0.3, bx + bsx * 0.7, 0, barnH * 0.7);
    }
    setColor(cr, white);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
    // gambrel roof: two pitches per side
    const double r1 = 0.16, r2 = 0.14;
    if (alongX) {
        // The gable end is a pentagon: the lower pitch climbs 0.16 over the first 15% of the
        // depth, the upper pitch 0.14 more up to the ridge at half depth. Only the slope towards
        // the viewer is painted, as the far one is hidden behind the ridge.
        const double ym = by + bsy / 2;
        polygon(cr, {iso.p(bx, by, barnH), iso.p(bx, by + bsy, barnH), iso.p(bx, by + bsy * 0.85, barnH + r1),
                     iso.p(bx, ym, barnH + r1 + r2), iso.p(bx, by + bsy * 0.15, barnH + r1)});
        fillOutline(cr, shade(barn, 0.9), 0.4);
        // The roof sheets reach 0.03 past the wall at the gable ends and the eaves. Both pitches
        // must share the edge at 15% of the depth, or a gap opens between them.
        polygon(cr, {iso.p(bx - 0.03, by - 0.03, barnH), iso.p(bx + bsx + 0.03, by - 0.03, barnH),
                     iso.p(bx + bsx + 0.03, by + bsy * 0.15, barnH + r1),
                     iso.p(bx - 0.03, by + bsy * 0.15, barnH + r1)});
        fillOutline(cr, rgb(110, 100, 100), 0.4);
        polygon(cr, {iso.p(bx - 0.03, by + bsy * 0.15, barnH + r1),
                     iso.p(bx + bsx + 0.03, by + bsy * 0.15, barnH + r1),
                     iso.p(bx + bsx + 0.03, ym, barnH + r1 + r2), iso.p(bx - 0.03, ym, barnH + r1 + r2)});
        fillOutline(cr, rgb(140, 130, 128), 0.4);
    } else {
        const double xm = bx + bsx / 2;
        polygon(cr, {iso.p(bx, by, barnH), iso.p(bx + bsx, by, barnH), iso.p(bx + bsx * 0.85, by, barnH + r1),
                     iso.p(xm, by, barnH + r1 + r2), iso.p(bx + bsx * 0.15, by, barnH + r1)});
        fillOutline(cr, shade(barn, 0.8), 0.4);
        polygon(cr, {iso.p(bx - 0.03, by - 0.03, barnH), iso.p(bx - 0.03, by + bsy + 0.03, barnH),
                     iso.p(bx + bsx * 0.15, by + bsy + 0.03, barnH + r1),
                     iso.p(bx + bsx * 0.15, by - 0.03, barnH + r1)});
        fillOutline(cr, rgb(150, 140, 138), 0.4);
        polygon(cr, {iso.p(bx + bsx * 0.15, by - 0.03, barnH + r1),
                     iso.p(bx + bsx * 0.15, by + bsy + 0.03, barnH + r1),
                     iso.p(xm, by + bsy + 0.03, barnH + r1 + r2), iso.p(xm, by - 0.03, barnH + r1 + r2)});
        fillOutline(cr, rgb(176, 166, 162), 0.4);
    }
    if (d == 4 || d >= 7) {
        // hay bales in front
        for (int i = 0; i < 2; ++i) {
            const Pt c = iso.p(x + 0.82 - i * 0.14, y + 0.12 + i * 0.02, 0.07);
            ellipse(cr, c.x, c.y, iso.cell * 0.06, iso.cell * 0.05);
            fillOutline(cr, rgb(236, 200, 100), 0.4);
        }
    }
}

// A whole 2 x 2 block for the basic or farm town at one level.
void drawBlock(cairo_t* cr, const Iso& iso, int town, int level, int shape, bool left);

// Shape must lie in 1 to 4, because it indexes the palettes before the switch runs. Coordinates
// span the whole block, 0 to 2 on both axes, with (0, 0) at the front.
void landmarkBasic(cairo_t* cr, const Iso& iso, int shape) {
    const Palette& p = kHousePalettes[shape - 1];
    switch (shape) {
    case 1: { // town hall with a clock tower
        isoBox(cr, iso, 0.2, 0.3, 0, 1.6, 1.2, 0.8, boxStyle(rgb(244, 236, 220)));
        boxWindows(cr, iso, 0.2, 0.3, 0, 1.6, 1.2, 0.8, 2, 0.35, 0.12, 0.18, kGlass, 0.12);
        for (int i = 0; i < 6; ++i) {
            const double x = 0.35 + i * 0.26;
            isoBox(cr, iso, x, 0.22, 0, 0.06, 0.06, 0.7, boxStyle(rgb(255, 255, 250)));
        }
        isoBox(cr, iso, 0.18, 0.16, 0.7, 1.64, 0.2, 0.12, boxStyle(rgb(250, 246, 236)));
        hipRoof(cr, iso, 0.16, 0.26, 0.8, 1.68, 1.28, 0.35, rgb(90, 140, 160));
        isoBox(cr, iso, 0.8, 0.7, 0.8, 0.42, 0.42, 1.9, boxStyle(rgb(240, 230, 210)));
        for (int side = 0; side < 2; ++side) {
            // Each clock face sits in the middle of a visible tower wall. The tower starts at
            // (0.8, 0.7) and is 0.42 wide, so the centres are x = 1.01 on the right face and y =
            // 0.91 on the left.
            const Pt c = side ? iso.p(1.01, 0.7, 2.3) : iso.p(0.8, 0.91, 2.3);
            ellipse(cr, c.x, c.y, iso.cell * 0.09, iso.cell * 0.12);
            fillOutline(cr, Rgb{1, 1, 1}, 0.5);
        }
        hipRoof(cr, iso, 0.76, 0.66, 2.7, 0.5, 0.5, 0.7, rgb(90, 140, 160));
        // by the left wall, not on the front corner where the crossroads' traffic light stands
        tree(cr, iso, 0.08, 1.0, 0.25, rgb(110, 180, 96));
        tree(cr, iso, 1.9, 0.12, 0.25, rgb(110, 180, 96));
        break;
    }
    case 2: { // cathedral with a spire
        isoBox(cr, iso, 0.3, 0.4, 0, 1.4, 0.8, 1.0, boxStyle(rgb(236, 224, 206)));
        gableRoof(cr, iso, 0.3, 0.4, 1.0, 1.4, 0.8, 0.6, true, rgb(120, 110, 150), rgb(236, 224, 206));
        for (int i = 0; i < 4; ++i) {
            rightQuad(cr, iso, 0.4, 0.45 + i * 0.32, 0.6 + i * 0.32, 0.3, 0.8);
            fillOutline(cr, rgb(150, 190, 230), 0.4);
        }
        // The tower overlaps the near end of the nave and is painted after it, so it appears to
        // stand in front. Its spire starts at 2.2, the height given here.
        isoBox(cr, iso, 0.15, 0.25, 0, 0.5, 0.5, 2.2, boxStyle(rgb(240, 230, 214)));
        leftQuad(cr, iso, 0.15, 0.4, 0.6, 1.4, 1.9);
        fillOutline(cr, rgb(150, 190, 230), 0.4);
        const Pt c = iso.p(0.4, 0.25, 1.7);
        circle(cr, c.x + 0.0, c.y, iso.cell * 0.07);
        fillOutline(cr, rgb(241, 107, 131), 0.4);
        hipRoof(cr, iso, 0.15, 0.25, 2.2, 0.5, 0.5, 1.5, rgb(120, 110, 150));
        tree(cr, iso, 1.8, 0.15, 0.26, rgb(110, 180, 96));
        break;
    }
    case 3: { // stadium
        // Floodlights at the back and the two sides only: the back one stands behind the bowl, and a
        // front one would run its pole across the stands and the pitch.
        auto floodlight = [&](Pt q) {
            cairo_move_to(cr, q.x, q.y);
            cairo_line_to(cr, q.x, q.y - iso.cell * 0.9);
            setColor(cr, rgb(120, 120, 130));
            cairo_set_line_width(cr, 0.7);
            cairo_stroke(cr);
            cairo_rectangle(cr, q.x - 2, q.y - iso.cell * 0.9 - 1.5, 4, 2);
            fillOutline(cr, rgb(255, 250, 200), 0.3);
        };
        floodlight(iso.p(1.9, 1.9));
        const Pt c = iso.p(1, 1, 0);
        const double rx = iso.cell * 0.9, ry = rx / 2;
        // The bowl is stacked from two equal ellipses, the second lifted by 0.55 height units. The
        // rectangle below joins them at their widest points to form the wall, and the rim is then
        // painted over the seam.
        for (int i = 0; i < 2; ++i) {
            const double zt = 0.55;
            cairo_save(cr);
            if (i == 1) cairo_translate(cr, 0, -zt * iso.cell * 0.5);
            ellipse(cr, c.x, c.y, rx, ry);
            fillOutline(cr, i ? rgb(236, 236, 240) : rgb(170, 176, 190), 0.6);
            cairo_restore(cr);
        }
        cairo_rectangle(cr, c.x - rx, c.y - 0.55 * iso.cell * 0.5, 2 * rx, 0.55 * iso.cell * 0.5);
        setColor(cr, rgb(206, 210, 220));
        cairo_fill(cr);
        const double top = c.y - 0.55 * iso.cell * 0.5;
        ellipse(cr, c.x, top, rx, ry);
        fillOutline(cr, rgb(241, 107, 131), 0.6);
        ellipse(cr, c.x, top + 1, rx * 0.72, ry * 0.7);
        fillOutline(cr, rgb(120, 196, 110), 0.5);
        ellipse(cr, c.x, top + 1, rx * 0.3, ry * 0.3);
        setColor(cr, Rgb{1, 1, 1}, 0.8);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
        // beside the bowl's two ends, clear of its rim
        floodlight(iso.p(1.98, 0.02));
        // These two poles are 0.98 cells to either side of the centre, while the bowl's half-width
        // is 0.9. They are painted last because nothing of the bowl stands in front of them.
        floodlight(iso.p(0.02, 1.98));
        break;
    }
    default: { // observation tower in a park
        tree(cr, iso, 0.3, 1.6, 0.3, rgb(110, 180, 96));
        tree(cr, iso, 1.6, 0.3, 0.3, rgb(130, 196, 100));
        tree(cr, iso, 0.3, 0.3, 0.26, rgb(110, 180, 96));
        isoBox(cr, iso, 0.7, 0.7, 0, 0.6, 0.6, 0.3, boxStyle(p.wall));
        // The shaft goes up in one piece and the wider deck and cabin are then painted round it.
        // It has no top face; the mast continues from its end at 5.0.
        cylinder(cr, iso, 1, 1, 0.12, 0.3, 5.0, rgb(236, 236, 240), false);
        cylinder(cr, iso, 1, 1, 0.32, 3.6, 4.1, rgb(78, 182, 234));
        cylinder(cr, iso, 1, 1, 0.22, 4.1, 4.3, rgb(240, 240, 244));
        const Pt a = iso.p(1, 1, 5.0), b = iso.p(1, 1, 5.9);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        setColor(cr, rgb(200, 80, 80));
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
        break;
    }
    }
}

void landmarkFarm(cairo_t* cr, const Iso& iso, int shape) {
    switch (shape) {
    case 1: // grand farmstead: manor, barn and silos
        for (int i = 0; i < 3; ++i) {
            cylinder(cr, iso, 1.75, 0.6 + i * 0.4, 0.16, 0, 2.2, rgb(210, 214, 220));
            dome(cr, iso, 1.75, 0.6 + i * 0.4, 0.16, 2.2, rgb(200, 90, 80));
        }
        // Reuses the plot painter at stage 9, which adds a tall barn, two silos and hay bales. The
        // manor is painted afterwards because it stands nearer the viewer.
        farmPlot(cr, iso, 0.6, 0.9, 9, 0);
        isoBox(cr, iso, 0.15, 0.15, 0, 0.8, 0.55, 0.7, boxStyle(rgb(250, 246, 236)));
        boxWindows(cr, iso, 0.15, 0.15, 0, 0.8, 0.55, 0.7, 2, 0.32, 0.1, 0.14, kGlass, 0.1);
        gableRoof(cr, iso, 0.15, 0.15, 0.7, 0.8, 0.55, 0.35, true, rgb(110, 150, 90), rgb(250, 246, 236));
        break;
    case 2: { // windmill
        cropRows(cr, iso, 0.05, 0.05, 1.95, 1.95, rgb(150, 190, 80), rgb(240, 206, 96), true);
        cone(cr, iso, 1, 1, 0.5, 0, 2.6, rgb(236, 226, 206));
        cylinder(cr, iso, 1, 1, 0.26, 2.3, 2.6, rgb(150, 110, 80));
        cone(cr, iso, 1, 1, 0.3, 2.6, 0.5, rgb(120, 90, 70));
        const Pt hub = iso.p(0.72, 0.72, 2.5);
        // The sails lie flat in the screen plane, not on a ground axis: four blades at 45, 135,
        // 225 and 315 degrees, each from 2 to 36 design units out from the hub. The hub cap comes
        // last and covers the middle.
        for (int i = 0; i < 4; ++i) {
            const double a = M_PI / 4 + i * M_PI / 2;
            cairo_save(cr);
            cairo_translate(cr, hub.x, hub.y);
            cairo_rotate(cr, a);
            cairo_rectangle(cr, 2, -2.4, 34, 4.8);
            fillOutline(cr, rgb(250, 246, 236), 0.5);
            cairo_restore(cr);
        }
        circle(cr, hub.x, hub.y, 2.2);
        fillOutline(cr, rgb(120, 90, 70), 0.5);
        break;
    }
    case 3: // market hall
        isoBox(cr, iso, 0.2, 0.2, 0, 1.6, 1.4, 0.7, boxStyle(rgb(246, 226, 190)));
        for (int i = 0; i < 5; ++i) {
            rightQuad(cr, iso, 0.2, 0.32 + i * 0.3, 0.48 + i * 0.3, 0, 0.5);
            fillOutline(cr, rgb(170, 110, 80), 0.4);
        }
        gableRoof(cr, iso, 0.2, 0.2, 0.7, 1.6, 1.4, 0.6, true, rgb(200, 100, 80), rgb(246, 226, 190));
        isoBox(cr, iso, 0.85, 0.75, 1.0, 0.3, 0.3, 0.6, boxStyle(rgb(250, 246, 236)));
        hipRoof(cr, iso, 0.82, 0.72, 1.6, 0.36, 0.36, 0.4, rgb(200, 100, 80));
        for (int i = 0; i < 3; ++i) {
            const Pt c = iso.p(0.1 + i * 0.5, 0.05, 0.1);
            ellipse(cr, c.x, c.y, 3, 2);
            fillOutline(cr, i % 2 ? rgb(253, 87, 63) : rgb(255, 212, 112), 0.4);
        }
        break;
    default: // chateau with a vineyard
        for (int r = 0; r < 4; ++r) {
            const double v = 0.15 + r * 0.18;
            for (int i = 0; i < 6; ++i) {
                const Pt c = iso.p(1.1 + i * 0.14, v, 0.08);
                ball(cr, c.x, c.y, 1.6, rgb(110, 150, 80), 0.3);
            }
        }
        isoBox(cr, iso, 0.2, 0.9, 0, 1.2, 0.8, 1.0, boxStyle(rgb(240, 226, 200)));
        boxWindows(cr, iso, 0.2, 0.9, 0, 1.2, 0.8, 1.0, 3, 0.3, 0.1, 0.14, kGlass, 0.12);
        hipRoof(cr, iso, 0.18, 0.88, 1.0, 1.24, 0.84, 0.45, rgb(90, 100, 130));
        // After adding 0.1 the turrets stand at (0.22, 0.92) and (1.4, 0.92), on the two ends of
        // the manor's front wall, which runs from x = 0.2 to 1.4 at y = 0.9.
        for (const Pt q : {Pt{0.12, 0.82}, Pt{1.3, 0.82}}) {
            cylinder(cr, iso, q.x + 0.1, q.y + 0.1, 0.14, 0, 1.5, rgb(240, 226, 200));
            cone(cr, iso, q.x + 0.1, q.y + 0.1, 0.17, 1.5, 0.7, rgb(90, 100, 130));
        }
        break;
    }
}

void drawBlock(cairo_t* cr, const Iso& iso, int town, int level, int shape, bool left) {
    // From level 11 on a single landmark replaces all four plots, and left has no effect on it.
    if (level >= 11) {
        if (town == 0)
            landmarkBasic(cr, iso, shape);
        else
            landmarkFarm(cr, iso, shape);
        return;
    }
    // Plots develop one after another; the order depends on the shape.
    static const int delays[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {2, 1, 0, 1}, {1, 2, 1, 0}};
    // plots: 0 back (1,1), 1 left (0,1), 2 right (1,0), 3 front (0,0), drawn back to front
    const double px[4] = {1, 0, 1, 0}, py[4] = {1, 1, 0, 0};
    // The loop order is the painting order, from the back plot to the front one, so nearer
    // buildings cover those behind.
    for (int i = 0; i < 4; ++i) {
        double x = px[i], y = py[i];
        // Swapping the coordinates exchanges the left and right plots and leaves the back and
        // front ones in place. Those two are equally far from the viewer, so the painting order
        // still holds.
        if (left) std::swap(x, y);
        // The front plot lags one stage more than its table entry. Shape 1 at level 5 gives stages
        // 5, 4, 4 and 2; at level 1 it gives 1, 0, 0 and -2, so three plots are still gardens or
        // fields. Shape must be 1 to 4.
        const int d = level - delays[shape - 1][i] - (i == 3 ? 1 : 0);
        // Town 0 is the basic town, other values the farm. Adding i gives the four houses four
        // different palettes and alternates the ridge direction; for farms, left turns the ridge
        // as well.
        if (town == 0)
            basicPlot(cr, iso, x, y, d, kHousePalettes[(shape + i) % 4], shape + i);
        else
            farmPlot(cr, iso, x, y, d, shape + i + (left ? 1 : 0));
    }
}

void drawBuildBase(cairo_t* cr, const ArtEntry& e) {
    // The front corner is at the bottom centre and one cell spans the whole width, so the things
    // drawn here rise upwards from the picture's lower edge.
    const Iso iso{e.width / 2, e.height, e.width};
    if (e.a == 0) {
        pushGround(cr, iso);
        groundRect(cr, 0.2, 0.2, 0.8, 0.8);
        setColor(cr, rgb(206, 176, 130));
        cairo_fill(cr);
        cairo_restore(cr);
        const Pt a = iso.p(0.3, 0.3), b = iso.p(0.3, 0.3, 0.7);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        setColor(cr, rgb(140, 100, 70));
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
        polygon(cr, {iso.p(0.3, 0.22, 0.7), iso.p(0.3, 0.62, 0.7), iso.p(0.3, 0.62, 0.45),
                     iso.p(0.3, 0.22, 0.45)});
        fillOutline(cr, rgb(255, 250, 236), 0.5);
        const Pt c = iso.p(0.3, 0.42, 0.58);
        circle(cr, c.x, c.y, 1.3);
        setColor(cr, rgb(241, 107, 131));
        cairo_fill(cr);
    } else if (e.a == 1) {
        for (int i = 0; i < 3; ++i) {
            const Pt c = iso.p(0.35 + i * 0.15, 0.45 - i * 0.05, 0.1);
            ellipse(cr, c.x, c.y, 3.4, 2.8);
            fillOutline(cr, rgb(236, 200, 100), 0.5);
        }
        drawFence(cr, iso, 0.1, 0.1, 0.9, 0.1, rgb(160, 120, 80));
    } else {
        pushGround(cr, iso);
        groundRect(cr, 0.12, 0.12, 0.88, 0.88);
        setColor(cr, rgb(196, 198, 204));
        cairo_fill(cr);
        cairo_restore(cr);
        for (const Pt q : {Pt{0.2, 0.2}, Pt{0.8, 0.2}, Pt{0.2, 0.8}})
            cone(cr, iso, q.x, q.y, 0.06, 0, 0.25, rgb(249, 140, 60));
        isoBox(cr, iso, 0.35, 0.14, 0, 0.4, 0.05, 0.16, boxStyle(rgb(250, 220, 90)));
    }
}

// ---- skyscraper pieces ----------------------------------------------------------------------------

struct TowerStyle {
    Rgb wall;
    // Footprint as a fraction of the cell. Users exchange the two for the left picture and centre
    // the result.
    double sx, sy;
    int windows; // 0 bands, 1 grid, 2 vertical stripes
};

// Entry 0 is an empty filler so that styles 1 to 8 can be used as indices directly.
const TowerStyle kTowers[9] = {{},
                               {rgb(130, 180, 220), 0.8, 0.8, 0},
                               {rgb(226, 208, 170), 0.78, 0.7, 1},
                               {rgb(120, 196, 204), 0.7, 0.8, 0},
                               {rgb(236, 236, 238), 0.8, 0.72, 2},
                               {rgb(232, 160, 130), 0.74, 0.74, 1},
                               {rgb(176, 186, 198), 0.82, 0.76, 2},
                               {rgb(100, 120, 164), 0.72, 0.72, 0},
                               {rgb(140, 200, 166), 0.78, 0.78, 1}};

void towerBox(cairo_t* cr, const Iso& iso, const TowerStyle& s, bool left, double z0, double h, bool top) {
    // The left picture exchanges width and depth: style 2, 0.78 by 0.7, becomes 0.7 by 0.78. Lobby
    // and roof pieces repeat this calculation, and all three must agree or the stacked pieces
    // would not line up.
    const double sx = left ? s.sy : s.sx, sy = left ? s.sx : s.sy;
    const double x = (1 - sx) / 2, y = (1 - sy) / 2;
    BoxStyle st = boxStyle(s.wall);
    const double z1 = z0 + h;
    polygon(cr, {iso.p(x, y, z0), iso.p(x, y + sy, z0), iso.p(x, y + sy, z1), iso.p(x, y, z1)});
    fillOutline(cr, st.left, 0.4);
    polygon(cr, {iso.p(x, y, z0), iso.p(x + sx, y, z0), iso.p(x + sx, y, z1), iso.p(x, y, z1)});
    fillOutline(cr, st.right, 0.4);
    const Rgb glass = s.windows == 2 ? rgb(70, 90, 120) : mix(kGlass, s.wall, 0.25);
    // The glass takes the middle 60% of the height, leaving wall above and below. Stacked floors
    // therefore show a wall strip between their windows.
    const double wz0 = z0 + h * 0.2, wz1 = z0 + h * 0.8;
    if (s.windows == 0) {
        leftQuad(cr, iso, x, y + 0.03, y + sy - 0.03, wz0, wz1);
        fillOutline(cr, shade(glass, 0.95), 0.3);
        rightQuad(cr, iso, y, x + 0.03, x + sx - 0.03, wz0, wz1);
        fillOutline(cr, shade(glass, 0.78), 0.3);
    } else {
        const int n = s.windows == 1 ? 4 : 3;
        for (int i = 0; i < n; ++i) {
            const double w = (s.windows == 1 ? 0.5 : 0.3) / n;
            const double cy = y + sy * (i + 0.5) / n, cx = x + sx * (i + 0.5) / n;
            leftQuad(cr, iso, x, cy - w, cy + w, wz0, wz1);
            fillOutline(cr, shade(glass, 0.95), 0.3);
            rightQuad(cr, iso, y, cx - w, cx + w, wz0, wz1);
            fillOutline(cr, shade(glass, 0.78), 0.3);
        }
    }
    // accent pilaster on one side, so the left and right pictures differ
    rightQuad(cr, iso, y, x + sx * 0.86, x + sx, z0, z1);
    fillOnly(cr, shade(s.wall, 0.6), 0.6);
    if (top) {
        polygon(cr, {iso.p(x, y, z1), iso.p(x + sx, y, z1), iso.p(x + sx, y + sy, z1), iso.p(x, y + sy, z1)});
        fillOutline(cr, st.top, 0.4);
    }
}

void drawTowerPiece(cairo_t* cr, const ArtEntry& e) {
    const Iso iso{e.width / 2, e.height, e.width};
    const TowerStyle& s = kTowers[e.b];
    const bool left = e.d == 1;
    const double cellZ = e.width / 2; // screen height of one unit of z
    // Heights from the manifest are in design units, while the box helpers count in z. Dividing by
    // half the width converts them: at a width of 40, one z unit is 20 design units.
    const double base = kTowerBase / cellZ;
    if (e.a == 1) {
        pushGround(cr, iso);
        groundRect(cr, 0.04, 0.04, 0.96, 0.96);
        setColor(cr, rgb(214, 214, 208));
        cairo_fill(cr);
        cairo_restore(cr);
        tree(cr, iso, left ? 0.08 : 0.9, left ? 0.9 : 0.08, 0.16, rgb(110, 180, 96));
        const double sx = left ? s.sy : s.sx, sy = left ? s.sx : s.sy;
        const double x = (1 - sx) / 2, y = (1 - sy) / 2;
        isoBox(cr, iso, x, y, 0, sx, sy, base, boxStyle(shade(s.wall, 0.9)));
        rightQuad(cr, iso, y, x + 0.08, x + sx - 0.08, 0, base * 0.75);
        fillOutline(cr, rgb(200, 230, 244), 0.4);
        leftQuad(cr, iso, x, y + 0.1, y + sy - 0.1, 0, base * 0.75);
        fillOutline(cr, rgb(220, 240, 250), 0.4);
        // entrance canopy
        isoBox(cr, iso, x + sx * 0.3, y - 0.08, base * 0.7, sx * 0.4, 0.1, 0.06,
               boxStyle(rgb(241, 107, 131)));
    } else if (e.a == 2) {
        towerBox(cr, iso, s, left, 0, kTowerFloor[e.b] / cellZ, true);
    } else {
        // roof sits on the top floor: its base is one lobby height above the picture's bottom
        const double z = base;
        const double sx = left ? s.sy : s.sx, sy = left ? s.sx : s.sy;
        const double x = (1 - sx) / 2, y = (1 - sy) / 2;
        // A slab 0.1 thick that juts out 0.02 past the walls on each side. The roof shapes below
        // start from its top, zt.
        isoBox(cr, iso, x - 0.02, y - 0.02, z, sx + 0.04, sy + 0.04, 0.1, boxStyle(shade(s.wall, 0.85)));
        const double cx = 0.5, cy = 0.5, zt = z + 0.1;
        switch (e.b) {
        case 1: {
            const Pt c = iso.p(cx, cy, zt + 0.01);
            ellipse(cr, c.x, c.y, iso.cell * 0.22, iso.cell * 0.11);
            fillOutline(cr, rgb(90, 100, 110), 0.4);
            drawText(cr, "H", 0, 5, c.x, c.y + 1.5, Align::Centre, Rgb{1, 1, 1});
            break;
        }
        case 2:
            hipRoof(cr, iso, x, y, zt, sx, sy, 0.6, rgb(120, 150, 110));
            break;
        case 3:
            isoBox(cr, iso, x + 0.1, y + 0.1, zt, sx - 0.2, sy - 0.2, 0.3, boxStyle(s.wall));
            isoBox(cr, iso, x + 0.2, y + 0.2, zt + 0.3, sx - 0.4, sy - 0.4, 0.3, boxStyle(s.wall));
            break;
        case 4: {
            isoBox(cr, iso, x + 0.2, y + 0.2, zt, 0.2, 0.2, 0.2, boxStyle(rgb(190, 190, 196)));
            const Pt a = iso.p(cx + 0.1, cy + 0.1, zt), b = iso.p(cx + 0.1, cy + 0.1, zt + 1.6);
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
            setColor(cr, rgb(110, 110, 120));
            cairo_set_line_width(cr, 0.8);
            cairo_stroke(cr);
            circle(cr, b.x, b.y, 1);
            setColor(cr, rgb(253, 87, 63));
            cairo_fill(cr);
            break;
        }
        case 5:
            // This style's footprint is square, so exchanging the sides changes nothing; turning
            // the ridge is what sets the left picture apart.
            gableRoof(cr, iso, x, y, zt, sx, sy, 0.45, !left, rgb(180, 90, 80), s.wall);
            break;
        case 6:
            cylinder(cr, iso, x + 0.25, y + 0.55, 0.12, zt + 0.15, zt + 0.5, rgb(170, 130, 100));
            cone(cr, iso, x + 0.25, y + 0.55, 0.13, zt + 0.5, 0.15, rgb(130, 100, 80));
            break;
        case 7:
            isoBox(cr, iso, x + 0.15, y + 0.15, zt, sx - 0.3, sy - 0.3, 0.4, boxStyle(s.wall));
            hipRoof(cr, iso, x + 0.15, y + 0.15, zt + 0.4, sx - 0.3, sy - 0.3, 1.6, lighten(s.wall, 0.3));
            break;
        default:
            dome(cr, iso, cx, cy, 0.32, zt, rgb(120, 196, 204));
            break;
        }
    }
}

void drawCrane(cairo_t* cr, const ArtEntry& e) {
    const Iso iso{e.width / 2, e.height, e.width};
    const bool left = e.d == 1;
    // The mast's foot is one lobby height above the picture's bottom, the same level the roof
    // piece uses, so either can be placed on the top floor in the same way.
    const double z0 = kTowerBase / (e.width / 2);
    const Rgb yellow = rgb(250, 196, 60);
    const double mx = 0.5, my = 0.5, top = z0 + 1.7;
    // lattice mast
    const Pt a = iso.p(mx, my, z0), b = iso.p(mx, my, top);
    cairo_rectangle(cr, a.x - 1.2, b.y, 2.4, a.y - b.y);
    fillOutline(cr, yellow, 0.5);
    cairo_set_line_width(cr, 0.35);
    setColor(cr, shade(yellow, 0.6));
    // Each brace drops 3 units across the mast. Stopping 3 short of the foot keeps the last one
    // from sticking out below.
    for (double y = b.y; y < a.y - 3; y += 3) {
        cairo_move_to(cr, a.x - 1.2, y);
        cairo_line_to(cr, a.x + 1.2, y + 3);
    }
    cairo_stroke(cr);
    // jib along x (right) or y (left), short counter-jib behind
    const Pt j0 = left ? iso.p(mx, my + 0.95, top) : iso.p(mx + 0.95, my, top);
    // The jib reaches 0.95 from the mast and the counter-jib 0.35 the other way along the same
    // axis, so one line can join both ends. Ground x leads up to the right, ground y up to the
    // left.
    const Pt j1 = left ? iso.p(mx, my - 0.35, top) : iso.p(mx - 0.35, my, top);
    cairo_move_to(cr, j1.x, j1.y);
    cairo_line_to(cr, j0.x, j0.y);
    setColor(cr, yellow);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    // The same line again, thin and dark on top of the broad yellow one, so the jib reads as a
    // beam with a seam along it.
    cairo_move_to(cr, j1.x, j1.y);
    cairo_line_to(cr, j0.x, j0.y);
    setColor(cr, shade(yellow, 0.6));
    cairo_set_line_width(cr, 0.4);
    cairo_stroke(cr);
    const Pt peak = iso.p(mx, my, top + 0.35);
    cairo_move_to(cr, j1.x, j1.y);
    cairo_line_to(cr, peak.x, peak.y);
    cairo_line_to(cr, j0.x, j0.y);
    setColor(cr, shade(yellow, 0.7));
    cairo_set_line_width(cr, 0.4);
    cairo_stroke(cr);
    // counterweight, cab and hook
    cairo_rectangle(cr, j1.x - 2, j1.y, 4, 3);
    fillOutline(cr, rgb(150, 150, 156), 0.4);
    cairo_rectangle(cr, b.x - 2.5, b.y + 0.5, 5, 3.5);
    fillOutline(cr, rgb(250, 246, 236), 0.4);
    // The hook hangs 30% of the way back from the jib's tip. The whole beam is 1.3 long, so that
    // is 0.39 from the tip and 0.56 from the mast.
    const Pt h = {j0.x + (j1.x - j0.x) * 0.3, j0.y + (j1.y - j0.y) * 0.3};
    cairo_move_to(cr, h.x, h.y);
    cairo_line_to(cr, h.x, h.y + 8);
    setColor(cr, rgb(80, 80, 90));
    cairo_set_line_width(cr, 0.35);
    cairo_stroke(cr);
    cairo_rectangle(cr, h.x - 2, h.y + 8, 4, 2);
    fillOutline(cr, rgb(253, 87, 63), 0.4);
}

void megaTower(cairo_t* cr, const Iso& isoIn, int variant) {
    // landmarks rise about seven cells; drawn a little lower than the ground scale so they stay on screen
    Iso iso = isoIn;
    // Only heights shrink; the footprint stays true to the ground. The tallest variant ends at 7.0
    // + 1.6 = 8.6, which is drawn as 6.45. Working on a copy leaves the caller's Iso unchanged.
    iso.zs = 0.75;
    pushGround(cr, iso);
    groundRect(cr, 0.05, 0.05, 1.95, 1.95);
    setColor(cr, rgb(214, 214, 208));
    cairo_fill(cr);
    cairo_restore(cr);
    tree(cr, iso, 0.12, 1.85, 0.25, rgb(110, 180, 96));
    tree(cr, iso, 1.85, 0.12, 0.25, rgb(110, 180, 96));
    auto glassBox = [&](double x, double y, double z, double sx, double sy, double h, Rgb c) {
        isoBox(cr, iso, x, y, z, sx, sy, h, boxStyle(c));
        // Floor lines begin 0.2 above the box's own base and wrap round the front corner, so
        // stacked tiers each start their own pattern.
        for (double zz = z + 0.2; zz < z + h; zz += 0.22) {
            const Pt p0 = iso.p(x, y + sy, zz), p1 = iso.p(x, y, zz), p2 = iso.p(x + sx, y, zz);
            cairo_move_to(cr, p0.x, p0.y);
            cairo_line_to(cr, p1.x, p1.y);
            cairo_line_to(cr, p2.x, p2.y);
        }
        setColor(cr, Rgb{1, 1, 1}, 0.35);
        cairo_set_line_width(cr, 0.4);
        cairo_stroke(cr);
    };
    switch (variant) {
    case 1: // setback spire tower
        // Tiers are stacked from the bottom up: each z equals the height reached so far, 3.0, then
        // 5.4, then 7.0. Each tier's offset plus half its width is 1, which keeps it centred, so
        // position, size and height must be changed together.
        glassBox(0.3, 0.3, 0, 1.4, 1.4, 3.0, rgb(130, 180, 220));
        glassBox(0.45, 0.45, 3.0, 1.1, 1.1, 2.4, rgb(140, 190, 226));
        glassBox(0.6, 0.6, 5.4, 0.8, 0.8, 1.6, rgb(150, 200, 232));
        hipRoof(cr, iso, 0.6, 0.6, 7.0, 0.8, 0.8, 1.6, rgb(200, 220, 236));
        break;
    case 2: // twin towers with a sky bridge
        glassBox(0.2, 1.1, 0, 0.7, 0.7, 6.6, rgb(176, 186, 198));
        glassBox(1.1, 0.2, 0, 0.7, 0.7, 6.6, rgb(176, 186, 198));
        // The bridge goes last and reaches 0.2 into each tower's footprint on both axes, so no gap
        // shows at its ends. The towers are equally far from the viewer and do not depend on their
        // order.
        isoBox(cr, iso, 0.7, 0.7, 3.6, 0.6, 0.6, 0.25, boxStyle(rgb(120, 130, 150)));
        for (const Pt q : {Pt{0.55, 1.45}, Pt{1.45, 0.55}})
            cone(cr, iso, q.x, q.y, 0.3, 6.6, 1.2, rgb(200, 206, 214));
        break;
    case 3: // art deco steps
        glassBox(0.2, 0.2, 0, 1.6, 1.6, 2.0, rgb(226, 208, 170));
        glassBox(0.4, 0.4, 2.0, 1.2, 1.2, 2.2, rgb(232, 214, 178));
        glassBox(0.6, 0.6, 4.2, 0.8, 0.8, 1.8, rgb(238, 220, 186));
        glassBox(0.75, 0.75, 6.0, 0.5, 0.5, 0.8, rgb(244, 226, 192));
        cone(cr, iso, 1, 1, 0.2, 6.8, 1.4, rgb(250, 196, 60));
        break;
    default: // round glass tower with a crown ring
        cylinder(cr, iso, 1, 1, 0.75, 0, 6.4, rgb(120, 196, 204));
        for (double z = 0.6; z < 6.4; z += 0.6) {
            const Pt c = iso.p(1, 1, z);
            // A ground circle of radius r spans r * cell / sqrt(2) to each side on screen and half
            // that up and down. For a cell of 40, 0.75 gives about 21.2 by 10.6.
            const double rx = 0.75 * iso.cell / std::sqrt(2.0);
            cairo_save(cr);
            cairo_translate(cr, c.x, c.y);
            cairo_scale(cr, rx, rx / 2);
            // Going backwards from pi to 0 passes through pi / 2, which points down on screen, so
            // only the front half of the ring is drawn. The restore before the stroke keeps the
            // line evenly thick, since the path survives it but the squashed scale does not.
            cairo_arc_negative(cr, 0, 0, 1, M_PI, 0);
            cairo_restore(cr);
            setColor(cr, Rgb{1, 1, 1}, 0.4);
            cairo_set_line_width(cr, 0.4);
            cairo_stroke(cr);
        }
        cylinder(cr, iso, 1, 1, 0.55, 6.4, 7.0, rgb(240, 244, 248));
        dome(cr, iso, 1, 1, 0.45, 7.0, rgb(78, 182, 234));
        break;
    }
}

void drawShowcase(cairo_t* cr, const ArtEntry& e) {
    const Iso iso{e.width / 2, e.height, e.width / 2};
    switch (e.a) {
    case 1:
        landmarkBasic(cr, iso, 1);
        break;
    case 2:
        landmarkFarm(cr, iso, 1);
        break;
    case 3: {
        const int shapes[4] = {3, 1, 7, 4};
        const double xs[4] = {1, 0, 1, 0}, ys[4] = {1, 1, 0, 0}, floors[4] = {8, 6, 5, 3};
        for (int i = 0; i < 4; ++i) {
            // Moves the origin to this plot's front corner, because towerBox always centres itself
            // in the cell from 0 to 1. The plots run from back to front with fewer floors each
            // time, 8 down to 3.
            const Iso sub{iso.p(xs[i], ys[i]).x, iso.p(xs[i], ys[i]).y, iso.cell};
            const TowerStyle& s = kTowers[shapes[i]];
            // The cell cancels out and leaves kTowerBase / 20, the lobby height in z units of a 40
            // unit cell. The towers thus keep their proportions at the showcase's own scale; each
            // floor adds 0.4.
            const double base = kTowerBase / (iso.cell / 2) * (iso.cell / 40.0);
            towerBox(cr, sub, s, false, 0, base + floors[i] * 0.4, true);
        }
        break;
    }
    default:
        landmarkBasic(cr, iso, 3);
        break;
    }
}

} // namespace

void drawBlockAt(cairo_t* cr, double ox, double oy, double cell, int town, int level, int shape, bool left) {
    drawBlock(cr, Iso{ox, oy, cell}, town, level, shape, left);
}

// False tells drawArt to try the next group, so a new kind needs its case here or it ends up
// elsewhere or as the marker box.
bool drawCityArt(cairo_t* cr, const ArtEntry& e) {
    switch (e.art) {
    case Art::Terrain:
        drawTerrain(cr, e);
        return true;
    case Art::BuildBase:
        drawBuildBase(cr, e);
        return true;
    case Art::BuildLevel:
        // The entry's fields are town, level, shape and side. Half the width per cell makes the 2
        // x 2 block fill the picture, with its front corner at the bottom centre.
        drawBlock(cr, Iso{e.width / 2, e.height, e.width / 2}, e.a, e.b, e.c, e.d == 1);
        return true;
    case Art::TowerPiece:
        drawTowerPiece(cr, e);
        return true;
    case Art::Crane:
        drawCrane(cr, e);
        return true;
    case Art::TowerEnd:
        megaTower(cr, Iso{e.width / 2, e.height, e.width / 2}, e.a);
        return true;
    case Art::Showcase:
        drawShowcase(cr, e);
        return true;
    default:
        return false;
    }
}

} // namespace assetgen

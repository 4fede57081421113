// Mock screen: places the generated pictures with the game's layout rules (board faces, tile grid,
// buttons, city grid projection, building and tower stacking) so seams and proportions can be checked
// before the game draws them itself. Usage: assetgen --mock OUT.png --res RES_DIR [--mode menu|game]
// [--city 1|2|3] [--level N]
#include "Canvas.h"
#include "Manifest.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace assetgen {

namespace {

// The scene reads its pictures from the HDR folder, so dividing a pixel size by this scale gives
// the design size back.
constexpr double kSetScale = 2048.0 / 480.0;
// Layout runs in a 270 x 480 design view with y pointing up. kPx is applied once, as a cairo scale
// at the end of runMock, so positions and sizes before that are in design units.
constexpr double kViewW = 270, kViewH = 480, kPx = 4.0; // a 1080 x 1920 phone

// Copies share one surface pointer, which belongs to the Scene's cache; holders must not destroy
// it or keep it longer than the Scene. A null surface marks a picture that could not be loaded,
// and its size then stays 0 x 0.
struct Sprite {
    cairo_surface_t* surface = nullptr;
    double w = 0, h = 0; // design size
};

// Works in two phases: put and text only queue entries, and render sorts and draws them. Calls may
// therefore come in whatever order suits the layout code, because z decides what covers what.
class Scene {
public:
    Scene(std::string res) : _res(std::move(res)) {}
    ~Scene() {
        for (auto& [k, s] : _cache)
            if (s.surface) cairo_surface_destroy(s.surface);
    }
    // Loads a picture on first use and answers from the cache after that. Layout code also calls
    // it just to learn a picture's design size before choosing a scale.
    Sprite get(const std::string& name) {
        auto it = _cache.find(name);
        if (it != _cache.end()) return it->second;
        Sprite s;
        int w = 0, h = 0, n = 0;
        // The final 4 makes stb_image deliver RGBA whatever the file holds, which the fixed
        // four-byte steps below rely on.
        unsigned char* px = stbi_load((_res + "/HDR/" + name).c_str(), &w, &h, &n, 4);
        if (!px) {
            std::fprintf(stderr, "mock: Could not found file : %s\n", name.c_str());
            // The failure is cached too, so a picture asked for many times is reported once.
            return _cache[name] = s;
        }
        s.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        unsigned char* dst = cairo_image_surface_get_data(s.surface);
        const int stride = cairo_image_surface_get_stride(s.surface);
        // Cairo's ARGB32 wants colour premultiplied by alpha and packed in one native-endian
        // 32-bit word, while stb_image gives straight RGBA bytes. A red of 200 with alpha 128 is
        // stored as 200 * 128 / 255 = 100. Rows are addressed through the stride because cairo may
        // pad them.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = px + (y * w + x) * 4;
                const unsigned a = p[3];
                *reinterpret_cast<uint32_t*>(dst + y * stride + x * 4) =
                    (a << 24) | ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) | (p[2] * a / 255);
            }
        // The pixels were written behind cairo's back, so it has to be told before the surface is
        // used as a source.
        cairo_surface_mark_dirty(s.surface);
        stbi_image_free(px);
        s.w = w / kSetScale;
        s.h = h / kSetScale;
        return _cache[name] = s;
    }
    // Queues a sprite at design position (y up) with anchor, scale and optional tint.
    void put(double z, const std::string& name, double ax, double ay, double x, double y, double sx,
             double sy, const Rgb* tint = nullptr) {
        // A missing picture is dropped here, so a scale that a caller computed by dividing by its
        // zero width never reaches cairo.
        Sprite s = get(name);
        if (!s.surface) return;
        // The tint is copied into the item, so callers may pass the address of a local or a loop
        // variable. The sequence number is shared with text entries and settles ties in z.
        Item it{z, _seq++, s, ax, ay, x, y, sx, sy, tint != nullptr, tint ? *tint : Rgb{}};
        _items.push_back(it);
    }
    void text(double z, const std::string& t, int font, double size, double x, double y, double skewDeg,
              Rgb c) {
        _texts.push_back(TextItem{z, _seq++, t, font, size, x, y, skewDeg, c});
    }
    // Merges sprites and labels into one list, so that a label can lie between two sprites. Lower
    // z is drawn first; at equal z the entry queued earlier goes underneath.
    void render(cairo_t* cr) {
        struct Any {
            double z;
            int seq;
            std::function<void()> f;
        };
        std::vector<Any> all;
        for (const Item& it : _items)
            all.push_back({it.z, it.seq, [this, cr, it] { draw(cr, it); }});
        for (const TextItem& t : _texts)
            all.push_back({t.z, t.seq, [cr, t] { drawLabel(cr, t); }});
        std::stable_sort(all.begin(), all.end(),
                         [](const Any& a, const Any& b) { return a.z != b.z ? a.z < b.z : a.seq < b.seq; });
        for (auto& a : all)
            a.f();
    }

private:
    struct Item {
        double z;
        int seq;
        Sprite s;
        double ax, ay, x, y, sx, sy;
        bool tinted;
        Rgb tint;
    };
    struct TextItem {
        double z;
        int seq;
        std::string t;
        int font;
        double size, x, y, skew;
        Rgb c;
    };
    // Anchors are fractions of the scaled picture, with ay = 0 at its bottom and 1 at its top. The
    // translation turns the y-up position into cairo's y-down top edge: with y = 100 and a height
    // of 40, ay = 0 gives 480 - 100 - 40 = 340 and ay = 1 gives 380.
    void draw(cairo_t* cr, const Item& it) {
        cairo_save(cr);
        const double w = it.s.w * it.sx, h = it.s.h * it.sy;
        cairo_translate(cr, it.x - it.ax * w, kViewH - (it.y - it.ay * h) - h);
        // The surface has kSetScale pixels per design unit, so that factor is divided out to make
        // a scale of 1 mean design size.
        cairo_scale(cr, it.sx / kSetScale, it.sy / kSetScale);
        if (it.tinted) {
            // Tinting needs a group of its own so that the blend sees just this sprite and not
            // what is already on the canvas.
            cairo_push_group(cr);
            cairo_set_source_surface(cr, it.s.surface, 0, 0);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
            setColor(cr, it.tint);
            cairo_paint(cr);
            // Multiplying by a solid colour also fills the places where the sprite is transparent.
            // DEST_IN with the same sprite cuts the group back to its outline. Popping the group
            // restores the normal operator for the last paint.
            cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
            cairo_set_source_surface(cr, it.s.surface, 0, 0);
            cairo_paint(cr);
            cairo_pop_group_to_source(cr);
            cairo_paint(cr);
        } else {
            cairo_set_source_surface(cr, it.s.surface, 0, 0);
            cairo_paint(cr);
        }
        cairo_restore(cr);
    }
    // Shears vertically around the label's position: x is kept and y changes by -tan(skew) * x. In
    // y-down space a positive skew makes the text climb to the right; at 25 degrees, 10 units to
    // the right is about 4.7 units up.
    static void drawLabel(cairo_t* cr, const TextItem& t) {
        cairo_save(cr);
        cairo_translate(cr, t.x, kViewH - t.y);
        cairo_matrix_t m;
        cairo_matrix_init(&m, 1, -std::tan(t.skew * M_PI / 180), 0, 1, 0, 0);
        cairo_transform(cr, &m);
        drawText(cr, t.t, t.font, t.size, 0, t.size * 0.35, Align::Centre, t.c);
        cairo_restore(cr);
    }
    std::string _res;
    std::map<std::string, Sprite> _cache;
    std::vector<Item> _items;
    std::vector<TextItem> _texts;
    int _seq = 0;
};

// Returns an index into kFieldNames for a fixed sample city: a ring road on 0..6, crossing roads
// at x = 3 and y = 3, a river at x = -2 and grass at x = -1 and y = 7. The order of tests matters,
// since corners and junctions must be caught before the plain road rules. Cell (0, 2) passes all
// the special cases and ends as 4, while (0, 3) stops earlier as 13. Type 0 has no picture and is
// skipped by the caller.
int fieldType(int x, int y) {
    if (x == 0 && y == 0) return 9;
    if (y == 7) return x == -2 ? 0 : 2;
    if (x < 0) return x == -2 ? (y == 6 ? 17 : y == 0 ? 18 : 19) : 2;
    if (x == 6 && y == 6) return 8;
    if (x == 0 && y == 6) return 10;
    if (x == 6 && y == 0) return 11;
    if (x == 3 && y == 3) return 16;
    if (x == 3) return y == 0 ? 15 : y == 6 ? 12 : 4;
    if (y == 3) return x == 0 ? 13 : x == 6 ? 14 : 5;
    if ((x == 0 || x == 6) && (y == 1 || y == 5)) return 6;
    if (y == 6) return 5;
    if (x == 6 || x == 0) return 4;
    if (y == 0) return 5;
    return 1;
}

// Picks the colour by the power of two: 2 gives index 0, 8 gives 2 and 4096 gives 11. The cap at
// 11 keeps the index inside the table, so larger values share the last colour.
Rgb tileColor(int v) {
    static const Rgb c[] = {rgb(224, 205, 173), rgb(247, 193, 100), rgb(249, 165, 109), rgb(247, 138, 139),
                            rgb(241, 107, 131), rgb(107, 191, 203), rgb(78, 182, 234),  rgb(55, 155, 171),
                            rgb(130, 170, 128), rgb(107, 186, 123), rgb(74, 186, 133),  rgb(117, 152, 154)};
    int i = 0;
    for (int p = 2; p < v && i < 11; p *= 2)
        ++i;
    return c[i];
}

} // namespace

// Lays out one screen and writes it as a PNG. Any mode other than "menu" gives the game screen,
// and city and level matter only there. Returns 0 when the PNG was written and 1 otherwise;
// missing pictures are reported on stderr but do not change the result.
int runMock(const std::string& out, const std::string& res, const std::string& mode, int city, int level) {
    Scene sc(res);
    const bool menu = mode == "menu";
    sc.put(-100, "ui/background.jpg", 0.5, 0.5, kViewW / 2, kViewH / 2, kViewW / 320.0, kViewW / 320.0);

    // Board placement for a tall phone.
    const double a = 0.85 * kViewW, bx = (kViewW - a) * 0.9, by = (kViewH - a) * 0.625;
    // The board side a spans seven units. The tile cell t follows the same formula as kTile in the
    // manifest, which makes it 1.125 units, so the pictures keep their proportions at this size.
    const double u = a / 7, t = (a / 2 + u) / 4;
    // The city's rectangle in board coordinates: full board width, half its height, starting a
    // quarter of the way up. B turns board coordinates into view coordinates.
    const double rx = 0, ry = a / 4, rw = a, rh = a / 2;
    auto B = [&](double x, double y) { return Pt{bx + x, by + y}; };
    // Masks.
    Sprite mr = sc.get("fields/tilefield_right.png"), ml = sc.get("fields/tilefield_left.png");
    const double mrs = 4.5 * u / mr.w, mls = 3.5 * u / ml.w;
    Pt p = B(rx + rw, ry + rh / 2 + (u / 2) * 0.5 + 1);
    sc.put(-16, "fields/tilefield_right.png", 1, 1, p.x, p.y, mrs, mrs);
    // Left edge, top edge and width of the right mask just queued; the menu's buttons hang from
    // these. They repeat the terms of its position, so both must change together. The same goes
    // for Lh, Ly and Lw with the left mask.
    const double Rx = rx + rw - 4.5 * u, Rtop = ry + rh / 2 + u / 4 + 1, Rw = 4.5 * u;
    p = B(rx - u, ry + rh / 2 - (u / 2) * 0.5 + 1);
    sc.put(-16, "fields/tilefield_left.png", 0, 1, p.x, p.y, mls, mls);
    const double Lh = ml.h * mls, Ly = ry + rh / 2 - u / 4 + 1 - Lh, Lw = 3.5 * u;

    // City.
    const double W = u, H = u / 2, C = a;
    // Gives the centre of a cell's diamond, W wide and H high. One step in x moves half a cell
    // right and up, one step in y half a cell left and up, so cells with a larger x + y lie higher
    // on the screen and further back.
    auto proj = [&](int x, int y) {
        return B(rx + C * 0.5 + (x - y) * W * 0.5, ry + (x + y) * H * 0.5 + H * 1.5);
    };
    const int terrainFarm = (!menu && city == 2) ? 1 : 0;
    for (int x = -2; x <= 6; ++x)
        for (int y = 0; y <= 7; ++y) {
            const int ft = fieldType(x, y);
            if (kFieldNames[ft][0] == '\0') continue;
            const std::string name =
                std::string("fields/") + (terrainFarm ? "farm/" : "basic/") + kFieldNames[ft];
            Sprite s = sc.get(name);
            if (!s.surface) continue;
            const Pt c = proj(x, y);
            // Nearer cells have a smaller x + y and so a higher z, from 1 at (6, 7) up to 16 at
            // (-2, 0). The picture hangs from the diamond's top corner because it is taller than
            // the diamond and shows its side below it.
            sc.put(14 - x - y, name, 0.5, 1, c.x, c.y + H / 2, W / s.w, W / s.w);
        }
    // The nearest cell of each 2 x 2 building block. Standing a picture two cells wide on the
    // bottom corner of this cell lines it up with the whole block.
    const int roots[4][2] = {{1, 1}, {1, 4}, {4, 1}, {4, 4}};
    if (menu) {
        for (int i = 0; i < 4; ++i) {
            // Swaps the middle two blocks, so picture 2 stands at (4, 1) and picture 3 at (1, 4).
            const int x = roots[i == 1 ? 2 : i == 2 ? 1 : i][0], y = roots[i == 1 ? 2 : i == 2 ? 1 : i][1];
            const std::string name = "ui/main_build_" + std::to_string(i + 1) + ".png";
            Sprite s = sc.get(name);
            if (!s.surface) continue;
            const Pt c = proj(x, y);
            sc.put(14 - x - y, name, 0.5, 0, c.x, c.y - H / 2, 2 * W / s.w, 2 * W / s.w);
        }
    } else if (city == 1 || city == 2) {
        if (level == 0) {
            for (int x : {1, 2, 4, 5})
                for (int y : {1, 2, 4, 5}) {
                    const std::string name =
                        std::string("buildings/") + (city == 1 ? "basic" : "farm") + "/build_base.png";
                    Sprite s = sc.get(name);
                    const Pt c = proj(x, y);
                    // The offset of 500 lifts buildings above terrain, vehicles and roadside
                    // decorations, while 14 - x - y still sorts them back to front among
                    // themselves.
                    if (s.surface) sc.put(14 - x - y + 500, name, 0.5, 0, c.x, c.y - H / 2, W / s.w, W / s.w);
                }
        } else {
            for (int g = 0; g < 4; ++g) {
                const int x = roots[g][0], y = roots[g][1];
                // At level 11 the four blocks show shapes 1 to 4 in order. Below that the level
                // rotates the choice, so level 3 gives 4, 1, 2, 3; the side alternates by block
                // and level as well.
                const int shape = level == 11 ? g + 1 : (g + level) % 4 + 1;
                const std::string name = std::string("buildings/") + (city == 1 ? "basic" : "farm") + "/" +
                                         std::to_string(level) + "f_" + ((g + level) % 2 ? "left" : "right") +
                                         "_" + std::to_string(shape) + ".png";
                Sprite s = sc.get(name);
                const Pt c = proj(x, y);
                if (s.surface)
                    sc.put(14 - x - y + 500, name, 0.5, 0, c.x, c.y - H / 2, 2 * W / s.w, 2 * W / s.w);
            }
        }
    } else if (city == 3) {
        int shapeIndex = 0;
        // One shape per cell, taken with x in the outer loop and y in the inner: (1, 1) gets 1,
        // (1, 2) gets 4, (2, 1) gets 2. Values must stay within 1..8 because they index the factor
        // tables and name the files.
        const int shapes[16] = {1, 4, 6, 8, 2, 3, 5, 7, 7, 5, 1, 2, 3, 8, 6, 4};
        for (int x : {1, 2, 4, 5})
            for (int y : {1, 2, 4, 5}) {
                const int shape = shapes[shapeIndex++];
                const Pt c = proj(x, y);
                const double z = 14 - x - y + 500;
                const std::string lr = (x + y) % 2 ? "l" : "r";
                if (level >= 11) {
                    // From level 11 one picture covers a whole block, so the other three cells of
                    // the block draw nothing. The variant comes from the cell sum: (1, 1) gives 3,
                    // (1, 4) and (4, 1) give 2, (4, 4) gives 1.
                    const bool root = (x == 1 || x == 4) && (y == 1 || y == 4);
                    if (root) {
                        const std::string name =
                            "buildings/build/b_end_" + std::to_string((x + y) % 4 + 1) + ".png";
                        Sprite s = sc.get(name);
                        if (s.surface) sc.put(z, name, 0.5, 0, c.x, c.y - H / 2, 2 * W / s.w, 2 * W / s.w);
                    }
                    continue;
                }
                if (level == 0) {
                    Sprite s = sc.get("buildings/build/build_base.png");
                    if (s.surface)
                        sc.put(z, "buildings/build/build_base.png", 0.5, 0, c.x, c.y - H / 2, W / s.w,
                               W / s.w);
                    continue;
                }
                const std::string begin = "buildings/build/b_1_" + lr + "_" + std::to_string(shape) + ".png";
                Sprite sb = sc.get(begin);
                // The factor is the share of the picture's height that the next piece stands on.
                // For shape 1 the manifest makes the piece 10 / 0.1 = 100 high, so this returns
                // the 10-unit lobby, scaled by W / 40.
                const double sB = W / sb.w, baseH = sb.h * sB * kBaseFactor[shape];
                sc.put(z, begin, 0.5, 0, c.x, c.y - H / 2, sB, sB);
                // Level 1 is the lobby alone, level 5 has four floors and level 9 has eight. Level
                // 10 keeps eight floors and gets a roof in place of the crane.
                const int floors = std::clamp(level - 1, 0, 8);
                double floorH = 0;
                for (int n = 0; n < floors; ++n) {
                    const std::string fl = "buildings/build/b_2_" + lr + "_" + std::to_string(shape) + ".png";
                    Sprite sf = sc.get(fl);
                    const double sF = W / sf.w;
                    if (n == 0) floorH = sf.h * sF * kFloorFactor[shape];
                    // Tiny z steps put each floor over the one below. Eight of them reach 0.008,
                    // well under the 0.5 of the top piece, and neighbouring towers are at least 1
                    // apart when their cell sums differ, so stacks do not mix.
                    sc.put(z + 0.001 * (n + 1), fl, 0.5, 0, c.x, c.y - H / 2 + baseH + n * floorH, sF, sF);
                }
                const std::string top =
                    level >= 10 ? "buildings/build/b_3_" + lr + "_" + std::to_string(shape) + ".png"
                                : "buildings/build/build_const_" + lr + ".png";
                Sprite st = sc.get(top);
                if (st.surface)
                    sc.put(z + 0.5, top, 0.5, 0, c.x, c.y - H / 2 + floors * floorH, W / st.w, W / st.w);
            }
    }
    if (!menu) {
        // A few rewards to judge scale: vehicles on the ring, decorations at their cells.
        struct V {
            int kind, x, y, dir;
        };
        // Here dir is 0 up, 1 down, 2 right, 3 left, as in the manifest. Vehicles heading down or
        // right get one more in z than the other two. They are centred on the cell, unlike
        // decorations, which stand on its bottom corner.
        for (V v :
             {V{4, 1, 0, 3}, V{1, 0, 2, 0}, V{5, 3, 4, 1}, V{7, 5, 3, 2}, V{8, 6, 2, 0}, V{3, 4, 6, 3}}) {
            const std::string name =
                std::string("vehicles/") + kVehicleWords[v.kind] + kVehicleDirEndings[v.dir];
            Sprite s = sc.get(name);
            const Pt c = proj(v.x, v.y);
            if (s.surface)
                sc.put(14 - v.x - v.y + (v.dir == 0 || v.dir == 3 ? 110 : 111), name, 0.5, 0.5, c.x, c.y,
                       W / s.w, W / s.w);
        }
        // The field off is added to the back-to-front z. The offsets 109 to 112 give values from
        // 110 to 126, above all terrain and below the buildings; 501 puts the strip at x = -1 in
        // the buildings' range.
        struct D {
            int kind, x, y, off;
        };
        std::vector<D> decos = {D{6, 1, 6, 109},  D{6, 4, 6, 109},  D{7, 6, 5, 109},  D{7, 6, 1, 109},
                                D{9, 0, 0, 112},  D{8, 6, 6, 109},  D{11, 6, 0, 109}, D{10, 0, 6, 109},
                                D{15, 6, 7, 109}, D{15, 4, 7, 109}, D{15, 2, 7, 109}, D{16, 5, 7, 109},
                                D{16, 3, 7, 109}, D{14, -1, 6, 111}};
        const bool farm = city == 2;
        // Fills y = 0 to 5 of the grass strip, alternating two kinds: even cells get 1, 2, 1 (3,
        // 4, 3 on the farm) and odd cells get 5 (12 on the farm).
        for (int i = 0; i < 3; ++i) {
            decos.push_back(D{farm ? 3 + i % 2 : 1 + i % 2, -1, 2 * i, 501});
            decos.push_back(D{farm ? 12 : 5, -1, 2 * i + 1, 501});
        }
        for (D d : decos) {
            const std::string name = kDecorationPictures[d.kind];
            Sprite s = sc.get(name);
            const Pt c = proj(d.x, d.y);
            if (s.surface) sc.put(14 - d.x - d.y + d.off, name, 0.5, 0, c.x, c.y - H / 2, W / s.w, W / s.w);
        }
        {
            Sprite s = sc.get("vehicles/ship_down.png");
            // The ship floats halfway between two river cells. Its z of 15 clears the terrain of
            // both, which is 12 and 13.
            const Pt a6 = proj(-2, 4), a5 = proj(-2, 3);
            if (s.surface)
                sc.put(15, "vehicles/ship_down.png", 0.5, 0.5, (a6.x + a5.x) / 2, (a6.y + a5.y) / 2, W / s.w,
                       W / s.w);
            Sprite nb = sc.get("envs/new_badge.png");
            if (nb.surface)
                sc.put(10000, "envs/new_badge.png", 0.5, 0, (a6.x + a5.x) / 2, (a6.y + a5.y) / 2 + H * 0.75,
                       W / nb.w, W / nb.w);
        }
    }

    if (menu) {
        Sprite sb = sc.get("ui/button_start_1.png");
        const double sw = 0.85 * Rw, sScale = sw / sb.w, sh = sb.h * sScale;
        // Successive buttons step down by 0.425 of their height and so overlap. Their z falls from
        // -13 to -15 so that the upper one covers the lower, and each icon sits half a step above
        // its own button, still under the button above it.
        double top = Rtop - 0.175 * sh;
        for (int k = 1; k <= 3; ++k) {
            const Pt q = B(Rx + Rw - (Rw - sw) / 2, top);
            sc.put(-16 + 4 - k, "ui/button_start_" + std::to_string(k) + ".png", 1, 1, q.x, q.y, sScale,
                   sScale);
            const char* icons[] = {"", "basic", "farm", "building"};
            sc.put(-16 + 4 - k + 0.5, std::string("ui/icon_start_") + icons[k] + ".png", 1, 1, q.x, q.y,
                   sScale, sScale);
            top = top - sh + 0.575 * sh;
        }
        Sprite bb = sc.get("ui/button_tilefield_l.png");
        const double b = (Lh - 0.2784 * Lh) / 3.25, bs = b / bb.w;
        // The second column stands 0.9 of a button left of the first and a third of a button
        // higher. Within a column buttons are 0.7 of a width apart, less than their height, so z
        // falls downwards to let the upper one overlap.
        const double xB = Rx - 0.285 * b - 0.5 * b, y0 = ry - 1.5 * (u / 2), xA = xB - 0.9 * b,
                     yA = y0 + b / 3;
        struct Btn {
            const char* icon;
            Rgb c;
            double x, y, z;
        };
        for (Btn btn : {Btn{"option", rgb(96, 96, 132), xA, yA, 3},
                        Btn{"leaderboard", rgb(113, 82, 115), xA, yA - 0.7 * b, 2},
                        Btn{"share", rgb(82, 114, 114), xA, yA - 1.4 * b, 1},
                        Btn{"gallery", rgb(82, 114, 114), xB, y0 - 1.4 * b, 1}}) {
            const Pt q = B(btn.x, btn.y);
            sc.put(-16 + btn.z, "ui/button_tilefield_l.png", 0.5, 0.5, q.x, q.y, bs, bs, &btn.c);
            Sprite ic = sc.get(std::string("ui/icon_tile_") + btn.icon + ".png");
            // The icon is fitted to the height of the button plate, so both can share one centre.
            const double is = bb.h * bs / ic.h;
            sc.put(-16 + btn.z + 0.5, std::string("ui/icon_tile_") + btn.icon + ".png", 0.5, 0.5, q.x, q.y,
                   is, is);
        }
        Sprite cl = sc.get("ui/cloud.png");
        // Between the background at -100 and the masks at -16, so the cloud passes behind the
        // board.
        sc.put(-50, "ui/cloud.png", 0.5, 0.5, 0.5 * kViewW, 0.85 * kViewH, kViewW / cl.w, kViewW / cl.w);
        Sprite ti = sc.get("ui/title.png");
        const double ts = 0.8 * kViewW / ti.w;
        sc.put(20000, "ui/title.png", 0.5, 0.5, 0.5 * kViewW, 0.85 * kViewH, ts, ts);
        Sprite ap = sc.get("ui/airplane.png");
        const double as = 0.15 * kViewH / ap.h;
        // Centred near the title's lower left corner, moved in by a tenth of its width and up by
        // 0.15 of its height, and one z below the title.
        sc.put(19999, "ui/airplane.png", 0.5, 0.5, 0.5 * kViewW - ti.w * ts / 2 + 0.1 * ti.w * ts,
               0.85 * kViewH - ti.h * ts / 2 + 0.15 * ti.h * ts, as, as);
    } else {
        // Tiles.
        const int values[4][4] = {{2, 4, 8, 16}, {32, 64, 128, 256}, {512, 1024, 2048, 0}, {4096, 0, 2, 4}};
        for (int y = 3; y >= 0; --y)
            for (int x = 3; x >= 0; --x) {
                const int v = values[y][x];
                if (!v) continue;
                // Each column moves right by t and up by half of t, and each row goes straight
                // down by t, which gives the slanted grid.
                const double left = rx + rw / 2 - u - t + t * x,
                             topY = ry + (u / 2) * 0.25 + (t / 2) * x - t * y;
                const double cellBottom = topY - t;
                const double nl = left + t, nt = cellBottom + 0.655 * t; // tile top-left
                Sprite s = sc.get("fields/tile_field_board.png");
                // Comes to -(4 * y + x): 0 for the first cell down to -15 for the last. Every tile
                // has its own layer, its number half a step above it, and all stay over the masks
                // at -16.
                const double z = -1 - 4 * y - x + 1, ss = 2 * t / s.w;
                const Pt q = B(nl + t, nt - t / 2);
                const Rgb c = tileColor(v);
                sc.put(z, "fields/tile_field_board.png", 0.5, 0.5, q.x, q.y, ss, ss, &c);
                // Longer numbers are set smaller to fit the tile: 64 uses half of t, 128 uses 0.45
                // and 1024 uses 0.3.
                const double fs = v > 1000 ? 0.3 * t : v > 100 ? 0.45 * t : 0.5 * t;
                const Pt lp = B(nl + 0.675 * t, nt - t + 0.7 * t);
                sc.text(z + 0.5, std::to_string(v), 0, fs, lp.x, lp.y, 25, Rgb{1, 1, 1});
            }
        // Play buttons, badge, score plate.
        Sprite bb = sc.get("ui/button_tilefield_l.png");
        const double pw = 1.25 * u, bs = pw / bb.w, ph = bb.h * bs;
        const Rgb bc = rgb(96, 96, 132);
        const double rX = Rx - 0.5 * pw, rY = ry - 0.3 * ph;
        // Each button stands 0.925 of a width left of the previous one and 0.34 of its height
        // higher, following the slope of the board. Falling z lets the right-hand one overlap its
        // neighbour.
        const double hX = rX - 0.925 * pw, hY = rY + 0.34 * ph, oX = hX - 0.925 * pw, oY = hY + 0.34 * ph;
        struct Btn {
            const char* icon;
            double x, y, z;
        };
        for (Btn btn : {Btn{"restart", rX, rY, 4}, Btn{"home", hX, hY, 3}, Btn{"option", oX, oY, 2}}) {
            const Pt q = B(btn.x, btn.y);
            sc.put(btn.z, "ui/button_tilefield_l.png", 0.5, 0.5, q.x, q.y, bs, bs, &bc);
            Sprite ic = sc.get(std::string("ui/icon_tile_") + btn.icon + ".png");
            sc.put(btn.z + 0.5, std::string("ui/icon_tile_") + btn.icon + ".png", 0.5, 0.5, q.x, q.y,
                   ph / ic.h, ph / ic.h);
        }
        Sprite sp = sc.get("ui/frame_score.png");
        const double ps = Lw / sp.w, sph = sp.h * ps;
        const Rgb tc = rgb(82, 114, 114);
        // The plate's top edge lies a fifth of its own height above the bottom of the leftmost
        // button. With z 1 against that button's 2, the overlap is hidden behind the button.
        const Pt sq = B(rx + C / 2 - u, oY - ph / 2 + 0.2 * sph);
        sc.put(1, "ui/frame_score.png", 1, 1, sq.x, sq.y, ps, ps, &tc);
        sc.text(1.5, "1234", 1, 0.2 * sph, sq.x - Lw + 0.9 * Lw - 0.45 * Lw * 0.3,
                sq.y - sph + 0.06 * sph + 0.15 * sph, -27, Rgb{1, 1, 1});
        const double bw = 1.5 * pw, bh = 1.5 * ph;
        Sprite lb = sc.get("fields/tile_field_board_r.png");
        // The picture is drawn twice as wide as bw and anchored at its right edge, so it reaches 2
        // * bw to the left of this point.
        const double ls = 2 * bw / lb.w;
        const Pt nodeBR = B(rX, Ly + 0.1 * bh);
        const Rgb lc = tileColor(64);
        sc.put(3, "fields/tile_field_board_r.png", 1, 0.5, nodeBR.x, nodeBR.y + 0.5 * bh, ls, ls, &lc);
        sc.text(3.5, "64", 0, 0.35 * bh, nodeBR.x - bw + 0.4 * bw, nodeBR.y + 0.65 * bh, -25, Rgb{1, 1, 1});
    }

    // The canvas is 1080 x 1920 pixels; the scale below lets the queued design units be drawn onto
    // it directly.
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kViewW * kPx), int(kViewH * kPx));
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, kPx, kPx);
    // Drawing must happen while sc is alive, because the queued items point at surfaces its
    // destructor releases.
    sc.render(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, out.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok ? 0 : 1;
}

} // namespace assetgen

// The application icon for the desktop: a small town standing on a slide-tile block, in a rounded
// square. One drawing gives the hicolor PNGs and, through cairo's SVG surface, the scalable icon.
#include "Canvas.h"
#include "Draw.h"

#include <cairo-svg.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace assetgen {

namespace {

constexpr double kSide = 64; // design units of the icon

void drawIcon(cairo_t* cr) {
    // Sky in a rounded square, leaving the margin desktop icon themes expect.
    roundedRect(cr, 3, 3, kSide - 6, kSide - 6, 12);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 3, 0, kSide - 3);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.45, 0.76, 0.93);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.80, 0.93, 0.97);
    cairo_set_source(cr, sky);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(sky);
    setColor(cr, rgb(40, 96, 140), 0.8);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);

    // The block: grass on top, earth and tile faces on the sides.
    cairo_save(cr);
    roundedRect(cr, 3, 3, kSide - 6, kSide - 6, 12);
    cairo_clip(cr);
    const Iso iso{32, 60, 40};
    isoBox(cr, iso, 0, 0, 0, 1, 1, 0.5, boxStyle(rgb(214, 186, 140)));
    isoBox(cr, iso, 0, 0, 0.5, 1, 1, 0.08, BoxStyle{rgb(120, 196, 90), rgb(96, 160, 70), rgb(84, 140, 60)});
    // Tiles on the side faces, in the colours of the game's numbers.
    const Rgb tiles[] = {rgb(247, 193, 100), rgb(242, 120, 80), rgb(224, 205, 173), rgb(247, 193, 100)};
    for (int i = 0; i < 2; ++i) {
        rightQuad(cr, iso, 0, 0.08 + i * 0.46, 0.46 + i * 0.46, 0.08, 0.42);
        fillOutline(cr, tiles[i], 0.6);
        leftQuad(cr, iso, 0, 0.08 + i * 0.46, 0.46 + i * 0.46, 0.08, 0.42);
        fillOutline(cr, tiles[2 + i], 0.6);
    }
    // A town on the grass: one of the game's own blocks.
    const Pt base = iso.p(0.5, 0.5, 0.58);
    drawBlockAt(cr, base.x, base.y + 10, 20, 0, 3, 1, false);
    cairo_restore(cr);
}

bool writePng(const fs::path& path, int px) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, px / kSide, px / kSide);
    drawIcon(cr);
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

bool writeSvg(const fs::path& path) {
    cairo_surface_t* s = cairo_svg_surface_create(path.c_str(), kSide, kSide);
    cairo_t* cr = cairo_create(s);
    drawIcon(cr);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

} // namespace

bool writeIcons(const std::string& dir, const std::string& name) {
    bool ok = true;
    std::error_code ec;
    for (int px : {48, 128, 256}) {
        const std::string size = std::to_string(px) + "x" + std::to_string(px);
        const fs::path path = fs::path(dir) / size / "apps" / (name + ".png");
        fs::create_directories(path.parent_path(), ec);
        ok = writePng(path, px) && ok;
    }
    const fs::path svg = fs::path(dir) / "scalable" / "apps" / (name + ".svg");
    fs::create_directories(svg.parent_path(), ec);
    ok = writeSvg(svg) && ok;
    if (!ok) std::fprintf(stderr, "assetgen: could not write the icons into %s\n", dir.c_str());
    return ok;
}

} // namespace assetgen

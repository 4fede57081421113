#include "Canvas.h"
#include "Draw.h"

namespace assetgen {

bool drawThingArt(cairo_t*, const ArtEntry&) {
    return false;
}

} // namespace assetgen
namespace assetgen {
void drawVehicleAt(cairo_t*, double, double, double, int, int) {}
void drawDecorationAt(cairo_t*, double, double, double, int, int) {}
} // namespace assetgen

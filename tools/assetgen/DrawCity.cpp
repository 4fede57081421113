#include "Canvas.h"
#include "Draw.h"

namespace assetgen {

bool drawCityArt(cairo_t*, const ArtEntry&) {
    return false;
}

} // namespace assetgen

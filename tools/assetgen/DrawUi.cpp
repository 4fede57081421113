#include "Canvas.h"
#include "Draw.h"

namespace assetgen {

bool drawUiArt(cairo_t*, const ArtEntry&) {
    return false;
}

} // namespace assetgen

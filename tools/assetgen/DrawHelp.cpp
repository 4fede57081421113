#include "Canvas.h"
#include "Draw.h"

namespace assetgen {

bool drawHelpArt(cairo_t*, const ArtEntry&) {
    return false;
}

} // namespace assetgen

#include "Canvas.h"
#include "Draw.h"

namespace assetgen {

bool drawBoardArt(cairo_t*, const ArtEntry&) {
    return false;
}

} // namespace assetgen

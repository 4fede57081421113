// Dispatch from a manifest entry to the group that draws it; unknown kinds get a visible marker.
#include "Draw.h"
#include "Canvas.h"

namespace assetgen {

void drawArt(cairo_t* cr, const ArtEntry& e) {
    if (drawBoardArt(cr, e) || drawUiArt(cr, e) || drawCityArt(cr, e) || drawThingArt(cr, e) ||
        drawHelpArt(cr, e))
        return;
    roundedRect(cr, 1, 1, e.width - 2, e.height - 2, 4);
    fillOutline(cr, rgb(255, 0, 255), 1.0);
}

} // namespace assetgen

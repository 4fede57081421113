// Drawing entry points of the picture generator, one per group of pictures.
#pragma once

#include "Manifest.h"

#include <cairo.h>

namespace assetgen {

// Draws one manifest entry into a context already scaled to its design size.
void drawArt(cairo_t* cr, const ArtEntry& e);

// Each returns false when the entry is not one of its kinds.
bool drawBoardArt(cairo_t* cr, const ArtEntry& e);
bool drawUiArt(cairo_t* cr, const ArtEntry& e);
bool drawCityArt(cairo_t* cr, const ArtEntry& e);
bool drawThingArt(cairo_t* cr, const ArtEntry& e);
bool drawHelpArt(cairo_t* cr, const ArtEntry& e);

// Pieces other groups reuse (reward thumbnails, showcase, help).
void drawVehicleAt(cairo_t* cr, double ox, double oy, double cell, int kind, int dir);
void drawDecorationAt(cairo_t* cr, double ox, double oy, double cell, int kind, int frame);
void drawBlockAt(cairo_t* cr, double ox, double oy, double cell, int town, int level, int shape, bool left);
void drawTileAt(cairo_t* cr, double cx, double cy, double t, double tint[3]);

} // namespace assetgen

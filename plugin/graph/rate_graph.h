// Drawing the data-rate graph into any device context and rectangle: the
// dialog's frame on the screen, or one band of a printed page.
#pragma once

#include "host/zelminfo.h"
#include "platform/gdi/types.h"

// Draws the whole graph of the GraphRecord `record` in `rect`. Leaves the
// context's font, pen and background colour as it found them, and the
// plug-in's module as the host's current resource module.
void DrawRateGraph(HDC dc, Handle record, const RECT* rect);

// "Data Rate Graph for " and the movie's path, in the host's alternate font,
// centred over the plot with its top three text heights above the plot's top;
// when centred it would run past the page, it starts at the page's left edge.
void DrawGraphTitle(HDC dc, const RECT* page, const RECT* plot, MovieRef movie);

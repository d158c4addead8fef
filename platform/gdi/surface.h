// Device contexts of the GDI's own, off the screen: a bitmap in memory, an SVG
// file, any cairo surface (a printed page); and pictures of what was drawn.
// All of them go with DeleteDC.
#pragma once

#include "platform/gdi/dc.h"

#include <cairo.h>

namespace platform {

// A white bitmap of that size with a context drawing on it, as a memory
// context of the display would (TECHNOLOGY DT_RASDISPLAY, 96 pixels per inch;
// HORZRES and VERTRES are the bitmap's size). 0 for a side below 1 or above
// 32767.
HDC createBitmapDC(int width, int height);
// Writes the bitmap behind a bitmap context (or the screen, for a display
// context) as PNG; false for other contexts and when the file cannot be written.
bool writeDcPng(HDC dc, const char* path);
// A context whose drawing becomes an SVG file of width x height pixels, written
// when the context is deleted. 0 when the file cannot be made.
HDC createSvgDC(const char* path, int width, int height);
// A context drawing on the surface as on the device described; each pixel of
// the device is `unitsPerPixel` of the surface's units (72 / pixels per inch
// on a PDF page, whose unit is the point). The context keeps a reference to
// the surface and finishes it when it goes.
HDC createSurfaceDC(cairo_surface_t* surface, const DeviceDescription& device, double unitsPerPixel);

} // namespace platform

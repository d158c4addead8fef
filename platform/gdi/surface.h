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
// Pictures are written as every file is (platform/kernel/atomic_file.h): beside
// the target, renamed over it only when whole.
//
// Writes the bitmap behind a bitmap context (or the screen, for a display
// context) as PNG; false, with errno saying why, for other contexts and when
// the file cannot be written.
bool writeDcPng(HDC dc, const char* path);
// Writes an image surface as PNG: 0, or the errno value of why not.
int writeSurfacePng(cairo_surface_t* surface, const char* path);
// A context whose drawing becomes an SVG file of width x height pixels. 0,
// with errno saying why, when the file cannot be made.
HDC createSvgDC(const char* path, int width, int height);
// Finishes the SVG document and puts it in place: 0, or the errno value of
// why it could not be written (the old file then stands). A context deleted
// without this still puts a document whose every write succeeded in place.
int finishSvgDC(HDC dc);
// A context drawing on the surface as on the device described; each pixel of
// the device is `unitsPerPixel` of the surface's units (72 / pixels per inch
// on a PDF page, whose unit is the point). The context keeps a reference to
// the surface and finishes it when it goes.
HDC createSurfaceDC(cairo_surface_t* surface, const DeviceDescription& device, double unitsPerPixel);

} // namespace platform

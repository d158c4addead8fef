// The GDI backend that draws with cairo: into an image surface (the screen,
// bitmaps) pixel by pixel where the drivers' rules say which pixels, or onto
// any other surface (SVG, PDF) as the same pixels made rectangles.
#pragma once

#include "platform/gdi/backend.h"

#include <cairo.h>

#include <cstdint>

namespace platform {

class CairoBackend final : public GdiBackend {
public:
    // A surface of that size in CAIRO_FORMAT_RGB24, all black.
    CairoBackend(int width, int height);
    // Draws on the surface (which it keeps a reference to) as on a device of
    // width x height pixels, each `unitsPerPixel` of the surface's units. The
    // surface is finished when the backend goes.
    CairoBackend(cairo_surface_t* surface, int width, int height, double unitsPerPixel);
    ~CairoBackend() override;
    CairoBackend(const CairoBackend&) = delete;
    CairoBackend& operator=(const CairoBackend&) = delete;

    cairo_surface_t* surface() const { return surface_; }

    DeviceRect bounds() const override;
    void fill(const FillOp& op, const DeviceRect& clip) override;
    void frame(const FrameOp& op, const DeviceRect& clip) override;
    void line(const LineOp& op, const DeviceRect& clip) override;
    void text(const TextOp& op, const DeviceRect& clip) override;
    void pixel(const PixelOp& op, const DeviceRect& clip) override;
    COLORREF getPixel(DevicePoint point) const override;

private:
    // Fills `rect` within `area` (already inside the bounds).
    void fillArea(const DeviceRect& rect, COLORREF color, const DeviceRect& area);
    void beginPixels();
    void endPixels();

    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    double unitsPerPixel_ = 1.0;
    // An RGB24 or ARGB32 image at one unit per pixel: pixels are written directly.
    bool raster_ = false;
    bool finishOnDestroy_ = false;
};

} // namespace platform

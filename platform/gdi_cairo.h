// The GDI backend that draws into a cairo image surface: the screen.
#pragma once

#include "platform/gdi_backend.h"

#include <cairo.h>

namespace platform {

class CairoBackend final : public GdiBackend {
public:
    // A surface of that size in CAIRO_FORMAT_RGB24, all black.
    CairoBackend(int width, int height);
    ~CairoBackend() override;
    CairoBackend(const CairoBackend&) = delete;
    CairoBackend& operator=(const CairoBackend&) = delete;

    cairo_surface_t* surface() const { return surface_; }

    DeviceRect bounds() const override;
    void fillRect(const DeviceRect& rect, COLORREF color, const DeviceRect& clip) override;
    void drawLine(DevicePoint from, DevicePoint to, COLORREF color, const DeviceRect& clip) override;
    void setPixel(DevicePoint point, COLORREF color, const DeviceRect& clip) override;
    COLORREF getPixel(DevicePoint point) const override;

private:
    void putPixel(DevicePoint point, std::uint32_t pixel);

    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

} // namespace platform

/*
 * Puts the GDI's pixels into an image surface in memory. Fills go through cairo, while lines and
 * single pixels are written straight into the surface's bytes. That direct access needs a fixed
 * order: cairo_surface_flush first, then the bytes, then cairo_surface_mark_dirty after a write.
 * Drawing is cut to both the caller's clip and bounds(), which keeps putPixel inside the buffer.
 */
#include "platform/gdi_cairo.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// A 0x00BBGGRR colour as an RGB24 pixel, 0x00RRGGBB in native byte order.
std::uint32_t toPixel(COLORREF color)
{
    // Pure red, 0x000000FF as a COLORREF, becomes 0x00FF0000.
    return (static_cast<std::uint32_t>(GetRValue(color)) << 16) | (static_cast<std::uint32_t>(GetGValue(color)) << 8)
        | GetBValue(color);
}

COLORREF fromPixel(std::uint32_t pixel)
{
    return RGB(static_cast<BYTE>((pixel >> 16) & 0xFF), static_cast<BYTE>((pixel >> 8) & 0xFF),
        static_cast<BYTE>(pixel & 0xFF));
}

} // namespace

CairoBackend::CairoBackend(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height))
    , width_(width)
    , height_(height)
{
    // A failed surface gets size zero: bounds() is then empty, and the drawing and reading methods
    // return before they touch pixel memory.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        width_ = 0;
        height_ = 0;
    }
}

CairoBackend::~CairoBackend()
{
    cairo_surface_destroy(surface_);
}

DeviceRect CairoBackend::bounds() const
{
    return { 0, 0, width_, height_ };
}

void CairoBackend::fillRect(const DeviceRect& rect, COLORREF color, const DeviceRect& clip)
{
    DeviceRect area = rect.intersect(clip).intersect(bounds());
    if (area.empty())
        return;
    cairo_t* cr = cairo_create(surface_);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
    cairo_rectangle(cr, area.left, area.top, area.right - area.left, area.bottom - area.top);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void CairoBackend::drawLine(DevicePoint from, DevicePoint to, COLORREF color, const DeviceRect& clip)
{
    DeviceRect area = clip.intersect(bounds());
    if (area.empty())
        return;
    // Lines are set pixel by pixel so that they follow the drivers' rule exactly;
    // cairo's own strokes would place them differently.
    cairo_surface_flush(surface_);
    std::uint32_t pixel = toPixel(color);
    // Clipping each pixel, not the end points, leaves the steps unchanged, so a clipped line
    // matches the whole one. From (0, 0) to (4, 2) the visits are (0, 0), (1, 0), (2, 1) and (3,
    // 1).
    forEachLinePixel(from, to, [&](DevicePoint p) {
        if (area.contains(p))
            putPixel(p, pixel);
    });
    cairo_surface_mark_dirty(surface_);
}

void CairoBackend::setPixel(DevicePoint point, COLORREF color, const DeviceRect& clip)
{
    if (!clip.intersect(bounds()).contains(point))
        return;
    cairo_surface_flush(surface_);
    putPixel(point, toPixel(color));
    cairo_surface_mark_dirty(surface_);
}

COLORREF CairoBackend::getPixel(DevicePoint point) const
{
    if (!bounds().contains(point))
        return CLR_INVALID;
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(point.y) * stride + point.x * 4, sizeof pixel);
    return fromPixel(pixel);
}

// Checks nothing itself: the caller has tested the point and does the flush and the marking.
void CairoBackend::putPixel(DevicePoint point, std::uint32_t pixel)
{
    unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    // With a stride of 2560, point (3, 2) starts at byte 2 * 2560 + 3 * 4 = 5132.
    std::memcpy(data + static_cast<std::ptrdiff_t>(point.y) * stride + point.x * 4, &pixel, sizeof pixel);
}

} // namespace platform

#include "platform/gdi/surface.h"

#include "platform/gdi/cairo_backend.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/screen.h"

#include <cairo-svg.h>

namespace platform {

namespace {

constexpr int kMaxSide = 32767;

bool validSize(int width, int height)
{
    return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

} // namespace

HDC createBitmapDC(int width, int height)
{
    if (!validSize(width, height))
        return 0;
    auto bitmap = std::make_shared<CairoBackend>(width, height);
    if (bitmap->bounds().empty())
        return 0;
    DeviceRect all = bitmap->bounds();
    bitmap->fill(FillOp { all, RGB(255, 255, 255), toRECT(all) }, all);
    DeviceDescription device;
    device.width = width;
    device.height = height;
    return detail::addContext(detail::DcKind::Bitmap, std::move(bitmap), device);
}

bool writeDcPng(HDC handle, const char* path)
{
    const detail::DeviceContext* dc = detail::findDc(handle);
    if (!dc || !path)
        return false;
    if (dc->kind == detail::DcKind::Display)
        return writeScreenPng(path);
    const auto* cairo = dynamic_cast<const CairoBackend*>(dc->backend.get());
    if (!cairo || cairo_surface_get_type(cairo->surface()) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    return cairo_surface_write_to_png(cairo->surface(), path) == CAIRO_STATUS_SUCCESS;
}

HDC createSvgDC(const char* path, int width, int height)
{
    if (!path || !validSize(width, height))
        return 0;
    cairo_surface_t* surface = cairo_svg_surface_create(path, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return 0;
    }
    DeviceDescription device;
    device.width = width;
    device.height = height;
    HDC dc = createSurfaceDC(surface, device, 1.0);
    cairo_surface_destroy(surface);
    return dc;
}

HDC createSurfaceDC(cairo_surface_t* surface, const DeviceDescription& device, double unitsPerPixel)
{
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || !validSize(device.width, device.height)
        || device.pixelsPerInchX <= 0 || device.pixelsPerInchY <= 0 || !(unitsPerPixel > 0))
        return 0;
    auto backend = std::make_shared<CairoBackend>(surface, device.width, device.height, unitsPerPixel);
    return detail::addContext(detail::DcKind::Surface, std::move(backend), device);
}

} // namespace platform

/*
 * Makes device contexts that draw on cairo surfaces and writes those surfaces to files. All output
 * passes through writeToFile() into an AtomicFile, which puts the file in place only on commit().
 * An SVG context ties its file to the surface as user data, so the file lives as long as the
 * surface and is settled once, either by finishSvgDC() or when the surface is destroyed.
 */
#include "platform/gdi/surface.h"

#include "platform/gdi/cairo_backend.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/screen.h"
#include "platform/kernel/atomic_file.h"

#include <cairo-svg.h>

#include <cerrno>

namespace platform {

namespace {

constexpr int kMaxSide = 32767;

// Cairo writes pictures through this, so that a write the disk refuses is
// seen: cairo stops and the file is not put in place.
cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length)
{
    return static_cast<AtomicFile*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// An SVG context's file, owned by its surface.
struct SvgFile {
    AtomicFile file;
    // Set once the file's fate is decided, so that settleSvgFile() does not commit it again.
    bool settled = false;
};
// Cairo tells user data apart by the key's address; the contents do not matter.
const cairo_user_data_key_t kSvgFileKey {};

// The surface is finished before its user data goes: a document whose every
// write succeeded is put in place even without finishSvgDC.
void settleSvgFile(void* data)
{
    auto* svg = static_cast<SvgFile*>(data);
    if (!svg->settled && !svg->file.failed())
        svg->file.commit();
    delete svg;
}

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
    // A new surface is not white by itself, so the whole bitmap is painted before any context can
    // draw on it.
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
    // Only an image surface has pixels of its own to write; an SVG context, for one, is turned
    // away here.
    if (!cairo || cairo_surface_get_type(cairo->surface()) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    return writeSurfacePng(cairo->surface(), path) == 0;
}

int writeSurfacePng(cairo_surface_t* surface, const char* path)
{
    // The assignment sets errno and returns the same value, which serves both this function's
    // callers and those that only see false.
    if (!surface || !path)
        return errno = EINVAL;
    AtomicFile file;
    if (!file.open(path))
        return errno = file.error();
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeToFile, &file);
    // Marked as failed before commit(), so that a half-written picture does not replace the old
    // file.
    if (status != CAIRO_STATUS_SUCCESS)
        file.fail(status == CAIRO_STATUS_NO_MEMORY ? ENOMEM : EIO);
    if (!file.commit())
        return errno = file.error();
    return 0;
}

HDC createSvgDC(const char* path, int width, int height)
{
    if (!path || !validSize(width, height)) {
        errno = EINVAL;
        return 0;
    }
    auto* svg = new SvgFile;
    if (!svg->file.open(path)) {
        errno = svg->file.error();
        delete svg;
        return 0;
    }
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(writeToFile, &svg->file, width, height);
    // If the second call fails, cairo has not taken charge of svg, and it must be freed by hand
    // below.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
        || cairo_surface_set_user_data(surface, &kSvgFileKey, svg, settleSvgFile) != CAIRO_STATUS_SUCCESS) {
        svg->settled = true; // whatever cairo wrote stays in the temporary, which goes
        // The surface goes before svg, because cairo may still write through svg->file while it is
        // being destroyed.
        cairo_surface_destroy(surface);
        delete svg;
        errno = ENOMEM;
        return 0;
    }
    DeviceDescription device;
    device.width = width;
    device.height = height;
    HDC dc = createSurfaceDC(surface, device, 1.0);
    // Drops this function's own reference; the context's backend keeps the surface, and with it
    // the file, alive.
    cairo_surface_destroy(surface);
    if (!dc)
        errno = ENOMEM;
    return dc;
}

int finishSvgDC(HDC handle)
{
    const detail::DeviceContext* dc = detail::findDc(handle);
    const auto* cairo = dc ? dynamic_cast<const CairoBackend*>(dc->backend.get()) : nullptr;
    auto* svg = cairo ? static_cast<SvgFile*>(cairo_surface_get_user_data(cairo->surface(), &kSvgFileKey)) : nullptr;
    // A context without an SVG file and one already finished both give EINVAL.
    if (!svg || svg->settled)
        return EINVAL;
    // Finishing makes cairo write the rest of the document, so its status says whether all writes
    // succeeded only after this.
    cairo_surface_finish(cairo->surface());
    if (cairo_surface_status(cairo->surface()) != CAIRO_STATUS_SUCCESS)
        svg->file.fail(EIO);
    svg->settled = true;
    svg->file.commit();
    return svg->file.error();
}

HDC createSurfaceDC(cairo_surface_t* surface, const DeviceDescription& device, double unitsPerPixel)
{
    // The negated comparison refuses NaN as well as 0 and negative scales. For a 300 pixels per
    // inch page in points the scale is 72 / 300 = 0.24.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || !validSize(device.width, device.height)
        || device.pixelsPerInchX <= 0 || device.pixelsPerInchY <= 0 || !(unitsPerPixel > 0))
        return 0;
    auto backend = std::make_shared<CairoBackend>(surface, device.width, device.height, unitsPerPixel);
    return detail::addContext(detail::DcKind::Surface, std::move(backend), device);
}

} // namespace platform

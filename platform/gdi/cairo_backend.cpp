/*
 * Puts fills, frames, lines, text and single pixels on a cairo surface. Each operation first cuts
 * its clip to the surface's bounds, and all but the glyphs then end as rectangles in fillArea,
 * which writes straight into the memory of a plain image or asks cairo to fill on other surfaces.
 * Direct writes must lie between beginPixels and endPixels, which keep cairo's view of the image
 * in step with its memory. Glyphs are always drawn by cairo, after that bracket is closed.
 */
#include "platform/gdi/cairo_backend.h"

#include "platform/gdi/font.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// A 0x00BBGGRR colour as an RGB24 pixel, 0x00RRGGBB in native byte order.
std::uint32_t toPixel(COLORREF color)
{
    // The top byte is set so that the same value is opaque in an ARGB32 image; RGB24 ignores it.
    // RGB(255, 128, 0), which is 0x000080FF, becomes 0xFFFF8000.
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(color)) << 16)
        | (static_cast<std::uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}

COLORREF fromPixel(std::uint32_t pixel)
{
    return RGB(static_cast<BYTE>((pixel >> 16) & 0xFF), static_cast<BYTE>((pixel >> 8) & 0xFF),
        static_cast<BYTE>(pixel & 0xFF));
}

void setSource(cairo_t* cr, COLORREF color)
{
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

bool isImage(cairo_surface_t* surface)
{
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    // The format is asked for only once the surface is known to be an image. Both accepted formats
    // use four bytes a pixel, which fillArea and getPixel rely on.
    cairo_format_t format = cairo_image_surface_get_format(surface);
    return format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32;
}

} // namespace

CairoBackend::CairoBackend(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height))
    , width_(width)
    , height_(height)
    , raster_(true)
{
    // On failure cairo returns a surface in an error state, not null. Zero sizes make the bounds
    // empty, so later drawing is clipped away and the destructor can still release the surface.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        width_ = 0;
        height_ = 0;
        raster_ = false;
    }
}

CairoBackend::CairoBackend(cairo_surface_t* surface, int width, int height, double unitsPerPixel)
    : surface_(cairo_surface_reference(surface))
    , width_(width)
    , height_(height)
    , unitsPerPixel_(unitsPerPixel > 0 ? unitsPerPixel : 1.0)
    , finishOnDestroy_(true)
{
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        width_ = 0;
        height_ = 0;
        return;
    }
    // The image may be larger than the device but not smaller: direct writes are checked only
    // against width_ and height_, so a smaller image would be overrun.
    raster_ = isImage(surface_) && unitsPerPixel_ == 1.0 && cairo_image_surface_get_width(surface_) >= width
        && cairo_image_surface_get_height(surface_) >= height;
}

CairoBackend::~CairoBackend()
{
    // Finishing completes the output, such as a PDF's, even if someone else still holds a
    // reference. It has to come before this object's own reference is dropped.
    if (finishOnDestroy_)
        cairo_surface_finish(surface_);
    cairo_surface_destroy(surface_);
}

DeviceRect CairoBackend::bounds() const
{
    return { 0, 0, width_, height_ };
}

void CairoBackend::beginPixels()
{
    // Drawing that cairo still holds back must reach the memory before it is written directly.
    if (raster_)
        cairo_surface_flush(surface_);
}

void CairoBackend::endPixels()
{
    // Tells cairo that the memory changed behind its back, so that it drops anything it has cached
    // of the old pixels.
    if (raster_)
        cairo_surface_mark_dirty(surface_);
}

void CairoBackend::fillArea(const DeviceRect& rect, COLORREF color, const DeviceRect& area)
{
    DeviceRect r = rect.intersect(area);
    if (r.empty())
        return;
    if (raster_) {
        // One look-up of the surface's layout, then each row is a run of
        // equal pixels.
        const std::uint32_t value = toPixel(color);
        unsigned char* data = cairo_image_surface_get_data(surface_);
        const std::ptrdiff_t stride = cairo_image_surface_get_stride(surface_);
        const std::size_t width = static_cast<std::size_t>(r.right - r.left);
        for (int y = r.top; y < r.bottom; ++y) {
            // The stride counts bytes, so the row is found on the byte pointer; r.left counts
            // pixels and is added after the cast.
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride) + r.left;
            std::fill_n(row, width, value);
        }
        return;
    }
    cairo_t* cr = cairo_create(surface_);
    cairo_scale(cr, unitsPerPixel_, unitsPerPixel_);
    // Without antialiasing, rectangles that meet at a scaled edge don't blend into a visible seam.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    setSource(cr, color);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void CairoBackend::fill(const FillOp& op, const DeviceRect& clip)
{
    DeviceRect area = clip.intersect(bounds());
    beginPixels();
    fillArea(op.rect, op.color, area);
    endPixels();
}

void CairoBackend::frame(const FrameOp& op, const DeviceRect& clip)
{
    DeviceRect area = clip.intersect(bounds());
    beginPixels();
    for (const DeviceRect& side : frameSides(op))
        fillArea(side, op.color, area);
    endPixels();
}

void CairoBackend::line(const LineOp& op, const DeviceRect& clip)
{
    DeviceRect area = clip.intersect(bounds());
    // A whole pen width is more than the pen's squares need on either side, so the box can only
    // err towards drawing. With width 3 a square reaches one pixel each way and the box allows
    // three.
    int reach = op.pen.width;
    DeviceRect box { std::min(op.from.x, op.to.x) - reach, std::min(op.from.y, op.to.y) - reach,
        std::max(op.from.x, op.to.x) + reach + 1, std::max(op.from.y, op.to.y) + reach + 1 };
    if (area.empty() || box.intersect(area).empty())
        return;
    // FIXME: a line this long (only a mapping with huge extents makes one) is
    // not drawn at all, rather than walked pixel by pixel for ever.
    constexpr int kMaxLinePixels = 1 << 22;
    if (linePixelCount(op.from, op.to) > kMaxLinePixels)
        return;
    // Lines are set as the pixels the drivers' rule gives; cairo's own strokes
    // would place them differently.
    beginPixels();
    forEachLineSpan(op, [&](const DeviceRect& span, bool drawn) {
        if (drawn)
            fillArea(span, op.pen.color, area);
        else if (op.pen.gapColor != CLR_INVALID)
            fillArea(span, op.pen.gapColor, area);
    });
    endPixels();
}

void CairoBackend::text(const TextOp& op, const DeviceRect& clip)
{
    DeviceRect area = clip.intersect(bounds());
    if (area.empty())
        return;
    beginPixels();
    if (!op.opaqueRect.empty())
        fillArea(op.opaqueRect, op.bkColor, area);
    if (op.fillCell)
        fillArea(op.cell, op.bkColor, area);
    // Closed before any glyph is drawn, so that cairo blends the text over the backgrounds just
    // written.
    endPixels();
    if (op.glyphs.empty() || !op.font || !op.font->drawable())
        return;
    cairo_t* cr = cairo_create(surface_);
    cairo_scale(cr, unitsPerPixel_, unitsPerPixel_);
    cairo_rectangle(cr, area.left, area.top, area.right - area.left, area.bottom - area.top);
    cairo_clip(cr);
    cairo_set_font_size(cr, op.font->emPixels());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    setSource(cr, op.textColor);
    // The glyphs of each face in one run; they are already placed.
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(op.glyphs.size());
    for (GlyphFace face : { GlyphFace::Chosen, GlyphFace::Fallback }) {
        glyphs.clear();
        for (const PlacedGlyph& g : op.glyphs)
            if (g.face == face)
                glyphs.push_back({ g.index, static_cast<double>(g.x), static_cast<double>(op.baseline) });
        // A glyph index means something only in its own face's file, hence one run per face. A
        // face without glyphs here is not even asked for, and one that can't be had is skipped.
        cairo_font_face_t* drawn = glyphs.empty() ? nullptr : op.font->cairoFace(face);
        if (!drawn)
            continue;
        cairo_set_font_face(cr, drawn);
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    }
    cairo_destroy(cr);
}

void CairoBackend::pixel(const PixelOp& op, const DeviceRect& clip)
{
    DeviceRect area = clip.intersect(bounds());
    beginPixels();
    fillArea({ op.point.x, op.point.y, op.point.x + 1, op.point.y + 1 }, op.color, area);
    endPixels();
}

COLORREF CairoBackend::getPixel(DevicePoint point) const
{
    if (!raster_ || !bounds().contains(point))
        return CLR_INVALID;
    // Text drawn by cairo may still be pending, so it is flushed before the memory is read.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(point.y) * stride + point.x * 4, sizeof pixel);
    return fromPixel(pixel);
}

} // namespace platform

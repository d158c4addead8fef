// What the device-independent part of the GDI asks of a drawing surface. The
// GDI turns logical coordinates into device pixels, clips, picks colours and
// lays out text; a backend only puts pixels down (cairo surfaces: the screen,
// bitmaps, SVG and PDF pages) or records what it was asked to do. Coordinates
// here are backend pixels as plain ints; each drawing operation also carries
// the logical coordinates the program gave, for the recording backend.
#pragma once

#include "platform/gdi/types.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

class RealizedFont;

struct DevicePoint {
    int x = 0;
    int y = 0;
    bool operator==(const DevicePoint&) const = default;
};

// Left and top included, right and bottom excluded.
struct DeviceRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    bool contains(DevicePoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    DeviceRect intersect(const DeviceRect& other) const
    {
        DeviceRect r { std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom) };
        return r.empty() ? DeviceRect {} : r;
    }
    DeviceRect offset(int dx, int dy) const { return { left + dx, top + dy, right + dx, bottom + dy }; }
    bool operator==(const DeviceRect&) const = default;
};

inline DeviceRect toDeviceRect(const RECT& r) { return { r.left, r.top, r.right, r.bottom }; }
inline RECT toRECT(const DeviceRect& r) { return makeRect(r.left, r.top, r.right, r.bottom); }

// A pen as it reaches the device: its style (PS_SOLID, PS_DASH, PS_DOT,
// PS_DASHDOT, PS_DASHDOTDOT), its width in device pixels and its colours.
struct PenLook {
    int style = 0;
    int width = 1;
    COLORREF color = 0;
    // What the gaps of a styled pen get: the background colour in the opaque
    // background mode, CLR_INVALID (left alone) in the transparent one.
    COLORREF gapColor = CLR_INVALID;
    // The width the program asked for, in logical units.
    int logicalWidth = 1;
};

struct LineOp {
    DevicePoint from;
    DevicePoint to;
    PenLook pen;
    // Where in the pen's pattern the first pixel lies, in pixels.
    int phase = 0;
    POINT logicalFrom {};
    POINT logicalTo {};
};

struct FillOp {
    DeviceRect rect;
    COLORREF color = 0;
    RECT logical {};
};

// A border of the given thickness just inside `rect`.
struct FrameOp {
    DeviceRect rect;
    int sideWidth = 1;
    int sideHeight = 1;
    COLORREF color = 0;
    RECT logical {};
};

struct PixelOp {
    DevicePoint point;
    COLORREF color = 0;
    POINT logical {};
};

enum class Drawing { Shown, Discarded };

// Where a glyph comes from: the font's own file, or the fallback face that
// has the characters the font lacks (platform/gdi/font.h).
enum class GlyphFace { Chosen, Fallback };

struct PlacedGlyph {
    unsigned index = 0; // in the file of its face
    GlyphFace face = GlyphFace::Chosen;
    int x = 0; // the glyph's origin, backend pixels
};

// One ExtTextOut as the device gets it: glyphs already placed, backgrounds
// already worked out.
struct TextOp {
    std::shared_ptr<const RealizedFont> font;
    std::vector<PlacedGlyph> glyphs;
    DeviceRect cell; // the text's box: its width, the font's height
    int baseline = 0;
    COLORREF textColor = 0;
    COLORREF bkColor = 0;
    bool fillCell = false; // the opaque background mode
    DeviceRect opaqueRect; // ETO_OPAQUE's rectangle, empty without it
    // What the program gave, for the record.
    std::string text;
    POINT logicalOrigin {};
    RECT logicalRect {};
    bool hasRect = false;
    UINT options = 0;
    int bkMode = 0;
    UINT align = 0;
    std::string faceName;
    int fontHeight = 0;
    int fontWeight = 0;
};

class GdiBackend {
public:
    virtual ~GdiBackend() = default;

    virtual DeviceRect bounds() const = 0;
    // Nothing outside `clip` changes in any of these.
    virtual void fill(const FillOp& op, const DeviceRect& clip) = 0;
    virtual void frame(const FrameOp& op, const DeviceRect& clip) = 0;
    // A one-pixel (or pen-wide) aliased line through pixel centres from `from`
    // up to, but not including, `to` (see forEachLineSpan).
    virtual void line(const LineOp& op, const DeviceRect& clip) = 0;
    virtual void text(const TextOp& op, const DeviceRect& clip) = 0;
    virtual void pixel(const PixelOp& op, const DeviceRect& clip) = 0;
    // CLR_INVALID outside the surface, and for surfaces that keep no pixels.
    virtual COLORREF getPixel(DevicePoint point) const = 0;
    // Discarded for a surface that nobody will see: its texts are measured
    // without the fallback face, which is then never read.
    virtual Drawing drawing() const { return Drawing::Shown; }

    void fillRect(const DeviceRect& rect, COLORREF color, const DeviceRect& clip)
    {
        fill(FillOp { rect, color, toRECT(rect) }, clip);
    }
    void drawLine(DevicePoint from, DevicePoint to, COLORREF color, const DeviceRect& clip)
    {
        LineOp op;
        op.from = from;
        op.to = to;
        op.pen.color = color;
        line(op, clip);
    }
    void setPixel(DevicePoint point, COLORREF color, const DeviceRect& clip) { pixel(PixelOp { point, color, {} }, clip); }
};

// The four sides of a frame, as fills: top, bottom, left, right.
inline std::vector<DeviceRect> frameSides(const FrameOp& op)
{
    const DeviceRect& r = op.rect;
    if (r.empty())
        return {};
    return {
        { r.left, r.top, r.right, std::min(r.bottom, r.top + op.sideHeight) },
        { r.left, std::max(r.top, r.bottom - op.sideHeight), r.right, r.bottom },
        { r.left, r.top, std::min(r.right, r.left + op.sideWidth), r.bottom },
        { std::max(r.left, r.right - op.sideWidth), r.top, r.right, r.bottom },
    };
}

// The pixels of a line as the display drivers set them: Bresenham steps along
// the major axis from the first point; the last point is left out, so lines
// drawn end to end set each joint once. A line of length zero sets nothing.
template <typename Visit>
void forEachLinePixel(DevicePoint from, DevicePoint to, Visit visit)
{
    int dx = std::abs(to.x - from.x);
    int dy = std::abs(to.y - from.y);
    int stepX = to.x >= from.x ? 1 : -1;
    int stepY = to.y >= from.y ? 1 : -1;
    DevicePoint p = from;
    if (dx >= dy) {
        int error = 2 * dy - dx;
        for (int i = 0; i < dx; ++i) {
            visit(p);
            if (error > 0) {
                p.y += stepY;
                error -= 2 * dx;
            }
            error += 2 * dy;
            p.x += stepX;
        }
    } else {
        int error = 2 * dx - dy;
        for (int i = 0; i < dy; ++i) {
            visit(p);
            if (error > 0) {
                p.x += stepX;
                error -= 2 * dy;
            }
            error += 2 * dx;
            p.y += stepY;
        }
    }
}

// The pixels a line sets: its length along the major axis.
inline int linePixelCount(DevicePoint from, DevicePoint to)
{
    return std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
}

// The on and off runs of a cosmetic pen's style, in pixels, starting with a
// run that is drawn. These are the patterns the display drivers were seen to
// use: PS_DASH 18 on 6 off, PS_DOT 3 on 3 off, PS_DASHDOT 9 on 6 off 3 on
// 6 off, PS_DASHDOTDOT 9 on 3 off 3 on 3 off 3 on 3 off. Empty for a solid pen.
std::span<const int> penPattern(int style);

// Where the pattern stands after `pixels` more pixels.
int advancePhase(int style, int width, int phase, int pixels);

// A line as the rectangles it fills, each with whether it is drawn (true) or a
// gap of the pen's style (false). Runs of pixels in one row (one column for a
// line steeper than 45 degrees) with the same state come as one rectangle; a
// pen wider than a pixel makes each pixel a square of its width, centred on
// it, and stretches its pattern by its width.
template <typename Visit>
void forEachLineSpan(const LineOp& op, Visit visit)
{
    std::span<const int> pattern = penPattern(op.pen.style);
    int width = std::max(1, op.pen.width);
    int total = 0;
    for (int run : pattern)
        total += run * width;
    int position = total > 0 ? ((op.phase % total) + total) % total : 0;
    auto drawn = [&](int at) {
        if (total == 0)
            return true;
        bool on = true;
        for (int run : pattern) {
            if (at < run * width)
                return on;
            at -= run * width;
            on = !on;
        }
        return on;
    };
    bool xMajor = std::abs(op.to.x - op.from.x) >= std::abs(op.to.y - op.from.y);
    bool active = false;
    bool runOn = true;
    DevicePoint first {};
    DevicePoint last {};
    int before = width / 2;
    auto flush = [&] {
        if (!active)
            return;
        DeviceRect r { std::min(first.x, last.x) - before, std::min(first.y, last.y) - before,
            std::max(first.x, last.x) - before + width, std::max(first.y, last.y) - before + width };
        visit(r, runOn);
    };
    forEachLinePixel(op.from, op.to, [&](DevicePoint p) {
        bool on = drawn(position);
        if (total > 0)
            position = (position + 1) % total;
        bool sameRun = active && on == runOn
            && (xMajor ? p.y == last.y && std::abs(p.x - last.x) == 1 : p.x == last.x && std::abs(p.y - last.y) == 1);
        if (sameRun) {
            last = p;
            return;
        }
        flush();
        active = true;
        runOn = on;
        first = p;
        last = p;
    });
    flush();
}

} // namespace platform

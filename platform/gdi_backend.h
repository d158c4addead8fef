// What the device-independent part of the GDI asks of a drawing surface. The
// GDI turns logical coordinates into device pixels, clips and picks colours;
// a backend only puts pixels down (the screen's cairo surface) or records what
// it was asked to do. Coordinates here are device pixels as plain ints.
#pragma once

#include "platform/gdi_types.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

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

class GdiBackend {
public:
    virtual ~GdiBackend() = default;

    virtual DeviceRect bounds() const = 0;
    // Fills `rect` with one colour; nothing outside `clip` changes.
    virtual void fillRect(const DeviceRect& rect, COLORREF color, const DeviceRect& clip) = 0;
    // A one-pixel aliased line through pixel centres from `from` up to, but not
    // including, `to` (see forEachLinePixel).
    virtual void drawLine(DevicePoint from, DevicePoint to, COLORREF color, const DeviceRect& clip) = 0;
    virtual void setPixel(DevicePoint point, COLORREF color, const DeviceRect& clip) = 0;
    // CLR_INVALID outside the surface.
    virtual COLORREF getPixel(DevicePoint point) const = 0;
};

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

} // namespace platform

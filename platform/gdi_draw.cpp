/*
 * Carries out the program's line, rectangle and pixel calls on a device context. Each call looks
 * up the handle, maps logical coordinates to backend pixels through onBackend, and passes the
 * backend a colour together with drawableArea as the clip. MoveTo, MoveToEx and LineTo share the
 * current position kept in the context's state, so a chain of LineTo calls continues from where
 * the last one ended.
 */
#include "platform/gdi_draw.h"

#include "platform/gdi_colors.h"
#include "platform/gdi_internal.h"
#include "platform/gdi_objects.h"

#include <algorithm>

using namespace platform::detail;
using platform::DevicePoint;
using platform::DeviceRect;

namespace {

DevicePoint onBackend(const DeviceContext& dc, int x, int y)
{
    // toDevice stops at the context's own device coordinates; the origin then moves the point to
    // where the context lies on the backend.
    DevicePoint p = toDevice(dc.state, x, y);
    return { p.x + dc.origin.x, p.y + dc.origin.y };
}

// A logical rectangle in backend pixels; the corners are put in order, since a
// mapping may turn an axis round.
DeviceRect onBackend(const DeviceContext& dc, const RECT& rect)
{
    DevicePoint a = onBackend(dc, rect.left, rect.top);
    DevicePoint b = onBackend(dc, rect.right, rect.bottom);
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y) };
}

} // namespace

// Returns the previous position with x in the low word: (3, 5) gives 0x00050003. An unknown handle
// gives 0, the same value as a previous position of (0, 0); MoveToEx tells the two apart.
DWORD MoveTo(HDC handle, int x, int y)
{
    DeviceContext* dc = findDc(handle);
    if (!dc)
        return 0;
    POINT previous = dc->state.position;
    dc->state.position = POINT { platform::coord(x), platform::coord(y) };
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(previous.x), static_cast<WORD>(previous.y)));
}

BOOL MoveToEx(HDC handle, int x, int y, POINT* previous)
{
    DeviceContext* dc = findDc(handle);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->state.position;
    dc->state.position = POINT { platform::coord(x), platform::coord(y) };
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y)
{
    DeviceContext* dc = findDc(handle);
    if (!dc)
        return FALSE;
    POINT from = dc->state.position;
    // The position moves before the pen is looked at, so a null pen draws nothing but still
    // advances it.
    dc->state.position = POINT { platform::coord(x), platform::coord(y) };
    const GdiObject* pen = findObject(dc->state.pen);
    if (!pen || pen->kind != GdiObjectKind::Pen || pen->pen.lopnStyle == PS_NULL)
        return TRUE;
    // FIXME: wide and styled pens are drawn as one-pixel solid lines.
    dc->backend->drawLine(onBackend(*dc, from.x, from.y), onBackend(*dc, dc->state.position.x, dc->state.position.y),
        pen->pen.lopnColor, drawableArea(*dc));
    return TRUE;
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush)
{
    DeviceContext* dc = findDc(handle);
    COLORREF color = 0;
    if (!dc || !rect)
        return 0;
    // A brush that exists but yields no colour counts as success and paints nothing; an unknown
    // brush handle returns 0.
    if (!platform::brushColor(brush, &color))
        return findObject(brush) ? 1 : 0;
    // Tested on the logical rectangle, because onBackend sorts the corners and would make an
    // inverted one paintable.
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return 1;
    dc->backend->fillRect(onBackend(*dc, *rect), color, drawableArea(*dc));
    return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush)
{
    DeviceContext* dc = findDc(handle);
    COLORREF color = 0;
    if (!dc || !rect)
        return 0;
    if (!platform::brushColor(brush, &color))
        return findObject(brush) ? 1 : 0;
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return 1;
    const RECT& r = *rect;
    // Each side is one logical unit thick and lies inside the rectangle: for (10, 10, 20, 15) the
    // bottom is (10, 14, 20, 15) and the right is (19, 10, 20, 15).
    RECT sides[4] = {
        platform::makeRect(r.left, r.top, r.right, r.top + 1),
        platform::makeRect(r.left, r.bottom - 1, r.right, r.bottom),
        platform::makeRect(r.left, r.top, r.left + 1, r.bottom),
        platform::makeRect(r.right - 1, r.top, r.right, r.bottom),
    };
    DeviceRect clip = drawableArea(*dc);
    for (const RECT& side : sides)
        dc->backend->fillRect(onBackend(*dc, side), color, clip);
    return 1;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color)
{
    DeviceContext* dc = findDc(handle);
    if (!dc)
        return CLR_INVALID;
    // The point is tested here as well as in the backend, so that the caller learns from
    // CLR_INVALID that nothing was set.
    DevicePoint p = onBackend(*dc, x, y);
    DeviceRect clip = drawableArea(*dc);
    if (!clip.contains(p))
        return CLR_INVALID;
    dc->backend->setPixel(p, color, clip);
    return color;
}

COLORREF GetPixel(HDC handle, int x, int y)
{
    const DeviceContext* dc = findDc(handle);
    if (!dc)
        return CLR_INVALID;
    DevicePoint p = onBackend(*dc, x, y);
    if (!drawableArea(*dc).contains(p))
        return CLR_INVALID;
    return dc->backend->getPixel(p);
}

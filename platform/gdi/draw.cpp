/*
 * Turns the drawing calls into operations for a context's backend. Each operation describes the
 * whole shape in backend coordinates, together with its logical coordinates, and is sent once for
 * each piece that drawablePieces leaves, with only the clip differing. Lines share state from call
 * to call: the current position, and the phase that lets a dash pattern run on from one LineTo to
 * the next until a move or a newly selected pen resets it.
 */
#include "platform/gdi/draw.h"

#include "platform/gdi/colors.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/objects.h"

#include <algorithm>
#include <cmath>

using namespace platform::detail;
using platform::DevicePoint;
using platform::DeviceRect;

namespace platform {

// Run lengths for a pen of width 1, dash and gap in turn; an empty span means no pattern. The
// arrays are static, so the span stays valid after the return.
std::span<const int> penPattern(int style)
{
    static constexpr int kDash[] = { 18, 6 };
    static constexpr int kDot[] = { 3, 3 };
    static constexpr int kDashDot[] = { 9, 6, 3, 6 };
    static constexpr int kDashDotDot[] = { 9, 3, 3, 3, 3, 3 };
    switch (style) {
    case PS_DASH:
        return kDash;
    case PS_DOT:
        return kDot;
    case PS_DASHDOT:
        return kDashDot;
    case PS_DASHDOTDOT:
        return kDashDotDot;
    default:
        return {};
    }
}

// The phase is the distance already used up in the pattern. A PS_DASH pen of width 1 has a period
// of 18 + 6 = 24, so phase 20 and a line of 10 pixels give 30 % 24 = 6. Runs grow with the width,
// and a solid pen stays at 0.
int advancePhase(int style, int width, int phase, int pixels)
{
    int total = 0;
    for (int run : penPattern(style))
        total += run * std::max(1, width);
    if (total == 0)
        return 0;
    return static_cast<int>((static_cast<long long>(phase) + pixels) % total);
}

} // namespace platform

namespace {

// The pen as the device draws it. A width of 0 is one pixel whatever the
// mapping; any other width is scaled like an x distance. A styled pen wider
// than one logical unit draws solid, as the real system's did.
platform::PenLook penLook(const DeviceContext& dc, const LOGPEN& pen)
{
    platform::PenLook look;
    look.logicalWidth = pen.lopnWidth.x;
    int style = static_cast<int>(pen.lopnStyle);
    // The test is on the logical width, so a styled pen of one unit keeps its pattern even where
    // that unit is several pixels wide.
    if (style == PS_INSIDEFRAME || pen.lopnWidth.x > 1)
        style = PS_SOLID;
    look.style = style;
    look.color = pen.lopnColor;
    int width = pen.lopnWidth.x <= 0 ? 1 : static_cast<int>(std::lround(pen.lopnWidth.x * pixelsPerUnitX(dc.state)));
    // At least one pixel, so that a pen does not vanish at a small scale: width 1 at 0.25 pixels
    // per unit rounds to 0 and is raised to 1.
    look.width = std::clamp(width, 1, 4096);
    if (style != PS_SOLID && dc.state.bkMode == OPAQUE)
        look.gapColor = dc.state.bkColor;
    return look;
}

} // namespace

// The answer packs the old position like GetCurrentPosition, so 0 means either an unknown handle
// or the point (0, 0). MoveToEx tells the two apart.
DWORD MoveTo(HDC handle, int x, int y)
{
    DeviceContext* dc = findDc(handle);
    if (!dc)
        return 0;
    POINT previous = dc->state.position;
    dc->state.position = POINT { platform::coord(x), platform::coord(y) };
    dc->state.penPhase = 0;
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
    dc->state.penPhase = 0;
    return TRUE;
}

// The position moves even when the pen is missing or PS_NULL and nothing is drawn, so the
// following line still starts at the right point.
BOOL LineTo(HDC handle, int x, int y)
{
    DeviceContext* dc = findDc(handle);
    if (!dc)
        return FALSE;
    POINT from = dc->state.position;
    dc->state.position = POINT { platform::coord(x), platform::coord(y) };
    const GdiObject* pen = findObject(dc->state.pen);
    if (!pen || pen->kind != GdiObjectKind::Pen || pen->pen.lopnStyle == PS_NULL)
        return TRUE;
    platform::LineOp op;
    op.from = onBackend(*dc, from.x, from.y);
    op.to = onBackend(*dc, dc->state.position.x, dc->state.position.y);
    op.pen = penLook(*dc, pen->pen);
    op.phase = dc->state.penPhase;
    op.logicalFrom = from;
    op.logicalTo = dc->state.position;
    // FIXME: R2_NOT and R2_XORPEN draw as R2_COPYPEN.
    for (const DeviceRect& piece : drawablePieces(*dc, drawableArea(*dc)))
        dc->backend->line(op, piece);
    // Counts the whole line's pixels, whether or not the clip hid them, so the dashes of the next
    // line do not depend on what was visible.
    dc->state.penPhase
        = platform::advancePhase(op.pen.style, op.pen.width, op.phase, platform::linePixelCount(op.from, op.to));
    return TRUE;
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush)
{
    DeviceContext* dc = findDc(handle);
    COLORREF color = 0;
    if (!dc || !rect)
        return 0;
    // A brush that exists but yields no colour counts as success with nothing drawn; only an
    // unknown handle fails.
    if (!platform::brushColor(brush, &color))
        return findObject(brush) ? 1 : 0;
    // Tested before mapping, because onBackend sorts the corners and would turn a rectangle from
    // 10 to 5 into a real one from 5 to 10.
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return 1;
    platform::FillOp op { onBackend(*dc, *rect), color, *rect };
    for (const DeviceRect& piece : drawablePieces(*dc, drawableArea(*dc)))
        dc->backend->fill(op, piece);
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
    // The border is one logical unit wide: on a device with several pixels to
    // the unit it is as many pixels wide, at least one.
    platform::FrameOp op;
    op.rect = onBackend(*dc, *rect);
    // The two scales may differ, so upright and level sides get their own thickness: 2.4 pixels
    // per unit give 2, and 0.3 is raised from 0 to 1.
    op.sideWidth = std::max(1, static_cast<int>(std::lround(pixelsPerUnitX(dc->state))));
    op.sideHeight = std::max(1, static_cast<int>(std::lround(pixelsPerUnitY(dc->state))));
    op.color = color;
    op.logical = *rect;
    for (const DeviceRect& piece : drawablePieces(*dc, drawableArea(*dc)))
        dc->backend->frame(op, piece);
    return 1;
}

// Returns the colour asked for, not the one the backend stored. A point under a covering window is
// left undrawn but still counts as success, while one outside the drawable area gives CLR_INVALID.
COLORREF SetPixel(HDC handle, int x, int y, COLORREF color)
{
    DeviceContext* dc = findDc(handle);
    if (!dc)
        return CLR_INVALID;
    DevicePoint p = onBackend(*dc, x, y);
    DeviceRect clip = drawableArea(*dc);
    if (!clip.contains(p))
        return CLR_INVALID;
    for (const DeviceRect& piece : drawablePieces(*dc, clip)) {
        // The pieces do not overlap, so at most one holds the point and the pixel is drawn no more
        // than once.
        if (piece.contains(p))
            dc->backend->pixel(platform::PixelOp { p, color, POINT { platform::coord(x), platform::coord(y) } }, piece);
    }
    return color;
}

COLORREF GetPixel(HDC handle, int x, int y)
{
    const DeviceContext* dc = findDc(handle);
    if (!dc)
        return CLR_INVALID;
    DevicePoint p = onBackend(*dc, x, y);
    // The same bounds as for SetPixel, so CLR_INVALID also stands for a point outside the clip or
    // the visible area.
    if (!drawableArea(*dc).contains(p))
        return CLR_INVALID;
    return dc->backend->getPixel(p);
}

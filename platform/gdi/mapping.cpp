/*
 * Keeps the mapping state of a device context, its mode, origins and extents, and converts points
 * between logical and device coordinates with it. The origin and extent setters, Win16 and Ex
 * alike, end in exchange(), which saves the old pair, applies the rules for extents and stores the
 * new pair in the DcState found by handle. SetMapMode writes both extents itself. In MM_ISOTROPIC
 * both routes finish with keepAspect(), which may change the viewport extent again. LPtoDP leaves
 * the arithmetic to toDevice(), while DPtoLP carries out the inverse here.
 */
#include "platform/gdi/mapping.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/internal.h"

#include <cmath>
#include <cstdlib>

using namespace platform::detail;

namespace {

// The casts through WORD keep a negative coordinate from spilling into the other half: (-1, 2)
// packs as 0x0002FFFF.
DWORD packed(int x, int y)
{
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

bool freeExtents(int mode)
{
    return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC;
}

// Shrinks one viewport extent so that a logical unit is as large on the
// device along x as along y, in inches of the device.
void keepAspect(DeviceContext& dc)
{
    DcState& s = dc.state;
    // A zero window extent would be a divisor below, so such a state is left as it is.
    if (s.mapMode != MM_ISOTROPIC || s.windowExt.cx == 0 || s.windowExt.cy == 0)
        return;
    platform::DeviceDescription device = deviceOf(dc);
    // For example, at 96 pixels per inch with viewport (96, -96) and window (100, 200), a unit is
    // 0.01 inch along x and 0.005 along y. The x extent is then scaled by 0.5 to 48, and both axes
    // have 0.48 pixels per unit.
    double unitX = std::abs(static_cast<double>(s.viewportExt.cx) / s.windowExt.cx) / device.pixelsPerInchX;
    double unitY = std::abs(static_cast<double>(s.viewportExt.cy) / s.windowExt.cy) / device.pixelsPerInchY;
    if (unitX == unitY || unitX == 0 || unitY == 0)
        return;
    auto shrink = [](std::int16_t extent, double factor) {
        // At least 1, because a strong reduction could otherwise round the extent to zero and
        // collapse the axis. The sign is put back afterwards, so the axis keeps its direction.
        long magnitude = std::max(1L, std::lround(std::abs(extent) * factor));
        return platform::coord(static_cast<int>(extent < 0 ? -magnitude : magnitude));
    };
    if (unitX > unitY)
        s.viewportExt.cx = shrink(s.viewportExt.cx, unitY / unitX);
    else
        s.viewportExt.cy = shrink(s.viewportExt.cy, unitX / unitY);
}

// An extent follows rules of its own: never zero, fixed in the fixed mapping
// modes, and kept to the aspect in MM_ISOTROPIC.
enum class Pair { Origin, Extent };

// Sets an origin or an extent.
template <typename T>
bool exchange(HDC handle, T DcState::*field, int x, int y, T* previous, Pair pair)
{
    DeviceContext* dc = findDc(handle);
    if (!dc)
        return false;
    T& value = dc->state.*field;
    // Stored before the extent checks and before keepAspect(), so the caller gets the old pair
    // even when the new one is refused or ignored.
    if (previous)
        *previous = value;
    if (pair == Pair::Extent) {
        // Tested before the mapping mode: a zero extent fails in the fixed modes too, whereas a
        // nonzero one there succeeds without effect.
        if (x == 0 || y == 0)
            return false;
        if (!freeExtents(dc->state.mapMode))
            return true;
    }
    value = T { platform::coord(x), platform::coord(y) };
    // Runs for a window extent as well, and starts from the viewport extent as already shrunk. A
    // program that sets both should therefore set the window extent first, or its viewport is
    // first fitted to the old window.
    if (pair == Pair::Extent)
        keepAspect(*dc);
    return true;
}

DWORD asDword(const POINT& p) { return packed(p.x, p.y); }
DWORD asDword(const SIZE& s) { return packed(s.cx, s.cy); }

// A result of 0 is ambiguous: it means failure, but also a previous origin of (0, 0).
template <typename T>
DWORD exchangePacked(HDC dc, T DcState::*field, int x, int y, Pair pair)
{
    T previous {};
    if (!exchange(dc, field, x, y, &previous, pair))
        return 0;
    return asDword(previous);
}

template <typename T>
DWORD read(HDC handle, T DcState::*field)
{
    const DeviceContext* dc = findDc(handle);
    return dc ? asDword(dc->state.*field) : 0;
}

} // namespace

// 0 can signal failure because valid modes start at MM_TEXT, which is 1. The origins are not
// touched by a change of mode.
int SetMapMode(HDC handle, int mode)
{
    DeviceContext* dc = findDc(handle);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    DcState& s = dc->state;
    int previous = s.mapMode;
    // Must be set before the keepAspect() call at the end, which acts on the mode stored in the
    // state.
    s.mapMode = mode;
    platform::DeviceDescription device = deviceOf(*dc);
    // Units per logical inch of each fixed mode.
    int perInch = 0;
    switch (mode) {
    case MM_TEXT:
        s.windowExt = SIZE { 1, 1 };
        s.viewportExt = SIZE { 1, 1 };
        return previous;
    case MM_LOMETRIC:
    case MM_ISOTROPIC:
        perInch = 254;
        break;
    case MM_HIMETRIC:
        perInch = 2540;
        break;
    case MM_LOENGLISH:
        perInch = 100;
        break;
    case MM_HIENGLISH:
        perInch = 1000;
        break;
    case MM_TWIPS:
        perInch = 1440;
        break;
    // The extents of the mode being left stay in force until the program sets its own.
    case MM_ANISOTROPIC:
        return previous;
    default:
        break;
    }
    // One inch of units is set against one inch of pixels, with y negated so that it grows
    // upwards. In MM_LOENGLISH at 96 pixels per inch, with both origins at zero, logical (50, 50)
    // lands on device (48, -48).
    s.windowExt = SIZE { platform::coord(perInch), platform::coord(perInch) };
    s.viewportExt = SIZE { platform::coord(device.pixelsPerInchX), platform::coord(-device.pixelsPerInchY) };
    keepAspect(*dc);
    return previous;
}

DWORD SetWindowOrg(HDC dc, int x, int y) { return exchangePacked(dc, &DcState::windowOrg, x, y, Pair::Origin); }
DWORD SetViewportOrg(HDC dc, int x, int y) { return exchangePacked(dc, &DcState::viewportOrg, x, y, Pair::Origin); }
DWORD SetWindowExt(HDC dc, int x, int y) { return exchangePacked(dc, &DcState::windowExt, x, y, Pair::Extent); }
DWORD SetViewportExt(HDC dc, int x, int y) { return exchangePacked(dc, &DcState::viewportExt, x, y, Pair::Extent); }
DWORD GetWindowOrg(HDC dc) { return read(dc, &DcState::windowOrg); }
DWORD GetViewportOrg(HDC dc) { return read(dc, &DcState::viewportOrg); }
DWORD GetWindowExt(HDC dc) { return read(dc, &DcState::windowExt); }
DWORD GetViewportExt(HDC dc) { return read(dc, &DcState::viewportExt); }

DWORD OffsetWindowOrg(HDC handle, int dx, int dy)
{
    const DeviceContext* dc = findDc(handle);
    if (!dc)
        return 0;
    // The sum is formed in int and narrowed by coord() in exchange(); the value returned is the
    // origin from before the move.
    POINT o = dc->state.windowOrg;
    return SetWindowOrg(handle, o.x + dx, o.y + dy);
}

DWORD OffsetViewportOrg(HDC handle, int dx, int dy)
{
    const DeviceContext* dc = findDc(handle);
    if (!dc)
        return 0;
    POINT o = dc->state.viewportOrg;
    return SetViewportOrg(handle, o.x + dx, o.y + dy);
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous)
{
    return exchange(dc, &DcState::windowOrg, x, y, previous, Pair::Origin) ? TRUE : FALSE;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous)
{
    return exchange(dc, &DcState::viewportOrg, x, y, previous, Pair::Origin) ? TRUE : FALSE;
}

BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous)
{
    return exchange(dc, &DcState::windowExt, x, y, previous, Pair::Extent) ? TRUE : FALSE;
}

BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous)
{
    return exchange(dc, &DcState::viewportExt, x, y, previous, Pair::Extent) ? TRUE : FALSE;
}

BOOL LPtoDP(HDC handle, POINT* points, int count)
{
    const DeviceContext* dc = findDc(handle);
    // A null array is accepted when there is nothing to convert.
    if (!dc || (!points && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i) {
        platform::DevicePoint p = toDevice(dc->state, points[i].x, points[i].y);
        points[i] = POINT { platform::coord(p.x), platform::coord(p.y) };
    }
    return TRUE;
}

BOOL DPtoLP(HDC handle, POINT* points, int count)
{
    const DeviceContext* dc = findDc(handle);
    if (!dc || (!points && count > 0))
        return FALSE;
    const DcState& s = dc->state;
    for (int i = 0; i < count; ++i) {
        // A zero viewport extent would be a zero divisor, so each point then maps to the window
        // origin. Otherwise the viewport origin comes off before scaling and the window origin
        // goes on after it: in MM_LOENGLISH at 96 pixels per inch, device y -48 gives MulDiv(-48,
        // 100, -96) = 50. Rounding means a round trip need not be exact.
        int x = s.viewportExt.cx == 0 ? s.windowOrg.x
                                      : MulDiv(points[i].x - s.viewportOrg.x, s.windowExt.cx, s.viewportExt.cx) + s.windowOrg.x;
        int y = s.viewportExt.cy == 0 ? s.windowOrg.y
                                      : MulDiv(points[i].y - s.viewportOrg.y, s.windowExt.cy, s.viewportExt.cy) + s.windowOrg.y;
        points[i] = POINT { platform::coord(x), platform::coord(y) };
    }
    return TRUE;
}

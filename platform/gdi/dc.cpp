/*
 * Keeps the device contexts in the heap that gdiHeap returns, reads and changes their drawing
 * state, and works out where drawing may go. Coordinates pass through three systems: toDevice maps
 * logical values to device points relative to the context, and onBackend adds the context's origin
 * to reach the backend's own. The clip in the state is stored in the middle system, while the
 * visible area and the covered parts are in the backend's. A drawing call therefore takes
 * drawableArea first, which joins clip and visible area, and then drawablePieces, which cuts out
 * what other windows cover.
 */
#include "platform/gdi/dc.h"

#include "platform/gdi/internal.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/screen.h"

#include <cstdint>
#include <cstdlib>

using namespace platform::detail;
using platform::DevicePoint;
using platform::DeviceRect;
using platform::DeviceDescription;

namespace platform::detail {

// The pointer leads into the table itself, so it must not be used after the entry has been erased.
// An unknown handle gives null, which callers turn into their own failure value.
DeviceContext* findDc(HDC handle)
{
    auto& contexts = gdiHeap().contexts;
    auto it = contexts.find(handle);
    return it == contexts.end() ? nullptr : &it->second;
}

// The context's origin is not added here, so the result fits the stored clip but not yet the
// backend. With window extent 2 and viewport extent 1, and both origins 0, the value 5 gives (5 +
// 1) / 2 = 3 and -5 gives -3. MulDiv would not do here, as it answers -32768 for results beyond 16
// bits.
DevicePoint toDevice(const DcState& state, int x, int y)
{
    auto map = [](int value, int windowOrg, int windowExt, int viewportExt, int viewportOrg) {
        if (windowExt == 0)
            return viewportOrg;
        std::int64_t scaled = static_cast<std::int64_t>(value - windowOrg) * viewportExt;
        std::int64_t divisor = windowExt;
        // The sign moves to the product, because the rounding below adds or subtracts half by the
        // product's sign alone and needs a positive divisor.
        if (divisor < 0) {
            scaled = -scaled;
            divisor = -divisor;
        }
        // Rounded half away from zero, as the drivers did.
        std::int64_t half = divisor / 2;
        std::int64_t quotient = (scaled >= 0 ? scaled + half : scaled - half) / divisor;
        return static_cast<int>(quotient) + viewportOrg;
    };
    return { map(x, state.windowOrg.x, state.windowExt.cx, state.viewportExt.cx, state.viewportOrg.x),
        map(y, state.windowOrg.y, state.windowExt.cy, state.viewportExt.cy, state.viewportOrg.y) };
}

DevicePoint onBackend(const DeviceContext& dc, int x, int y)
{
    DevicePoint p = toDevice(dc.state, x, y);
    return { p.x + dc.origin.x, p.y + dc.origin.y };
}

// Extents of opposite sign mirror an axis, so the mapped corners are sorted again. With y extents
// 1 and -1 and origins 0, top 10 and bottom 20 become -10 and -20, and the result has top -20 and
// bottom -10.
DeviceRect onBackend(const DeviceContext& dc, const RECT& rect)
{
    DevicePoint a = onBackend(dc, rect.left, rect.top);
    DevicePoint b = onBackend(dc, rect.right, rect.bottom);
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y) };
}

// A scale without direction: mirrored axes give the same positive number. It serves widths, which
// have no sign.
double pixelsPerUnitX(const DcState& state)
{
    return state.windowExt.cx == 0 ? 1.0 : std::abs(static_cast<double>(state.viewportExt.cx) / state.windowExt.cx);
}

double pixelsPerUnitY(const DcState& state)
{
    return state.windowExt.cy == 0 ? 1.0 : std::abs(static_cast<double>(state.viewportExt.cy) / state.windowExt.cy);
}

// The inverse of the x scale for a length, so neither origin takes part and the sign is dropped.
// With window extent 1 and viewport extent 2, 10 pixels are 5 units.
int lengthToLogicalX(const DcState& state, int pixels)
{
    return std::abs(MulDiv(pixels, state.windowExt.cx, state.viewportExt.cx));
}

int lengthToLogicalY(const DcState& state, int pixels)
{
    return std::abs(MulDiv(pixels, state.windowExt.cy, state.viewportExt.cy));
}

DeviceDescription deviceOf(const DeviceContext& dc)
{
    // A display context's own description is not consulted. The size is taken from the screen at
    // each call, and the other fields keep the defaults of DeviceDescription.
    if (dc.kind != DcKind::Display)
        return dc.device;
    DeviceDescription screen;
    DeviceRect bounds = platform::screenBounds();
    screen.width = bounds.right;
    screen.height = bounds.bottom;
    return screen;
}

// Returns 0 when there is no backend or no free handle, and then adds nothing to the table. The
// new context may touch the whole backend until a caller narrows its visible area.
HDC addContext(DcKind kind, std::shared_ptr<GdiBackend> backend, const DeviceDescription& device)
{
    auto& heap = gdiHeap();
    if (!backend)
        return 0;
    HDC handle = heap.freeHandle();
    if (handle == 0)
        return 0;
    DeviceContext dc;
    dc.kind = kind;
    dc.device = device;
    dc.backend = std::move(backend);
    // Asked through dc.backend, as the parameter was moved from on the line before.
    dc.visible = dc.backend->bounds();
    dc.state.pen = GetStockObject(BLACK_PEN);
    dc.state.brush = GetStockObject(WHITE_BRUSH);
    dc.state.font = GetStockObject(SYSTEM_FONT);
    heap.contexts.emplace(handle, std::move(dc));
    return handle;
}

// The result is in backend coordinates. Since the clip is stored relative to the origin and
// shifted only here, it moves along when setDisplayDcArea gives the context a new origin. Covered
// parts are still included.
DeviceRect drawableArea(const DeviceContext& dc)
{
    DeviceRect area = dc.visible;
    if (dc.state.clip)
        area = area.intersect(dc.state.clip->offset(dc.origin.x, dc.origin.y));
    return area;
}

// Returns rectangles that do not overlap, so a caller that draws once for each piece touches no
// pixel twice. An empty clip or one wholly covered gives no pieces, and the caller's loop then
// draws nothing.
std::vector<DeviceRect> drawablePieces(const DeviceContext& dc, const DeviceRect& clip)
{
    std::vector<DeviceRect> pieces;
    if (clip.empty())
        return pieces;
    pieces.push_back(clip);
    // Each cover cuts what the covers before it left over, so covers may overlap one another.
    for (const DeviceRect& cover : dc.covered) {
        std::vector<DeviceRect> left;
        for (const DeviceRect& piece : pieces) {
            DeviceRect hidden = piece.intersect(cover);
            if (hidden.empty()) {
                left.push_back(piece);
                continue;
            }
            // Above, below, then left and right of the hidden part.
            const DeviceRect around[] = {
                { piece.left, piece.top, piece.right, hidden.top },
                { piece.left, hidden.bottom, piece.right, piece.bottom },
                { piece.left, hidden.top, hidden.left, hidden.bottom },
                { hidden.right, hidden.top, piece.right, hidden.bottom },
            };
            // The strips above and below take the piece's full width, the side strips only the
            // hidden height, so they share no pixel. A piece 0,0,10,10 with 2,2,5,5 hidden leaves
            // 0,0,10,2 and 0,5,10,10 and 0,2,2,5 and 5,2,10,5. A strip is empty where the cover
            // reaches the piece's edge.
            for (const DeviceRect& part : around) {
                if (!part.empty())
                    left.push_back(part);
            }
        }
        pieces = std::move(left);
    }
    return pieces;
}

} // namespace platform::detail

namespace {

// Device to logical coordinates, for answers in the program's terms.
int toLogical(int value, int windowOrg, int windowExt, int viewportExt, int viewportOrg)
{
    // Answered before MulDiv is asked, whose -32768 for a zero denominator would otherwise be
    // added to the origin as if it were a distance.
    if (viewportExt == 0)
        return windowOrg;
    return MulDiv(value - viewportOrg, windowExt, viewportExt) + windowOrg;
}

} // namespace

// Half the denominator is added away from zero before the division, which cuts toward zero: 7 * 1
// / 2 becomes (7 + 1) / 2 = 4, and -7 gives -4.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -32768;
    std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    if (denominator < 0) {
        product = -product;
        denominator = -denominator;
    }
    std::int64_t half = denominator / 2;
    std::int64_t result = (product >= 0 ? product + half : product - half) / denominator;
    // The range stops at -32767 so that -32768 stays the mark of failure.
    if (result > 32767 || result < -32767)
        return -32768;
    return static_cast<int>(result);
}

// The number returned is the state's place in the stack counted from 1, which RestoreDC takes as a
// positive level.
int SaveDC(HDC handle)
{
    DeviceContext* dc = findDc(handle);
    if (!dc)
        return 0;
    // The real stack lived in the GDI's 64 KB heap; a program that only saves
    // runs out there too.
    constexpr std::size_t kMaxSavedStates = 1024;
    if (dc->saved.size() >= kMaxSavedStates)
        return 0;
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int level)
{
    DeviceContext* dc = findDc(handle);
    if (!dc || level == 0)
        return FALSE;
    int count = static_cast<int>(dc->saved.size());
    // Negative levels count back from the newest state. With three saved, -1 gives 3 and -3 gives
    // 1, while -4 gives 0 and is refused below.
    int target = level > 0 ? level : count + level + 1;
    if (target < 1 || target > count)
        return FALSE;
    dc->state = dc->saved[static_cast<std::size_t>(target - 1)];
    // The restored state leaves the stack too, not only those saved after it: going back to level
    // 2 of 3 keeps one. The copy above must come first, as this destroys its source.
    dc->saved.resize(static_cast<std::size_t>(target - 1));
    return TRUE;
}

BOOL DeleteDC(HDC handle)
{
    const DeviceContext* dc = findDc(handle);
    if (!dc || dc->kind == DcKind::Display)
        return FALSE;
    // A surface is finished (an SVG file written) when its last context goes.
    gdiHeap().contexts.erase(handle);
    return TRUE;
}

// The object's kind decides which slot of the state is exchanged, so a caller need not name it.
// The previous handle is returned so that the caller can select it again; nothing is deleted here.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    DeviceContext* dc = findDc(handle);
    const GdiObject* selected = findObject(object);
    if (!dc || !selected)
        return 0;
    HGDIOBJ* slot = nullptr;
    switch (selected->kind) {
    case GdiObjectKind::Pen:
        slot = &dc->state.pen;
        break;
    case GdiObjectKind::Brush:
        slot = &dc->state.brush;
        break;
    case GdiObjectKind::Font:
        slot = &dc->state.font;
        break;
    case GdiObjectKind::Region:
        // Selecting a region is selecting it as the clip; the answer is its kind.
        return static_cast<HGDIOBJ>(SelectClipRgn(handle, object));
    }
    HGDIOBJ previous = *slot;
    *slot = object;
    // A dash pattern starts from its beginning with a newly selected pen, even when it is the same
    // pen again.
    if (selected->kind == GdiObjectKind::Pen)
        dc->state.penPhase = 0;
    return previous;
}

namespace {

// The shared body of the setters: field names the member of DcState to exchange, and failure is
// returned for an unknown handle. The value is stored unchecked, so a setter with a limited range
// must test it before calling.
template <typename T>
T exchangeState(HDC handle, T DcState::*field, T value, T failure)
{
    DeviceContext* dc = findDc(handle);
    if (!dc)
        return failure;
    T previous = dc->state.*field;
    dc->state.*field = value;
    return previous;
}

template <typename T>
T readState(HDC handle, T DcState::*field, T failure)
{
    const DeviceContext* dc = findDc(handle);
    return dc ? dc->state.*field : failure;
}

} // namespace

COLORREF SetBkColor(HDC dc, COLORREF color) { return exchangeState(dc, &DcState::bkColor, color, CLR_INVALID); }
COLORREF GetBkColor(HDC dc) { return readState(dc, &DcState::bkColor, CLR_INVALID); }
COLORREF SetTextColor(HDC dc, COLORREF color) { return exchangeState(dc, &DcState::textColor, color, CLR_INVALID); }
COLORREF GetTextColor(HDC dc) { return readState(dc, &DcState::textColor, CLR_INVALID); }

// Both valid modes are nonzero, so 0 can only mean failure. A refused mode leaves the state as it
// was.
int SetBkMode(HDC dc, int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return exchangeState(dc, &DcState::bkMode, mode, 0);
}
int GetBkMode(HDC dc) { return readState(dc, &DcState::bkMode, 0); }

int SetROP2(HDC dc, int mode)
{
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return exchangeState(dc, &DcState::rop2, mode, 0);
}
int GetROP2(HDC dc) { return readState(dc, &DcState::rop2, 0); }

int SetPolyFillMode(HDC dc, int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return exchangeState(dc, &DcState::polyFillMode, mode, 0);
}
int GetPolyFillMode(HDC dc) { return readState(dc, &DcState::polyFillMode, 0); }

int SetStretchBltMode(HDC dc, int mode)
{
    if (mode < BLACKONWHITE || mode > COLORONCOLOR)
        return 0;
    return exchangeState(dc, &DcState::stretchBltMode, mode, 0);
}
int GetStretchBltMode(HDC dc) { return readState(dc, &DcState::stretchBltMode, 0); }

// Here 0 is also a real answer, standing for left, top and no update of the position, so it does
// not prove that the handle was unknown.
UINT SetTextAlign(HDC dc, UINT align) { return exchangeState(dc, &DcState::textAlign, align, UINT { 0 }); }
UINT GetTextAlign(HDC dc) { return readState(dc, &DcState::textAlign, UINT { 0 }); }

int GetMapMode(HDC dc) { return readState(dc, &DcState::mapMode, 0); }

int GetDeviceCaps(HDC handle, int index)
{
    const DeviceContext* context = findDc(handle);
    if (!context)
        return 0;
    platform::DeviceDescription device = deviceOf(*context);
    // Decided by technology and not by the context's kind, so a bitmap described as DT_RASDISPLAY
    // gets the display's aspect and reserved colour answers too.
    bool display = device.technology == DT_RASDISPLAY;
    switch (index) {
    case DRIVERVERSION:
        return 0x030A;
    case TECHNOLOGY:
        return device.technology;
    case HORZSIZE:
        // Millimetres: pixels times 25.4 over pixels per inch, with both factors times ten to stay
        // in whole numbers. 1024 pixels at 96 per inch give 260096 / 960, rounded to 271.
        return MulDiv(device.width, 254, device.pixelsPerInchX * 10);
    case VERTSIZE:
        return MulDiv(device.height, 254, device.pixelsPerInchY * 10);
    case HORZRES:
        return device.width;
    case VERTRES:
        return device.height;
    case BITSPIXEL:
        return device.bitsPerPixel;
    case PLANES:
        return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
        return -1;
    case NUMFONTS:
        return 0;
    case ASPECTX:
    case ASPECTY:
        return display ? 36 : device.pixelsPerInchX;
    case ASPECTXY:
        // The diagonal of a square pixel, its side times the square root of two: 300 gives 424,
        // and the display's 36 gives 51.
        return display ? 51 : MulDiv(device.pixelsPerInchX, 1414, 1000);
    case LOGPIXELSX:
        return device.pixelsPerInchX;
    case LOGPIXELSY:
        return device.pixelsPerInchY;
    case SIZEPALETTE:
        return 0;
    case NUMRESERVED:
        return display ? 20 : 0;
    case COLORRES:
        return 24;
    case RASTERCAPS:
        return RC_BITBLT | (device.banding ? RC_BANDING : 0);
    default:
        return 0;
    }
}

int GetClipBox(HDC handle, RECT* rect)
{
    const DeviceContext* dc = findDc(handle);
    if (!dc || !rect)
        return ERROR;
    // Taking the origin away brings the area back to the context's device coordinates, which
    // toLogical expects. Covered parts stay inside the box.
    DeviceRect area = drawableArea(*dc).offset(-dc->origin.x, -dc->origin.y);
    if (area.empty()) {
        *rect = RECT {};
        return NULLREGION;
    }
    const DcState& s = dc->state;
    int left = toLogical(area.left, s.windowOrg.x, s.windowExt.cx, s.viewportExt.cx, s.viewportOrg.x);
    int right = toLogical(area.right, s.windowOrg.x, s.windowExt.cx, s.viewportExt.cx, s.viewportOrg.x);
    int top = toLogical(area.top, s.windowOrg.y, s.windowExt.cy, s.viewportExt.cy, s.viewportOrg.y);
    int bottom = toLogical(area.bottom, s.windowOrg.y, s.windowExt.cy, s.viewportExt.cy, s.viewportOrg.y);
    *rect = platform::makeRect(std::min(left, right), std::min(top, bottom), std::max(left, right),
        std::max(top, bottom));
    return SIMPLEREGION;
}

// The clip can only shrink here, since the new rectangle is intersected with the old clip. The
// answer describes the drawable area afterwards, so a clip lying outside the visible area gives
// NULLREGION.
int IntersectClipRect(HDC handle, int left, int top, int right, int bottom)
{
    DeviceContext* dc = findDc(handle);
    if (!dc)
        return ERROR;
    DevicePoint a = toDevice(dc->state, left, top);
    DevicePoint b = toDevice(dc->state, right, bottom);
    DeviceRect requested { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y) };
    // Without a clip the visible area is the starting point, moved from backend coordinates to the
    // ones the clip is stored in.
    DeviceRect current = dc->state.clip ? *dc->state.clip : dc->visible.offset(-dc->origin.x, -dc->origin.y);
    dc->state.clip = current.intersect(requested);
    return drawableArea(*dc).empty() ? NULLREGION : SIMPLEREGION;
}

// Replaces the clip where IntersectClipRect narrows it, and applies no mapping to the region. A
// handle that is not a region gives ERROR and leaves the old clip in place.
int SelectClipRgn(HDC handle, HRGN region)
{
    DeviceContext* dc = findDc(handle);
    if (!dc)
        return ERROR;
    if (region == 0) {
        dc->state.clip.reset();
        return drawableArea(*dc).empty() ? NULLREGION : SIMPLEREGION;
    }
    const GdiObject* object = findObject(region);
    if (!object || object->kind != GdiObjectKind::Region)
        return ERROR;
    dc->state.clip = platform::toDeviceRect(object->region);
    return drawableArea(*dc).empty() ? NULLREGION : SIMPLEREGION;
}

// The position is in logical coordinates. Each half keeps 16 bits, so -1 is returned as 0xFFFF and
// a caller must read it back as signed.
DWORD GetCurrentPosition(HDC handle)
{
    const DeviceContext* dc = findDc(handle);
    if (!dc)
        return 0;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(dc->state.position.x), static_cast<WORD>(dc->state.position.y)));
}

namespace platform {

bool isScreenDC(HDC handle)
{
    const DeviceContext* dc = findDc(handle);
    return dc && (dc->kind == DcKind::Display || dc->standsForScreen);
}

// Only the answer of isScreenDC changes. deviceOf and DeleteDC go by the context's kind and treat
// it as before.
void setStandsForScreen(HDC handle, bool standsForScreen)
{
    if (DeviceContext* dc = findDc(handle))
        dc->standsForScreen = standsForScreen;
}

// When addContext fails, findDc finds nothing for its 0 and that 0 is passed on. The visible area
// is cut to the backend's bounds, so drawing stays on the surface.
HDC createDisplayDc(DevicePoint origin, const DeviceRect& visible, WORD owner)
{
    HDC handle = addContext(DcKind::Display, screenBackend(), DeviceDescription {});
    if (DeviceContext* dc = findDc(handle)) {
        dc->origin = origin;
        dc->visible = visible.intersect(dc->backend->bounds());
        dc->owner = owner;
    }
    return handle;
}

// Pen, colours, clip and saved states survive the move. The covered parts are in backend
// coordinates and are not shifted, so they have to be set anew with setDisplayDcCovered when they
// change.
void setDisplayDcArea(HDC handle, DevicePoint origin, const DeviceRect& visible)
{
    if (DeviceContext* dc = findDc(handle)) {
        dc->origin = origin;
        dc->visible = visible.intersect(dc->backend->bounds());
    }
}

void setDisplayDcCovered(HDC handle, std::vector<DeviceRect> covered)
{
    if (DeviceContext* dc = findDc(handle); dc && dc->kind == DcKind::Display)
        dc->covered = std::move(covered);
}

WORD displayDcOwner(HDC handle)
{
    const DeviceContext* dc = findDc(handle);
    return dc ? dc->owner : 0;
}

// Erases the entry directly, as DeleteDC refuses display contexts. False means that the handle was
// not in the table, for instance at a second release.
bool releaseDisplayDc(HDC handle)
{
    return gdiHeap().contexts.erase(handle) > 0;
}

// Counts contexts of every kind, bitmaps and printers included, not just the display's.
std::size_t liveDcCount()
{
    return gdiHeap().contexts.size();
}

} // namespace platform

#include "platform/user/window_paint.h"

#include "platform/gdi/dc.h"
#include "platform/kernel/fault_log.h"
#include "platform/gdi/rect.h"
#include "platform/gdi/screen.h"
#include "platform/user/caret.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cstdio>
#include <set>

using namespace platform::detail;
using platform::coord;

namespace {

// A WM_PAINT handler that leaves its window invalid gets WM_PAINT again and
// again, and a loop that takes messages until none is left never ends. After
// this many in a row the window is validated and the fault reported.
constexpr int kMaxPaintsWithoutValidation = 100;

RECT clientArea(const Window& w)
{
    return platform::makeRect(0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top);
}

// Windows whose frame (non-client area) was uncovered and waits to be drawn.
std::set<HWND>& uncoveredFrames()
{
    static std::set<HWND> windows;
    return windows;
}

bool hasFrame(const Window& w)
{
    return !EqualRect(&w.rect, &w.client) && !(w.style & WS_MINIMIZE);
}

// The rectangle, in the window's client coordinates, touches its frame.
void noteUncovered(const Window& w, const RECT& rect)
{
    if (!hasFrame(w))
        return;
    RECT whole = w.rect;
    OffsetRect(&whole, -w.client.left, -w.client.top);
    RECT overlap {};
    if (IntersectRect(&overlap, &rect, &whole))
        uncoveredFrames().insert(w.handle);
}

void drawFrameIfUncovered(HWND handle)
{
    if (uncoveredFrames().erase(handle) > 0)
        platform::paintWindowFrame(handle);
}

// Draws the uncovered frames of windows that will not be painted soon: a
// window waiting for WM_PAINT draws its frame then, and everything inside it
// is drawn over by it, so it and its children are left for later.
void drawWaitingFrames(HWND handle)
{
    Window* w = findWindow(handle);
    if (!w || !IsWindowVisible(handle) || !IsRectEmpty(&w->update))
        return;
    drawFrameIfUncovered(handle);
    if (!(w = findWindow(handle)))
        return;
    std::vector<HWND> children = w->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        drawWaitingFrames(*it);
}

void drawAllWaitingFrames()
{
    if (!uncoveredFrames().empty())
        drawWaitingFrames(desktopWindow());
}

// Whether an invalidation marks frames as uncovered, to be drawn again.
enum class Frames { Kept, Uncovered };

// Adds the rectangle (client coordinates) to the update region of the window
// and of its children under it: since device contexts are clipped only to the
// client area and its parents', a parent's painting covers its children, which
// must then paint again after it.
void invalidateTree(HWND handle, const RECT& rect, Erase erase, Frames frames = Frames::Uncovered)
{
    Window* w = findWindow(handle);
    if (!w || !IsWindowVisible(handle))
        return;
    if (frames == Frames::Uncovered)
        noteUncovered(*w, rect);
    RECT area = clientArea(*w);
    RECT r {};
    if (!IntersectRect(&r, &rect, &area))
        return;
    UnionRect(&w->update, &w->update, &r);
    w->updateErase = w->updateErase || erase == Erase::Yes;
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        Window* c = findWindow(child);
        if (!c)
            continue;
        RECT inChild = r;
        OffsetRect(&inChild, -c->client.left, -c->client.top);
        invalidateTree(child, inChild, erase);
    }
}

// Windows above this one (its higher siblings, and those of its parents) that
// overlap the screen rectangle paint again after it, so that they stay on top.
void invalidateAbove(HWND handle, const RECT& onScreen, Erase erase)
{
    HWND level = handle;
    while (Window* w = findWindow(level)) {
        Window* parent = findWindow(w->parent);
        if (!parent)
            break;
        for (HWND sibling : parent->children) {
            if (sibling == level)
                break;
            Window* s = findWindow(sibling);
            if (!s || !IsWindowVisible(sibling))
                continue;
            RECT siblingRect = windowRectOnScreen(*s);
            RECT overlap {};
            if (!IntersectRect(&overlap, &siblingRect, &onScreen))
                continue;
            POINT origin = clientOriginOnScreen(*s);
            OffsetRect(&overlap, -origin.x, -origin.y);
            invalidateTree(sibling, overlap, erase);
        }
        level = parent->handle;
    }
}

platform::DeviceRect dcArea(const Window& w, const WindowDc& record)
{
    platform::DeviceRect area = shownArea(w, record.area);
    if (record.forPaint) {
        POINT origin = clientOriginOnScreen(w);
        RECT paint = record.paintRect;
        OffsetRect(&paint, origin.x, origin.y);
        area = area.intersect(platform::toDeviceRect(paint));
    }
    return area;
}

platform::DevicePoint dcOrigin(const Window& w, DcArea which)
{
    if (which == DcArea::WholeWindow) {
        RECT r = windowRectOnScreen(w);
        return { r.left, r.top };
    }
    POINT origin = clientOriginOnScreen(w);
    return { origin.x, origin.y };
}

void addVisibleRects(const std::vector<HWND>& windows, std::vector<platform::DeviceRect>& rects)
{
    for (HWND handle : windows) {
        if (Window* other = findWindow(handle); other && IsWindowVisible(handle))
            rects.push_back(platform::toDeviceRect(windowRectOnScreen(*other)));
    }
}

// What covers a window's device context on the screen: the siblings above it
// and above each of its parents, where they clip their siblings (top-level
// windows always do), and its children when it clips them.
std::vector<platform::DeviceRect> coveringRects(const Window& w)
{
    std::vector<platform::DeviceRect> rects;
    if (w.style & WS_CLIPCHILDREN)
        addVisibleRects(w.children, rects);
    for (const Window* level = &w; level && level->handle != desktopWindow(); level = findWindow(level->parent)) {
        Window* parent = findWindow(level->parent);
        if (!parent)
            break;
        if (isChild(*level) && !(level->style & WS_CLIPSIBLINGS))
            continue;
        auto self = std::find(parent->children.begin(), parent->children.end(), level->handle);
        addVisibleRects(std::vector<HWND>(parent->children.begin(), self), rects);
    }
    return rects;
}

HDC makeWindowDc(Window& w, WindowDc record)
{
    record.dc = platform::createDisplayDc(dcOrigin(w, record.area), dcArea(w, record), w.handle);
    if (record.dc != 0) {
        platform::setDisplayDcCovered(record.dc, coveringRects(w));
        w.dcs.push_back(record);
    }
    return record.dc;
}

bool releaseWindowDc(HWND handle, HDC dc)
{
    Window* w = findWindow(handle);
    if (!w)
        return false;
    auto it = std::find_if(w->dcs.begin(), w->dcs.end(), [dc](const WindowDc& d) { return d.dc == dc; });
    if (it == w->dcs.end())
        return false;
    w->dcs.erase(it);
    platform::releaseDisplayDc(dc);
    return true;
}

void subtractFromUpdate(Window& w, const RECT& rect)
{
    RECT& u = w.update;
    RECT overlap {};
    if (!IntersectRect(&overlap, &u, &rect))
        return;
    if (EqualRect(&overlap, &u)) {
        u = RECT {};
        return;
    }
    // The bounding box shrinks only where the validated part spans it.
    if (overlap.left == u.left && overlap.right == u.right) {
        if (overlap.top == u.top)
            u.top = overlap.bottom;
        else if (overlap.bottom == u.bottom)
            u.bottom = overlap.top;
    } else if (overlap.top == u.top && overlap.bottom == u.bottom) {
        if (overlap.left == u.left)
            u.left = overlap.right;
        else if (overlap.right == u.right)
            u.right = overlap.left;
    }
}

void updateTree(HWND handle)
{
    Window* w = findWindow(handle);
    if (!w)
        return;
    if (!IsRectEmpty(&w->update) && IsWindowVisible(handle))
        SendMessage(handle, WM_PAINT, 0, 0);
    if (!(w = findWindow(handle)))
        return;
    std::vector<HWND> children = w->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        updateTree(*it);
}

HWND findNeedingPaint(HWND handle, HWND filter)
{
    Window* w = findWindow(handle);
    if (!w || !IsWindowVisible(handle))
        return 0;
    if (!IsRectEmpty(&w->update) && (filter == 0 || handle == filter || IsChild(filter, handle)))
        return handle;
    // Parents paint before their children, lower siblings before higher ones.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        if (HWND found = findNeedingPaint(*it, filter))
            return found;
    }
    return 0;
}

// A program's InvalidateRect leaves the window's own frame alone; the
// children and the windows above that it paints over lose theirs.
void invalidateWindow(HWND handle, const RECT* rect, Erase erase, Frames ownFrame)
{
    Window* w = findWindow(handle);
    if (!w || !IsWindowVisible(handle))
        return;
    if (ownFrame == Frames::Uncovered && hasFrame(*w))
        uncoveredFrames().insert(handle);
    RECT r = rect ? *rect : clientArea(*w);
    invalidateTree(handle, r, erase, Frames::Kept);
    POINT origin = clientOriginOnScreen(*w);
    OffsetRect(&r, origin.x, origin.y);
    invalidateAbove(handle, r, erase);
}

} // namespace

namespace platform::detail {

void invalidateClient(HWND handle, const RECT* rect, Erase erase)
{
    // The window manager's own invalidations (showing, moving, activating)
    // uncover the frame too.
    invalidateWindow(handle, rect, erase, Frames::Uncovered);
}

void exposeParent(const Window& w, const RECT& rectInParent)
{
    Window* parent = findWindow(w.parent);
    if (!parent)
        return;
    invalidateClient(parent->handle, &rectInParent, Erase::Yes);
}

HWND windowNeedingPaint(HWND filter)
{
    return findNeedingPaint(desktopWindow(), filter);
}

void afterPaintDispatch(HWND handle)
{
    drawAllWaitingFrames();
    Window* w = findWindow(handle);
    if (!w)
        return;
    if (IsRectEmpty(&w->update)) {
        w->paintsWithoutValidation = 0;
        return;
    }
    if (++w->paintsWithoutValidation >= kMaxPaintsWithoutValidation) {
        char text[96];
        std::snprintf(text, sizeof text, "window %04X does not validate its update region in WM_PAINT", handle);
        platform::reportFault(text);
        w->update = RECT {};
        w->paintsWithoutValidation = 0;
    }
}

void releaseWindowDcs(Window& w)
{
    if (!w.dcs.empty()) {
        char text[96];
        std::snprintf(text, sizeof text, "window %04X destroyed with %zu device contexts not given back", w.handle,
            w.dcs.size());
        platform::reportFault(text);
    }
    for (const WindowDc& record : w.dcs)
        platform::releaseDisplayDc(record.dc);
    w.dcs.clear();
    uncoveredFrames().erase(w.handle);
}

void refreshWindowDcs(HWND handle)
{
    Window* w = findWindow(handle);
    if (!w)
        return;
    for (const WindowDc& record : w->dcs) {
        platform::setDisplayDcArea(record.dc, dcOrigin(*w, record.area), dcArea(*w, record));
        platform::setDisplayDcCovered(record.dc, coveringRects(*w));
    }
    for (HWND child : w->children)
        refreshWindowDcs(child);
}

} // namespace platform::detail

void InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    if (window == 0) {
        // The whole screen: every window, the desktop's children with it.
        invalidateTree(desktopWindow(), toRECT(platform::screenBounds()), erase ? Erase::Yes : Erase::No);
        return;
    }
    invalidateWindow(window, rect, erase ? Erase::Yes : Erase::No, Frames::Kept);
}

void ValidateRect(HWND window, const RECT* rect)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    if (!rect) {
        w->update = RECT {};
        w->updateErase = false;
        return;
    }
    subtractFromUpdate(*w, *rect);
    if (IsRectEmpty(&w->update))
        w->updateErase = false;
}

void UpdateWindow(HWND window)
{
    updateTree(window);
    drawAllWaitingFrames();
}

namespace platform {

void paintAll()
{
    updateTree(desktopWindow());
    drawAllWaitingFrames();
}

} // namespace platform

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase)
{
    Window* w = findWindow(window);
    if (!w)
        return FALSE;
    if (rect)
        *rect = w->update;
    bool empty = IsRectEmpty(&w->update) != FALSE;
    if (erase && !empty && w->updateErase) {
        HDC dc = GetDC(window);
        w->updateErase = false;
        SendMessage(window, WM_ERASEBKGND, dc, 0);
        ReleaseDC(window, dc);
    }
    return empty ? FALSE : TRUE;
}

void platform::setPaintRedirect(HWND window, HDC dc)
{
    if (Window* w = findWindow(window))
        w->paintRedirect = dc;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    Window* w = findWindow(window);
    if (!w || !paint)
        return 0;
    *paint = PAINTSTRUCT {};
    if (HDC redirect = w->paintRedirect) {
        w->update = RECT {};
        w->updateErase = false;
        paint->hdc = redirect;
        GetClientRect(window, &paint->rcPaint);
        paint->fErase = SendMessage(window, WM_ERASEBKGND, redirect, 0) ? FALSE : TRUE;
        return redirect;
    }
    RECT update = w->update;
    bool erase = w->updateErase;
    w->update = RECT {};
    w->updateErase = false;
    // The real BeginPaint sent WM_NCPAINT here when the frame needed drawing.
    drawFrameIfUncovered(window);
    if (!(w = findWindow(window)))
        return 0;
    WindowDc record;
    record.forPaint = true;
    record.paintRect = update;
    HDC dc = makeWindowDc(*w, record);
    paint->hdc = dc;
    paint->rcPaint = update;
    if (erase && dc != 0) {
        FrameFlag flag(&DeliveryFrame::inBeginPaint);
        paint->fErase = SendMessage(window, WM_ERASEBKGND, dc, 0) ? FALSE : TRUE;
    }
    return dc;
}

void EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (const Window* w = findWindow(window); paint && w && w->paintRedirect && w->paintRedirect == paint->hdc)
        return;
    if (!paint)
        return;
    // The caret goes over what the window painted.
    platform::detail::drawCaret(window, paint->hdc);
    releaseWindowDc(window, paint->hdc);
}

HDC GetDC(HWND window)
{
    if (window == 0)
        return platform::createDisplayDc({ 0, 0 }, platform::screenBounds(), 0);
    Window* w = findWindow(window);
    return w ? makeWindowDc(*w, WindowDc {}) : 0;
}

HDC GetWindowDC(HWND window)
{
    if (window == 0)
        return GetDC(0);
    Window* w = findWindow(window);
    WindowDc record;
    record.area = DcArea::WholeWindow;
    return w ? makeWindowDc(*w, record) : 0;
}

int ReleaseDC(HWND window, HDC dc)
{
    if (window == 0) {
        if (platform::displayDcOwner(dc) != 0)
            return 0;
        return platform::releaseDisplayDc(dc) ? 1 : 0;
    }
    return releaseWindowDc(window, dc) ? 1 : 0;
}

/*
 * Moves, sizes, shows, hides and restacks windows, and converts between window, client and screen
 * coordinates. A window's rectangles are kept in its parent's client coordinates, so screen
 * positions are summed up the parent chain. SetWindowPos, MoveWindow, BringWindowToTop and usually
 * ShowWindow end in setWindowPos, which asks the window procedure, works out the new rectangles,
 * stores them, repaints, activates and then announces the result. Messages sent on the way can
 * destroy the window, so handles are looked up again after them rather than keeping a Window
 * pointer.
 */
#include "platform/user/window_pos.h"

#include "platform/gdi/rect.h"
#include "platform/gdi/screen.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace platform::detail;
using platform::coord;

namespace {

constexpr int kBorder = 1;
constexpr int kFrame = 4;
constexpr int kDialogFrame = 4;
constexpr int kCaption = 20;
constexpr int kMenuBar = 18;
constexpr int kScrollBar = 17;
constexpr int kIcon = 32;
// The width an icon takes in the row of icons, with the room between them.
constexpr int kIconSlot = kIcon + 8;
constexpr int kMaxIconSlots = 256;
constexpr int kCursor = 32;
constexpr int kMinTrackWidth = 100;
// 20 - 1 + 8 = 27: the caption shares one line with the frame, and the frame counts at top and
// bottom.
constexpr int kMinTrackHeight = kCaption - kBorder + 2 * kFrame;

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the second test lets a captioned window
// keep its thick frame, while WS_DLGFRAME without WS_BORDER makes it give way to the dialog frame.
bool hasThickFrame(DWORD style)
{
    return (style & WS_THICKFRAME) && (style & (WS_DLGFRAME | WS_BORDER)) != WS_DLGFRAME;
}

// WS_DLGFRAME counts here only without WS_BORDER, since the two together mean a caption and not a
// dialog frame.
bool hasDialogFrame(DWORD style, DWORD exStyle)
{
    return (exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_BORDER));
}

// A window that is neither child nor popup is overlapped, a style with no bit of its own, and has
// a border even when WS_BORDER is not set.
bool hasThinFrame(DWORD style)
{
    return (style & WS_BORDER) || !(style & (WS_CHILD | WS_POPUP));
}

// The order of the tests decides, as a style can pass more than one: WS_CAPTION with WS_THICKFRAME
// also passes the thin test through its WS_BORDER bit, but must get 4 and not 1.
int frameWidth(DWORD style, DWORD exStyle)
{
    if (hasThickFrame(style))
        return kFrame;
    if (hasDialogFrame(style, exStyle))
        return kDialogFrame;
    if (hasThinFrame(style))
        return kBorder;
    return 0;
}

// Whether the scroll bars count as part of the frame: they do for the window
// manager, and not for AdjustWindowRect, as the real one left them out.
enum class ScrollBars { Left, Counted };

// How far the window's edges lie outside its client area.
RECT nonClientSizes(DWORD style, DWORD exStyle, MenuBar menu, ScrollBars scrollBars)
{
    // For WS_CAPTION with WS_THICKFRAME and a menu bar, the frame gives 4 on each side and the top
    // grows to 4 + 20 - 1 = 23 and then to 23 + 18 + 1 = 42. A counted vertical scroll bar makes
    // the right side 4 + 17 - 1 = 20, as the bar overlaps the frame by one pixel.
    int frame = frameWidth(style, exStyle);
    RECT sizes = platform::makeRect(frame, frame, frame, frame);
    // Both bits must be set; WS_BORDER or WS_DLGFRAME alone asks for a frame without a caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        sizes.top = coord(sizes.top + kCaption - kBorder);
    if (menu == MenuBar::Shown)
        sizes.top = coord(sizes.top + kMenuBar + kBorder);
    if (scrollBars == ScrollBars::Counted && (style & WS_VSCROLL))
        sizes.right = coord(sizes.right + kScrollBar - 1);
    if (scrollBars == ScrollBars::Counted && (style & WS_HSCROLL))
        sizes.bottom = coord(sizes.bottom + kScrollBar - 1);
    return sizes;
}

// Calls clientOriginOnScreen, which calls back here for the parent's own parent; the recursion
// ends at the desktop or where no parent is found, both of which give (0, 0).
POINT parentClientOrigin(const Window& w)
{
    Window* parent = findWindow(w.parent);
    return parent ? clientOriginOnScreen(*parent) : POINT {};
}

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

// Gives the place in the parent's client coordinates. With minimised siblings at left 0 and 40 on
// the same bottom line, slots 0 and 1 are taken and the icon goes to slot 2, from 80 to 112.
// Without a parent the bottom is 0 and the first slot is used.
RECT iconPlace(const Window& w)
{
    Window* parent = findWindow(w.parent);
    int bottom = 0;
    if (parent)
        bottom = parent->handle == desktopWindow() ? platform::screenBounds().bottom : height(parent->client);
    // Icons stand in a row along the bottom, each in the first slot from the
    // left that no other minimised sibling holds.
    int slot = 0;
    if (parent) {
        // Siblings are not sorted by slot, so each taken slot starts a new pass over all of them
        // for the next one. The loop ends with the first pass that finds no holder, or at
        // kMaxIconSlots, where the icon is placed without a further check.
        for (bool taken = true; taken && slot < kMaxIconSlots; ) {
            taken = false;
            int left = slot * kIconSlot;
            for (HWND sibling : parent->children) {
                Window* s = findWindow(sibling);
                // An icon holds a slot only while it stands exactly on it: one that was moved
                // aside, or that still stands on another bottom line, leaves the slot free.
                if (s && s != &w && (s->style & WS_MINIMIZE) && s->rect.left == left && s->rect.bottom == bottom) {
                    taken = true;
                    ++slot;
                    break;
                }
            }
        }
    }
    int left = slot * kIconSlot;
    return platform::makeRect(left, bottom - kIcon, left + kIcon, bottom);
}

} // namespace

namespace platform::detail {

// For a window that is not a child, a nonzero id means it has a menu; for a child the id says
// nothing about one.
MenuBar menuBarOf(const Window& w)
{
    return !isChild(w) && w.id != 0 ? MenuBar::Shown : MenuBar::None;
}

// Adds the client offsets up the parent chain: a client area at (4, 23) in a parent whose client
// area starts at (100, 50) on the screen gives (104, 73).
POINT clientOriginOnScreen(const Window& w)
{
    if (w.handle == desktopWindow())
        return POINT {};
    POINT origin = parentClientOrigin(w);
    return POINT { coord(origin.x + w.client.left), coord(origin.y + w.client.top) };
}

// Like the client area, the window's own rectangle is relative to the parent's client area, so
// both are shifted by the same parent origin.
RECT windowRectOnScreen(const Window& w)
{
    if (w.handle == desktopWindow())
        return toRECT(screenBounds());
    POINT origin = parentClientOrigin(w);
    RECT r = w.rect;
    OffsetRect(&r, origin.x, origin.y);
    return r;
}

// Cuts the window's rectangle or client area down to the screen and then to the client area of
// each parent below the desktop. The result is empty for a window that is not visible. Siblings
// and children cut nothing away.
DeviceRect shownArea(const Window& w, DcArea which)
{
    if (!IsWindowVisible(w.handle))
        return {};
    DeviceRect area = toDeviceRect(which == DcArea::WholeWindow ? windowRectOnScreen(w) : [&] {
        POINT origin = clientOriginOnScreen(w);
        return makeRect(origin.x, origin.y, origin.x + width(w.client), origin.y + height(w.client));
    }());
    area = area.intersect(screenBounds());
    for (Window* p = findWindow(w.parent); p && p->handle != desktopWindow(); p = findWindow(p->parent)) {
        // Nothing shows inside an icon. The test covers the parents alone, so a window that is
        // itself minimised still has an area for its icon.
        if (p->style & WS_MINIMIZE)
            return {};
        POINT origin = clientOriginOnScreen(*p);
        area = area.intersect({ origin.x, origin.y, origin.x + width(p->client), origin.y + height(p->client) });
    }
    return area;
}

// Takes and returns rectangles in the same coordinates, the parent's client area when called for a
// window's rect. An icon has no frame, so all of it is client area.
RECT defaultClientRect(DWORD style, DWORD exStyle, MenuBar menu, const RECT& windowRect)
{
    if (style & WS_MINIMIZE)
        return windowRect;
    RECT sizes = nonClientSizes(style, exStyle, menu, ScrollBars::Counted);
    RECT client = makeRect(windowRect.left + sizes.left, windowRect.top + sizes.top, windowRect.right - sizes.right,
        windowRect.bottom - sizes.bottom);
    // A window smaller than its frame gets an empty client area instead of an inverted one: with a
    // width of 5 and a frame of 4, left is 4 and right would be 1, so right becomes 4.
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

// Fills in the defaults and lets the window procedure change them through WM_GETMINMAXINFO. That
// message can destroy the window, so a caller must look the handle up again before using a Window
// pointer it held. An unknown handle gives all zeros.
MINMAXINFO minMaxInfo(HWND handle)
{
    MINMAXINFO info {};
    Window* w = findWindow(handle);
    if (!w)
        return info;
    DeviceRect screen = screenBounds();
    int parentWidth = screen.right;
    int parentHeight = screen.bottom;
    if (isChild(*w)) {
        if (Window* parent = findWindow(w->parent); parent && parent->handle != desktopWindow()) {
            parentWidth = width(parent->client);
            parentHeight = height(parent->client);
        }
    }
    int frame = frameWidth(w->style, w->exStyle);
    // A maximised window is larger than its parent area by its frame, which then lies outside it:
    // on a 640 by 480 screen a frame of 4 gives 648 by 488 at (-4, -4), with the inside of the
    // frame filling the screen.
    info.ptMaxSize = POINT { coord(parentWidth + 2 * frame), coord(parentHeight + 2 * frame) };
    info.ptMaxPosition = POINT { coord(-frame), coord(-frame) };
    info.ptMinTrackSize = POINT { coord(kMinTrackWidth), coord(kMinTrackHeight) };
    info.ptMaxTrackSize = POINT { coord(screen.right + 2 * frame), coord(screen.bottom + 2 * frame) };
    SendMessage(handle, WM_GETMINMAXINFO, 0, pointerToLParam(&info));
    return info;
}

// Changes only the minimise and maximise styles and the remembered state; the caller must move the
// window to the returned place. False means that the window is already in the wanted state or is
// gone, and then place is not written.
bool minMaximize(HWND handle, int command, RECT* place)
{
    Window* w = findWindow(handle);
    if (!w)
        return false;
    // Saved from the normal state only: a maximised window that is then minimised must not have
    // its maximised rectangle stored as the one to restore.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
        w->normalRect = w->rect;
    auto maximizedPlace = [&] {
        MINMAXINFO info = minMaxInfo(handle);
        return makeRect(info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
            info.ptMaxPosition.y + info.ptMaxSize.y);
    };
    switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        if (w->style & WS_MINIMIZE)
            return false;
        // Minimising clears WS_MAXIMIZE, so this remembers that the next restore must lead back to
        // the maximised state and not to normalRect.
        w->restoreMaximized = (w->style & WS_MAXIMIZE) != 0;
        w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
        *place = iconPlace(*w);
        return true;
    case SW_MAXIMIZE: {
        if (w->style & WS_MAXIMIZE)
            return false;
        RECT target = maximizedPlace();
        // maximizedPlace sends WM_GETMINMAXINFO, after which the old pointer may no longer be
        // valid; the styles change only once the window is found again.
        if (!(w = findWindow(handle)))
            return false;
        w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
        *place = target;
        return true;
    }
    // Any other command restores. From an icon it goes one step back, to maximised or normal; from
    // maximised it goes to normal; a normal window has nothing to restore.
    default:
        if (w->style & WS_MINIMIZE) {
            w->style &= ~WS_MINIMIZE;
            if (w->restoreMaximized) {
                RECT target = maximizedPlace();
                if (!(w = findWindow(handle)))
                    return false;
                w->style |= WS_MAXIMIZE;
                *place = target;
                return true;
            }
            *place = w->normalRect;
            return true;
        }
        if (w->style & WS_MAXIMIZE) {
            w->style &= ~WS_MAXIMIZE;
            *place = w->normalRect;
            return true;
        }
        return false;
    }
}

// Reports the place already stored in the window. The second lookup matters because the WM_SIZE
// handler may destroy the window; WM_MOVE then carries the client position as it stands after that
// handler has run.
void sendSizeAndMove(HWND handle)
{
    Window* w = findWindow(handle);
    if (!w)
        return;
    WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessage(handle, WM_SIZE, kind,
        MAKELONG(static_cast<WORD>(width(w->client)), static_cast<WORD>(height(w->client))));
    if (!(w = findWindow(handle)))
        return;
    SendMessage(handle, WM_MOVE, 0, MAKELONG(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
}

namespace {

// The flags as the system sets them before WM_WINDOWPOSCHANGING: what does not
// change is left alone, showing a visible window or hiding a hidden one is
// nothing, and a top-level window that is activated comes to the top.
UINT systemFlags(const Window& w, int x, int y, int cx, int cy, WINDOWPOS& pos)
{
    const WindowSystem& ws = windowSystem();
    // These two flags are worked out for WM_WINDOWPOSCHANGED by announcePlace, so a caller's
    // values are dropped.
    UINT flags = pos.flags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE);
    if (w.style & WS_VISIBLE)
        flags &= ~SWP_SHOWWINDOW;
    else
        flags &= ~SWP_HIDEWINDOW;
    // A size or place equal to the present one counts as no change: moving a 200 by 100 window
    // without resizing it sets SWP_NOSIZE, which spares it WM_NCCALCSIZE unless SWP_FRAMECHANGED
    // is set.
    if (!(flags & SWP_NOSIZE) && width(w.rect) == cx && height(w.rect) == cy)
        flags |= SWP_NOSIZE;
    if (!(flags & SWP_NOMOVE) && w.rect.left == x && w.rect.top == y)
        flags |= SWP_NOMOVE;
    // The active window needs no activation and a child is not activated here. For other windows
    // that may be activated, the requested Z order is overridden through pos, so the caller's
    // hwndInsertAfter is lost.
    if (w.handle == ws.active || isChild(w))
        flags |= SWP_NOACTIVATE;
    else if (!(flags & SWP_NOACTIVATE)) {
        flags &= ~SWP_NOZORDER;
        pos.hwndInsertAfter = HWND_TOP;
    }
    return flags;
}

// Carries one move from step to step: newPlaces fills in the rectangles, movePlace stores them in
// the window and notes the old Z order, and the repainting and the final message compare old with
// new. The rectangles are in the parent's client coordinates.
struct Places {
    RECT oldRect {};
    RECT oldClient {};
    RECT newRect {};
    RECT newClient {};
    // The siblings above the window before it took its new place in the Z
    // order; empty when the Z order is left alone.
    std::vector<HWND> siblingsAbove;
};

// The parent's list of children runs from the top down, so the siblings before the window are
// those above it. Without a parent the result is empty.
std::vector<HWND> siblingsAbove(const Window& w)
{
    std::vector<HWND> above;
    if (Window* parent = findWindow(w.parent)) {
        for (HWND sibling : parent->children) {
            if (sibling == w.handle)
                break;
            above.push_back(sibling);
        }
    }
    return above;
}

// A window that changes places with siblings in the Z order shows what they
// covered of it, and one that goes under them lets them show what it covered
// of them: each repaints where the two overlap.
void exposeReordered(const Window& w, const Places& p)
{
    Window* parent = findWindow(w.parent);
    if (!parent)
        return;
    // Runs after movePlace, so this is the new order, to be compared with the one saved in the
    // places. A sibling on the same side in both has neither covered nor uncovered anything.
    std::vector<HWND> nowAbove = siblingsAbove(w);
    auto holds = [](const std::vector<HWND>& list, HWND h) { return std::find(list.begin(), list.end(), h) != list.end(); };
    std::vector<HWND> siblings = parent->children;
    for (HWND sibling : siblings) {
        Window* s = findWindow(sibling);
        if (!s || sibling == w.handle || !IsWindowVisible(sibling))
            continue;
        bool wasAbove = holds(p.siblingsAbove, sibling);
        if (wasAbove == holds(nowAbove, sibling))
            continue;
        RECT overlap {};
        if (!IntersectRect(&overlap, &s->rect, &p.newRect))
            continue;
        // A sibling that was above is now below, so the window shows more of itself; otherwise the
        // sibling has come out from under the window and is the one to repaint.
        const Window& uncovered = wasAbove ? w : *s;
        // The overlap is in the parent's client coordinates and invalidateClient gets it in the
        // window's own: with the client area at left 14, an overlap starting at 50 becomes 36.
        OffsetRect(&overlap, -uncovered.client.left, -uncovered.client.top);
        invalidateClient(uncovered.handle, &overlap, Erase::Yes);
    }
}

// Where the window and its client area go; a new size or frame asks the window
// with WM_NCCALCSIZE. False when the window went meanwhile.
bool newPlaces(HWND handle, WINDOWPOS& pos, UINT flags, Places& p)
{
    // The handle must name a live window here; setWindowPos checks that just before the call.
    Window* w = findWindow(handle);
    p.oldRect = w->rect;
    p.oldClient = w->client;
    p.newRect = p.oldRect;
    // The move comes before the sizing, because the new right and bottom are counted from the
    // moved left and top.
    if (!(flags & SWP_NOMOVE))
        OffsetRect(&p.newRect, pos.x - p.oldRect.left, pos.y - p.oldRect.top);
    if (!(flags & SWP_NOSIZE)) {
        // Clamped again although setWindowPos has done so, since the WM_WINDOWPOSCHANGING handler
        // may have written a negative size into pos.
        p.newRect.right = coord(p.newRect.left + std::max<int>(0, pos.cx));
        p.newRect.bottom = coord(p.newRect.top + std::max<int>(0, pos.cy));
    }
    p.newClient = p.oldClient;
    if (!(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED)) {
        // The window procedure gets the new window rectangle, the old one and the old client area,
        // and leaves the new client area in the first of the three, where it is read back below.
        NCCALCSIZE_PARAMS params { { p.newRect, p.oldRect, p.oldClient }, &pos };
        SendMessage(handle, WM_NCCALCSIZE, TRUE, pointerToLParam(&params));
        if (!findWindow(handle))
            return false;
        p.newClient = params.rgrc[0];
    } else {
        // With size and frame unchanged, the client area moves by the same distance as the window
        // and no message is needed.
        OffsetRect(&p.newClient, p.newRect.left - p.oldRect.left, p.newRect.top - p.oldRect.top);
    }
    return true;
}

// The window takes its place in the Z order, its rectangles and its
// visibility.
void movePlace(Window& w, const WINDOWPOS& pos, UINT flags, Places& p)
{
    if (!(flags & SWP_NOZORDER)) {
        // Must be taken before linkWindow changes the order, or exposeReordered would find no
        // difference.
        p.siblingsAbove = siblingsAbove(w);
        if (pos.hwndInsertAfter == HWND_TOPMOST)
            w.exStyle |= WS_EX_TOPMOST;
        else if (pos.hwndInsertAfter == HWND_NOTOPMOST)
            w.exStyle &= ~WS_EX_TOPMOST;
        // A window cannot be linked in after itself; such a request leaves it where it is.
        if (pos.hwndInsertAfter != w.handle)
            linkWindow(w, pos.hwndInsertAfter);
    }
    w.rect = p.newRect;
    w.client = p.newClient;
    if (flags & SWP_SHOWWINDOW)
        w.style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW)
        w.style &= ~WS_VISIBLE;
}

// What the window left and where it now shows paint again, its device
// contexts follow it, and it is activated unless told not to be. False when
// the window went meanwhile.
bool redrawAndActivate(HWND handle, UINT flags, bool wasShowing, const Places& p)
{
    Window* w = findWindow(handle);
    // SWP_FRAMECHANGED counts as a new place because the client area may differ even when the
    // window's rectangle does not.
    bool placeChanged = !(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED);
    bool showing = IsWindowVisible(handle) != FALSE;
    if (!(flags & SWP_NOREDRAW)) {
        // movePlace has already changed the visibility and rectangles, so the earlier state comes
        // from wasShowing and p.oldRect. The old area goes to the parent to repaint when the
        // window was hidden or has changed place.
        if (wasShowing && (!showing || placeChanged))
            exposeParent(*w, p.oldRect);
        // A window that has just appeared or moved repaints whole, which already covers what a new
        // Z order uncovers of it; the finer test by siblings is for a change of order alone.
        if (showing && (!wasShowing || placeChanged))
            invalidateClient(handle, nullptr, Erase::Yes);
        else if (showing && !(flags & SWP_NOZORDER))
            exposeReordered(*w, p);
    }
    if (!findWindow(handle))
        return false;
    // Not subject to SWP_NOREDRAW: that flag holds back painting, but device contexts must still
    // match the new places.
    refreshWindowDcs(desktopWindow());

    // Uses the visibility up the whole parent chain, so a window under a hidden parent is not
    // activated even if its own style says visible.
    if (!(flags & SWP_NOACTIVATE) && showing)
        activate(handle, WA_ACTIVE);
    return findWindow(handle) != nullptr;
}

// WM_WINDOWPOSCHANGED tells where the window went, with the flags saying
// whether its client area moved or changed size.
void announcePlace(HWND handle, const WINDOWPOS& pos, UINT flags, const Places& p)
{
    UINT changedFlags = flags;
    if (width(p.newClient) == width(p.oldClient) && height(p.newClient) == height(p.oldClient))
        changedFlags |= SWP_NOCLIENTSIZE;
    if (p.newClient.left == p.oldClient.left && p.newClient.top == p.oldClient.top)
        changedFlags |= SWP_NOCLIENTMOVE;
    // Position and size come from the stored rectangle and not from pos, whose fields mean nothing
    // where SWP_NOMOVE or SWP_NOSIZE was set.
    WINDOWPOS changed { handle, pos.hwndInsertAfter, p.newRect.left, p.newRect.top, coord(width(p.newRect)),
        coord(height(p.newRect)), changedFlags };
    SendMessage(handle, WM_WINDOWPOSCHANGED, 0, pointerToLParam(&changed));
}

} // namespace

// The steps depend on their order: WM_WINDOWPOSCHANGING before anything is stored, rectangles
// before repainting, and WM_WINDOWPOSCHANGED once the window is in place. Returns FALSE for the
// desktop, an unknown handle or a window that goes before the announcement.
BOOL setWindowPos(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WindowSystem& ws = windowSystem();
    Window* w = findWindow(handle);
    if (!w || handle == ws.desktop)
        return FALSE;
    // Must be read before movePlace changes WS_VISIBLE; redrawAndActivate needs it to tell what
    // has appeared or gone.
    bool wasShowing = IsWindowVisible(handle) != FALSE;
    cx = std::max(0, cx);
    cy = std::max(0, cy);
    WINDOWPOS pos { handle, insertAfter, coord(x), coord(y), coord(cx), coord(cy), flags };
    pos.flags = systemFlags(*w, x, y, cx, cy, pos);
    SendMessage(handle, WM_WINDOWPOSCHANGING, 0, pointerToLParam(&pos));
    if (!findWindow(handle))
        return FALSE;
    // Read back from pos because the window procedure may have changed the flags, as it may the
    // place, size and hwndInsertAfter.
    flags = pos.flags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE);

    Places places;
    if (!newPlaces(handle, pos, flags, places))
        return FALSE;
    movePlace(*findWindow(handle), pos, flags, places);
    if (!redrawAndActivate(handle, flags, wasShowing, places))
        return FALSE;
    announcePlace(handle, pos, flags, places);

    // The window is hidden by now, and only then are activation and focus passed on. The
    // announcement may have destroyed it, hence the new lookup.
    if ((flags & SWP_HIDEWINDOW) && findWindow(handle)) {
        if (ws.active == handle)
            activateOtherWindow(handle);
        moveFocusFrom(handle);
    }
    return TRUE;
}

} // namespace platform::detail

// Reports the same constants that the frame calculations above use, so a program that adds up its
// own window sizes agrees with them. An index that is not listed gives 0.
int GetSystemMetrics(int index)
{
    platform::DeviceRect screen = platform::screenBounds();
    switch (index) {
    case SM_CXSCREEN:
        return screen.right;
    case SM_CYSCREEN:
        return screen.bottom;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return kScrollBar;
    case SM_CYCAPTION:
        return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return kDialogFrame;
    case SM_CXICON:
    case SM_CYICON:
        return kIcon;
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return kCursor;
    case SM_CYMENU:
        return kMenuBar;
    case SM_CXFULLSCREEN:
        return screen.right;
    case SM_CYFULLSCREEN:
        // The height left under a caption: on a screen 480 high, 460. No frame is taken off.
        return screen.bottom - kCaption;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_CXMIN:
    case SM_CXMINTRACK:
        return kMinTrackWidth;
    case SM_CYMIN:
    case SM_CYMINTRACK:
        return kMinTrackHeight;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kFrame;
    default:
        return 0;
    }
}

void AdjustWindowRect(RECT* rect, DWORD style, BOOL menu)
{
    AdjustWindowRectEx(rect, style, menu, 0);
}

// Grows a client rectangle to its window rectangle in place. With WS_CAPTION alone the frame is 1
// and the top 1 + 20 - 1 = 20, so (0, 0, 200, 100) becomes (-1, -20, 201, 101). Scroll bar styles
// add nothing here, unlike in defaultClientRect.
void AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return;
    RECT sizes = nonClientSizes(style, exStyle, menu ? MenuBar::Shown : MenuBar::None, ScrollBars::Left);
    *rect = platform::makeRect(rect->left - sizes.left, rect->top - sizes.top, rect->right + sizes.right,
        rect->bottom + sizes.bottom);
}

// The result starts at (0, 0) whatever the window's position, since it is in the window's own
// client coordinates. An unknown window gives an empty rectangle.
void GetClientRect(HWND window, RECT* rect)
{
    if (!rect)
        return;
    Window* w = findWindow(window);
    if (!w) {
        *rect = RECT {};
        return;
    }
    if (window == desktopWindow()) {
        *rect = platform::toRECT(platform::screenBounds());
        return;
    }
    *rect = platform::makeRect(0, 0, width(w->client), height(w->client));
}

void GetWindowRect(HWND window, RECT* rect)
{
    if (!rect)
        return;
    Window* w = findWindow(window);
    *rect = w ? windowRectOnScreen(*w) : RECT {};
}

// An unknown window leaves the point as it was, which a caller cannot tell from a client area at
// the screen's origin.
void ClientToScreen(HWND window, POINT* point)
{
    Window* w = findWindow(window);
    if (!w || !point)
        return;
    POINT origin = clientOriginOnScreen(*w);
    *point = POINT { coord(point->x + origin.x), coord(point->y + origin.y) };
}

void ScreenToClient(HWND window, POINT* point)
{
    Window* w = findWindow(window);
    if (!w || !point)
        return;
    POINT origin = clientOriginOnScreen(*w);
    *point = POINT { coord(point->x - origin.x), coord(point->y - origin.y) };
}

// A handle that finds no window counts as the screen, with origin (0, 0). From an origin of (104,
// 73) to one of (4, 23), the point (10, 10) becomes (110, 60).
void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    if (!points)
        return;
    POINT fromOrigin {};
    POINT toOrigin {};
    if (Window* w = findWindow(from))
        fromOrigin = clientOriginOnScreen(*w);
    if (Window* w = findWindow(to))
        toOrigin = clientOriginOnScreen(*w);
    for (UINT i = 0; i < count; ++i) {
        points[i].x = coord(points[i].x + fromOrigin.x - toOrigin.x);
        points[i].y = coord(points[i].y + fromOrigin.y - toOrigin.y);
    }
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return setWindowPos(window, insertAfter, x, y, cx, cy, flags);
}

BOOL MoveWindow(HWND window, int x, int y, int cx, int cy, BOOL repaint)
{
    // The 0 passed as insertAfter has no effect: SWP_NOZORDER keeps the order, and SWP_NOACTIVATE
    // keeps systemFlags from clearing that flag.
    return setWindowPos(window, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Without SWP_NOACTIVATE this also activates a top-level window that is showing and not yet
// active; a child is only raised. The zero place and size are ignored because of the flags.
BOOL BringWindowToTop(HWND window)
{
    return setWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

enum class NothingToDo { Never, WhenHidden, WhenVisible };

// What each ShowWindow command asks of SetWindowPos.
struct ShowRule {
    int command;
    UINT flags;
    UINT hiddenFlags; // added when the window was hidden
    UINT childFlags; // added for a child window
    int placeCommand; // SW_MINIMIZE, SW_MAXIMIZE or SW_RESTORE moves the window; 0 leaves it
    UINT placedFlags; // added when the window moved
    NothingToDo nothingToDo;
};

// Keeps place and size, for commands that only change visibility or find the window already where
// it should be.
constexpr UINT kInPlace = SWP_NOSIZE | SWP_NOMOVE;
// Both flags go together, since systemFlags raises a top-level window to the top whenever it may
// be activated.
constexpr UINT kQuiet = SWP_NOACTIVATE | SWP_NOZORDER;

// The flags of a row add up in showFlags. SW_RESTORE on a hidden, minimised top-level window gives
// SWP_SHOWWINDOW and SWP_FRAMECHANGED, so it is also activated; on a visible, minimised child it
// gives SWP_FRAMECHANGED with kQuiet, so order and activation stay as they are.
constexpr ShowRule kShowRules[] = {
    { SW_HIDE, SWP_HIDEWINDOW | kInPlace, 0, kQuiet, 0, 0, NothingToDo::WhenHidden },
    { SW_SHOWMINNOACTIVE, kQuiet | SWP_SHOWWINDOW | SWP_FRAMECHANGED, 0, 0, SW_MINIMIZE, 0, NothingToDo::Never },
    { SW_MINIMIZE, kQuiet | SWP_SHOWWINDOW | SWP_FRAMECHANGED, 0, 0, SW_MINIMIZE, 0, NothingToDo::Never },
    { SW_SHOWMINIMIZED, SWP_SHOWWINDOW | SWP_FRAMECHANGED, 0, 0, SW_MINIMIZE, 0, NothingToDo::Never },
    { SW_SHOWMAXIMIZED, SWP_SHOWWINDOW | SWP_FRAMECHANGED, 0, 0, SW_MAXIMIZE, 0, NothingToDo::Never },
    { SW_SHOWNA, SWP_NOACTIVATE | SWP_SHOWWINDOW | kInPlace, 0, SWP_NOZORDER, 0, 0, NothingToDo::Never },
    { SW_SHOW, SWP_SHOWWINDOW | kInPlace, 0, kQuiet, 0, 0, NothingToDo::WhenVisible },
    { SW_SHOWNOACTIVATE, kQuiet, SWP_SHOWWINDOW, kQuiet, SW_RESTORE, SWP_FRAMECHANGED, NothingToDo::Never },
    { SW_RESTORE, 0, SWP_SHOWWINDOW, kQuiet, SW_RESTORE, SWP_FRAMECHANGED, NothingToDo::Never },
    { SW_SHOWNORMAL, 0, SWP_SHOWWINDOW, kQuiet, SW_RESTORE, SWP_FRAMECHANGED, NothingToDo::Never },
};

const ShowRule* showRule(int command)
{
    for (const ShowRule& rule : kShowRules) {
        if (rule.command == command)
            return &rule;
    }
    return nullptr;
}

// The SetWindowPos flags and place of the command, or nullopt when there is
// nothing to do. Minimising, maximising and restoring set the window's styles
// on the way; one already in that state stays where it is.
std::optional<UINT> showFlags(HWND handle, const ShowRule& rule, bool wasVisible, bool child, RECT& place)
{
    // Must come before minMaximize, which changes the window's styles as soon as it is called.
    if ((rule.nothingToDo == NothingToDo::WhenHidden && !wasVisible)
        || (rule.nothingToDo == NothingToDo::WhenVisible && wasVisible))
        return std::nullopt;
    UINT flags = rule.flags;
    if (!wasVisible)
        flags |= rule.hiddenFlags;
    if (rule.placeCommand != 0) {
        if (minMaximize(handle, rule.placeCommand, &place)) {
            flags |= rule.placedFlags;
        } else {
            // The window is already in the wanted state. If it is visible nothing remains to be
            // done; if hidden, it still has to appear, at its present place. SW_SHOWNORMAL on a
            // hidden normal window ends here with SWP_SHOWWINDOW and kInPlace.
            if (wasVisible)
                return std::nullopt;
            flags |= kInPlace;
        }
    }
    if (child)
        flags |= rule.childFlags;
    return flags;
}

// WM_SHOWWINDOW, then the window shows or goes; under a hidden parent only its
// style changes. An overlapped window shown for the first time gets the
// WM_SIZE and WM_MOVE it was owed. What ShowWindow returns.
struct ShowRequest {
    bool show = false;
    BOOL wasVisible = FALSE;
    bool child = false; // as the window was when ShowWindow was called
    RECT place {};
    UINT flags = 0;
};

BOOL showOrHide(HWND handle, const ShowRequest& request)
{
    const bool show = request.show;
    const BOOL wasVisible = request.wasVisible;
    // Sent only when the visibility is to change, so minimising a visible window sends no
    // WM_SHOWWINDOW.
    if (show != (wasVisible != FALSE)) {
        SendMessage(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!findWindow(handle))
            return wasVisible;
    }
    Window* w = findWindow(handle);
    if (!w)
        return FALSE;
    Window* parent = findWindow(w->parent);
    if (request.child && parent && !IsWindowVisible(parent->handle)) {
        if (show)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~WS_VISIBLE;
    } else {
        const RECT& place = request.place;
        // HWND_TOP takes effect only where the rule's flags lack SWP_NOZORDER, and the place only
        // where they lack kInPlace.
        setWindowPos(
            handle, HWND_TOP, place.left, place.top, place.right - place.left, place.bottom - place.top, request.flags);
    }
    if ((w = findWindow(handle)) && w->needsSizeMessages && show) {
        // Cleared before the messages go out, so a handler that calls ShowWindow again does not
        // cause them to be sent twice.
        w->needsSizeMessages = false;
        sendSizeAndMove(handle);
    }
    return wasVisible;
}

} // namespace

// Returns whether the window's own WS_VISIBLE was set before the call, regardless of its parents.
// An unknown command changes nothing and returns the same.
BOOL ShowWindow(HWND handle, int command)
{
    Window* w = findWindow(handle);
    if (!w || handle == desktopWindow())
        return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    const ShowRule* rule = showRule(command);
    if (!rule)
        return wasVisible;
    ShowRequest request;
    request.show = command != SW_HIDE;
    request.wasVisible = wasVisible;
    request.child = isChild(*w);
    // The present rectangle is the starting value; minMaximize overwrites it only when the window
    // is to move.
    request.place = w->rect;
    std::optional<UINT> flags = showFlags(handle, *rule, wasVisible != FALSE, request.child, request.place);
    if (!flags)
        return wasVisible;
    request.flags = *flags;
    return showOrHide(handle, request);
}

// Every window up the parent chain must have WS_VISIBLE, the desktop included. A chain that ends
// without reaching the desktop counts as visible if all its windows do.
BOOL IsWindowVisible(HWND window)
{
    Window* w = findWindow(window);
    if (!w)
        return FALSE;
    for (; w; w = findWindow(w->parent)) {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        if (w->handle == desktopWindow())
            break;
    }
    return TRUE;
}

// Reads the style that minMaximize sets before setWindowPos runs, so a handler of
// WM_WINDOWPOSCHANGING already sees the new state while the rectangle is still the old one.
BOOL IsIconic(HWND window)
{
    Window* w = findWindow(window);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

// FALSE for a maximised window that has since been minimised, as that clears the style;
// restoreMaximized keeps the memory of it.
BOOL IsZoomed(HWND window)
{
    Window* w = findWindow(window);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

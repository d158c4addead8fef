/*
 * Turns pointer events at screen points into queued mouse messages or into actions on a window's
 * frame, with one MouseState shared throughout. A left press finds its window through targetAt,
 * then either takes the capture and posts a client message, or acts on the frame, where it may
 * start a drag. While a drag is tracked, moves and the left release go to the drag and skip hit
 * testing. Sending a message or activating a window runs that window's code, which can destroy it,
 * so handles are looked up again afterwards.
 */
#include "platform/user/mouse_input.h"

#include "platform/gdi/screen.h"
#include "platform/user/class_internal.h"
#include "platform/user/hit_test.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/menu.h"
#include "platform/user/window_input.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cstdlib>

using namespace platform::detail;
using platform::makeRect;
using platform::screenBounds;
using platform::toRECT;

namespace {

constexpr UINT kDoubleClickTime = 500;
constexpr int kDoubleClickDistance = 4;
constexpr int kWheelLines = 3;

// What the system does with a drag that began on a window's frame.
enum class Tracking { None, Move, Size, Box, Thumb };

// The hit code is kept beside the window so that a press on the caption and one in the client area
// do not pair up, however close they are.
struct LastPress {
    HWND window = 0;
    LRESULT hit = HTNOWHERE;
    DWORD time = 0;
    POINT point {};
    bool valid = false;
};

struct MouseState {
    HWND capture = 0;
    bool implicitCapture = false; // taken for a held button, given back at its release
    bool leftDown = false;
    bool rightDown = false;
    Tracking tracking = Tracking::None;
    HWND tracked = 0;
    LRESULT trackedHit = HTNOWHERE;
    // The screen point of the press, from which track() measures how far the pointer has gone.
    POINT grab {};
    RECT startRect {}; // the tracked window in its parent's client coordinates
    int thumbGrab = 0; // where along the thumb it was taken
    LastPress lastPress;
};

MouseState& mouse()
{
    static MouseState state;
    return state;
}

POINT point16(int x, int y)
{
    // Clamping comes before the narrowing: 40000 becomes 32767, where the cast alone would give
    // -25536.
    return POINT { static_cast<std::int16_t>(std::clamp(x, -32768, 32767)),
        static_cast<std::int16_t>(std::clamp(y, -32768, 32767)) };
}

LPARAM packPoint(POINT p)
{
    // The casts keep the sign bits, so a point left of or above the origin survives for a reader
    // that takes the halves as signed: -1 is packed as 0xFFFF.
    return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

WPARAM keyStates()
{
    MouseState& m = mouse();
    WPARAM keys = 0;
    if (m.leftDown)
        keys |= MK_LBUTTON;
    if (m.rightDown)
        keys |= MK_RBUTTON;
    // GetKeyState reports a held key in its top bit, which makes the value negative.
    if (GetKeyState(static_cast<int>(VK_SHIFT)) < 0)
        keys |= MK_SHIFT;
    if (GetKeyState(static_cast<int>(VK_CONTROL)) < 0)
        keys |= MK_CONTROL;
    return keys;
}

// The window that gets what the pointer does, with the part it is on. A
// window answering HTTRANSPARENT passes the point to its parent.
HWND targetAt(POINT point, LRESULT* hit)
{
    MouseState& m = mouse();
    // With a live capture the whole screen counts as the window's client area, and no WM_NCHITTEST
    // is sent.
    if (m.capture && findWindow(m.capture)) {
        *hit = HTCLIENT;
        return m.capture;
    }
    // Reached with no capture or with one whose window is gone; the stale handle is dropped here.
    m.capture = 0;
    HWND window = WindowFromPoint(point);
    while (window) {
        *hit = SendMessage(window, WM_NCHITTEST, 0, packPoint(point));
        // The window may have been destroyed while answering; the loop then stops and the check
        // below it returns 0.
        if (*hit != HTTRANSPARENT || !findWindow(window))
            break;
        // A transparent window that is top-level has no parent to ask, so the walk ends with no
        // target.
        Window* w = findWindow(window);
        window = w && isChild(*w) && w->parent != desktopWindow() ? w->parent : 0;
    }
    if (!findWindow(window))
        return 0;
    return window;
}

void setCursorFor(HWND window, LRESULT hit, UINT mouseMessage)
{
    if (!findWindow(window))
        return;
    SendMessage(window, WM_SETCURSOR, window, MAKELONG(static_cast<WORD>(hit), static_cast<WORD>(mouseMessage)));
}

POINT toClient(HWND window, POINT point)
{
    ScreenToClient(window, &point);
    return point;
}

void post(HWND window, UINT message, WPARAM wParam, POINT point)
{
    // The point goes in unchanged, so callers convert it to client coordinates first.
    postInput(MSG { window, message, wParam, packPoint(point), 0, {} });
}

// The outermost child with a caption on the way from the window to its
// top-level window: the window that a click brings forward among its siblings.
HWND captionedChild(HWND window)
{
    HWND found = 0;
    for (Window* w = findWindow(window); w && isChild(*w) && w->parent != desktopWindow(); w = findWindow(w->parent)) {
        // WS_CAPTION is two bits, and one of them alone is only a border, so the whole mask is
        // compared.
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            found = w->handle;
    }
    return found;
}

void bringForward(HWND window)
{
    HWND child = captionedChild(window);
    Window* w = findWindow(child);
    if (!w)
        return;
    Window* parent = findWindow(w->parent);
    // A child that is already first among its siblings is left alone, so repeated clicks do not
    // restack it.
    if (parent && !parent->children.empty() && parent->children.front() != child)
        BringWindowToTop(child);
}

// A press on the frame activates the window as a click in its client area
// would, and gives a child with a caption the focus, which gives it the
// active look.
void activateFromFrame(HWND window)
{
    HWND top = topLevelOf(window);
    if (top && top != windowSystem().active)
        activate(top, WA_CLICKACTIVE);
    bringForward(window);
    // Looked up only now, because activating and restacking may have destroyed the window.
    Window* w = findWindow(window);
    if (w && isChild(*w) && (w->style & WS_CAPTION) == WS_CAPTION) {
        HWND focus = GetFocus();
        // Focus that is already on the window or inside it stays there, so a press on the caption
        // does not take it from a control.
        if (focus != window && !IsChild(window, focus))
            SetFocus(window);
    }
}

bool isDoubleClick(HWND window, LRESULT hit, POINT point, DWORD time)
{
    const LastPress& last = mouse().lastPress;
    // The unsigned difference holds when the tick count wraps: presses at 0xFFFFFFF0 and 0x10 are
    // 32 ms apart. A gap of exactly 500 ms is too long, while a distance of exactly 4 pixels still
    // counts.
    return last.valid && last.window == window && last.hit == hit && time - last.time < kDoubleClickTime
        && std::abs(point.x - last.point.x) <= kDoubleClickDistance
        && std::abs(point.y - last.point.y) <= kDoubleClickDistance;
}

bool classTakesDoubleClicks(HWND window)
{
    Window* w = findWindow(window);
    return w && w->windowClass && (w->windowClass->style & CS_DBLCLKS);
}

// Gives the rectangle in the coordinates SetWindowPos takes for the same window: the parent's
// client area for a child, the screen for a top-level window. A drag can therefore add its offsets
// to it directly.
RECT rectInParent(HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    Window* w = findWindow(window);
    if (w && isChild(*w) && w->parent != desktopWindow()) {
        POINT corners[2] = { { static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top) },
            { static_cast<std::int16_t>(r.right), static_cast<std::int16_t>(r.bottom) } };
        MapWindowPoints(0, w->parent, corners, 2);
        r = makeRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    }
    return r;
}

bool isSizingHit(LRESULT hit)
{
    // Relies on the eight border and corner codes being consecutive, from HTLEFT (10) to
    // HTBOTTOMRIGHT (17).
    return hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
}

void beginTracking(HWND window, LRESULT hit, POINT point)
{
    MouseState& m = mouse();
    m.tracked = window;
    m.trackedHit = hit;
    m.grab = point;
    m.startRect = rectInParent(window);
    // A maximised window cannot be dragged by its caption: tracking stays None, so later moves are
    // routed as usual.
    if (hit == HTCAPTION)
        m.tracking = (GetWindowLong(window, GWL_STYLE) & WS_MAXIMIZE) ? Tracking::None : Tracking::Move;
    else if (isSizingHit(hit))
        m.tracking = Tracking::Size;
    else
        m.tracking = Tracking::Box;
}

// Keeps the pointer of a drag inside the client area of the window's parent,
// so that a moved window cannot be lost off its parent.
POINT clampToParent(HWND window, POINT point)
{
    Window* w = findWindow(window);
    if (!w)
        return point;
    RECT area = toRECT(screenBounds());
    if (isChild(*w) && w->parent != desktopWindow()) {
        GetClientRect(w->parent, &area);
        POINT corners[2] = { { static_cast<std::int16_t>(area.left), static_cast<std::int16_t>(area.top) },
            { static_cast<std::int16_t>(area.right), static_cast<std::int16_t>(area.bottom) } };
        MapWindowPoints(w->parent, 0, corners, 2);
        area = makeRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    }
    // An empty area would put the upper bound, right - 1, below the lower one, which std::clamp
    // does not allow.
    if (area.right <= area.left || area.bottom <= area.top)
        return point;
    return point16(std::clamp<int>(point.x, area.left, area.right - 1), std::clamp<int>(point.y, area.top, area.bottom - 1));
}

void trackThumb(POINT point, WPARAM code);

void track(POINT point)
{
    MouseState& m = mouse();
    HWND window = m.tracked;
    // The window can go away between two moves; the drag then ends without waiting for the
    // release.
    if (!findWindow(window)) {
        m.tracking = Tracking::None;
        return;
    }
    // Handled before the clamping to the parent, since trackThumb keeps the thumb within its track
    // itself.
    if (m.tracking == Tracking::Thumb) {
        trackThumb(point, SB_THUMBTRACK);
        return;
    }
    point = clampToParent(window, point);
    // Offsets count from the press and are added to the rectangle of that moment, so steps do not
    // build up errors: a window at 100, grabbed at 120 and dragged to 150, goes to 130.
    int dx = point.x - m.grab.x;
    int dy = point.y - m.grab.y;
    const RECT& s = m.startRect;
    if (m.tracking == Tracking::Move) {
        SetWindowPos(window, 0, s.left + dx, s.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // A pressed minimise or maximise box does nothing while the pointer moves; finishBox decides
    // at the release.
    if (m.tracking != Tracking::Size)
        return;
    MINMAXINFO limits = minMaxInfo(window);
    // At least 1, so that the edges cannot meet or cross even if the window reports a minimum of
    // 0.
    int minWidth = std::max<int>(1, limits.ptMinTrackSize.x);
    int minHeight = std::max<int>(1, limits.ptMinTrackSize.y);
    int left = s.left;
    int top = s.top;
    int right = s.right;
    int bottom = s.bottom;
    LRESULT hit = m.trackedHit;
    // The dragged edge stops at the minimum size and the opposite one stays put: with right at 300
    // and a minimum width of 100, left goes no further than 200. A corner moves one edge in each
    // direction.
    if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT)
        left = std::min(s.left + dx, s.right - minWidth);
    if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT)
        right = std::max(s.right + dx, s.left + minWidth);
    if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT)
        top = std::min(s.top + dy, s.bottom - minHeight);
    if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT)
        bottom = std::max(s.bottom + dy, s.top + minHeight);
    RECT r = makeRect(left, top, right, bottom);
    RECT now = rectInParent(window);
    // A step that changes nothing, as when an edge is held at its minimum, does not resize the
    // window again.
    if (EqualRect(&now, &r))
        return;
    SetWindowPos(window, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void finishBox(POINT point)
{
    MouseState& m = mouse();
    HWND window = m.tracked;
    // The release must be on the same box as the press, so sliding off it before letting go
    // cancels the command.
    if (!findWindow(window) || SendMessage(window, WM_NCHITTEST, 0, packPoint(point)) != m.trackedHit)
        return;
    LPARAM where = packPoint(point);
    if (m.trackedHit == HTMINBUTTON)
        PostMessage(window, WM_SYSCOMMAND, SC_MINIMIZE, where);
    else if (m.trackedHit == HTMAXBUTTON)
        PostMessage(window, WM_SYSCOMMAND, IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE, where);
}

// What a double click on the frame does.
void frameDoubleClick(HWND window, LRESULT hit, POINT point)
{
    LPARAM where = packPoint(point);
    DWORD style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
    // The order matters for a caption: a minimised window is restored even if it has a maximise
    // box. One that is not minimised and has no such box ignores the double click.
    if (hit == HTSYSMENU)
        PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, where);
    else if (hit == HTCAPTION && (style & WS_MINIMIZE))
        PostMessage(window, WM_SYSCOMMAND, SC_RESTORE, where);
    else if (hit == HTCAPTION && (style & WS_MAXIMIZEBOX))
        PostMessage(window, WM_SYSCOMMAND, (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, where);
}

// Along a window's scroll bar, in its client coordinates.
int alongBar(HWND window, LRESULT hit, POINT point)
{
    POINT p = toClient(window, point);
    return hit == HTVSCROLL ? p.y : p.x;
}

platform::ScrollBar barOf(LRESULT hit)
{
    return hit == HTVSCROLL ? platform::ScrollBar::Vertical : platform::ScrollBar::Horizontal;
}

UINT scrollMessage(LRESULT hit)
{
    return hit == HTVSCROLL ? WM_VSCROLL : WM_HSCROLL;
}

// A press on a scroll bar the window draws itself: the arrows scroll a line,
// the track beside the thumb a page, and the thumb is dragged.
void scrollBarPress(HWND window, LRESULT hit, POINT point)
{
    int along = alongBar(window, hit, point);
    platform::ScrollBarParts parts = platform::scrollBarParts(window, barOf(hit));
    // Equal ends mean that the bar has no thumb: the arrows still scroll, but a press on the track
    // is dropped.
    bool thumb = parts.thumbEnd > parts.thumbStart;
    WPARAM code = SB_LINEDOWN;
    if (along < parts.trackStart) {
        code = SB_LINEUP;
    } else if (along >= parts.trackEnd) {
        code = SB_LINEDOWN;
    } else if (thumb && along >= parts.thumbStart && along < parts.thumbEnd) {
        // The press itself scrolls nothing. thumbGrab keeps the thumb from jumping so that its
        // start meets the pointer, and the grab point and start rectangle are not needed because
        // track() passes thumb drags to trackThumb.
        MouseState& m = mouse();
        m.tracking = Tracking::Thumb;
        m.tracked = window;
        m.trackedHit = hit;
        m.thumbGrab = along - parts.thumbStart;
        return;
    } else if (!thumb) {
        return;
    } else {
        code = along < parts.thumbStart ? SB_PAGEUP : SB_PAGEDOWN;
    }
    PostMessage(window, scrollMessage(hit), code, 0);
    // One press makes one step; the end code is queued behind it so that the window sees them in
    // that order.
    PostMessage(window, scrollMessage(hit), SB_ENDSCROLL, 0);
}

// The position a dragged thumb stands for; the window scrolls as it moves
// (SB_THUMBTRACK) and settles where it is let go (SB_THUMBPOSITION).
void trackThumb(POINT point, WPARAM code)
{
    MouseState& m = mouse();
    HWND window = m.tracked;
    // Read afresh at each step, as the window may change its range or size while it scrolls.
    platform::ScrollBarParts parts = platform::scrollBarParts(window, barOf(m.trackedHit));
    platform::ScrollBarState s = platform::scrollBarState(window, barOf(m.trackedHit));
    int thumb = parts.thumbEnd - parts.thumbStart;
    int room = parts.trackEnd - parts.trackStart - thumb;
    if (thumb <= 0 || room <= 0 || s.maximum <= s.minimum)
        return;
    // How far the thumb's start lies into the room it can move in. With the pointer at 61, a grab
    // of 5 and the track from 16, start is 40; in a room of 80 and a range of 0 to 200 that is
    // position 100.
    int start = std::clamp(alongBar(window, m.trackedHit, point) - m.thumbGrab - parts.trackStart, 0, room);
    long long position = s.minimum + (static_cast<long long>(s.maximum) - s.minimum) * start / room;
    PostMessage(window, scrollMessage(m.trackedHit), code, MAKELONG(static_cast<WORD>(position), 0));
}

void pressLeft(POINT point)
{
    MouseState& m = mouse();
    LRESULT hit = HTNOWHERE;
    HWND window = targetAt(point, &hit);
    if (!window)
        return;
    // A refused press is not recorded in lastPress, so it cannot become the first half of a double
    // click.
    if (!platform::acceptsInput(window)) {
        MessageBeep(0);
        return;
    }
    DWORD time = GetTickCount();
    bool doubleClick = isDoubleClick(window, hit, point, time);
    // A double click uses up the pair, or three quick presses would count as two double clicks.
    m.lastPress = doubleClick ? LastPress {} : LastPress { window, hit, time, point, true };
    if (hit != HTCLIENT) {
        activateFromFrame(window);
        if (!findWindow(window))
            return;
        if (doubleClick) {
            frameDoubleClick(window, hit, point);
            return;
        }
        if (hit == HTVSCROLL || hit == HTHSCROLL) {
            scrollBarPress(window, hit, point);
            return;
        }
        // The window's menu bar or its system menu opens in the menu's own
        // loop when the window takes the command.
        if (hit == HTMENU || hit == HTSYSMENU) {
            // The hit code goes into the low bits of the command, which tells the menu bar from
            // the system menu.
            PostMessage(window, WM_SYSCOMMAND, SC_MOUSEMENU | static_cast<WPARAM>(hit), packPoint(point));
            return;
        }
        if (hit == HTCAPTION || isSizingHit(hit) || hit == HTMINBUTTON || hit == HTMAXBUTTON)
            beginTracking(window, hit, point);
        return;
    }
    bringForward(window);
    if (!findWindow(window))
        return;
    // A capture that is already held is kept, and only one taken here is marked to be given back
    // at the release.
    if (!m.capture) {
        m.capture = window;
        m.implicitCapture = true;
    }
    // A class without CS_DBLCLKS gets the second press as another WM_LBUTTONDOWN.
    UINT message = doubleClick && classTakesDoubleClicks(window) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    post(window, message, keyStates(), toClient(window, point));
}

void releaseLeft(POINT point)
{
    MouseState& m = mouse();
    if (m.tracking != Tracking::None) {
        if (m.tracking == Tracking::Box)
            finishBox(point);
        // The final position is posted before the end code, and both need tracked and trackedHit,
        // so the drag is cleared only after them.
        if (m.tracking == Tracking::Thumb && findWindow(m.tracked)) {
            trackThumb(point, SB_THUMBPOSITION);
            PostMessage(m.tracked, scrollMessage(m.trackedHit), SB_ENDSCROLL, 0);
        }
        m.tracking = Tracking::None;
        m.tracked = 0;
        return;
    }
    LRESULT hit = HTNOWHERE;
    // Found before the capture is given back, so the window that was pressed gets its WM_LBUTTONUP
    // even if the pointer has left it.
    HWND window = targetAt(point, &hit);
    if (m.implicitCapture) {
        m.capture = 0;
        m.implicitCapture = false;
    }
    if (window && hit == HTCLIENT && platform::acceptsInput(window))
        post(window, WM_LBUTTONUP, keyStates(), toClient(window, point));
}

} // namespace

HWND SetCapture(HWND window)
{
    MouseState& m = mouse();
    HWND previous = m.capture;
    // A handle that names no window takes the capture away instead of leaving the old one in
    // place.
    m.capture = findWindow(window) ? window : 0;
    // Marks the capture as the program's own, so that a button's release does not end it, even if
    // it replaces one taken by the press.
    m.implicitCapture = false;
    return previous;
}

void ReleaseCapture()
{
    mouse().capture = 0;
    mouse().implicitCapture = false;
}

HWND GetCapture()
{
    MouseState& m = mouse();
    if (m.capture && !findWindow(m.capture))
        m.capture = 0;
    return m.capture;
}

UINT GetDoubleClickTime()
{
    return kDoubleClickTime;
}

namespace platform {

void mouseMoved(POINT point)
{
    MouseState& m = mouse();
    if (m.tracking != Tracking::None) {
        track(point);
        return;
    }
    LRESULT hit = HTNOWHERE;
    HWND window = targetAt(point, &hit);
    if (!window || !acceptsInput(window))
        return;
    // Sent at once, ahead of the queued move, and its handler may destroy the window, hence the
    // second lookup.
    setCursorFor(window, hit, WM_MOUSEMOVE);
    if (hit == HTCLIENT && findWindow(window))
        post(window, WM_MOUSEMOVE, keyStates(), toClient(window, point));
}

void mouseButton(MouseButton button, ButtonAction action, POINT point)
{
    MouseState& m = mouse();
    if (button == MouseButton::Left) {
        // Set before routing, so that keyStates() includes MK_LBUTTON in the press message and
        // leaves it out of the release.
        m.leftDown = action == ButtonAction::Press;
        if (action == ButtonAction::Press)
            pressLeft(point);
        else
            releaseLeft(point);
        return;
    }
    m.rightDown = action == ButtonAction::Press;
    // The right button takes no capture, so without one its release goes to whatever window is
    // then under the pointer. On a frame it does nothing.
    LRESULT hit = HTNOWHERE;
    HWND window = targetAt(point, &hit);
    if (window && hit == HTCLIENT && acceptsInput(window))
        post(window, action == ButtonAction::Press ? WM_RBUTTONDOWN : WM_RBUTTONUP, keyStates(), toClient(window, point));
}

void mouseWheel(int notches, POINT point)
{
    if (notches == 0)
        return;
    // The wheel goes by the window under the pointer even while another one holds the capture.
    HWND window = WindowFromPoint(point);
    while (window && !(GetWindowLong(window, GWL_STYLE) & WS_VSCROLL))
        window = GetParent(window);
    if (!window || !acceptsInput(window))
        return;
    WPARAM code = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
    // One call counts at most 100 notches, which is 300 line messages, so a huge value cannot
    // flood the queue.
    int lines = std::min(std::abs(notches), 100) * kWheelLines;
    for (int i = 0; i < lines; ++i)
        PostMessage(window, WM_VSCROLL, code, 0);
    PostMessage(window, WM_VSCROLL, SB_ENDSCROLL, 0);
}

void cancelMouse()
{
    MouseState& m = mouse();
    m.tracking = Tracking::None;
    m.tracked = 0;
    if (m.capture && findWindow(m.capture))
        SendMessage(m.capture, WM_CANCELMODE, 0, 0);
    // Cleared whatever the window did with the capture while handling WM_CANCELMODE.
    m.capture = 0;
    m.implicitCapture = false;
    // The releases may not arrive after this, and keyStates() would go on reporting the buttons as
    // held.
    m.leftDown = false;
    m.rightDown = false;
}

} // namespace platform

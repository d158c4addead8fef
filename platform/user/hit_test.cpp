/*
 * Finds the window under a point by walking the shared window records, names the part of a window
 * a point is on, and picks the cursor for such a part. The searches take the first match in a
 * window's child list, so the order of that list decides between overlapping windows. Hit testing
 * works in coordinates relative to the window's top left corner and depends on the order of its
 * tests, since later ones assume that the client area and border are already ruled out.
 */
#include "platform/user/hit_test.h"

#include "platform/user/class_internal.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window_internal.h"

using namespace platform::detail;

namespace {

using platform::kCaptionRows;
constexpr int kBoxWidth = platform::kCaptionBoxWidth;
constexpr int kScrollWidth = platform::kScrollBarWidth;
// How far from a corner the sizing border turns into the corner's: the
// caption's height, as the real system measured it.
constexpr int kCornerReach = 20;

// Looks at the window's own bit only; a search from the top down has to test each ancestor on its
// way.
bool shows(const Window& w)
{
    return (w.style & WS_VISIBLE) != 0;
}

// Right and bottom edges are outside: a rectangle from 0 to 10 holds 9 but not 10, so adjoining
// windows never both claim a point.
bool holds(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Descends from a window the point is in to its deepest child holding it.
HWND deepest(HWND handle, POINT screen)
{
    for (;;) {
        Window* w = findWindow(handle);
        if (!w || (w->style & WS_MINIMIZE))
            return handle;
        // Moves the client rectangle to its place on the screen. A point on the frame, caption or
        // scroll bars fails the test below and belongs to this window, not to a child.
        POINT origin = clientOriginOnScreen(*w);
        RECT client = w->client;
        OffsetRect(&client, origin.x - w->client.left, origin.y - w->client.top);
        if (!holds(client, screen))
            return handle;
        HWND next = 0;
        for (HWND child : w->children) {
            Window* c = findWindow(child);
            if (c && shows(*c) && !(c->style & WS_DISABLED) && holds(windowRectOnScreen(*c), screen)) {
                next = child;
                break;
            }
        }
        if (next == 0)
            return handle;
        handle = next;
    }
}

// Takes a point relative to the window and answers HTNOWHERE when it is off the border. In a 200
// by 100 window with a frame of 4, (10, 2) is on the top edge within 20 of the left side and gives
// HTTOPLEFT, while (2, 50) gives HTLEFT.
LRESULT borderHit(POINT p, int width, int height, int frame)
{
    bool left = p.x < frame;
    bool right = p.x >= width - frame;
    bool top = p.y < frame;
    bool bottom = p.y >= height - frame;
    if (!left && !right && !top && !bottom)
        return HTNOWHERE;
    bool nearLeft = p.x < kCornerReach;
    bool nearRight = p.x >= width - kCornerReach;
    bool nearTop = p.y < kCornerReach;
    bool nearBottom = p.y >= height - kCornerReach;
    if (top || bottom) {
        if (nearLeft)
            return top ? HTTOPLEFT : HTBOTTOMLEFT;
        if (nearRight)
            return top ? HTTOPRIGHT : HTBOTTOMRIGHT;
        return top ? HTTOP : HTBOTTOM;
    }
    // Neither top nor bottom holds from here on, so the point is on the left or right edge and
    // testing left alone tells which.
    if (nearTop)
        return left ? HTTOPLEFT : HTTOPRIGHT;
    if (nearBottom)
        return left ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
    return left ? HTLEFT : HTRIGHT;
}

LRESULT captionHit(const Window& w, POINT p, int width, int frame)
{
    if (w.style & WS_SYSMENU) {
        if (p.x < frame + kBoxWidth)
            return HTSYSMENU;
        // The boxes share their bits with WS_GROUP and WS_TABSTOP, so only a
        // window with a system menu has them, as the painting assumes.
        int right = width - frame;
        // Goes from the right edge inwards, maximise box first. A missing box takes no room, so a
        // lone minimise box sits at the edge. The extra 1 is a gap between the boxes, which counts
        // as caption.
        for (DWORD box : { WS_MAXIMIZEBOX, WS_MINIMIZEBOX }) {
            if (!(w.style & box))
                continue;
            if (p.x >= right - kBoxWidth && p.x < right)
                return box == WS_MAXIMIZEBOX ? HTMAXBUTTON : HTMINBUTTON;
            right -= kBoxWidth + 1;
        }
    }
    return HTCAPTION;
}

// Opposite corners share a diagonal arrow. Null tells the caller that the code is not a sizing
// one.
LPCSTR sizingCursor(LRESULT hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
        return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return IDC_SIZENESW;
    default:
        return nullptr;
    }
}

} // namespace

HWND WindowFromPoint(POINT point)
{
    Window* desktop = findWindow(desktopWindow());
    if (!desktop)
        return 0;
    // The first visible window holding the point ends the search. A disabled top-level window is
    // still found, unlike a disabled child.
    for (HWND top : desktop->children) {
        Window* w = findWindow(top);
        if (w && shows(*w) && holds(windowRectOnScreen(*w), point))
            return deepest(top, point);
    }
    return 0;
}

// Looks at direct children only, hidden and disabled ones included, and gives the parent when none
// holds the point.
HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    Window* w = findWindow(parent);
    if (!w)
        return 0;
    RECT client {};
    GetClientRect(parent, &client);
    if (!holds(client, point) && parent != desktopWindow())
        return 0;
    POINT origin = clientOriginOnScreen(*w);
    POINT screen { static_cast<std::int16_t>(point.x + origin.x), static_cast<std::int16_t>(point.y + origin.y) };
    for (HWND child : w->children) {
        Window* c = findWindow(child);
        if (c && holds(windowRectOnScreen(*c), screen))
            return child;
    }
    return parent;
}

namespace platform {

LRESULT defaultHitTest(HWND window, POINT point)
{
    Window* w = findWindow(window);
    if (!w)
        return HTNOWHERE;
    RECT outer = windowRectOnScreen(*w);
    if (!holds(outer, point))
        return HTNOWHERE;
    if (w->style & WS_MINIMIZE)
        return HTCAPTION;
    POINT p { static_cast<std::int16_t>(point.x - outer.left), static_cast<std::int16_t>(point.y - outer.top) };
    // Both rectangles share an origin, so subtracting the window's corner gives the client area in
    // the same terms as p.
    RECT client = makeRect(w->client.left - w->rect.left, w->client.top - w->rect.top,
        w->client.right - w->rect.left, w->client.bottom - w->rect.top);
    if (holds(client, p))
        return HTCLIENT;
    int width = w->rect.right - w->rect.left;
    int height = w->rect.bottom - w->rect.top;
    // The left side shows the bare frame width: the top may also hold caption and menu, the right
    // and bottom scroll bars.
    int frame = client.left;
    // A maximised window has no border to drag, so its frame is left to the tests below.
    if (frame > 0 && !(w->style & WS_MAXIMIZE)) {
        LRESULT border = borderHit(p, width, height, frame);
        if (border != HTNOWHERE)
            return (w->style & WS_THICKFRAME) ? border : HTBORDER;
    }
    bool caption = (w->style & WS_CAPTION) == WS_CAPTION;
    if (caption && p.y >= frame && p.y < frame + kCaptionRows)
        return captionHit(*w, p, width, frame);
    // Under a caption the menu starts one row further down; that row between them gives HTNOWHERE.
    if (menuBarOf(*w) == MenuBar::Shown && p.y < client.top && p.y >= (caption ? frame + kCaptionRows + 1 : frame))
        return HTMENU;
    if ((w->style & WS_VSCROLL) && p.x >= client.right && p.x <= client.right + kScrollWidth && p.y >= client.top
        && p.y < client.bottom)
        return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && p.y >= client.bottom && p.y <= client.bottom + kScrollWidth && p.x >= client.left
        && p.x < client.right)
        return HTHSCROLL;
    // The corner where both bars meet, which neither bar's test covers.
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL) && p.x >= client.right && p.y >= client.bottom)
        return HTSIZE;
    return HTNOWHERE;
}

LRESULT defaultSetCursor(HWND window, WPARAM cursorWindow, LPARAM lParam)
{
    Window* w = findWindow(window);
    if (!w)
        return FALSE;
    if (isChild(*w) && w->parent != desktopWindow()) {
        // The request climbs to the outermost parent first. With default handling, a parent
        // answers FALSE for a client hit, so the child goes on to set its own cursor, but settles
        // a hit on any other part except HTERROR.
        if (SendMessage(w->parent, WM_SETCURSOR, cursorWindow, lParam))
            return TRUE;
        // The parent's handler may have destroyed this window, so the earlier pointer cannot be
        // used again.
        if (!(w = findWindow(window)))
            return FALSE;
    }
    // The signed cast brings back negative codes: a low word of 0xFFFE becomes -2, HTERROR.
    auto hit = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lParam)));
    if (hit == HTCLIENT) {
        // Only the window under the cursor sets its class's cursor, not its
        // parents on the way.
        if (static_cast<HWND>(cursorWindow) != window)
            return FALSE;
        if (w->windowClass && w->windowClass->cursor) {
            SetCursor(w->windowClass->cursor);
            return TRUE;
        }
        return FALSE;
    }
    if (hit == HTERROR)
        return FALSE;
    // The code is that of the window under the cursor, which may be a child
    // of this one: only thick frames answer with sizing codes.
    if (LPCSTR arrows = sizingCursor(hit)) {
        SetCursor(LoadCursor(0, arrows));
        return TRUE;
    }
    SetCursor(LoadCursor(0, IDC_ARROW));
    return TRUE;
}

} // namespace platform

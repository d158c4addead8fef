/*
 * Answers the messages that a window procedure leaves to the system. DefWindowProc finds the
 * window's record and a switch either answers the message on the spot or hands it to a handler
 * above. Several handlers send further messages, which may run program code that destroys the
 * window; those that need the record afterwards look it up again. So one message can lead to
 * others: WM_SYSCOMMAND to WM_CLOSE, and WM_WINDOWPOSCHANGED to WM_MOVE and WM_SIZE.
 */
#include "platform/user/window_defproc.h"

#include "platform/user/class_internal.h"
#include "platform/gdi/gdi.h"
#include "platform/user/hit_test.h"
#include "platform/user/keyboard_tracking.h"
#include "platform/user/menu.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <cstring>

using namespace platform::detail;

namespace {

// A window's text is read no further than this, whatever the pointer leads to.
constexpr std::size_t kMaxWindowText = 0xFFFF;

// Null gives an empty string. Otherwise the copy ends at the first zero byte or at the limit,
// whichever comes first.
std::string windowText(const char* text)
{
    return text ? std::string(text, strnlen(text, kMaxWindowText)) : std::string();
}

LRESULT onNcCreate(Window& w, LPARAM lParam)
{
    const auto* create = platform::lParamTo<CREATESTRUCT>(lParam);
    // A resource number can stand where the pointer should be; it is no address to read from, so
    // the text then stays as it was.
    if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName))
        w.text = windowText(create->lpszName);
    // Zero here would make the creation of the window fail.
    return TRUE;
}

LRESULT onNcCalcSize(Window& w, LPARAM lParam)
{
    // With wParam TRUE the first rectangle of NCCALCSIZE_PARAMS, else a RECT:
    // either way a RECT comes first.
    auto* rect = platform::lParamTo<RECT>(lParam);
    // The rectangle goes both ways: it comes in as the window's and leaves as its client area.
    if (rect)
        *rect = defaultClientRect(w.style, w.exStyle, menuBarOf(w), *rect);
    return 0;
}

// WS_CAPTION is made of two style bits, so the test compares the whole mask; a window with just a
// border has one of them and no caption to redraw.
LRESULT onSetText(Window& w, LPARAM lParam)
{
    w.text = windowText(platform::lParamTo<const char>(lParam));
    // The caption shows the new title at once.
    if ((w.style & WS_CAPTION) == WS_CAPTION)
        platform::paintWindowFrame(w.handle);
    return TRUE;
}

LRESULT onGetText(const Window& w, WPARAM size, LPARAM lParam)
{
    char* buffer = platform::lParamTo<char>(lParam);
    // A size of 0 has to leave here, since size - 1u below would wrap round to a huge length.
    if (!buffer || size == 0)
        return 0;
    // The size counts the closing zero. For the text "Window" and size 5 the length is min(6, 4) =
    // 4: "Wind" is copied, the zero goes to buffer[4], and 4 is returned.
    std::size_t length = std::min<std::size_t>(w.text.size(), size - 1u);
    std::memcpy(buffer, w.text.data(), length);
    buffer[length] = '\0';
    return static_cast<LRESULT>(length);
}

LRESULT onEraseBackground(const Window& w, HDC dc)
{
    // Without a class brush the answer is 0, not erased, which BeginPaint passes on to the program
    // as fErase TRUE.
    HBRUSH brush = w.windowClass ? w.windowClass->background : 0;
    if (brush == 0)
        return 0;
    RECT box {};
    // The clip box keeps the fill to what the context can show, which under BeginPaint is no more
    // than the update rectangle.
    GetClipBox(dc, &box);
    FillRect(dc, &box, brush);
    return 1;
}

// Draws nothing of its own, but BeginPaint empties the update region and has the background
// erased. Without that the window would still count as needing paint and get WM_PAINT again.
LRESULT onPaint(HWND window)
{
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    return 0;
}

LRESULT onWindowPosChanging(HWND window, LPARAM lParam)
{
    auto* pos = platform::lParamTo<WINDOWPOS>(lParam);
    Window* w = findWindow(window);
    if (!pos || !w || (pos->flags & SWP_NOSIZE))
        return 0;
    // A popup or child without a sizing frame may take any size; overlapped windows and those with
    // a sizing frame are held to the limits.
    if (!(w->style & WS_THICKFRAME) && (w->style & (WS_POPUP | WS_CHILD)))
        return 0;
    MINMAXINFO info = minMaxInfo(window);
    // The limits come from WM_GETMINMAXINFO, and its handler may have destroyed the window.
    if (!(w = findWindow(window)))
        return 0;
    // The maximum is applied first, so the minimum wins if the two conflict: with a maximum of 80
    // and a minimum of 100, a width of 90 becomes 80 and then 100. A minimised window skips the
    // minimum, as an icon is smaller.
    pos->cx = std::min(pos->cx, info.ptMaxTrackSize.x);
    pos->cy = std::min(pos->cy, info.ptMaxTrackSize.y);
    if (!(w->style & WS_MINIMIZE)) {
        pos->cx = std::max(pos->cx, info.ptMinTrackSize.x);
        pos->cy = std::max(pos->cy, info.ptMinTrackSize.y);
    }
    return 0;
}

// WM_MOVE and WM_SIZE are derived here, so a procedure that keeps WM_WINDOWPOSCHANGED to itself
// does not get them from this path.
LRESULT onWindowPosChanged(HWND window, LPARAM lParam)
{
    const auto* pos = platform::lParamTo<WINDOWPOS>(lParam);
    Window* w = findWindow(window);
    if (!pos || !w)
        return 0;
    // Each coordinate is cut to 16 bits before packing: a left of -8 travels as 0xFFF8 and leaves
    // the other half alone.
    if (!(pos->flags & SWP_NOCLIENTMOVE))
        SendMessage(window, WM_MOVE, 0, MAKELONG(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
    // The WM_MOVE handler may have destroyed the window.
    if (!(w = findWindow(window)))
        return 0;
    if (!(pos->flags & SWP_NOCLIENTSIZE)) {
        // Minimised is tested first, so a window with both style bits reports SIZE_MINIMIZED.
        WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessage(window, WM_SIZE, kind,
            MAKELONG(static_cast<WORD>(w->client.right - w->client.left),
                static_cast<WORD>(w->client.bottom - w->client.top)));
    }
    return 0;
}

LRESULT onSysCommand(HWND window, WPARAM command, LPARAM lParam)
{
    // A disabled window takes no commands from its system menu.
    if (!IsWindowEnabled(window))
        return 0;
    // The low four bits can carry extra detail, such as the edge being dragged, and are masked
    // off: 0xF012 is handled as SC_MOVE, 0xF010. The menu call below still gets the whole command.
    switch (command & 0xFFF0) {
    case SC_CLOSE:
        // Sent as a message rather than destroying the window here, so that the program can ask
        // the user or refuse.
        SendMessage(window, WM_CLOSE, 0, 0);
        break;
    case SC_MINIMIZE:
        ShowWindow(window, SW_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        ShowWindow(window, SW_MAXIMIZE);
        break;
    case SC_RESTORE:
        ShowWindow(window, SW_RESTORE);
        break;
    case SC_KEYMENU:
    case SC_MOUSEMENU:
        return platform::menuSysCommand(window, command, lParam);
    case SC_MOVE:
        // FIXME: with the mouse too, after the menu's click.
        platform::trackWithKeys(window, platform::KeyTracking::Move);
        break;
    case SC_SIZE:
        // A window without a sizing frame ignores the command.
        if (GetWindowLong(window, GWL_STYLE) & WS_THICKFRAME)
            platform::trackWithKeys(window, platform::KeyTracking::Size);
        break;
    default:
        break;
    }
    return 0;
}

// A child asks its parent first, and a parent that passes the message here asks its own in turn,
// so the question climbs to the top-level window. The first nonzero answer holds; after a zero the
// child decides by the hit-test code in the low word.
LRESULT onMouseActivate(const Window& w, WPARAM wParam, LPARAM lParam)
{
    if (isChild(w)) {
        if (LRESULT answer = SendMessage(w.parent, WM_MOUSEACTIVATE, wParam, lParam))
            return answer;
    }
    return LOWORD(static_cast<DWORD>(lParam)) == HTCAPTION ? MA_NOACTIVATE : MA_ACTIVATE;
}

// The colours set on the context serve the control's text, and the returned brush its background.
// The high word of lParam tells the kind of control.
LRESULT onCtlColor(HDC dc, LPARAM lParam)
{
    if (HIWORD(static_cast<DWORD>(lParam)) == CTLCOLOR_SCROLLBAR) {
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, RGB(0, 0, 0));
        return static_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
    }
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    return static_cast<LRESULT>(platform::sysColorBrush(COLOR_WINDOW));
}

} // namespace

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = findWindow(window);
    if (!w)
        return 0;
    // Holds until whichever return below is taken, then puts the earlier value back, so a nested
    // call does not clear the flag for the outer one.
    FrameFlag flag(&DeliveryFrame::inDefWindowProc);
    switch (message) {
    case WM_NCCREATE:
        return onNcCreate(*w, lParam);
    case WM_NCCALCSIZE:
        return onNcCalcSize(*w, lParam);
    case WM_SETTEXT:
        return onSetText(*w, lParam);
    case WM_GETTEXT:
        return onGetText(*w, wParam, lParam);
    case WM_GETTEXTLENGTH:
        // Leaves out the closing zero, so a buffer for WM_GETTEXT needs one byte more.
        return static_cast<LRESULT>(w->text.size());
    case WM_PAINT:
        return onPaint(window);
    case WM_ERASEBKGND:
        // A minimised window shows its icon look in place of the class background; the 1 reports
        // the erasing as done.
        if (w->style & WS_MINIMIZE) {
            platform::paintIconLook(window, static_cast<HDC>(wParam));
            return 1;
        }
        return onEraseBackground(*w, wParam);
    case WM_ICONERASEBKGND:
        return onEraseBackground(*w, wParam);
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        return onSysCommand(window, wParam, lParam);
    case WM_WINDOWPOSCHANGING:
        return onWindowPosChanging(window, lParam);
    case WM_WINDOWPOSCHANGED:
        return onWindowPosChanged(window, lParam);
    case WM_MOUSEACTIVATE:
        return onMouseActivate(*w, wParam, lParam);
    case WM_NCHITTEST:
        return platform::defaultHitTest(window, MAKEPOINT(lParam));
    case WM_SETCURSOR:
        return platform::defaultSetCursor(window, wParam, lParam);
    case WM_ACTIVATE:
        // This is how a newly activated window gets the focus by default. activate() has already
        // recorded it as active, so SetFocus does not activate it a second time.
        if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE))
            SetFocus(window);
        return 0;
    case WM_NCACTIVATE:
        // The caption takes the active or the inactive colours.
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            platform::paintWindowFrame(window);
        return TRUE;
    case WM_NCPAINT:
        platform::paintWindowFrame(window);
        return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        platform::menuKey(window, message, wParam, lParam);
        return 0;
    case WM_CTLCOLOR:
        return onCtlColor(wParam, lParam);
    // Zero would refuse: the icon would not open, or the session would not end.
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
        return TRUE;
    default:
        return 0;
    }
}

// Calls the procedure directly, without going through SendMessage; a null procedure answers 0.
LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

#include "platform/controls/static_control.h"

#include "platform/gdi/gdi.h"
#include "platform/user/window.h"

#include <array>

namespace {

// The window's extra bytes: the font, then the icon. Kept there, not in the
// window record's class-state slot, because the system's own API exposes them
// (cbWndExtra of the class, GetWindowWord).
constexpr int kFontOffset = 0;

DWORD staticType(HWND window)
{
    return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)) & SS_TYPEMASK;
}

// Painting, one function per kind as the style names it.
// FIXME: SS_ICON draws no icon.

// How each text style lays its text out: SS_LEFT, SS_CENTER and SS_RIGHT
// break it between words, SS_SIMPLE and SS_LEFTNOWORDWRAP keep it on lines.
UINT textFormat(DWORD style)
{
    UINT format = 0;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        format = DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        format = DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_SIMPLE:
        format = DT_LEFT | DT_SINGLELINE;
        break;
    case SS_LEFTNOWORDWRAP:
        format = DT_LEFT;
        break;
    default:
        format = DT_LEFT | DT_WORDBREAK;
        break;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    return format;
}

void paintText(HWND window, HDC dc)
{
    RECT r {};
    GetClientRect(window, &r);
    platform::DcStateSaver saver(dc);
    if (HFONT font = GetWindowWord(window, kFontOffset))
        SelectObject(dc, font);
    // The parent's answer sets the colours of the text and its background.
    auto brush = static_cast<HBRUSH>(
        SendMessage(GetParent(window), WM_CTLCOLOR, dc, MAKELONG(window, CTLCOLOR_STATIC)));
    FillRect(dc, &r, brush != 0 ? brush : platform::sysColorBrush(COLOR_WINDOW));
    if (!IsWindowEnabled(window))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    char text[1024];
    int length = GetWindowText(window, text, sizeof text);
    if (length > 0)
        DrawText(dc, text, length, &r, textFormat(static_cast<DWORD>(GetWindowLong(window, GWL_STYLE))));
}

template <int kColor>
void paintRect(HWND window, HDC dc)
{
    RECT r {};
    GetClientRect(window, &r);
    FillRect(dc, &r, platform::sysColorBrush(kColor));
}

template <int kColor>
void paintFrame(HWND window, HDC dc)
{
    RECT r {};
    GetClientRect(window, &r);
    FrameRect(dc, &r, platform::sysColorBrush(kColor));
}

void paintNothing(HWND, HDC)
{
}

using Painter = void (*)(HWND, HDC);
// The black, gray and white of these styles are the window frame, desktop and
// window colours of the colour scheme.
constexpr std::array<Painter, 13> kPainters = {
    paintText, // SS_LEFT
    paintText, // SS_CENTER
    paintText, // SS_RIGHT
    paintNothing, // SS_ICON
    paintRect<COLOR_WINDOWFRAME>, // SS_BLACKRECT
    paintRect<COLOR_BACKGROUND>, // SS_GRAYRECT
    paintRect<COLOR_WINDOW>, // SS_WHITERECT
    paintFrame<COLOR_WINDOWFRAME>, // SS_BLACKFRAME
    paintFrame<COLOR_BACKGROUND>, // SS_GRAYFRAME
    paintFrame<COLOR_WINDOW>, // SS_WHITEFRAME
    paintNothing, // SS_USERITEM
    paintText, // SS_SIMPLE
    paintText, // SS_LEFTNOWORDWRAP
};

LRESULT onPaint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    DWORD type = staticType(window);
    if (dc && type < kPainters.size())
        kPainters[type](window, dc);
    EndPaint(window, &paint);
    return 0;
}

} // namespace

namespace platform {

LRESULT staticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return staticType(window) < kPainters.size() ? 0 : -1;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return onPaint(window);
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_SETTEXT: {
        LRESULT result = DefWindowProc(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, FALSE);
        return result;
    }
    case WM_SETFONT:
        SetWindowWord(window, kFontOffset, wParam);
        if (lParam)
            InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return GetWindowWord(window, kFontOffset);
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace platform

// Which window lies under a point of the screen, and what part of a window a
// point is on (WM_NCHITTEST), with the cursor each part shows (WM_SETCURSOR).
#pragma once

#include "platform/gdi/types.h"
#include "platform/types.h"

// WM_NCHITTEST answers; HTCLIENT and HTCAPTION are with the messages.
inline constexpr LRESULT HTERROR = -2;
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTSYSMENU = 3;
inline constexpr LRESULT HTSIZE = 4;
inline constexpr LRESULT HTGROWBOX = HTSIZE;
inline constexpr LRESULT HTMENU = 5;
inline constexpr LRESULT HTHSCROLL = 6;
inline constexpr LRESULT HTVSCROLL = 7;
inline constexpr LRESULT HTMINBUTTON = 8;
inline constexpr LRESULT HTREDUCE = HTMINBUTTON;
inline constexpr LRESULT HTMAXBUTTON = 9;
inline constexpr LRESULT HTZOOM = HTMAXBUTTON;
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr LRESULT HTBORDER = 18;

// The deepest visible window under the point (screen coordinates): a
// top-level window in Z order, then its children in theirs. Disabled children
// are passed over, as the real call passes them, for a sibling below or the
// parent; 0 over the bare
// desktop.
HWND WindowFromPoint(POINT point);
// The child of `parent` (or `parent` itself) whose window rectangle holds the
// point, given in the parent's client coordinates; 0 outside the parent.
HWND ChildWindowFromPoint(HWND parent, POINT point);

namespace platform {

// The part of the window the point (screen coordinates) is on, as
// DefWindowProc answers WM_NCHITTEST: the sizing borders and corners of a
// thick frame, the caption with its system-menu, minimise and maximise boxes,
// the menu bar, the scroll bars and the client area.
LRESULT defaultHitTest(HWND window, POINT point);

// What DefWindowProc does for WM_SETCURSOR: a child first asks its parent;
// then the client area shows the class's cursor (none: the cursor is left as
// it is), the sizing borders their arrows, everything else the arrow. TRUE
// when the cursor was set here or by the parent.
LRESULT defaultSetCursor(HWND window, WPARAM cursorWindow, LPARAM lParam);

} // namespace platform

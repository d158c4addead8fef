// The look of windows on the screen: the non-client area (frame, caption with
// its title, scroll bars) drawn flat through the GDI, and the painting of
// everything that waits for it, for front ends that show or write the screen.
//
// A window's frame is drawn when the window manager finds it uncovered: when
// the window is shown, moved or activated, when what lies under it is painted
// again, when its title changes. The real system asked the window with
// WM_NCPAINT; here the frame is drawn without the message (DefWindowProc still
// draws it on WM_NCPAINT), so the message sequences stay those of the client
// area. FIXME: a window procedure that draws its own frame on WM_NCPAINT does
// not get the chance.
#pragma once

#include "platform/gdi/types.h"
#include "platform/types.h"

namespace platform {

// The frame's measures, which hit-testing shares with the painting: the rows
// of a caption between the frame's top and the line under it, the width of
// its system-menu, minimise and maximise boxes, and a scroll bar's width
// inside its lines.
inline constexpr int kCaptionRows = 18;
inline constexpr int kCaptionBoxWidth = 18;
inline constexpr int kScrollBarWidth = 16;

// Frame: one black line for a thin border; black lines outside and inside the
// border colour for a thick or a dialog frame. Caption: the active caption
// colour with its title in white, centred, in the bold face of the host's
// font, or the inactive colours; a system-menu box at the left and the
// minimise and maximise boxes at the right where the style has them.
void paintWindowFrame(HWND window);
// The raised edge of a button face inside `r`: `width` lines of the
// highlight colour along its top and left, of the shadow along its bottom
// and right.
void drawRaisedEdge(HDC dc, const RECT& r, int width);
// What a minimised window shows when its class has no icon, on the
// window's client context.
void paintIconLook(HWND window, HDC dc);
// The bold face the caption's title and the menus are drawn in.
HFONT frameFont();

enum class ScrollBar { Vertical, Horizontal };
// What a scroll bar shows: the thumb at `position` within minimum..maximum,
// `page` of the range in view (0: a square thumb). A window that owns its
// scroll bars (the edit control) sets it; the frame is drawn with it.
struct ScrollBarState {
    int minimum = 0;
    int maximum = 0;
    int position = 0;
    int page = 0;
    bool operator==(const ScrollBarState&) const = default;
};
void setScrollBarState(HWND window, ScrollBar bar, const ScrollBarState& state);
ScrollBarState scrollBarState(HWND window, ScrollBar bar);
// Where a scroll bar's parts lie along it, in the window's client
// coordinates (y for the vertical bar, x for the horizontal one): the track
// between the arrows, and the thumb, which is empty when the bar shows none.
struct ScrollBarParts {
    int trackStart = 0;
    int trackEnd = 0;
    int thumbStart = 0;
    int thumbEnd = 0;
};
ScrollBarParts scrollBarParts(HWND window, ScrollBar bar);
// Draws the window's scroll bar now.
void paintScrollBar(HWND window, ScrollBar bar);

// Sends WM_PAINT to every visible window waiting for it, parents first, and
// draws every frame uncovered; then the screen shows every window as it is.
void paintAll();

} // namespace platform

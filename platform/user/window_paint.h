// Painting: update regions, WM_PAINT, and the device contexts of windows.
//
// A window's update region is kept as the rectangle that bounds what was
// invalidated. WM_PAINT is made for a visible window with a nonempty update
// region whenever the queue has nothing else to give, parents before their
// children and lower windows before higher ones. A device context is clipped
// to its client area and its parents' client areas only, so a window's
// painting covers its children and the windows above it: invalidating a
// window invalidates, under the rectangle, its children and the windows above
// it too, which then paint after it.
// FIXME: WS_CLIPCHILDREN and WS_CLIPSIBLINGS clip nothing; they want clip
// regions, which come with the GDI's regions.
#pragma once

#include "platform/gdi/types.h"
#include "platform/types.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};

// Null rect: the whole client area. Window 0: every window.
void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
void ValidateRect(HWND window, const RECT* rect);
// Sends WM_PAINT at once to the window, and then to its children, for those
// with an update region.
void UpdateWindow(HWND window);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);

// Validates the update region and returns a device context clipped to it;
// sends WM_ERASEBKGND first when the region was invalidated with erasing
// (fErase then says whether the window procedure left the erasing undone).
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
void EndPaint(HWND window, const PAINTSTRUCT* paint);
// A device context for the client area (window 0: the whole screen), clipped to
// what of it shows; given back with ReleaseDC.
HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

namespace platform {

// While set, BeginPaint for the window hands out `dc` instead of a context on
// the screen, with the whole client area to paint, and EndPaint leaves it
// alone: a front end captures what a window paints into a bitmap or an SVG
// file. 0 ends the redirection.
void setPaintRedirect(HWND window, HDC dc);

} // namespace platform

// The caret: one for the whole system, owned by one window (the one with the
// focus, by convention). It is created hidden; each HideCaret needs a
// ShowCaret to undo it. The system draws it as a solid bar in the window's
// text colour after the window's own painting (at EndPaint), and has the part
// of the window under it painted again whenever it moves, shows or hides, so
// the window never needs to know where it is. It does not blink.
#pragma once

#include "platform/gdi/types.h"
#include "platform/types.h"

// A bitmap shape is not supported: the caret is a width x height bar (1 x
// the height for a width of 0).
void CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
void DestroyCaret();
void ShowCaret(HWND window);
void HideCaret(HWND window);
// In the owner's client coordinates.
void SetCaretPos(int x, int y);
void GetCaretPos(POINT* point);

namespace platform {

struct CaretState {
    HWND owner = 0;
    RECT rect {}; // in the owner's client coordinates
    bool visible = false;
};
CaretState caretState();

namespace detail {
// Draws the caret on the DC if the window owns it and it shows; EndPaint's.
void drawCaret(HWND window, HDC dc);
} // namespace detail

} // namespace platform

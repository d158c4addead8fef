/*
 * Keeps one caret record and turns changes to it into repaints of its owner. Showing, hiding and
 * moving only invalidate the caret's rectangle; the bar itself is drawn by drawCaret during the
 * window's painting. The public functions go through liveCaret first, which resets the record once
 * the owner no longer exists.
 */
#include "platform/user/caret.h"

#include "platform/gdi/gdi.h"
#include "platform/user/window.h"

#include <algorithm>

namespace {

struct Caret {
    HWND owner = 0;
    int width = 1;
    int height = 1;
    POINT position {};
    // The caret shows only at 0, so a new one needs one ShowCaret.
    int hideCount = 1;
};

Caret& caret()
{
    static Caret state;
    return state;
}

// A caret whose window went away goes with it.
Caret& liveCaret()
{
    Caret& c = caret();
    if (c.owner != 0 && !IsWindow(c.owner))
        c = Caret {};
    return c;
}

RECT rectOf(const Caret& c)
{
    return platform::makeRect(c.position.x, c.position.y, c.position.x + c.width, c.position.y + c.height);
}

bool shows(const Caret& c)
{
    return c.owner != 0 && c.hideCount == 0;
}

// Paints the window again where the caret is, to draw or remove it.
void repaintUnder(const Caret& c)
{
    if (c.owner == 0)
        return;
    RECT r = rectOf(c);
    // TRUE has the background erased, which removes the old bar.
    InvalidateRect(c.owner, &r, TRUE);
}

} // namespace

void CreateCaret(HWND window, HBITMAP, int width, int height)
{
    if (!IsWindow(window))
        return;
    // Invalidates the old caret's place while its record still holds it.
    DestroyCaret();
    Caret& c = caret();
    c.owner = window;
    c.width = std::max(1, width);
    c.height = std::max(1, height);
    c.position = POINT {};
    c.hideCount = 1;
}

void DestroyCaret()
{
    Caret& c = liveCaret();
    // Must come before the reset, which loses the owner and position.
    if (shows(c))
        repaintUnder(c);
    c = Caret {};
}

void ShowCaret(HWND window)
{
    Caret& c = liveCaret();
    // The count stops at 0, so extra ShowCaret calls are not saved up against later hides.
    if (c.owner == 0 || (window != 0 && window != c.owner) || c.hideCount == 0)
        return;
    if (--c.hideCount == 0)
        repaintUnder(c);
}

void HideCaret(HWND window)
{
    Caret& c = liveCaret();
    if (c.owner == 0 || (window != 0 && window != c.owner))
        return;
    // Only the step from 0 to 1 changes the screen; after two hides, the first ShowCaret leaves 1
    // and the second draws.
    if (c.hideCount++ == 0)
        repaintUnder(c);
}

void SetCaretPos(int x, int y)
{
    Caret& c = liveCaret();
    if (c.owner == 0 || (c.position.x == x && c.position.y == y))
        return;
    // Invalidated twice, at the old place before the move and at the new one after it.
    if (shows(c))
        repaintUnder(c);
    c.position = POINT { platform::coord(x), platform::coord(y) };
    if (shows(c))
        repaintUnder(c);
}

void GetCaretPos(POINT* point)
{
    if (point)
        *point = liveCaret().position;
}

namespace platform {

CaretState caretState()
{
    const Caret& c = liveCaret();
    return CaretState { c.owner, c.owner ? rectOf(c) : RECT {}, shows(c) };
}

void detail::drawCaret(HWND window, HDC dc)
{
    const Caret& c = liveCaret();
    if (dc == 0 || window != c.owner || !shows(c))
        return;
    RECT r = rectOf(c);
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

} // namespace platform

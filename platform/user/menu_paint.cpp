// Painting the menus: a pop-up's window and its class, the bar with the frame.
#include "platform/user/menu_internal.h"

#include "platform/gdi/gdi.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window.h"

#include <algorithm>

using namespace platform::detail;
using namespace platform::detail::menus;
using platform::makeRect;

namespace {

void drawItemText(HDC dc, const Item& it, RECT r, bool selected)
{
    // Grey wins over the highlight colour, so a disabled item still looks disabled when it is
    // selected.
    int colour = !enabled(it) ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    SetTextColor(dc, GetSysColor(colour));
    TextParts parts = split(it.text);
    DrawText(dc, parts.label.data(), static_cast<int>(parts.label.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (!parts.shortcut.empty()) {
        RECT right = r;
        // The shortcut shares the label's rectangle but ends kPopupTextRight columns earlier.
        // DT_NOPREFIX draws an ampersand in it as it stands, while in the label it marks the
        // underlined letter.
        right.right = static_cast<std::int16_t>(right.right - kPopupTextRight);
        DrawText(dc, parts.shortcut.data(), static_cast<int>(parts.shortcut.size()), &right,
            DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

void paintPopup(HWND window)
{
    PAINTSTRUCT paint;
    // BeginPaint comes before any check of the state, because WM_PAINT keeps coming back until the
    // window is validated.
    HDC dc = BeginPaint(window, &paint);
    PopupState* state = classStateOf<PopupState>(window);
    RECT client {};
    GetClientRect(window, &client);
    FillRect(dc, &client, platform::sysColorBrush(COLOR_MENU));
    // The menu may have been destroyed while its window is still open; then only the background is
    // painted.
    MenuRecord* m = state ? findMenu(state->menu) : nullptr;
    if (m) {
        platform::DcStateSaver saver(dc);
        SelectObject(dc, platform::frameFont());
        SetBkMode(dc, TRANSPARENT);
        // The client width equals the outer width less 2 that the mouse code passes, so painted
        // rows and hit-tested rows agree.
        std::vector<RECT> rects = popupItemRects(state->menu, client.right);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const Item& it = m->items[i];
            RECT r = rects[i];
            if (it.flags & MF_SEPARATOR) {
                RECT line = makeRect(r.left, r.top + kSeparatorRows / 2, r.right, r.top + kSeparatorRows / 2 + 1);
                FillRect(dc, &line, platform::sysColorBrush(COLOR_WINDOWFRAME));
                continue;
            }
            bool selected = static_cast<int>(i) == state->selected;
            if (selected)
                FillRect(dc, &r, platform::sysColorBrush(COLOR_HIGHLIGHT));
            if (it.flags & MF_CHECKED) {
                // The check mark is a square of 6 by 6 pixels: for an item at left 0 and top 20 it
                // covers columns 6 to 11 and rows 26 to 31.
                RECT mark = makeRect(r.left + 6, r.top + 6, r.left + 12, r.top + 12);
                FillRect(dc, &mark, platform::sysColorBrush(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
            }
            RECT text = r;
            text.left = static_cast<std::int16_t>(r.left + kPopupTextLeft);
            drawItemText(dc, it, text, selected);
            if (it.flags & MF_POPUP) {
                int x = r.right - 8;
                int y = r.top + kItemRows / 2;
                // Four one-pixel columns of 7, 5, 3 and 1 rows form an arrow pointing right. With
                // y = 10, the first covers rows 7 to 13 and the last only row 10.
                for (int k = 0; k < 4; ++k) {
                    RECT row = makeRect(x + k, y - 3 + k, x + k + 1, y + 4 - k);
                    FillRect(dc, &row, platform::sysColorBrush(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
                }
            }
        }
    }
    EndPaint(window, &paint);
}

LRESULT popupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        paintPopup(window);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, since paintPopup() fills the whole client area itself.
        return 1;
    case WM_MOUSEACTIVATE:
        // A click in a pop-up must not take the activation away from the owner.
        return MA_NOACTIVATE;
    case WM_CANCELMODE:
        // This only marks the tracker as done; track() destroys the pop-ups when its loop sees the
        // mark.
        endTracking();
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace

namespace platform::detail::menus {

bool registerPopupClass()
{
    // The class is registered on the first call and the result is kept, so a failure is not tried
    // again.
    static const bool registered = [] {
        WNDCLASS wc {};
        wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
        wc.lpfnWndProc = popupProc;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.lpszClassName = kPopupClass;
        return RegisterClass(&wc) != 0;
    }();
    return registered;
}

} // namespace platform::detail::menus

void DrawMenuBar(HWND window)
{
    Window* w = findWindow(window);
    if (!w || menuBarOf(*w) != MenuBar::Shown || !IsWindowVisible(window) || (w->style & WS_MINIMIZE))
        return;
    // The bar lies outside the client area, so the DC must cover the whole window.
    HDC dc = GetWindowDC(window);
    if (!dc)
        return;
    platform::paintMenuBar(window, dc);
    ReleaseDC(window, dc);
}

namespace platform {

void paintMenuBar(HWND window, HDC dc)
{
    Window* w = findWindow(window);
    MenuRecord* m = w && menuBarOf(*w) == MenuBar::Shown ? findMenu(w->id) : nullptr;
    if (!w)
        return;
    RECT bar = barRect(*w);
    FillRect(dc, &bar, sysColorBrush(COLOR_MENU));
    RECT line = makeRect(bar.left, bar.bottom, bar.right, bar.bottom + 1);
    FillRect(dc, &line, sysColorBrush(COLOR_WINDOWFRAME));
    // Without a menu to show, the empty strip and its line have still been painted.
    if (!m)
        return;
    // Only a tracker of kind Bar for this very window gives a highlight; with a system menu or a
    // free pop-up open, no title is marked.
    Tracker* t = barTrackerFor(window);
    int selected = t ? t->barSelected : -1;
    std::vector<RECT> rects = barItemRects(window);
    DcStateSaver saver(dc);
    SelectObject(dc, frameFont());
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < rects.size() && i < m->items.size(); ++i) {
        RECT r = rects[i];
        if (r.left >= bar.right)
            break;
        // A title running past the end is cut: with bar.right at 200, one from 180 to 230 is
        // painted from 180 to 200.
        r.right = std::min(r.right, bar.right);
        bool on = static_cast<int>(i) == selected;
        if (on)
            FillRect(dc, &r, sysColorBrush(COLOR_HIGHLIGHT));
        RECT text = r;
        text.left = static_cast<std::int16_t>(text.left + kBarPad);
        drawItemText(dc, m->items[i], text, on);
    }
}

} // namespace platform

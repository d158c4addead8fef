// An open menu: its levels of pop-ups, its own message loop, and the ways
// it opens (a pop-up anywhere, the system menu, the bar).
#include "platform/user/menu_internal.h"

#include "platform/gdi/screen.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/mouse_input.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window.h"

#include <algorithm>

using namespace platform::detail;
using namespace platform::detail::menus;
using platform::makeRect;

namespace {

void takeCapture(Tracker& t)
{
    // Which window holds the capture does not matter for hit testing, as track() turns positions
    // into screen coordinates. The first pop-up is used because it outlives the deeper ones.
    SetCapture(t.levels.empty() ? t.owner : t.levels.front().window);
}


// Opens a pop-up with its top left corner at the point, kept on the screen.
void openLevel(Tracker& t, HMENU menu, POINT at, int index, const std::string& title)
{
    // Failure is silent here; callers find out by looking at t.levels.
    if (!findMenu(menu) || t.levels.size() >= static_cast<std::size_t>(kMaxDepth) || !registerPopupClass())
        return;
    // Sent before the size is measured, so that the owner can still change the items. The high
    // word tells whether it is the system menu.
    SendMessage(t.owner, WM_INITMENUPOPUP, menu, MAKELONG(static_cast<WORD>(index), t.kind == MenuKind::System));
    // The handler may have destroyed the owner or the menu.
    if (!IsWindow(t.owner) || !findMenu(menu))
        return;
    SIZE size = popupSize(menu);
    platform::DeviceRect screen = platform::screenBounds();
    // On a screen 640 wide, a pop-up 100 wide asked for at x = 600 opens at 540. The inner max
    // keeps the upper bound from going below 0, which std::clamp does not allow, when the pop-up
    // is larger than the screen.
    int x = std::clamp<int>(at.x, 0, std::max<int>(0, screen.right - size.cx));
    int y = std::clamp<int>(at.y, 0, std::max<int>(0, screen.bottom - size.cy));
    HWND window = CreateWindowEx(0, kPopupClass, title.c_str(), WS_POPUP | WS_BORDER, x, y, size.cx, size.cy, 0, 0, 0,
        nullptr);
    Window* w = findWindow(window);
    if (!w)
        return;
    auto state = std::make_unique<PopupState>();
    state->menu = menu;
    // The state must be in place before the window is shown, because painting reads the menu from
    // it.
    w->classState = std::move(state);
    t.levels.push_back({ menu, window });
    // Shown without being activated, so the owner stays the active window.
    ShowWindow(window, SW_SHOWNA);
    takeCapture(t);
}

bool isMouse(UINT message)
{
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

bool isKey(UINT message)
{
    return message >= WM_KEYDOWN && message <= WM_SYSCHAR;
}

// The menu's own message loop; the choice is posted when it has closed.
void track(Tracker& t)
{
    MenuTables& tab = tables();
    if (tab.tracking)
        return;
    tab.tracking = true;
    currentTracker() = &t;
    t.openTime = GetTickCount();
    takeCapture(t);
    while (!t.done && IsWindow(t.owner)) {
        MSG message {};
        if (!GetMessage(&message, 0, 0, 0)) {
            // The loop has swallowed WM_QUIT, so it is posted again for the program's own loop.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (isKey(message.message)) {
            // Bit 30 is set when the key was already down. A held Alt key thus does not count as
            // pressed again and again.
            bool repeat = (static_cast<DWORD>(message.lParam) & (1u << 30)) != 0;
            if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && !(repeat && message.wParam == VK_MENU))
                key(t, message.wParam);
            // Key-ups and characters are dropped too, so no keystroke reaches the owner while the
            // menu is open.
            continue;
        }
        if (isMouse(message.message)) {
            POINT p = MAKEPOINT(message.lParam);
            // The position is relative to the window that got the message, while the hit tests
            // work in screen coordinates.
            ClientToScreen(message.hwnd, &p);
            if (message.message == WM_MOUSEMOVE)
                mouseOver(t, p, false);
            else if (message.message == WM_LBUTTONDOWN || message.message == WM_RBUTTONDOWN
                || message.message == WM_LBUTTONDBLCLK)
                mouseOver(t, p, true);
            else if (message.message == WM_LBUTTONUP || message.message == WM_RBUTTONUP)
                mouseRelease(t, p);
            continue;
        }
        // Everything else, such as WM_PAINT and timers, is handled as usual, so other windows keep
        // working.
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
    // Also covers leaving through WM_QUIT or a destroyed owner. It must be set before the levels
    // close, or closeLevelsFrom() would take the capture again.
    t.done = true;
    currentTracker() = nullptr;
    closeLevelsFrom(t, 0);
    HWND capture = GetCapture();
    // If another window has taken the capture in the meantime, it keeps it.
    if (capture == t.owner || !IsWindow(capture))
        ReleaseCapture();
    tab.tracking = false;
    if (t.kind == MenuKind::Bar && IsWindow(t.owner)) {
        t.barSelected = -1;
        // The current tracker is already cleared, so this paints the bar without a highlight.
        DrawMenuBar(t.owner);
    }
    // Posted and not sent, so the command runs after the menu is gone and may open another one.
    if (t.chose && IsWindow(t.owner))
        PostMessage(t.owner, t.kind == MenuKind::System ? WM_SYSCOMMAND : WM_COMMAND, t.command, 0);
}

void enableSystemItems(HWND window, HMENU menu)
{
    DWORD style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
    bool minimised = (style & WS_MINIMIZE) != 0;
    bool maximised = (style & WS_MAXIMIZE) != 0;
    bool thick = (style & WS_THICKFRAME) != 0;
    // For a maximised window with a thick frame, Restore is enabled while Move, Size and Maximize
    // are greyed. Close is left as it was.
    auto set = [&](WPARAM command, bool on) { EnableMenuItem(menu, static_cast<UINT>(command), on ? MF_ENABLED : MF_GRAYED); };
    set(SC_RESTORE, minimised || maximised);
    set(SC_MOVE, !maximised);
    set(SC_SIZE, thick && !minimised && !maximised);
    set(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimised);
    set(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximised);
}

} // namespace

namespace platform::detail::menus {

Tracker*& currentTracker()
{
    // Callers assign through the returned reference. The tracker lives on the stack of the
    // function that opened the menu, so the pointer must be cleared before that function returns.
    static Tracker* tracker = nullptr;
    return tracker;
}

void endTracking()
{
    if (Tracker* t = currentTracker())
        t->done = true;
}

int selectedIn(const Level& level)
{
    PopupState* state = classStateOf<PopupState>(level.window);
    return state ? state->selected : -1;
}

void select(const Level& level, int index)
{
    PopupState* state = classStateOf<PopupState>(level.window);
    // Mouse moves within one item arrive often; without this test each would repaint the pop-up.
    if (!state || state->selected == index)
        return;
    state->selected = index;
    InvalidateRect(level.window, nullptr, TRUE);
}

void closeLevelsFrom(Tracker& t, std::size_t first)
{
    while (t.levels.size() > first) {
        HWND window = t.levels.back().window;
        // The level is removed before its window is destroyed, so messages sent during the
        // destruction no longer find it in the list.
        t.levels.pop_back();
        if (IsWindow(window))
            DestroyWindow(window);
    }
    // The capture may have been with a window just destroyed, so a menu that stays open must take
    // it again.
    if (!t.done && IsWindow(t.owner))
        takeCapture(t);
}

RECT screenRectOf(HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    return r;
}

void openBarItem(Tracker& t, int index, bool selectFirst)
{
    MenuRecord* bar = findMenu(t.bar);
    closeLevelsFrom(t, 0);
    if (!bar || index < 0 || index >= static_cast<int>(bar->items.size()))
        return;
    t.barSelected = index;
    DrawMenuBar(t.owner);
    // A copy, because openLevel() sends a message whose handler may change the bar's items.
    const Item it = bar->items[static_cast<std::size_t>(index)];
    // A title without a usable pop-up is highlighted, but nothing opens.
    if (!(it.flags & MF_POPUP) || !enabled(it))
        return;
    std::vector<RECT> rects = barItemRects(t.owner);
    RECT outer = screenRectOf(t.owner);
    RECT r = static_cast<std::size_t>(index) < rects.size() ? rects[static_cast<std::size_t>(index)] : RECT {};
    openLevel(t, it.popup, POINT { static_cast<std::int16_t>(outer.left + r.left), static_cast<std::int16_t>(outer.top + r.bottom) },
        index, it.text);
    if (selectFirst && !t.levels.empty()) {
        // Looked up again, since the WM_INITMENUPOPUP handler may have changed the items.
        MenuRecord* m = findMenu(it.popup);
        for (std::size_t i = 0; m && i < m->items.size(); ++i) {
            if (selectable(m->items[i])) {
                select(t.levels.back(), static_cast<int>(i));
                break;
            }
        }
    }
}

void openSubmenu(Tracker& t, std::size_t levelIndex, int item, bool selectFirst)
{
    // The parent level stays open; levelIndex must name an existing level, as it is used right
    // below.
    closeLevelsFrom(t, levelIndex + 1);
    MenuRecord* m = findMenu(t.levels[levelIndex].menu);
    if (!m || item < 0 || item >= static_cast<int>(m->items.size()))
        return;
    const Item it = m->items[static_cast<std::size_t>(item)];
    if (!(it.flags & MF_POPUP) || !enabled(it))
        return;
    RECT outer = screenRectOf(t.levels[levelIndex].window);
    std::vector<RECT> rects = popupItemRects(t.levels[levelIndex].menu, outer.right - outer.left - 2);
    int top = outer.top + rects[static_cast<std::size_t>(item)].top;
    // With the parent's right edge at 220 the submenu starts at 218, level with the item's top,
    // unless the screen edge pushes it back.
    openLevel(t, it.popup, POINT { static_cast<std::int16_t>(outer.right - 2), static_cast<std::int16_t>(top) }, item,
        it.text);
    // Checks that the submenu really opened; otherwise back() would be the parent and the wrong
    // level would be selected.
    if (selectFirst && t.levels.size() > levelIndex + 1) {
        MenuRecord* sub = findMenu(it.popup);
        for (std::size_t i = 0; sub && i < sub->items.size(); ++i) {
            if (selectable(sub->items[i])) {
                select(t.levels.back(), static_cast<int>(i));
                break;
            }
        }
    }
}

void choose(Tracker& t, const Item& it)
{
    // Such items are ignored and the menu stays open.
    if (!enabled(it) || (it.flags & MF_POPUP))
        return;
    t.chose = true;
    t.command = it.id;
    t.done = true;
}

Tracker* barTrackerFor(HWND window)
{
    Tracker* t = currentTracker();
    return t && t->owner == window && t->kind == MenuKind::Bar ? t : nullptr;
}

void trackSystemMenu(HWND window)
{
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu)
        return;
    // Done before WM_INITMENU, so the owner's handler has the last word on the items.
    enableSystemItems(window, menu);
    Tracker t;
    t.owner = window;
    t.kind = MenuKind::System;
    SendMessage(window, WM_INITMENU, menu, 0);
    if (!IsWindow(window))
        return;
    Window* w = findWindow(window);
    RECT outer = screenRectOf(window);
    // The frame's thickness. With a frame of 4 and the window at 100, 50, the menu opens at x =
    // 104, and below the caption unless the window is minimised.
    int frame = w ? w->client.left - w->rect.left : 0;
    POINT at { static_cast<std::int16_t>(outer.left + frame),
        static_cast<std::int16_t>(outer.top + frame + ((w && (w->style & WS_MINIMIZE)) ? 0 : platform::kCaptionRows + 1)) };
    openLevel(t, menu, at, 0, "System");
    if (t.levels.empty())
        return;
    track(t);
}

void trackBar(HWND window, int open, bool selectFirst)
{
    HMENU bar = GetMenu(window);
    if (!findMenu(bar) || GetMenuItemCount(bar) == 0)
        return;
    Tracker t;
    t.owner = window;
    t.kind = MenuKind::Bar;
    t.bar = bar;
    SendMessage(window, WM_INITMENU, bar, 0);
    if (!IsWindow(window))
        return;
    // Set ahead of track(), because painting the bar finds the highlighted title through the
    // current tracker.
    currentTracker() = &t;
    if (open >= 0) {
        openBarItem(t, open, selectFirst);
    } else {
        // No pop-up opens; the first title is highlighted and the loop waits for a key or the
        // mouse.
        t.barSelected = 0;
        DrawMenuBar(window);
    }
    currentTracker() = nullptr;
    track(t);
}

} // namespace platform::detail::menus

BOOL TrackPopupMenu(HMENU menu, UINT, int x, int y, int, HWND owner, const RECT*)
{
    if (!findMenu(menu) || !IsWindow(owner) || tables().tracking)
        return FALSE;
    Tracker t;
    t.owner = owner;
    t.kind = MenuKind::Popup;
    SendMessage(owner, WM_INITMENU, menu, 0);
    if (!IsWindow(owner))
        return FALSE;
    // POINT holds 16-bit coordinates: 40000 becomes 32767 here, where a bare cast would make it
    // negative. openLevel() then fits it to the screen.
    openLevel(t, menu, POINT { static_cast<std::int16_t>(std::clamp(x, -32768, 32767)),
                           static_cast<std::int16_t>(std::clamp(y, -32768, 32767)) }, 0, "");
    if (t.levels.empty())
        return FALSE;
    track(t);
    // TRUE means that the menu was shown, not that something was chosen; a choice arrives as a
    // posted WM_COMMAND.
    return TRUE;
}

namespace platform {

bool menuIsOpen()
{
    return tables().tracking;
}

} // namespace platform

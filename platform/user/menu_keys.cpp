// The keys in an open menu, and the keys and system commands that open one.
#include "platform/user/menu_internal.h"

#include "platform/user/hit_test.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/window.h"

#include <algorithm>
#include <cctype>

using namespace platform::detail;
using namespace platform::detail::menus;
using platform::makeRect;

namespace {

// Moves the selection of a pop-up to the next selectable item up or down.
void step(const Level& level, int direction)
{
    MenuRecord* m = findMenu(level.menu);
    if (!m || m->items.empty())
        return;
    int count = static_cast<int>(m->items.size());
    int at = selectedIn(level);
    for (int i = 0; i < count; ++i) {
        // With nothing selected, Down starts at the first item and Up at the last. Otherwise the
        // index wraps: Up from 0 in a menu of 5 gives (0 - 1 + 5) % 5 = 4. The loop makes at most
        // one round, so a menu of nothing but separators leaves the selection alone.
        at = at < 0 ? (direction > 0 ? 0 : count - 1) : (at + direction + count) % count;
        if (selectable(m->items[static_cast<std::size_t>(at)])) {
            select(level, at);
            return;
        }
    }
}

// Moves along the bar with wrapping; in a bar of 3, Right from item 2 gives 0. With a pop-up open
// the neighbour's pop-up opens in its place, else only the highlight moves. An empty bar must
// return early, as the remainder would divide by zero.
void stepBar(Tracker& t, int direction)
{
    MenuRecord* bar = findMenu(t.bar);
    if (!bar || bar->items.empty())
        return;
    int count = static_cast<int>(bar->items.size());
    int next = ((t.barSelected < 0 ? 0 : t.barSelected) + direction + count) % count;
    bool wasOpen = !t.levels.empty();
    if (wasOpen) {
        openBarItem(t, next, true);
    } else {
        t.barSelected = next;
        DrawMenuBar(t.owner);
    }
}

// Esc closes the innermost pop-up, or the menu when that is all there is.
void escape(Tracker& t)
{
    // For a bar, closing its only pop-up leaves the bar itself selected, and a second Esc ends the
    // menu. A system menu or a lone pop-up ends at once.
    bool inBar = t.levels.empty();
    if (inBar || (t.levels.size() == 1 && t.kind != MenuKind::Bar))
        t.done = true;
    else
        closeLevelsFrom(t, t.levels.size() - 1);
}

// Right opens the selected item's pop-up, Left closes a pop-up of a pop-up;
// otherwise they move along the bar.
void sideways(Tracker& t, WPARAM vk)
{
    bool inBar = t.levels.empty();
    int direction = vk == VK_LEFT ? -1 : 1;
    if (!inBar && vk == VK_RIGHT) {
        // With no selection itemOf gets -1 and gives nullptr. Then, as on a plain or disabled
        // item, Right falls through and moves along the bar, even from a nested pop-up.
        const Item* it = itemOf(t.levels.back().menu, selectedIn(t.levels.back()));
        if (it && (it->flags & MF_POPUP) && enabled(*it)) {
            openSubmenu(t, t.levels.size() - 1, selectedIn(t.levels.back()), true);
            return;
        }
    }
    if (!inBar && vk == VK_LEFT && t.levels.size() > 1) {
        closeLevelsFrom(t, t.levels.size() - 1);
        return;
    }
    if (t.kind == MenuKind::Bar)
        stepBar(t, direction);
}

// With no pop-up open this can only be a bar, since key() has already ended the other kinds. The
// maximum turns a selection of -1 into the first item.
void upOrDown(Tracker& t, WPARAM vk)
{
    if (t.levels.empty())
        openBarItem(t, std::max(0, t.barSelected), true);
    else
        step(t.levels.back(), vk == VK_UP ? -1 : 1);
}

void enter(Tracker& t)
{
    if (t.levels.empty()) {
        openBarItem(t, std::max(0, t.barSelected), true);
        return;
    }
    // With nothing selected itemOf gives nullptr, and Enter leaves the menu open and unchanged.
    int selected = selectedIn(t.levels.back());
    if (const Item* it = itemOf(t.levels.back().menu, selected)) {
        if (it->flags & MF_POPUP)
            openSubmenu(t, t.levels.size() - 1, selected, true);
        else
            choose(t, *it);
    }
}

// A letter or a digit chooses the item it is the "&" letter of; a beep when
// no item has it.
void mnemonic(Tracker& t, WPARAM vk)
{
    // The virtual keys of letters and digits equal their upper case ASCII codes, so the key can be
    // passed on as a character; findMnemonic ignores the case.
    bool letter = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
    if (!letter)
        return;
    bool inBar = t.levels.empty();
    HMENU menu = inBar ? t.bar : t.levels.back().menu;
    int found = findMnemonic(menu, static_cast<char>(vk));
    if (found < 0) {
        MessageBeep(0);
        return;
    }
    if (inBar) {
        openBarItem(t, found, true);
        return;
    }
    select(t.levels.back(), found);
    const Item* it = itemOf(menu, found);
    if (it && (it->flags & MF_POPUP))
        openSubmenu(t, t.levels.size() - 1, found, true);
    else if (it)
        choose(t, *it);
}

// The window whose system menu Alt+Space opens: the nearest one from the
// window outward that has one.
HWND systemMenuWindow(HWND window)
{
    for (HWND w = window; w && w != desktopWindow(); w = GetParent(w)) {
        DWORD style = static_cast<DWORD>(GetWindowLong(w, GWL_STYLE));
        // WS_CAPTION is made of two style bits, so the whole mask is compared: a window with just
        // a border has one of them and must not count.
        if ((style & WS_SYSMENU) && (style & WS_CAPTION) == WS_CAPTION)
            return w;
        // Only a child window passes the search on to its parent; it ends at the first window that
        // is not a child.
        Window* record = findWindow(w);
        if (!record || !isChild(*record))
            break;
    }
    return 0;
}

} // namespace

namespace platform::detail::menus {

// The order of the tests matters. Alt and F10 end the menu at any depth, and Esc is handled before
// the rule for menus without a bar. The keys that close it here set `done` but not `chose`.
void key(Tracker& t, WPARAM vk)
{
    if (vk == VK_MENU || vk == VK_F10) {
        t.done = true;
        return;
    }
    if (vk == VK_ESCAPE) {
        escape(t);
        return;
    }
    // A system menu or a pop-up has no bar to go back to: any other key with
    // none of its pop-ups open closes it.
    if (t.levels.empty() && t.kind != MenuKind::Bar) {
        t.done = true;
        return;
    }
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
        sideways(t, vk);
        break;
    case VK_UP:
    case VK_DOWN:
        upOrDown(t, vk);
        break;
    case VK_RETURN:
        enter(t);
        break;
    default:
        mnemonic(t, vk);
        break;
    }
}

} // namespace platform::detail::menus

namespace platform {

LRESULT menuSysCommand(HWND window, WPARAM command, LPARAM lParam)
{
    // An open menu dispatches other messages from its own loop, so a second command can arrive
    // meanwhile; it must not start another menu.
    if (tables().tracking)
        return 0;
    // The low four bits of a mouse command carry the hit code: 0xF093 is SC_MOUSEMENU with hit
    // code 3.
    if ((command & 0xFFF0) == SC_MOUSEMENU) {
        LRESULT hit = static_cast<LRESULT>(command & 0x000F);
        if (hit == HTSYSMENU) {
            trackSystemMenu(window);
            return 0;
        }
        // A temporary tracker with just the owner and the kind lets barItemAt find the item before
        // any tracking starts. A point on no item opens nothing.
        Tracker probe;
        probe.owner = window;
        probe.kind = MenuKind::Bar;
        int item = barItemAt(probe, MAKEPOINT(lParam));
        if (item >= 0)
            trackBar(window, item, false);
        return 0;
    }
    // From here lParam holds a character: a space for the system menu, 0 for the bar with nothing
    // open, anything else for an item's "&" letter.
    auto letter = static_cast<char>(lParam & 0xFF);
    if (letter == ' ') {
        if (HWND target = systemMenuWindow(window))
            trackSystemMenu(target);
        return 0;
    }
    HWND top = topLevelOf(window);
    HMENU bar = GetMenu(top);
    if (!bar)
        return 0;
    if (letter == 0) {
        trackBar(top, -1, false);
        return 0;
    }
    int item = findMnemonic(bar, letter);
    if (item < 0) {
        MessageBeep(0);
        return 0;
    }
    trackBar(top, item, true);
    return 0;
}

// Works by sending WM_SYSCOMMAND rather than opening a menu itself, so the window's procedure sees
// the command first. A true answer means the key was used, even if no item turns out to have the
// letter.
bool menuKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MenuTables& tab = tables();
    if (message == WM_SYSKEYDOWN) {
        // Each system key going down sets this anew. Alt then X leaves it false, so releasing Alt
        // afterwards does not open the bar.
        tab.altAlone = wParam == VK_MENU || wParam == VK_F10;
        if (wParam == VK_F4 && (static_cast<DWORD>(lParam) & (1u << 29))) { // with Alt held
            SendMessage(topLevelOf(window), WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        }
        return false;
    }
    if (message == WM_SYSKEYUP) {
        bool open = tab.altAlone && (wParam == VK_MENU || wParam == VK_F10);
        // Cleared before the command is sent, because the menu's whole message loop may run inside
        // that SendMessage.
        tab.altAlone = false;
        HWND top = topLevelOf(window);
        if (!open || !GetMenu(top))
            return false;
        SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return true;
    }
    if (message == WM_SYSCHAR) {
        tab.altAlone = false;
        // The unsigned type matters: std::isalnum is undefined for negative values, which a plain
        // char above 0x7F could give.
        auto letter = static_cast<unsigned char>(wParam & 0xFF);
        if (letter == ' ') {
            HWND target = systemMenuWindow(window);
            if (!target)
                return false;
            SendMessage(target, WM_SYSCOMMAND, SC_KEYMENU, ' ');
            return true;
        }
        HWND top = topLevelOf(window);
        if (!GetMenu(top) || !std::isalnum(letter))
            return false;
        SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, letter);
        return true;
    }
    return false;
}

} // namespace platform

// The mouse in an open menu: moving over its items, pressing and releasing.
#include "platform/user/menu_internal.h"

#include "platform/user/hit_test.h"
#include "platform/user/mouse_input.h"
#include "platform/user/window.h"

using namespace platform::detail;
using namespace platform::detail::menus;
using platform::makeRect;

namespace {

// The item of an open pop-up under a screen point: its level and position.
bool popupItemAt(const Tracker& t, POINT p, std::size_t* level, int* item)
{
    // The deepest level is tried first: openSubmenu() lets a submenu overlap its parent by two
    // columns, and there the submenu must get the point.
    for (std::size_t k = t.levels.size(); k-- > 0;) {
        RECT outer = screenRectOf(t.levels[k].window);
        if (p.x < outer.left || p.x >= outer.right || p.y < outer.top || p.y >= outer.bottom)
            continue;
        *level = k;
        *item = -1;
        // The 2 columns and the 1 row below are the window's border, so a screen y of 51 in a
        // pop-up whose top is 40 is compared as row 10.
        std::vector<RECT> rects = popupItemRects(t.levels[k].menu, outer.right - outer.left - 2);
        int y = p.y - outer.top - 1;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            if (y >= rects[i].top && y < rects[i].bottom)
                *item = static_cast<int>(i);
        }
        // A point on the border still counts as a hit, with item -1, so a press there does not
        // close the menu.
        return true;
    }
    return false;
}

} // namespace

namespace platform::detail::menus {

int barItemAt(const Tracker& t, POINT p)
{
    if (t.kind != MenuKind::Bar)
        return -1;
    RECT outer = screenRectOf(t.owner);
    std::vector<RECT> rects = barItemRects(t.owner);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        if (p.x >= outer.left + r.left && p.x < outer.left + r.right && p.y >= outer.top + r.top && p.y < outer.top + r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void mouseOver(Tracker& t, POINT p, bool press)
{
    std::size_t level = 0;
    int item = -1;
    if (popupItemAt(t, p, &level, &item)) {
        const Item* it = itemOf(t.levels[level].menu, item);
        select(t.levels[level], it && selectable(*it) ? item : -1);
        if (it && (it->flags & MF_POPUP)) {
            // A submenu already open for this item is left alone; otherwise each small mouse move
            // would close and reopen it.
            if (t.levels.size() <= level + 1 || t.levels[level + 1].menu != it->popup)
                openSubmenu(t, level, item, false);
        } else if (t.levels.size() > level + 1) {
            closeLevelsFrom(t, level + 1);
        }
        return;
    }
    int barItem = barItemAt(t, p);
    if (barItem >= 0) {
        // Pressing the title whose pop-up is already open closes the menu.
        if (press && barItem == t.barSelected && !t.levels.empty()) {
            t.done = true;
            return;
        }
        // Merely moving switches titles only while a pop-up is open; a press opens one in either
        // case.
        if (press || (barItem != t.barSelected && !t.levels.empty()))
            openBarItem(t, barItem, false);
        return;
    }
    if (!press)
        return;
    // A second press on the system-menu box soon after the first closes the
    // window, as a double click on the box does.
    if (t.kind == MenuKind::System
        && SendMessage(t.owner, WM_NCHITTEST, 0, MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))) == HTSYSMENU) {
        // openTime is set when track() starts. The command set here goes out as WM_SYSCOMMAND
        // after the loop ends.
        if (GetTickCount() - t.openTime < GetDoubleClickTime()) {
            t.chose = true;
            t.command = static_cast<UINT>(SC_CLOSE);
        }
    }
    t.done = true;
}

void mouseRelease(Tracker& t, POINT p)
{
    std::size_t level = 0;
    int item = -1;
    if (popupItemAt(t, p, &level, &item)) {
        // A release outside the pop-ups does nothing, so the click that opened a bar title leaves
        // its menu open.
        if (const Item* it = itemOf(t.levels[level].menu, item))
            choose(t, *it);
    }
}

} // namespace platform::detail::menus

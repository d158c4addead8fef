// The menus as lists of items: making, changing and reading them, a window's
// bar and its system menu.
#include "platform/user/menu_internal.h"

#include "platform/user/window.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace platform::detail;
using namespace platform::detail::menus;
using platform::makeRect;

namespace {

// A position counts in this menu only, while a command is searched through the pop-ups as well.
// The menu's own items come first, so they win over a nested item with the same id. The pointer
// holds only until the menu's items change.
Item* findItem(HMENU menu, UINT item, UINT flags)
{
    MenuRecord* m = findMenu(menu);
    if (!m)
        return nullptr;
    if (flags & MF_BYPOSITION)
        return item < m->items.size() ? &m->items[item] : nullptr;
    for (Item& it : m->items) {
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item)
            return &it;
    }
    for (Item& it : m->items) {
        if (it.flags & MF_POPUP) {
            if (Item* found = findItem(it.popup, item, flags))
                return found;
        }
    }
    return nullptr;
}

void destroyMenu(HMENU menu, int depth)
{
    MenuRecord* m = findMenu(menu);
    if (!m || depth > kMaxDepth)
        return;
    // The items are moved out first because removing the record destroys it. Removing it before
    // going into the pop-ups also means that a menu met again below itself is no longer found.
    std::vector<Item> items = std::move(m->items);
    tables().menus.remove(menu);
    for (const Item& it : items) {
        if (it.flags & MF_POPUP)
            destroyMenu(it.popup, depth + 1);
    }
}

// The letter after "&" in an item's text, lower case; 0 for none.
char mnemonicOf(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            // "&&" stands for a plain ampersand and is skipped as a pair: "R&&D &Go" gives 'g'. An
            // "&" at the very end marks nothing.
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        }
    }
    return 0;
}

} // namespace

namespace platform::detail::menus {

// One set of tables, made at the first call, is shared by all the menu code.
MenuTables& tables()
{
    static MenuTables t;
    return t;
}

MenuRecord* findMenu(HMENU menu)
{
    return menu ? tables().menus.find(menu) : nullptr;
}

const Item* itemOf(HMENU menu, int index)
{
    MenuRecord* m = findMenu(menu);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size()))
        return nullptr;
    return &m->items[static_cast<std::size_t>(index)];
}

bool selectable(const Item& item)
{
    // A grayed item is still selectable, so the arrow keys stop on it; enabled() is the stricter
    // test.
    return !(item.flags & MF_SEPARATOR);
}

bool enabled(const Item& item)
{
    return selectable(item) && !(item.flags & (MF_GRAYED | MF_DISABLED));
}

int findMnemonic(HMENU menu, char letter)
{
    MenuRecord* m = findMenu(menu);
    // A letter of 0 has to be refused here: mnemonicOf gives 0 for a text without "&", so it would
    // match such items.
    if (!m || letter == 0)
        return -1;
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        if (selectable(m->items[i]) && mnemonicOf(m->items[i].text) == letter)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace platform::detail::menus

HMENU CreateMenu()
{
    return tables().menus.add(MenuRecord {});
}

HMENU CreatePopupMenu()
{
    // A bar and a pop-up are the same kind of record; only their use differs.
    return CreateMenu();
}

BOOL DestroyMenu(HMENU menu)
{
    if (!findMenu(menu))
        return FALSE;
    destroyMenu(menu, 0);
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT item, LPCSTR text)
{
    MenuRecord* m = findMenu(menu);
    if (!m || m->items.size() >= static_cast<std::size_t>(kMaxItems))
        return FALSE;
    Item it;
    // Only these bits are stored. Bits that say how to find an item, such as MF_BYPOSITION, are
    // dropped.
    it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    if (flags & MF_POPUP) {
        it.popup = static_cast<HMENU>(item);
        // The pop-up must exist already and cannot be the menu it is added to.
        if (!findMenu(it.popup) || it.popup == menu)
            return FALSE;
    } else {
        it.id = item;
    }
    // At most 255 characters are taken, and strnlen reads no further than that. A separator keeps
    // no text.
    if (text && !(flags & MF_SEPARATOR))
        it.text.assign(text, strnlen(text, kMaxText));
    m = findMenu(menu);
    m->items.push_back(std::move(it));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags)
{
    MenuRecord* m = findMenu(menu);
    if (!m)
        return FALSE;
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        // Unlike findItem, a command id is looked for in this menu's own items only, not in its
        // pop-ups.
        bool match = (flags & MF_BYPOSITION) ? i == item : (!(it.flags & MF_POPUP) && it.id == item);
        if (!match)
            continue;
        // The handle is read before the erase, since `it` refers to the element that goes away.
        HMENU popup = (it.flags & MF_POPUP) ? it.popup : 0;
        m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(i));
        if (popup)
            DestroyMenu(popup);
        return TRUE;
    }
    return FALSE;
}

int GetMenuItemCount(HMENU menu)
{
    MenuRecord* m = findMenu(menu);
    // An unknown menu gives -1, which tells it apart from an empty one.
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    const Item* it = itemOf(menu, position);
    return it && !(it->flags & MF_POPUP) ? it->id : 0xFFFF;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    const Item* it = itemOf(menu, position);
    return it && (it->flags & MF_POPUP) ? it->popup : 0;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    Item* it = findItem(menu, item, flags);
    if (!it)
        return 0xFFFF;
    UINT before = it->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are cleared before the new ones go in, and MF_ENABLED is 0, so passing it enables
    // the item. A checked, grayed item (0x0009) becomes 0x0008 and the answer is 0x0001. Nothing
    // is redrawn here; a change to a bar shows after DrawMenuBar.
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return before;
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    Item* it = findItem(menu, item, flags);
    if (!it)
        return 0xFFFF;
    UINT before = it->flags & MF_CHECKED;
    // MF_UNCHECKED is 0, so a call without MF_CHECKED removes the mark.
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return before;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    Item* it = findItem(menu, item, flags);
    // 0xFFFF has every flag's bit set, so a caller must compare with it before testing single
    // flags.
    return it ? it->flags : 0xFFFF;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags)
{
    Item* it = findItem(menu, item, flags);
    if (!it || !buffer || size <= 0)
        return 0;
    // One byte is kept for the terminator. "&Restore" in a buffer of 5 becomes "&Res" and the
    // answer is 4; the "&" and any tab are copied as they are.
    std::size_t length = std::min<std::size_t>(it->text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, it->text.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

BOOL SetMenu(HWND window, HMENU menu)
{
    Window* w = findWindow(window);
    // Child windows are refused, as their `id` is not a menu. A menu of 0 is accepted and takes
    // the bar away.
    if (!w || isChild(*w) || (menu && !findMenu(menu)))
        return FALSE;
    w->id = menu;
    // Position, size and order stay as they are; SWP_FRAMECHANGED is what has the client area
    // worked out again, with or without room for the bar.
    SetWindowPos(window, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    DrawMenuBar(window);
    return TRUE;
}

HMENU GetMenu(HWND window)
{
    Window* w = findWindow(window);
    // The handle is looked up again because the menu may have been destroyed while the window
    // still held it.
    return w && !isChild(*w) && findMenu(w->id) ? w->id : 0;
}

HMENU GetSystemMenu(HWND window, BOOL revert)
{
    MenuTables& tab = tables();
    if (!findWindow(window))
        return 0;
    auto it = tab.systemMenus.find(window);
    // A system menu its window's code destroyed is made again.
    if (it != tab.systemMenus.end() && !findMenu(it->second)) {
        tab.systemMenus.erase(it);
        it = tab.systemMenus.end();
    }
    // Reverting destroys the changed menu and forgets it, so the next call builds a fresh one.
    if (revert && it != tab.systemMenus.end()) {
        DestroyMenu(it->second);
        tab.systemMenus.erase(it);
        return 0;
    }
    if (it != tab.systemMenus.end())
        return it->second;
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return 0;
    AppendMenu(menu, MF_STRING, static_cast<UINT>(SC_RESTORE), "&Restore");
    AppendMenu(menu, MF_STRING, static_cast<UINT>(SC_MOVE), "&Move");
    AppendMenu(menu, MF_STRING, static_cast<UINT>(SC_SIZE), "&Size");
    AppendMenu(menu, MF_STRING, static_cast<UINT>(SC_MINIMIZE), "Mi&nimize");
    AppendMenu(menu, MF_STRING, static_cast<UINT>(SC_MAXIMIZE), "Ma&ximize");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    // Alt+F4 closes a top-level window; a child window has no key of its own.
    Window* w = findWindow(window);
    AppendMenu(menu, MF_STRING, static_cast<UINT>(SC_CLOSE), w && isChild(*w) ? "&Close" : "&Close\tAlt+F4");
    tab.systemMenus[window] = menu;
    // A revert answers 0 even when it has just made the menu; the menu is kept for the next call.
    return revert ? 0 : menu;
}

namespace platform {

std::size_t menuCount()
{
    // Counts every record, so pop-ups and system menus are included along with the bars.
    return tables().menus.size();
}

// Has to run while the window's record can still be found, or the bar would stay behind. A child's
// `id` is left alone, since its number could happen to match some other menu's handle.
void detail::forgetWindowMenus(HWND window)
{
    MenuTables& tab = tables();
    auto it = tab.systemMenus.find(window);
    if (it != tab.systemMenus.end()) {
        DestroyMenu(it->second);
        tab.systemMenus.erase(it);
    }
    Window* w = findWindow(window);
    if (w && !isChild(*w) && findMenu(w->id)) {
        DestroyMenu(w->id);
        // Cleared so that the record does not keep the handle of a destroyed menu.
        w->id = 0;
    }
}

} // namespace platform

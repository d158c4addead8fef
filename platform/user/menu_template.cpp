// Menus from RT_MENU templates: a header, then the items of each level, the
// last one marked MF_END.
#include "platform/user/menu_internal.h"

#include "platform/kernel/resource.h"

#include <span>

using namespace platform::detail;
using namespace platform::detail::menus;
using platform::makeRect;

namespace {

bool readWord(std::span<const std::uint8_t> bytes, std::size_t* at, WORD* value)
{
    // The first test keeps the subtraction from wrapping below zero. Words are stored low byte
    // first, so 0x10 0x00 reads as 0x0010.
    if (*at > bytes.size() || bytes.size() - *at < 2)
        return false;
    *value = static_cast<WORD>(bytes[*at] | (bytes[*at + 1] << 8));
    *at += 2;
    return true;
}

bool readText(std::span<const std::uint8_t> bytes, std::size_t* at, std::string* text)
{
    std::size_t start = *at;
    while (*at < bytes.size() && bytes[*at] != 0)
        ++*at;
    // The text needs its closing zero inside the bytes. For "ab" starting at 4, the position ends
    // at 7, past the zero.
    if (*at >= bytes.size() || *at - start > kMaxText)
        return false;
    text->assign(reinterpret_cast<const char*>(bytes.data() + start), *at - start);
    ++*at;
    return true;
}

// One level of a template into the menu; false for malformed bytes.
bool readItems(std::span<const std::uint8_t> bytes, std::size_t* at, HMENU menu, int depth, int* budget)
{
    // Bounds the recursion, which goes one level deeper for each nested pop-up.
    if (depth > kMaxDepth)
        return false;
    for (;;) {
        WORD flags = 0;
        WORD id = 0;
        std::string text;
        // The budget is shared by all levels, so it limits the items of the whole template and not
        // of one menu.
        if (--*budget < 0 || !readWord(bytes, at, &flags))
            return false;
        bool popup = (flags & MF_POPUP) != 0;
        // A pop-up item has no id word; its text follows the flags directly.
        if (!popup && !readWord(bytes, at, &id))
            return false;
        if (!readText(bytes, at, &text))
            return false;
        UINT kept = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        if (popup) {
            HMENU sub = CreatePopupMenu();
            // Until it is appended, the submenu belongs to this call, which must destroy it on
            // failure.
            if (!sub || !readItems(bytes, at, sub, depth + 1, budget)) {
                DestroyMenu(sub);
                return false;
            }
            AppendMenu(menu, MF_POPUP | kept, sub, text.c_str());
        } else if (flags == 0 && id == 0 && text.empty()) {
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenu(menu, MF_STRING | kept, id, text.c_str());
        }
        // Tested after the item is added, so a last item that is a pop-up still gets its own
        // items, which follow it in the bytes.
        if (flags & MF_END)
            return true;
    }
}

} // namespace

HMENU LoadMenu(HINSTANCE instance, LPCSTR name)
{
    HRSRC found = FindResource(instance, name, RT_MENU);
    if (!found)
        return 0;
    HGLOBAL loaded = LoadResource(instance, found);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
    HMENU menu = bytes ? platform::menuFromTemplate({ bytes, SizeofResource(instance, found) }) : 0;
    // The bytes can be released here, since the item texts were passed on from strings of their
    // own.
    FreeResource(loaded);
    return menu;
}

namespace platform {

HMENU menuFromTemplate(std::span<const std::uint8_t> bytes)
{
    std::size_t at = 0;
    WORD version = 0;
    WORD extra = 0;
    // The extra header bytes are checked before being skipped; with extra = 4 the items begin at
    // offset 8.
    if (!readWord(bytes, &at, &version) || !readWord(bytes, &at, &extra) || version != 0 || extra > bytes.size() - at)
        return 0;
    at += extra;
    HMENU menu = CreateMenu();
    int budget = kMaxItems * 4;
    if (!menu || !readItems(bytes, &at, menu, 0, &budget)) {
        // A half-built menu is dropped, so the caller gets a complete one or 0.
        DestroyMenu(menu);
        return 0;
    }
    return menu;
}

} // namespace platform

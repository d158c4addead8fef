// Dialog templates in the 16-bit layout, as resource compilers write them
// (RT_DIALOG), all values little-endian:
//   DWORD style, BYTE item count, WORD x, y, cx, cy (dialog units),
//   menu: 0 for none, 0xFF and a WORD id, or a NUL-terminated name,
//   class: the same (0 for the system's dialog class),
//   caption: a NUL-terminated string,
//   with DS_SETFONT: a WORD point size and a NUL-terminated face name;
// then each item: WORD x, y, cx, cy, WORD id, DWORD style, the class (one byte
// 0x80 button, 0x81 edit, 0x82 static, 0x83 listbox, 0x84 scrollbar,
// 0x85 combobox, or a NUL-terminated name), the text (a NUL-terminated string,
// or 0xFF and a WORD id), and a BYTE count of creation bytes that follow.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct DialogItemTemplate {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t cx = 0;
    std::int16_t cy = 0;
    WORD id = 0;
    DWORD style = 0;
    std::string className; // a predefined class by its name ("button")
    std::string text;
    bool textIsId = false;
    WORD textId = 0;
    std::vector<BYTE> creationData;
};

struct DialogTemplate {
    DWORD style = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t cx = 0;
    std::int16_t cy = 0;
    bool hasMenu = false;
    std::string menuName; // empty: menuId names the menu
    WORD menuId = 0;
    std::string className; // empty: the dialog class
    WORD classAtom = 0;
    std::string caption;
    bool hasFont = false;
    WORD pointSize = 0;
    std::string faceName;
    std::vector<DialogItemTemplate> items;
};

// The limits a template is held to: a name or text longer than this is taken
// as a damaged template.
inline constexpr std::size_t kMaxTemplateString = 1024;

// nullopt when the bytes end before the template does, or a string runs past
// kMaxTemplateString.
std::optional<DialogTemplate> parseDialogTemplate(std::span<const BYTE> bytes);

// The template's bytes, for dialogs the system lays out itself; items name
// their classes by name. At most 255 items and 255 creation bytes an item are
// written (the counts are bytes).
std::vector<BYTE> writeDialogTemplate(const DialogTemplate& dialog);

} // namespace platform

/*
 * Resolves a predefined symbol to its number by a linear search through a table built into the
 * program. The lookup keeps no state between calls and has no set-up step, so calls may come in
 * any order. A name that is not in the table gives an empty optional rather than an error, which
 * leaves it to the caller to decide what an unknown name means.
 */
#include "platform/tools/rc/constants.h"

#include <algorithm>

namespace rc {

namespace {

// The name views a string literal, which lives as long as the program, so the table owns no
// memory.
struct NamedValue {
    std::string_view name;
    std::uint32_t value;
};

// The order of the rows does not affect the result as long as names stay distinct; with a repeated
// name the first row would win. Values do repeat: WS_GROUP and WS_MINIMIZEBOX are both 0x00020000,
// so a value cannot be turned back into one name. Combined styles are written out as finished
// numbers: WS_OVERLAPPEDWINDOW is 0x00C00000 + 0x00080000 + 0x00040000 + 0x00020000 + 0x00010000 =
// 0x00CF0000, and must be changed by hand if a part changes.
constexpr NamedValue kConstants[] = {
    // Window styles.
    { "WS_OVERLAPPED", 0x00000000 },
    { "WS_TILED", 0x00000000 },
    { "WS_POPUP", 0x80000000 },
    { "WS_CHILD", 0x40000000 },
    { "WS_CHILDWINDOW", 0x40000000 },
    { "WS_MINIMIZE", 0x20000000 },
    { "WS_ICONIC", 0x20000000 },
    { "WS_VISIBLE", 0x10000000 },
    { "WS_DISABLED", 0x08000000 },
    { "WS_CLIPSIBLINGS", 0x04000000 },
    { "WS_CLIPCHILDREN", 0x02000000 },
    { "WS_MAXIMIZE", 0x01000000 },
    { "WS_CAPTION", 0x00C00000 },
    { "WS_BORDER", 0x00800000 },
    { "WS_DLGFRAME", 0x00400000 },
    { "WS_VSCROLL", 0x00200000 },
    { "WS_HSCROLL", 0x00100000 },
    { "WS_SYSMENU", 0x00080000 },
    { "WS_THICKFRAME", 0x00040000 },
    { "WS_SIZEBOX", 0x00040000 },
    { "WS_GROUP", 0x00020000 },
    { "WS_TABSTOP", 0x00010000 },
    { "WS_MINIMIZEBOX", 0x00020000 },
    { "WS_MAXIMIZEBOX", 0x00010000 },
    { "WS_OVERLAPPEDWINDOW", 0x00CF0000 },
    { "WS_TILEDWINDOW", 0x00CF0000 },
    { "WS_POPUPWINDOW", 0x80880000 },
    // Dialog styles.
    { "DS_ABSALIGN", 0x01 },
    { "DS_SYSMODAL", 0x02 },
    { "DS_LOCALEDIT", 0x20 },
    { "DS_SETFONT", 0x40 },
    { "DS_MODALFRAME", 0x80 },
    { "DS_NOIDLEMSG", 0x100 },
    // Button styles.
    { "BS_PUSHBUTTON", 0x00 },
    { "BS_DEFPUSHBUTTON", 0x01 },
    { "BS_CHECKBOX", 0x02 },
    { "BS_AUTOCHECKBOX", 0x03 },
    { "BS_RADIOBUTTON", 0x04 },
    { "BS_3STATE", 0x05 },
    { "BS_AUTO3STATE", 0x06 },
    { "BS_GROUPBOX", 0x07 },
    { "BS_USERBUTTON", 0x08 },
    { "BS_AUTORADIOBUTTON", 0x09 },
    { "BS_OWNERDRAW", 0x0B },
    { "BS_LEFTTEXT", 0x20 },
    // Static styles.
    { "SS_LEFT", 0x00 },
    { "SS_CENTER", 0x01 },
    { "SS_RIGHT", 0x02 },
    { "SS_ICON", 0x03 },
    { "SS_BLACKRECT", 0x04 },
    { "SS_GRAYRECT", 0x05 },
    { "SS_WHITERECT", 0x06 },
    { "SS_BLACKFRAME", 0x07 },
    { "SS_GRAYFRAME", 0x08 },
    { "SS_WHITEFRAME", 0x09 },
    { "SS_SIMPLE", 0x0B },
    { "SS_LEFTNOWORDWRAP", 0x0C },
    { "SS_NOPREFIX", 0x80 },
    // Edit styles.
    { "ES_LEFT", 0x0000 },
    { "ES_CENTER", 0x0001 },
    { "ES_RIGHT", 0x0002 },
    { "ES_MULTILINE", 0x0004 },
    { "ES_UPPERCASE", 0x0008 },
    { "ES_LOWERCASE", 0x0010 },
    { "ES_PASSWORD", 0x0020 },
    { "ES_AUTOVSCROLL", 0x0040 },
    { "ES_AUTOHSCROLL", 0x0080 },
    { "ES_NOHIDESEL", 0x0100 },
    { "ES_OEMCONVERT", 0x0400 },
    { "ES_READONLY", 0x0800 },
    { "ES_WANTRETURN", 0x1000 },
    // System commands.
    { "SC_SIZE", 0xF000 },
    { "SC_MOVE", 0xF010 },
    { "SC_MINIMIZE", 0xF020 },
    { "SC_ICON", 0xF020 },
    { "SC_MAXIMIZE", 0xF030 },
    { "SC_ZOOM", 0xF030 },
    { "SC_NEXTWINDOW", 0xF040 },
    { "SC_PREVWINDOW", 0xF050 },
    { "SC_CLOSE", 0xF060 },
    { "SC_VSCROLL", 0xF070 },
    { "SC_HSCROLL", 0xF080 },
    { "SC_MOUSEMENU", 0xF090 },
    { "SC_KEYMENU", 0xF100 },
    { "SC_ARRANGE", 0xF110 },
    { "SC_RESTORE", 0xF120 },
    { "SC_TASKLIST", 0xF130 },
    // Standard dialog command ids.
    { "IDOK", 1 },
    { "IDCANCEL", 2 },
    { "IDABORT", 3 },
    { "IDRETRY", 4 },
    { "IDIGNORE", 5 },
    { "IDYES", 6 },
    { "IDNO", 7 },
};

} // namespace

std::optional<std::uint32_t> standardConstant(std::string_view name)
{
    // The comparison is exact, case included: "IDOK" is found, "idok" is not.
    auto it = std::find_if(std::begin(kConstants), std::end(kConstants),
                           [name](const NamedValue& c) { return c.name == name; });
    // Absence needs its own result because 0 is a proper value here: WS_OVERLAPPED gives an
    // optional holding 0, which still tests as true.
    if (it == std::end(kConstants))
        return std::nullopt;
    return it->value;
}

} // namespace rc

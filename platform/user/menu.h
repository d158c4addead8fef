// Menus: a window's menu bar and its pop-ups, the system menu of a window with
// a caption, pop-ups tracked anywhere on the screen, and accelerator tables.
//
// A menu is a list of items, each a command (an id and a text, "&" before the
// letter that chooses it), a pop-up (a menu of its own) or a separator. A
// top-level window's menu is its bar, drawn under the caption. While a menu is
// open the system runs its own message loop: the mouse and the keyboard work
// the menu (arrows, Enter, Esc, the underlined letters; Alt or F10 closes it),
// every other message is dispatched as usual, and a choice is posted to the
// window as WM_COMMAND (WM_SYSCOMMAND from the system menu) once the menu is
// closed. Before it opens the window gets WM_INITMENU, and WM_INITMENUPOPUP
// before each pop-up shows, so that it can enable, check or fill items.
#pragma once

#include "platform/gdi/types.h"
#include "platform/types.h"
#include "platform/user/class.h"
#include "platform/user/message.h"

#include <cstdint>
#include <span>
#include <string>

inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;

inline constexpr WPARAM SC_MOUSEMENU = 0xF090;
inline constexpr WPARAM SC_KEYMENU = 0xF100;

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_END = 0x0080;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its pop-ups. A window's menu goes with the window.
BOOL DestroyMenu(HMENU menu);
// With MF_POPUP, `item` is the pop-up's handle, which the menu then owns.
BOOL AppendMenu(HMENU menu, UINT flags, UINT item, LPCSTR text);
// Removes an item (MF_BYPOSITION or MF_BYCOMMAND) and destroys its pop-up.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
// 0xFFFF for a pop-up or a position past the end.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// The flags the item had, or 0xFFFF for no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT CheckMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);

// A menu template in the RT_MENU layout; 0 when the resource is missing or
// malformed.
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);

// The window's bar; the client area gives it room. The menu it had is not
// destroyed.
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
void DrawMenuBar(HWND window);
// The window's own system menu, made on first use: Restore, Move, Size,
// Minimize, Maximize and Close, enabled as the window's state allows when it
// opens.
HMENU GetSystemMenu(HWND window, BOOL revert);

// Shows the pop-up with its top left corner at (x, y) on the screen and tracks
// it until a choice or a cancel; the choice is posted to `owner`. FALSE when
// the menu or the owner is not valid.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* keepOpen);

// Accelerator tables: a key with Ctrl, Shift or Alt held that the window's
// message loop turns into WM_COMMAND before the key is translated.
using HACCEL = HANDLE;
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt; // FVIRTKEY and the keys held
    WORD key; // a virtual key
    WORD cmd;
};
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// When the key message matches an entry, sends `window` WM_COMMAND with the
// entry's command (1 in the high word of lParam) and answers nonzero; the
// message is then not to be translated or dispatched.
int TranslateAccelerator(HWND window, HACCEL table, MSG* message);

namespace platform {

// A menu from a template's bytes (header and items); 0 for malformed bytes.
HMENU menuFromTemplate(std::span<const std::uint8_t> bytes);
// Menus alive, for leak checks.
std::size_t menuCount();
std::size_t acceleratorTableCount();

// What DefWindowProc does with SC_KEYMENU and SC_MOUSEMENU, and with the keys
// that open menus: Alt on its own, F10, Alt and a letter, Alt and Space; and
// Alt+F4, which closes the top-level window.
LRESULT menuSysCommand(HWND window, WPARAM command, LPARAM lParam);
// True when the key message (WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR) opened a
// menu or closed the window (Alt+F4).
bool menuKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Whether a menu is open now, and the pop-up windows showing it.
bool menuIsOpen();

// The bar's look, drawn with the window's frame (window coordinates).
void paintMenuBar(HWND window, HDC windowDc);

namespace detail {
// A window going: its bar and its system menu go with it.
void forgetWindowMenus(HWND window);
} // namespace detail

} // namespace platform

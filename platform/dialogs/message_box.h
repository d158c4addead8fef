// The message box: a question or a notice in a small modal dialog with the
// buttons its type names.
#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/types.h"

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;

// The id of the button pressed (IDOK, IDCANCEL, IDYES, IDNO); 0 when the box
// could not be made. Esc and the system menu's Close answer IDCANCEL, or IDNO
// when the box has no Cancel. Types other than those above show OK alone; the
// icons are not drawn.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

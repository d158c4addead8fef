// The "button" control: push buttons, check boxes, radio buttons, group boxes.
// A click (the mouse released over the button after it was pressed there)
// sends the parent WM_COMMAND with the button's id in wParam and the button and
// BN_CLICKED in lParam; automatic check boxes and radio buttons change their
// check first. A disabled button gets no mouse input, so it does nothing.
#pragma once

#include "platform/user/message.h"

inline constexpr DWORD BS_PUSHBUTTON = 0x00;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
inline constexpr DWORD BS_CHECKBOX = 0x02;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x03;
inline constexpr DWORD BS_RADIOBUTTON = 0x04;
inline constexpr DWORD BS_3STATE = 0x05;
inline constexpr DWORD BS_AUTO3STATE = 0x06;
inline constexpr DWORD BS_GROUPBOX = 0x07;
inline constexpr DWORD BS_USERBUTTON = 0x08;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
inline constexpr DWORD BS_OWNERDRAW = 0x0B;
inline constexpr DWORD BS_LEFTTEXT = 0x20;
inline constexpr DWORD BS_TYPEMASK = 0x0F;

inline constexpr UINT BM_GETCHECK = WM_USER + 0;
inline constexpr UINT BM_SETCHECK = WM_USER + 1;
inline constexpr UINT BM_GETSTATE = WM_USER + 2;
inline constexpr UINT BM_SETSTATE = WM_USER + 3;
inline constexpr UINT BM_SETSTYLE = WM_USER + 4;

inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BN_PAINT = 1;
inline constexpr WORD BN_HILITE = 2;
inline constexpr WORD BN_UNHILITE = 3;
inline constexpr WORD BN_DISABLE = 4;
inline constexpr WORD BN_DOUBLECLICKED = 5;

inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
inline constexpr WPARAM BST_INDETERMINATE = 2;
// BM_GETSTATE: the check in the low two bits, then these.
inline constexpr WORD BST_PUSHED = 0x0004;
inline constexpr WORD BST_FOCUS = 0x0008;

namespace platform {

// The class's window procedure and the bytes it keeps in each window.
LRESULT buttonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
inline constexpr int kButtonExtraBytes = 4;

} // namespace platform

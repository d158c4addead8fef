// The "static" control: text, frames and filled rectangles that take no input.
// Frames draw only their outline; what lies inside them is the parent's.
#pragma once

#include "platform/user/message.h"

inline constexpr DWORD SS_LEFT = 0x00;
inline constexpr DWORD SS_CENTER = 0x01;
inline constexpr DWORD SS_RIGHT = 0x02;
inline constexpr DWORD SS_ICON = 0x03;
inline constexpr DWORD SS_BLACKRECT = 0x04;
inline constexpr DWORD SS_GRAYRECT = 0x05;
inline constexpr DWORD SS_WHITERECT = 0x06;
inline constexpr DWORD SS_BLACKFRAME = 0x07;
inline constexpr DWORD SS_GRAYFRAME = 0x08;
inline constexpr DWORD SS_WHITEFRAME = 0x09;
inline constexpr DWORD SS_USERITEM = 0x0A;
inline constexpr DWORD SS_SIMPLE = 0x0B;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
inline constexpr DWORD SS_TYPEMASK = 0x0F;
inline constexpr DWORD SS_NOPREFIX = 0x80;

namespace platform {

LRESULT staticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
inline constexpr int kStaticExtraBytes = 4;

} // namespace platform

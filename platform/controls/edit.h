// The "edit" control. It keeps its text as the real control did: at most
// kMaxEditText bytes, and the text ends at its first zero byte as a
// NUL-terminated string would. The real control kept its text in the local
// heap of the data segment it was created with (its instance); when that is a
// global memory block (GlobalAlloc), the block must live as long as the
// control, and a control that finds its segment freed reports a fault.
#pragma once

#include "platform/user/message.h"

#include <cstddef>

inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_OEMCONVERT = 0x0400;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;

// The selection: wParam 0, lParam the start in its low word and the end in its
// high word; an end past the text (32767, or -1) is the end of the text, and a
// start of -1 takes the selection away.
inline constexpr UINT EM_GETSEL = WM_USER + 0;
inline constexpr UINT EM_SETSEL = WM_USER + 1;
inline constexpr UINT EM_GETMODIFY = WM_USER + 8;
inline constexpr UINT EM_SETMODIFY = WM_USER + 9;
inline constexpr UINT EM_GETLINECOUNT = WM_USER + 10;
inline constexpr UINT EM_LINEINDEX = WM_USER + 11;
inline constexpr UINT EM_LINELENGTH = WM_USER + 17;
// Replaces the selection with the NUL-terminated text lParam points to (a
// pointer token); what does not fit kMaxEditText is left out.
inline constexpr UINT EM_REPLACESEL = WM_USER + 18;
// Copies line wParam into the buffer lParam points to, whose first WORD gives
// its size; the copy gets no NUL.
inline constexpr UINT EM_GETLINE = WM_USER + 20;
inline constexpr UINT EM_LIMITTEXT = WM_USER + 21;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = WM_USER + 30;
inline constexpr UINT EM_SETREADONLY = WM_USER + 31;

inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_ERRSPACE = 0x0500;
inline constexpr WORD EN_MAXTEXT = 0x0501;

namespace platform {

inline constexpr std::size_t kMaxEditText = 32767;

LRESULT editWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Edit controls alive; for leak checks.
std::size_t liveEditControlCount();

} // namespace platform

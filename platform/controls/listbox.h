// The "listbox" control: a column of text lines, one of them selected, that
// scrolls to keep the selection in view. A click selects a line, a double
// click and Enter choose it; the arrow keys, Page Up and Down, Home and End
// move the selection. With LBS_NOTIFY the parent hears of a new selection
// (LBN_SELCHANGE) and of a double click (LBN_DBLCLK) through WM_COMMAND.
// With WS_VSCROLL its scroll bar and the wheel scroll it too.
// Strings in messages travel as platform::pointerToLParam tokens.
#pragma once

#include "platform/user/message.h"

inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;

inline constexpr UINT LB_ADDSTRING = WM_USER + 1;
inline constexpr UINT LB_DELETESTRING = WM_USER + 3;
inline constexpr UINT LB_RESETCONTENT = WM_USER + 5;
inline constexpr UINT LB_SETCURSEL = WM_USER + 7;
inline constexpr UINT LB_GETCURSEL = WM_USER + 9;
inline constexpr UINT LB_GETTEXT = WM_USER + 10;
inline constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
inline constexpr UINT LB_GETCOUNT = WM_USER + 12;
inline constexpr UINT LB_GETTOPINDEX = WM_USER + 15;

inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;

inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;

namespace platform {

LRESULT listBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A list holds at most this many lines; LB_ADDSTRING answers LB_ERRSPACE
// beyond.
inline constexpr std::size_t kMaxListBoxLines = 8192;

// List boxes alive; for leak checks.
std::size_t liveListBoxCount();

} // namespace platform

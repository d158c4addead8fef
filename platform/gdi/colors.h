// The system colours, and the brushes of them that the display keeps. A brush
// argument of COLOR_xxx + 1 (as WNDCLASS.hbrBackground takes it) stands for the
// brush of that system colour wherever the GDI takes a brush to fill with.
#pragma once

#include "platform/gdi/types.h"

inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int kSystemColorCount = 21;

// 0 for an index out of range.
COLORREF GetSysColor(int index);
void SetSysColors(int count, const int* indexes, const COLORREF* colors);

namespace platform {

// The display's own solid brush of a system colour; never to be deleted. 0 for
// an index out of range.
HBRUSH sysColorBrush(int index);
// The colour a brush fills with; false for a null brush or a handle that is
// neither a brush nor COLOR_xxx + 1.
bool brushColor(HBRUSH brush, COLORREF* color);

} // namespace platform

// Drawing types of the 16-bit graphics interface, at the widths that system gave
// them: a coordinate is a 16-bit int, so RECT is 8 bytes and POINT 4; a colour is
// a 32-bit 0x00BBGGRR value.
#pragma once

#include "platform/types.h"

#include <cstdint>

using HDC = HANDLE;
using HGDIOBJ = HANDLE;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;
using HPALETTE = HGDIOBJ;

using COLORREF = DWORD;

struct POINT {
    std::int16_t x;
    std::int16_t y;
};

struct SIZE {
    std::int16_t cx;
    std::int16_t cy;
};

struct RECT {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
};

static_assert(sizeof(POINT) == 4 && sizeof(SIZE) == 4 && sizeof(RECT) == 8);

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF color) { return static_cast<BYTE>(color & 0xFF); }
constexpr BYTE GetGValue(COLORREF color) { return static_cast<BYTE>((color >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF color) { return static_cast<BYTE>((color >> 16) & 0xFF); }

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// A point packed in a 32-bit value as mouse messages carry it: x in the low word.
constexpr POINT MAKEPOINT(LPARAM value)
{
    return POINT { static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(value))),
        static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(value))) };
}

namespace platform {

// An int taken as the 16-bit int of the real interface: out-of-range values wrap,
// as they did there.
constexpr std::int16_t coord(int value) { return static_cast<std::int16_t>(value); }

constexpr RECT makeRect(int left, int top, int right, int bottom)
{
    return RECT { coord(left), coord(top), coord(right), coord(bottom) };
}

constexpr bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
constexpr bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

} // namespace platform

using platform::operator==;

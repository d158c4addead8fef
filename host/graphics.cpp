// Drawing help the host gives plug-ins: telling the screen from a printer,
// numbers as text, and text boxes.

#include "host/zelminfo.h"

#include "platform/gdi/gdi.h"

#include <charconv>

namespace {

constexpr std::int16_t kAlignCentre = 1;
constexpr std::int16_t kAlignRight = 2;

} // namespace

std::int16_t HostIsScreenDC(HANDLE dc)
{
    return platform::isScreenDC(dc) ? 1 : 0;
}

void HostFormatLong(std::int32_t value, char* out)
{
    // At most 11 characters ("-2147483648") and the terminator.
    auto end = std::to_chars(out, out + 11, value).ptr;
    *end = '\0';
}

void HostDrawTextBox(HANDLE dc, const char* text, std::int32_t length, const RECT* rect, std::int16_t alignment)
{
    if (!text || !rect || length <= 0)
        return;
    int count = length > 32767 ? 32767 : static_cast<int>(length);
    SIZE size {};
    GetTextExtentPoint(dc, text, count, &size);
    int x = rect->left;
    if (alignment == kAlignCentre)
        x = rect->left + (rect->right - rect->left - size.cx) / 2;
    else if (alignment == kAlignRight)
        x = rect->right - size.cx;
    ExtTextOut(dc, x, rect->top, ETO_CLIPPED, rect, text, static_cast<UINT>(count), nullptr);
}

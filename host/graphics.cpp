// Drawing help the host gives plug-ins: telling the screen from a printer,
// numbers as text, and text boxes.

#include "host/zelminfo.h"

#include "platform/gdi.h"

#include <charconv>

std::int16_t HostIsScreenDC(HANDLE dc)
{
    // The device's technology is all the GDI tells about what a context draws
    // on; a bitmap made for the screen answers as the screen would.
    return GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY ? 1 : 0;
}

void HostFormatLong(std::int32_t value, char* out)
{
    // At most 11 characters ("-2147483648") and the terminator.
    auto end = std::to_chars(out, out + 11, value).ptr;
    *end = '\0';
}

void HostDrawTextBox(HANDLE, const char*, std::int32_t, const RECT*, std::int16_t)
{
    // FIXME: the GDI has no text output yet (GetTextExtentPoint, ExtTextOut
    // with ETO_CLIPPED), so the box stays empty.
}

#include "plugin/graph/graph_text.h"

#include "host/zelminfo.h"
#include "platform/gdi/gdi.h"
#include "plugin/module/resource_ids.h"

#include <cstring>

namespace graph {

namespace {

// Every text of the graph is a string of the list, a number or both, far
// below the 32,767 characters a count can say.
int LengthOf(const char* text)
{
    return static_cast<int>(strnlen(text, 32767));
}

} // namespace

void GetGraphString(std::int16_t index, char (&buffer)[256])
{
    HostGetIndexedString(buffer, PLUGIN_STRING_LIST, index);
}

SIZE TextExtent(HDC dc, const char* text)
{
    DWORD extent = GetTextExtent(dc, text, LengthOf(text));
    return SIZE { static_cast<std::int16_t>(LOWORD(extent)), static_cast<std::int16_t>(HIWORD(extent)) };
}

SIZE TextExtentPoint(HDC dc, const char* text)
{
    SIZE size {};
    GetTextExtentPoint(dc, text, LengthOf(text), &size);
    return size;
}

void DrawClippedText(HDC dc, const RECT* rect, const char* text)
{
    ExtTextOut(dc, rect->left, rect->top, ETO_CLIPPED, rect, text, static_cast<UINT>(LengthOf(text)), nullptr);
}

} // namespace graph

#include "graph/graph_text.h"

#include "host/zelminfo.h"
#include "report/report_sections.h"

namespace graph {

void GetGraphString(std::int16_t index, char (&buffer)[256])
{
    HostGetIndexedString(buffer, kPluginStringList, index);
}

// FIXME: the GDI has no text output yet (GetTextExtent, GetTextExtentPoint,
// ExtTextOut with ETO_CLIPPED). Until it has, every text measures 0 x 0 and
// nothing is drawn; the rest of the graph is placed from those measures.
SIZE TextExtent(HDC, const char*)
{
    return SIZE { 0, 0 };
}

SIZE TextExtentPoint(HDC, const char*)
{
    return SIZE { 0, 0 };
}

void DrawClippedText(HDC, const RECT*, const char*)
{
}

} // namespace graph

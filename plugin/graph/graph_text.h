// Text of the graph: strings of the plug-in's list, their extents in the
// selected font, and texts drawn clipped at the top-left of their rectangle.
#pragma once

#include "platform/gdi/types.h"

#include <cstdint>

namespace graph {

// String `index` of list 1000; the plug-in's module must be current.
void GetGraphString(std::int16_t index, char (&buffer)[256]);

// Width and height of the text in the selected font, as GetTextExtent gives
// them.
SIZE TextExtent(HDC dc, const char* text);
// The same measured with GetTextExtentPoint.
SIZE TextExtentPoint(HDC dc, const char* text);
// The text at the rectangle's top-left corner, clipped to it, with the
// context's colours, background mode and alignment as they are.
void DrawClippedText(HDC dc, const RECT* rect, const char* text);

} // namespace graph

// Drawing on a device context: lines with the selected pen, rectangles filled
// or framed with a brush, single pixels.
#pragma once

#include "platform/gdi/types.h"

// Moves the current position; returns the previous one, x in the low word.
DWORD MoveTo(HDC dc, int x, int y);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// A line from the current position to (x, y) with the selected pen, the end
// point itself not drawn; (x, y) becomes the current position.
BOOL LineTo(HDC dc, int x, int y);
// Fills the rectangle, right and bottom edges excluded, with the brush (or
// COLOR_xxx + 1). Returns 1, or 0 for a bad device context or brush.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// A border one logical unit wide just inside the rectangle.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// CLR_INVALID outside the clip area.
COLORREF GetPixel(HDC dc, int x, int y);

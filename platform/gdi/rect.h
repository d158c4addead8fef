// Rectangle arithmetic. A rectangle includes its left and top edges and excludes
// its right and bottom ones; it is empty when right <= left or bottom <= top.
// Sums wrap at 16 bits, as the real functions' did.
#pragma once

#include "platform/gdi/types.h"

void SetRect(RECT* rect, int left, int top, int right, int bottom);
void SetRectEmpty(RECT* rect);
void CopyRect(RECT* destination, const RECT* source);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
void InflateRect(RECT* rect, int dx, int dy);
void OffsetRect(RECT* rect, int dx, int dy);
// The intersection; empty (all zero) and FALSE when the two do not overlap.
BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b);
// The smallest rectangle holding both; an empty one does not count.
BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b);

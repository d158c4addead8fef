/*
 * Changes rectangles in place or writes a result through a destination pointer. Null pointers are
 * tolerated throughout: the functions that only write do nothing, and the others return FALSE,
 * except that IsRectEmpty counts null as empty. IntersectRect and UnionRect rely on IsRectEmpty,
 * so an inverted rectangle is an empty one to them too.
 */
#include "platform/gdi/rect.h"

#include <algorithm>

void SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    if (rect)
        *rect = platform::makeRect(left, top, right, bottom);
}

void SetRectEmpty(RECT* rect)
{
    if (rect)
        *rect = RECT {};
}

void CopyRect(RECT* destination, const RECT* source)
{
    if (destination && source)
        *destination = *source;
}

BOOL IsRectEmpty(const RECT* rect)
{
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && *a == *b ? TRUE : FALSE;
}

BOOL PtInRect(const RECT* rect, POINT point)
{
    // (0,0)-(10,10) holds (9,9) but not (10,9), so a point on the edge between two neighbours
    // belongs to just one of them.
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom
        ? TRUE
        : FALSE;
}

void InflateRect(RECT* rect, int dx, int dy)
{
    // Negative amounts shrink and can invert: edges 10 and 20 with dx -6 become 16 and 14, an
    // empty rectangle.
    if (!rect)
        return;
    *rect = platform::makeRect(rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy);
}

void OffsetRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return;
    *rect = platform::makeRect(rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy);
}

BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    // Built in a local, so destination may be a or b itself.
    RECT result { std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
        std::min(a->bottom, b->bottom) };
    if (IsRectEmpty(&result) || IsRectEmpty(a) || IsRectEmpty(b)) {
        *destination = RECT {};
        return FALSE;
    }
    *destination = result;
    return TRUE;
}

BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    bool aEmpty = IsRectEmpty(a);
    bool bEmpty = IsRectEmpty(b);
    if (aEmpty && bEmpty) {
        *destination = RECT {};
        return FALSE;
    }
    // Without these cases an empty rectangle at the origin would stretch the result to (0,0).
    if (aEmpty) {
        *destination = *b;
    } else if (bEmpty) {
        *destination = *a;
    } else {
        *destination = RECT { std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
            std::max(a->bottom, b->bottom) };
    }
    return TRUE;
}

/*
 * Keeps the table of system colours and the display's brushes of them in step. GetSysColor reads
 * the table, while SetSysColors changes it together with the matching brush in the GDI heap, the
 * one sysColorBrush hands out. brushColor turns either a real brush or a small COLOR_xxx + 1
 * number into the colour to fill with.
 */
#include "platform/gdi/colors.h"

#include "platform/gdi/internal.h"

namespace {

// The colours of the standard scheme as it was shipped.
COLORREF (&systemColors())[kSystemColorCount]
{
    // One table serves the whole program. It is returned by reference, so SetSysColors writes into
    // it directly.
    static COLORREF colors[kSystemColorCount] = {
        RGB(192, 192, 192), // COLOR_SCROLLBAR
        RGB(192, 192, 192), // COLOR_BACKGROUND
        RGB(0, 0, 128), // COLOR_ACTIVECAPTION
        RGB(255, 255, 255), // COLOR_INACTIVECAPTION
        RGB(255, 255, 255), // COLOR_MENU
        RGB(255, 255, 255), // COLOR_WINDOW
        RGB(0, 0, 0), // COLOR_WINDOWFRAME
        RGB(0, 0, 0), // COLOR_MENUTEXT
        RGB(0, 0, 0), // COLOR_WINDOWTEXT
        RGB(255, 255, 255), // COLOR_CAPTIONTEXT
        RGB(192, 192, 192), // COLOR_ACTIVEBORDER
        RGB(192, 192, 192), // COLOR_INACTIVEBORDER
        RGB(255, 255, 255), // COLOR_APPWORKSPACE
        RGB(0, 0, 128), // COLOR_HIGHLIGHT
        RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
        RGB(192, 192, 192), // COLOR_BTNFACE
        RGB(128, 128, 128), // COLOR_BTNSHADOW
        RGB(128, 128, 128), // COLOR_GRAYTEXT
        RGB(0, 0, 0), // COLOR_BTNTEXT
        RGB(0, 0, 0), // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    };
    return colors;
}

} // namespace

COLORREF GetSysColor(int index)
{
    // The 0 given for a bad index is also black, so a caller cannot tell the two apart.
    if (index < 0 || index >= kSystemColorCount)
        return 0;
    return systemColors()[index];
}

void SetSysColors(int count, const int* indexes, const COLORREF* colors)
{
    if (count <= 0 || !indexes || !colors)
        return;
    auto& heap = platform::detail::gdiHeap();
    for (int i = 0; i < count; ++i) {
        int index = indexes[i];
        // A bad index is skipped and the rest still apply: indexes 5 and 99 change COLOR_WINDOW
        // alone.
        if (index < 0 || index >= kSystemColorCount)
            continue;
        systemColors()[index] = colors[i];
        // The brush is recoloured in place, so handles already given out stay valid and fill with
        // the new colour.
        if (auto* brush = platform::detail::findObject(heap.sysColorBrushes[index]))
            brush->brush.lbColor = colors[i];
    }
}

namespace platform {

HBRUSH sysColorBrush(int index)
{
    if (index < 0 || index >= kSystemColorCount)
        return 0;
    return detail::gdiHeap().sysColorBrushes[index];
}

bool brushColor(HBRUSH brush, COLORREF* color)
{
    // Values 1 to 21 are taken as system colours before any object is looked up; 6, for instance,
    // means COLOR_WINDOW, which is 5.
    if (brush >= 1 && brush <= kSystemColorCount) {
        *color = GetSysColor(brush - 1);
        return true;
    }
    const detail::GdiObject* object = detail::findObject(brush);
    // When the answer is false, `*color` is left as it was.
    if (!object || object->kind != detail::GdiObjectKind::Brush || object->brush.lbStyle == BS_NULL)
        return false;
    // FIXME: hatched and pattern brushes fill with their colour alone.
    *color = object->brush.lbColor;
    return true;
}

} // namespace platform

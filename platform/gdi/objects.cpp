/*
 * Holds the pens, brushes, fonts and rectangle regions of the GDI in one process-wide heap, keyed
 * by handle. The Create calls check their input, build a GdiObject and pass it to GdiHeap::add(),
 * which copies it in and returns 0 when no handle is left. The first use of gdiHeap() fills in the
 * stock objects and system colour brushes, which are marked permanent. Later calls reach an object
 * through findObject(), and DeleteObject() searches the device contexts before it lets one go.
 */
#include "platform/gdi/objects.h"

#include "platform/gdi/colors.h"
#include "platform/kernel/fault_log.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/rect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform::detail {

namespace {

// The heights passed in are positive, which realizeFont() takes as cell heights. Fields not set
// here stay zero.
LOGFONT makeLogFont(int height, int weight, BYTE pitchAndFamily, const char* face)
{
    LOGFONT font {};
    font.lfHeight = platform::coord(height);
    font.lfWeight = platform::coord(weight);
    font.lfPitchAndFamily = pitchAndFamily;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", face);
    return font;
}

// Works on the heap it is given because it runs while the static in gdiHeap() is still being
// initialised; calling gdiHeap() from here would re-enter that initialisation.
void makeStockObjects(GdiHeap& heap)
{
    // The initialisers follow the member order of GdiObject: kind, pen, brush, font, permanent. A
    // member inserted among these would shift them in the three helpers and in the Create calls.
    auto brush = [&](int index, UINT style, COLORREF color) {
        heap.stock[index] = heap.add({ GdiObjectKind::Brush, {}, LOGBRUSH { style, color, 0 }, {}, true });
    };
    auto pen = [&](int index, UINT style, COLORREF color) {
        heap.stock[index] = heap.add({ GdiObjectKind::Pen, LOGPEN { style, POINT { 1, 0 }, color }, {}, {}, true });
    };
    auto font = [&](int index, const LOGFONT& logFont) {
        heap.stock[index] = heap.add({ GdiObjectKind::Font, {}, {}, logFont, true });
    };
    brush(WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255));
    brush(LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192));
    brush(GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128));
    brush(DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64));
    brush(BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0));
    brush(NULL_BRUSH, BS_NULL, 0);
    pen(WHITE_PEN, PS_SOLID, RGB(255, 255, 255));
    pen(BLACK_PEN, PS_SOLID, RGB(0, 0, 0));
    pen(NULL_PEN, PS_NULL, 0);
    // The fonts of a VGA display; the system font is the bold one that captions
    // and dialogs without a font of their own use.
    font(OEM_FIXED_FONT, makeLogFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal"));
    font(ANSI_FIXED_FONT, makeLogFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier"));
    font(ANSI_VAR_FONT, makeLogFont(12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"));
    font(SYSTEM_FONT, makeLogFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"));
    font(DEVICE_DEFAULT_FONT, makeLogFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System"));
    font(SYSTEM_FIXED_FONT, makeLogFont(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys"));
    // sysColorBrushes has 21 slots, so kSystemColorCount must not exceed that. Each brush keeps
    // the colour GetSysColor() gives at this moment.
    for (int i = 0; i < kSystemColorCount; ++i)
        heap.sysColorBrushes[i] = heap.add({ GdiObjectKind::Brush, {}, LOGBRUSH { BS_SOLID, GetSysColor(i), 0 }, {}, true });
    // Taken after the last permanent object is added, since liveGdiObjectCount() subtracts it; a
    // permanent object added later would be counted as a leak.
    heap.permanentCount = heap.objects.size();
}

// Saved states count too, because restoring one would bring a deleted handle back into use.
// Regions have no handle in DcState, whose clip is a rectangle of its own, so a region is not held
// back here.
bool selectedAnywhere(const GdiHeap& heap, HGDIOBJ handle)
{
    auto holds = [handle](const DcState& state) {
        return state.pen == handle || state.brush == handle || state.font == handle;
    };
    for (const auto& [dcHandle, dc] : heap.contexts) {
        if (holds(dc.state) || std::any_of(dc.saved.begin(), dc.saved.end(), holds))
            return true;
    }
    return false;
}

} // namespace

HANDLE GdiHeap::freeHandle()
{
    // Both maps are asked because objects and contexts share one numbering. Nothing is reserved:
    // the handle stays free until the caller puts an entry under it.
    return handles.pick(
        [this](HANDLE candidate) { return objects.contains(candidate) || contexts.contains(candidate); });
}

HGDIOBJ GdiHeap::add(const GdiObject& object)
{
    HGDIOBJ handle = freeHandle();
    // Handle 0 means failure to callers, so it must not become a key.
    if (handle != 0)
        objects.emplace(handle, object);
    return handle;
}

GdiHeap& gdiHeap()
{
    // The heap is stocked completely before it becomes visible, so the first caller already finds
    // the stock handles in place.
    static GdiHeap heap = [] {
        GdiHeap stocked;
        makeStockObjects(stocked);
        return stocked;
    }();
    return heap;
}

// The pointer refers to the map's own entry: it survives the adding and deleting of other objects,
// but not the deletion of this one.
GdiObject* findObject(HGDIOBJ handle)
{
    auto& objects = gdiHeap().objects;
    auto it = objects.find(handle);
    return it == objects.end() ? nullptr : &it->second;
}

} // namespace platform::detail

using namespace platform::detail;

HGDIOBJ GetStockObject(int object)
{
    if (object < 0 || object >= static_cast<int>(std::size(gdiHeap().stock)))
        return 0;
    // Slots 9 and 15 are filled by no stock object, so these indexes give 0 just as one out of
    // range does.
    return gdiHeap().stock[object];
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    // A negative style turns into a large unsigned value here, which the range check in
    // CreatePenIndirect() then refuses.
    LOGPEN pen { static_cast<UINT>(style), POINT { platform::coord(width), 0 }, color };
    return CreatePenIndirect(&pen);
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    if (!pen || pen->lopnStyle > PS_INSIDEFRAME)
        return 0;
    return gdiHeap().add({ GdiObjectKind::Pen, *pen, {}, {}, false });
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    LOGBRUSH brush { BS_SOLID, color, 0 };
    return CreateBrushIndirect(&brush);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    // Only the style is checked; colour and hatch are stored as given.
    if (!brush || brush->lbStyle > BS_PATTERN)
        return 0;
    return gdiHeap().add({ GdiObjectKind::Brush, {}, *brush, {}, false });
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
    BYTE strikeOut, BYTE charSet, BYTE outputPrecision, BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily,
    LPCSTR faceName)
{
    // Zeroed first, so a null face name leaves an empty string. A longer name is cut to 31
    // characters and its terminator.
    LOGFONT font {};
    font.lfHeight = platform::coord(height);
    font.lfWidth = platform::coord(width);
    font.lfEscapement = platform::coord(escapement);
    font.lfOrientation = platform::coord(orientation);
    font.lfWeight = platform::coord(weight);
    font.lfItalic = italic;
    font.lfUnderline = underline;
    font.lfStrikeOut = strikeOut;
    font.lfCharSet = charSet;
    font.lfOutPrecision = outputPrecision;
    font.lfClipPrecision = clipPrecision;
    font.lfQuality = quality;
    font.lfPitchAndFamily = pitchAndFamily;
    if (faceName)
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", faceName);
    return CreateFontIndirect(&font);
}

HFONT CreateFontIndirect(const LOGFONT* font)
{
    if (!font)
        return 0;
    // Terminating the name in this copy leaves the caller's structure untouched and lets later
    // readers treat it as a C string.
    GdiObject object { GdiObjectKind::Font, {}, {}, *font, false };
    // The face name may come without its terminator.
    object.font.lfFaceName[LF_FACESIZE - 1] = '\0';
    return gdiHeap().add(object);
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    GdiObject object { GdiObjectKind::Region, {}, {}, {}, false };
    // The corners may come in either order: (10, 10, 0, 0) gives the same region as (0, 0, 10,
    // 10).
    object.region = platform::makeRect(std::min(left, right), std::min(top, bottom), std::max(left, right),
        std::max(top, bottom));
    return gdiHeap().add(object);
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : 0;
}

void SetRectRgn(HRGN handle, int left, int top, int right, int bottom)
{
    GdiObject* object = findObject(handle);
    // The region is changed in place, so its handle stays valid. A handle of another kind is
    // ignored without a report.
    if (object && object->kind == GdiObjectKind::Region)
        object->region = platform::makeRect(std::min(left, right), std::min(top, bottom), std::max(left, right),
            std::max(top, bottom));
}

int GetRgnBox(HRGN handle, RECT* rect)
{
    const GdiObject* object = findObject(handle);
    // On ERROR the caller's rectangle is left unwritten.
    if (!object || object->kind != GdiObjectKind::Region || !rect)
        return ERROR;
    *rect = object->region;
    return IsRectEmpty(rect) ? NULLREGION : SIMPLEREGION;
}

int GetObject(HGDIOBJ handle, int size, void* buffer)
{
    const GdiObject* object = findObject(handle);
    if (!object || size <= 0 || !buffer)
        return 0;
    const void* source = nullptr;
    std::size_t length = 0;
    switch (object->kind) {
    case GdiObjectKind::Pen:
        source = &object->pen;
        length = sizeof object->pen;
        break;
    case GdiObjectKind::Brush:
        source = &object->brush;
        length = sizeof object->brush;
        break;
    case GdiObjectKind::Font:
        source = &object->font;
        length = sizeof object->font;
        break;
    case GdiObjectKind::Region:
        return 0;
    }
    // The size is known to be positive by now, so the cast cannot wrap. A short buffer gets the
    // leading bytes: with 18, a LOGFONT arrives without its face name, which starts after five
    // 16-bit fields and eight bytes.
    length = std::min(length, static_cast<std::size_t>(size));
    std::memcpy(buffer, source, length);
    return static_cast<int>(length);
}

BOOL DeleteObject(HGDIOBJ handle)
{
    auto& heap = gdiHeap();
    auto it = heap.objects.find(handle);
    if (it == heap.objects.end())
        return FALSE;
    // Comes before the selection test, so deleting a stock object that is still selected succeeds
    // quietly instead of being reported.
    if (it->second.permanent)
        return TRUE;
    if (selectedAnywhere(heap, handle)) {
        char text[96];
        std::snprintf(text, sizeof text, "DeleteObject of object %04X, which a device context still has selected",
            handle);
        platform::reportFault(text);
        // The object stays in the heap, so the contexts holding it keep a valid handle and the
        // program can delete it after selecting another.
        return FALSE;
    }
    heap.objects.erase(it);
    return TRUE;
}

namespace platform {

std::size_t liveGdiObjectCount()
{
    const auto& heap = gdiHeap();
    // Cannot drop below zero through DeleteObject(), which leaves permanent objects in the map.
    // Regions are counted along with pens, brushes and fonts.
    return heap.objects.size() - heap.permanentCount;
}

} // namespace platform

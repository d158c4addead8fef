// The GDI's own records, shared by its source files and by nothing above them.
#pragma once

#include "platform/gdi_backend.h"
#include "platform/gdi_objects.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform::detail {

enum class GdiObjectKind { Pen, Brush, Font };

struct GdiObject {
    GdiObjectKind kind = GdiObjectKind::Pen;
    LOGPEN pen {};
    LOGBRUSH brush {};
    LOGFONT font {};
    // Stock objects and the system colour brushes: never deleted.
    bool permanent = false;
};

// Everything SaveDC saves.
struct DcState {
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    int bkMode = 2; // OPAQUE: a new device context starts in opaque background mode
    int rop2 = 13; // R2_COPYPEN
    int polyFillMode = 1; // ALTERNATE
    int stretchBltMode = 1; // BLACKONWHITE
    UINT textAlign = 0;
    int mapMode = 1; // MM_TEXT
    POINT windowOrg {};
    POINT viewportOrg {};
    SIZE windowExt { 1, 1 };
    SIZE viewportExt { 1, 1 };
    POINT position {};
    // The program's own clip rectangle, in the context's device coordinates.
    std::optional<DeviceRect> clip;
};

struct DeviceContext {
    std::shared_ptr<GdiBackend> backend;
    // Where device point (0, 0) lies on the backend, and what of the backend the
    // context may touch at all.
    DevicePoint origin {};
    DeviceRect visible {};
    WORD owner = 0;
    DcState state;
    std::vector<DcState> saved;
};

struct GdiHeap {
    std::map<HGDIOBJ, GdiObject> objects;
    std::map<HDC, DeviceContext> contexts;
    HANDLE nextHandle = 0;
    HGDIOBJ stock[17] {};
    HBRUSH sysColorBrushes[21] {};
    std::size_t permanentCount = 0;

    // A handle named by no object and no context. Handles are taken in turn
    // through the whole range, so a freed one comes back as late as possible.
    HANDLE freeHandle();
    // 0 when no handle is free.
    HGDIOBJ add(const GdiObject& object);
};

GdiHeap& gdiHeap();
GdiObject* findObject(HGDIOBJ handle);
DeviceContext* findDc(HDC handle);

// Logical to device coordinates of the context (not yet moved by its origin).
DevicePoint toDevice(const DcState& state, int x, int y);
// What a drawing call may touch, on the backend.
DeviceRect drawableArea(const DeviceContext& dc);

} // namespace platform::detail

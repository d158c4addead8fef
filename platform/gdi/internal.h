// The GDI's own records, shared by its source files and by nothing above them.
#pragma once

#include "platform/gdi/backend.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/handle_table.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform::detail {

struct PrinterJob;

enum class GdiObjectKind { Pen, Brush, Font, Region };

struct GdiObject {
    GdiObjectKind kind = GdiObjectKind::Pen;
    LOGPEN pen {};
    LOGBRUSH brush {};
    LOGFONT font {};
    // Stock objects and the system colour brushes: never deleted.
    bool permanent = false;
    RECT region {}; // a rectangle region, in device coordinates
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
    // Where the selected pen's pattern stands: consecutive LineTo calls go on
    // with it, MoveTo and selecting a pen start it again.
    int penPhase = 0;
    // The program's own clip rectangle, in the context's device coordinates.
    std::optional<DeviceRect> clip;
};

enum class DcKind {
    Display, // GetDC, BeginPaint: the screen
    Bitmap, // an off-screen bitmap of its own
    Recording, // records what it is asked to draw
    Surface, // a cairo surface given to it: an SVG file, a printed page
};

struct DeviceContext {
    DcKind kind = DcKind::Display;
    DeviceDescription device;
    // A recording context standing in for a display one (isScreenDC).
    bool standsForScreen = false;
    // A printer's own record (print.cpp). Declared before the backend so that
    // it goes after it: a PDF surface writes its last bytes into the job as it
    // is destroyed.
    std::shared_ptr<PrinterJob> printerJob;
    std::shared_ptr<GdiBackend> backend;
    // Where device point (0, 0) lies on the backend, and what of the backend the
    // context may touch at all.
    DevicePoint origin {};
    DeviceRect visible {};
    // Parts of `visible` that windows above the context's own cover: drawing
    // goes around them.
    std::vector<DeviceRect> covered;
    WORD owner = 0;
    DcState state;
    std::vector<DcState> saved;
};

struct GdiHeap {
    std::map<HGDIOBJ, GdiObject> objects;
    std::map<HDC, DeviceContext> contexts;
    // Objects and contexts share one numbering, taken in turn through the
    // whole range so that a freed handle comes back as late as possible; it
    // starts above the COLOR_xxx + 1 values that stand for system colour
    // brushes.
    HandleNumbering<HANDLE> handles { { 0x0100, 0xFFFE, 2 } };
    HGDIOBJ stock[17] {};
    HBRUSH sysColorBrushes[21] {};
    std::size_t permanentCount = 0;

    // A handle named by no object and no context; 0 when none is free.
    HANDLE freeHandle();
    // 0 when no handle is free.
    HGDIOBJ add(const GdiObject& object);
};

GdiHeap& gdiHeap();
GdiObject* findObject(HGDIOBJ handle);
DeviceContext* findDc(HDC handle);

// Logical to device coordinates of the context (not yet moved by its origin).
DevicePoint toDevice(const DcState& state, int x, int y);
// The same, moved by the context's origin: where it lands on the backend.
DevicePoint onBackend(const DeviceContext& dc, int x, int y);
// A logical rectangle on the backend, its corners put in order.
DeviceRect onBackend(const DeviceContext& dc, const RECT& rect);
// Device pixels per logical unit along each axis (their magnitude).
double pixelsPerUnitX(const DcState& state);
double pixelsPerUnitY(const DcState& state);
// Device to logical, for measures: a length along x or y.
int lengthToLogicalX(const DcState& state, int pixels);
int lengthToLogicalY(const DcState& state, int pixels);
// What the device is, as GetDeviceCaps answers for it.
DeviceDescription deviceOf(const DeviceContext& dc);
// Makes a context of that kind on the backend, with the stock objects
// selected; 0 when no handle is free.
HDC addContext(DcKind kind, std::shared_ptr<GdiBackend> backend, const DeviceDescription& device);
// What a drawing call may touch, on the backend.
DeviceRect drawableArea(const DeviceContext& dc);
// The clip without what covers the context, as rectangles that do not overlap.
std::vector<DeviceRect> drawablePieces(const DeviceContext& dc, const DeviceRect& clip);

} // namespace platform::detail

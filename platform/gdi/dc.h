// Device contexts: the drawing state (one plain record: pen, brush, font,
// colours, modes, mapping, clip, current position), its save stack, and the
// display's device contexts that the window manager hands out.
#pragma once

#include "platform/gdi/backend.h"
#include "platform/gdi/types.h"

#include <cstddef>
#include <vector>

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_WHITE = 16;

inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;

inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;

inline constexpr int MM_TEXT = 1;
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// Region kinds, as the clipping calls return them.
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// GetDeviceCaps indexes.
inline constexpr int DRIVERVERSION = 0;
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMBRUSHES = 16;
inline constexpr int NUMPENS = 18;
inline constexpr int NUMFONTS = 22;
inline constexpr int NUMCOLORS = 24;
inline constexpr int ASPECTX = 40;
inline constexpr int ASPECTY = 42;
inline constexpr int ASPECTXY = 44;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int NUMRESERVED = 106;
inline constexpr int COLORRES = 108;
inline constexpr int RASTERCAPS = 38;
inline constexpr int DT_PLOTTER = 0;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
inline constexpr int DT_METAFILE = 5;
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_BANDING = 0x0002;

// number * numerator / denominator, rounded half away from zero, with a 32-bit
// product; -32768 when the denominator is 0 or the result does not fit 16 bits.
int MulDiv(int number, int numerator, int denominator);

// Saves the state and returns the new number of saved states; 0 on failure.
int SaveDC(HDC dc);
// level > 0: back to the state that SaveDC returned level for; level < 0: that
// many states back. The states saved after it are dropped. FALSE for level 0
// or a level beyond the saved ones.
BOOL RestoreDC(HDC dc, int level);
// Display device contexts come from GetDC or BeginPaint and go back with
// ReleaseDC or EndPaint; DeleteDC refuses them.
BOOL DeleteDC(HDC dc);

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int GetMapMode(HDC dc);

int GetDeviceCaps(HDC dc, int index);
// The bounding box of what may be drawn, in logical coordinates.
int GetClipBox(HDC dc, RECT* rect);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// The region's rectangle (device coordinates) becomes the clip; region 0
// takes the program's clip away. The context keeps a copy: the region may be
// deleted at once.
int SelectClipRgn(HDC dc, HRGN region);
// The current position, x in the low word.
DWORD GetCurrentPosition(HDC dc);

namespace platform {

// The display's pixels per logical inch, as GetDeviceCaps gives LOGPIXELSX/Y.
inline constexpr int kScreenPixelsPerInch = 96;

// What a device context draws on, as GetDeviceCaps tells it.
struct DeviceDescription {
    int technology = DT_RASDISPLAY;
    int width = 0; // HORZRES, pixels
    int height = 0; // VERTRES
    int pixelsPerInchX = kScreenPixelsPerInch; // LOGPIXELSX
    int pixelsPerInchY = kScreenPixelsPerInch;
    int bitsPerPixel = 24;
    // Printers deliver their page in bands (RC_BANDING).
    bool banding = false;
};

// The context draws on the display: a window's or the screen's, or a
// recording context made to stand for one. Bitmaps, SVG files, printed pages
// and other recording contexts are not the screen, although a bitmap answers
// TECHNOLOGY with DT_RASDISPLAY as the real memory contexts did.
bool isScreenDC(HDC dc);
// Makes a bitmap or surface context pass for the screen, so that code which
// draws differently on the screen draws into it as it would on the screen.
void setStandsForScreen(HDC dc, bool standsForScreen);

// A device context drawing on the display. `origin` is where its device point
// (0, 0) lies on the screen and `visible` the part of the screen it may touch;
// `owner` is the window it belongs to (0 for the whole screen).
HDC createDisplayDc(DevicePoint origin, const DeviceRect& visible, WORD owner);
void setDisplayDcArea(HDC dc, DevicePoint origin, const DeviceRect& visible);
// The parts of the screen that windows above the context's own window cover,
// which its drawing leaves alone.
void setDisplayDcCovered(HDC dc, std::vector<DeviceRect> covered);
WORD displayDcOwner(HDC dc);
bool releaseDisplayDc(HDC dc);
std::size_t liveDcCount();

// Saves a device context's state for the life of the object.
class DcStateSaver {
public:
    explicit DcStateSaver(HDC dc)
        : dc_(dc)
        , level_(SaveDC(dc))
    {
    }
    ~DcStateSaver()
    {
        if (level_ > 0)
            RestoreDC(dc_, level_);
    }
    DcStateSaver(const DcStateSaver&) = delete;
    DcStateSaver& operator=(const DcStateSaver&) = delete;

private:
    HDC dc_;
    int level_;
};

} // namespace platform

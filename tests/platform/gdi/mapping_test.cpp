// Mapping modes, the device's capabilities, and how fonts and pens follow a
// mapping, on recording contexts standing for a screen and for a printer.

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/recording.h"
#include "platform/gdi/screen.h"
#include "platform/user/window_paint.h"

#include <gtest/gtest.h>

namespace {

// Checks the arithmetic between logical and device coordinates by setting extents on a context,
// then converting points, or drawing and reading back the recorded calls. The fixture and the
// capabilities test build their printer from the description below: 2550 by 3300 pixels at 300 per
// inch, a page of 8.5 by 11 inches. The fixture makes a new context for each test, so a mapping
// set in one does not reach the next. Isotropic extents are set window first, because the viewport
// is fitted to the window's extents.
platform::DeviceDescription letterPrinter()
{
    platform::DeviceDescription printer;
    printer.technology = DT_RASPRINTER;
    printer.width = 2550;
    printer.height = 3300;
    printer.pixelsPerInchX = 300;
    printer.pixelsPerInchY = 300;
    printer.banding = true;
    return printer;
}

class MappingTest : public ::testing::Test {
protected:
    void SetUp() override { printer = platform::createRecordingDC(letterPrinter()); }
    // The context must still be alive here: a test that deleted it itself would make this second
    // DeleteDC return FALSE and fail.
    void TearDown() override { EXPECT_TRUE(DeleteDC(printer)); }

    HDC printer = 0;
};

TEST_F(MappingTest, PointsOnAPrinterPageWithMmIsotropic)
{
    EXPECT_EQ(SetMapMode(printer, MM_ISOTROPIC), MM_TEXT);
    SetWindowOrg(printer, 0, 0);
    SetViewportOrg(printer, 0, 0);
    // 72 units over 300 pixels make a unit one point, as both are an inch. The scales are equal,
    // so the isotropic mode has nothing to shrink.
    SetWindowExt(printer, 72, 72);
    SetViewportExt(printer, GetDeviceCaps(printer, LOGPIXELSX), GetDeviceCaps(printer, LOGPIXELSY));
    EXPECT_EQ(GetViewportExt(printer), static_cast<DWORD>(MAKELONG(300, 300)));
    // With both origins at zero the page's size is also its far corner: 2550 * 72 / 300 = 612 and
    // 3300 * 72 / 300 = 792.
    POINT page { platform::coord(GetDeviceCaps(printer, HORZRES)), platform::coord(GetDeviceCaps(printer, VERTRES)) };
    ASSERT_TRUE(DPtoLP(printer, &page, 1));
    EXPECT_EQ(page.x, 612) << "8.5 inches of points";
    EXPECT_EQ(page.y, 792);
    POINT inch { 72, 144 };
    LPtoDP(printer, &inch, 1);
    EXPECT_EQ(inch.x, 300);
    EXPECT_EQ(inch.y, 600);

    // What the program draws is recorded as given and as it reaches the page.
    MoveTo(printer, 10, 20);
    LineTo(printer, 82, 20);
    RECT r = platform::makeRect(0, 0, 72, 36);
    FrameRect(printer, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // MoveTo leaves no record, so two calls are expected. Device coordinates go to the nearest
    // pixel: 10 * 300 / 72 = 41.67 gives 42, 20 gives 83 and 82 gives 342.
    auto calls = platform::recordedCalls(printer);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].from, (POINT { 10, 20 }));
    EXPECT_EQ(calls[0].deviceFrom, (platform::DevicePoint { 42, 83 }));
    EXPECT_EQ(calls[0].deviceTo, (platform::DevicePoint { 342, 83 }));
    EXPECT_EQ(calls[1].deviceRect, (platform::DeviceRect { 0, 0, 300, 150 }));

    // The host's 8-point font is 8 points on paper: about as many points as
    // pixels on the screen.
    HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    SelectObject(printer, font);
    TEXTMETRIC tm {};
    GetTextMetrics(printer, &tm);
    // Metrics come back in logical units, so the character's 46 or so pixels on the page (11 * 300
    // / 72) still read as a cell of about 13.
    EXPECT_GE(tm.tmHeight, 12);
    EXPECT_LE(tm.tmHeight, 14);
    SIZE extent {};
    GetTextExtentPoint(printer, "1000K", 5, &extent);
    EXPECT_NEAR(extent.cx, 35, 3);
    SelectObject(printer, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST_F(MappingTest, MmIsotropicShrinksTheViewportAlongTheLongerUnit)
{
    struct Case {
        int windowX, windowY, viewportX, viewportY;
        int adjustedX, adjustedY;
    };
    // The smaller scale wins and the other extent is cut to match, keeping its sign. In the first
    // case the scales are 400 / 100 = 4 and 200 / 100 = 2, so x becomes 100 * 2 = 200. In the last
    // they are 2 and 4, so y becomes 200.
    const Case cases[] = {
        { 100, 100, 400, 200, 200, 200 },
        { 100, 100, 400, -200, 200, -200 },
        { 100, 100, 100, 300, 100, 100 },
        { 200, 100, 400, 400, 400, 200 },
    };
    for (const Case& c : cases) {
        SetMapMode(printer, MM_ISOTROPIC);
        SetWindowExt(printer, c.windowX, c.windowY);
        SetViewportExt(printer, c.viewportX, c.viewportY);
        DWORD extent = GetViewportExt(printer);
        // Each word of the result is a signed 16-bit extent: without the cast, -200 would read as
        // 65336.
        EXPECT_EQ(static_cast<std::int16_t>(LOWORD(extent)), c.adjustedX) << c.viewportX << " x " << c.viewportY;
        EXPECT_EQ(static_cast<std::int16_t>(HIWORD(extent)), c.adjustedY) << c.viewportX << " x " << c.viewportY;
    }
    SetMapMode(printer, MM_ANISOTROPIC);
    SetViewportExt(printer, 400, 200);
    EXPECT_EQ(GetViewportExt(printer), static_cast<DWORD>(MAKELONG(400, 200))) << "anisotropic keeps both";
    // Success would return the previous extents, 400 by 200, so 0 can only mean a refusal.
    EXPECT_EQ(SetViewportExt(printer, 0, 5), 0u) << "an extent of zero is refused";

    SetMapMode(printer, MM_TEXT);
    SetWindowExt(printer, 5, 5);
    EXPECT_EQ(GetWindowExt(printer), static_cast<DWORD>(MAKELONG(1, 1))) << "MM_TEXT has its own extents";
    // A unit is now a hundredth of an inch, so 100 units are one inch, or 300 pixels.
    SetMapMode(printer, MM_LOENGLISH);
    POINT p { 100, 100 };
    LPtoDP(printer, &p, 1);
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, -300) << "y goes up";
}

TEST(DeviceCapsTest, EachDeviceAnswersForItself)
{
    HDC screen = GetDC(0);
    HDC bitmap = platform::createBitmapDC(120, 80);
    HDC printer = platform::createRecordingDC(letterPrinter());
    HDC recording = platform::createRecordingDC(300, 200);
    struct Case {
        const char* what;
        HDC dc;
        int technology, width, height, perInch;
        bool screenDc;
    };
    // The right and bottom edges stand in for width and height below, which holds for a display
    // that starts at 0,0.
    platform::DeviceRect display = platform::screenBounds();
    const Case cases[] = {
        { "the screen", screen, DT_RASDISPLAY, display.right, display.bottom, 96, true },
        { "a bitmap", bitmap, DT_RASDISPLAY, 120, 80, 96, false },
        { "a printer", printer, DT_RASPRINTER, 2550, 3300, 300, false },
        { "a recording for the screen", recording, DT_RASDISPLAY, 300, 200, 96, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetDeviceCaps(c.dc, TECHNOLOGY), c.technology);
        EXPECT_EQ(GetDeviceCaps(c.dc, HORZRES), c.width);
        EXPECT_EQ(GetDeviceCaps(c.dc, VERTRES), c.height);
        EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSX), c.perInch);
        EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSY), c.perInch);
        EXPECT_EQ(platform::isScreenDC(c.dc), c.screenDc);
    }
    EXPECT_EQ(GetDeviceCaps(printer, RASTERCAPS) & RC_BANDING, RC_BANDING);
    // 2550 / 300 * 25.4 = 215.9, rounded to a whole millimetre.
    EXPECT_EQ(GetDeviceCaps(printer, HORZSIZE), 216) << "millimetres";
    EXPECT_EQ(GetDeviceCaps(0, HORZRES), 0);
    EXPECT_FALSE(platform::isScreenDC(0));
    EXPECT_FALSE(DeleteDC(screen)) << "a display context goes back with ReleaseDC";
    ReleaseDC(0, screen);
    EXPECT_TRUE(DeleteDC(bitmap));
    EXPECT_TRUE(DeleteDC(printer));
    EXPECT_TRUE(DeleteDC(recording));
    EXPECT_FALSE(DeleteDC(recording)) << "deleted already";
}

} // namespace

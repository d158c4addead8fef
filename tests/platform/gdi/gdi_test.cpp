/*
 * Checks drawing by its result: a test makes a window at a known place, lets its messages run so
 * that it is painted, draws through a device context and reads the screen's pixels back. Window
 * coordinates are therefore turned into screen coordinates by adding the window's corner. Around
 * each fixture test the numbers of live objects and device contexts are compared, so what a test
 * creates it must also delete or release. The tests without the fixture cover plain arithmetic on
 * numbers and rectangles, and a context that writes to a file.
 */
#include "platform/gdi/gdi.h"

#include "platform/kernel/fault_log.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/screen.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

using namespace window_test;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class GdiTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        // The counts are taken once the window system is up, as the base against which the test's
        // own objects are measured.
        objectsBefore = platform::liveGdiObjectCount();
        dcsBefore = platform::liveDcCount();
    }

    void TearDown() override
    {
        WindowSystemTest::TearDown();
        // Compared after the base tear-down, so that whatever it releases is not counted as left
        // behind. A test that forgets a DeleteObject or a ReleaseDC fails here even when its own
        // checks pass.
        EXPECT_EQ(platform::liveGdiObjectCount(), objectsBefore) << "objects left behind";
        EXPECT_EQ(platform::liveDcCount(), dcsBefore) << "device contexts left behind";
    }

    // A shown popup without frame, painted white by its class's brush.
    HWND paintedWindow(int x, int y, int cx, int cy)
    {
        HWND window = makeWindow(WS_POPUP | WS_VISIBLE, x, y, cx, cy);
        // Painting happens when messages are handled. Without this the pixels read next could
        // still be those of the desktop.
        pump();
        return window;
    }

    static COLORREF pixel(int x, int y) { return platform::screenPixel(x, y); }

    std::size_t objectsBefore = 0;
    std::size_t dcsBefore = 0;
};

TEST_F(GdiTest, ANewWindowIsErasedWithItsClassBrushAndTheDesktopWithItsColour)
{
    // The window covers columns 20 to 59 and rows 30 to 59, so (59, 59) is its last pixel and (60,
    // 59) already belongs to the desktop.
    HWND window = paintedWindow(20, 30, 40, 30);
    EXPECT_EQ(pixel(20, 30), kWhite);
    EXPECT_EQ(pixel(59, 59), kWhite);
    EXPECT_EQ(pixel(60, 59), GetSysColor(COLOR_BACKGROUND));
    DestroyWindow(window);
    // The uncovered desktop is painted through messages too, so they have to run before the pixel
    // is read.
    pump();
    EXPECT_EQ(pixel(20, 30), GetSysColor(COLOR_BACKGROUND)) << "what the window covered is painted again";
}

TEST_F(GdiTest, LineToLeavesItsEndPointOut)
{
    // A row gives the line, the pixels it must set and the end point it must leave white. The last
    // row starts and ends at the same point and so draws nothing.
    struct Case {
        const char* what;
        POINT from, to;
        std::vector<POINT> drawn;
        POINT notDrawn;
    };
    const Case cases[] = {
        { "horizontal", { 2, 5 }, { 6, 5 }, { { 2, 5 }, { 3, 5 }, { 4, 5 }, { 5, 5 } }, { 6, 5 } },
        { "leftwards", { 6, 5 }, { 2, 5 }, { { 6, 5 }, { 5, 5 }, { 4, 5 }, { 3, 5 } }, { 2, 5 } },
        { "vertical", { 3, 1 }, { 3, 4 }, { { 3, 1 }, { 3, 2 }, { 3, 3 } }, { 3, 4 } },
        { "diagonal", { 1, 1 }, { 4, 4 }, { { 1, 1 }, { 2, 2 }, { 3, 3 } }, { 4, 4 } },
        { "a point", { 7, 7 }, { 7, 7 }, {}, { 7, 7 } },
    };
    HWND window = paintedWindow(50, 50, 20, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RECT all = platform::makeRect(0, 0, 20, 20);
        HDC dc = GetDC(window);
        // Wipes out the line of the case before, as one window serves them all.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        MoveTo(dc, c.from.x, c.from.y);
        EXPECT_TRUE(LineTo(dc, c.to.x, c.to.y));
        // The position moves to the end point even though that pixel is not drawn, so a following
        // LineTo would begin there and fill it. It comes back packed, x in the low word and y in
        // the high word.
        EXPECT_EQ(GetCurrentPosition(dc), static_cast<DWORD>(MAKELONG(c.to.x, c.to.y)));
        ReleaseDC(window, dc);
        for (POINT p : c.drawn)
            EXPECT_EQ(pixel(50 + p.x, 50 + p.y), kBlack) << p.x << "," << p.y;
        EXPECT_EQ(pixel(50 + c.notDrawn.x, 50 + c.notDrawn.y), kWhite);
        // Counting the black pixels of the whole client area catches strays that the checks of
        // single points would miss.
        int black = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                black += pixel(50 + x, 50 + y) == kBlack;
        EXPECT_EQ(black, static_cast<int>(c.drawn.size())) << "no other pixel";
    }
}

TEST_F(GdiTest, APaintDcDrawsOnlyInsideTheClientAreaAndTheUpdateRegion)
{
    HWND frame = makeWindow(WS_POPUP | WS_VISIBLE, 100, 100, 60, 50);
    // A child with a border, hanging out of its parent at the right.
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE | WS_BORDER, 30, 10, 50, 20, frame);
    pump();
    RECT paintRect {};
    // Takes over the child's WM_PAINT and nothing else: true with a result set means handled,
    // while false leaves the message to the usual code.
    testOverride() = [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (window != child || message != WM_PAINT)
            return false;
        PAINTSTRUCT paint;
        // BeginPaint also marks the update region as dealt with. A handler that left it out would
        // be sent WM_PAINT again and again.
        HDC dc = BeginPaint(window, &paint);
        paintRect = paint.rcPaint;
        // Far larger than the window on every side, so the edge of the black area is decided by
        // the clipping alone.
        RECT everything = platform::makeRect(-1000, -1000, 1000, 1000);
        FillRect(dc, &everything, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window, &paint);
        *result = 0;
        return true;
    };
    InvalidateRect(child, nullptr, FALSE);
    pump();
    // the client area begins inside the border: screen (131, 111)
    EXPECT_EQ(pixel(131, 111), kBlack);
    EXPECT_EQ(pixel(130, 111), GetSysColor(COLOR_WINDOWFRAME)) << "the border is the frame's, not the client area's";
    EXPECT_EQ(pixel(131, 110), GetSysColor(COLOR_WINDOWFRAME));
    // The last visible client pixel: the parent ends at x 160, cutting the child, which would
    // reach 180. The child's rows run from 110 to 129, with the border on 129.
    EXPECT_EQ(pixel(159, 128), kBlack);
    EXPECT_EQ(pixel(160, 120), GetSysColor(COLOR_BACKGROUND)) << "nor is what lies outside the parent";

    // Only the invalidated part is painted.
    InvalidateRect(frame, nullptr, TRUE);
    // Without the override the child paints itself white again, which clears the black of the
    // first half. The override is then set once more for the partial paint.
    testOverride() = nullptr;
    pump();
    testOverride() = [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (window != child || message != WM_PAINT)
            return false;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        paintRect = paint.rcPaint;
        RECT everything = platform::makeRect(-1000, -1000, 1000, 1000);
        FillRect(dc, &everything, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window, &paint);
        *result = 0;
        return true;
    };
    // Columns 2 to 5 and rows 3 to 4 of the client area. The checks below take the first and last
    // pixel inside it, then one just past the right edge and one just below.
    RECT part = platform::makeRect(2, 3, 6, 5);
    InvalidateRect(child, &part, FALSE);
    pump();
    EXPECT_EQ(paintRect, part);
    EXPECT_EQ(pixel(131 + 2, 111 + 3), kBlack);
    EXPECT_EQ(pixel(131 + 5, 111 + 4), kBlack);
    EXPECT_EQ(pixel(131 + 6, 111 + 4), kWhite);
    EXPECT_EQ(pixel(131 + 2, 111 + 5), kWhite);
}

TEST_F(GdiTest, AHiddenWindowsDcDrawsNothing)
{
    HWND window = paintedWindow(10, 10, 20, 20);
    ShowWindow(window, SW_HIDE);
    pump();
    // Read after the window has gone and the desktop has been painted again, so it is the colour
    // that the fill must leave alone.
    COLORREF before = pixel(15, 15);
    HDC dc = GetDC(window);
    RECT r = platform::makeRect(0, 0, 20, 20);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT box {};
    // A hidden window's context can still be had and drawn with, but its clip region is empty.
    EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
    ReleaseDC(window, dc);
    EXPECT_EQ(pixel(15, 15), before);
}

TEST_F(GdiTest, FrameRectDrawsTheBorderAndFillRectTakesSystemColourBrushes)
{
    HWND window = paintedWindow(10, 10, 20, 20);
    HDC dc = GetDC(window);
    // On the screen this is columns 12 to 17 and rows 12 to 15, since right and bottom are
    // excluded.
    RECT r = platform::makeRect(2, 2, 8, 6);
    EXPECT_EQ(FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    EXPECT_EQ(pixel(12, 12), kBlack);
    EXPECT_EQ(pixel(17, 15), kBlack);
    EXPECT_EQ(pixel(13, 13), kWhite) << "inside the frame";
    EXPECT_EQ(pixel(18, 12), kWhite) << "the right edge is excluded";
    RECT inside = platform::makeRect(3, 3, 7, 5);
    // A system colour number plus one can stand in for a brush handle; the one added keeps colour
    // number 0 apart from a null handle.
    FillRect(dc, &inside, COLOR_BTNSHADOW + 1);
    EXPECT_EQ(pixel(13, 13), GetSysColor(COLOR_BTNSHADOW));
    // A rectangle of no width is not an error: the call returns 1 and paints nothing. The pixel
    // checked lies in its column and within its rows.
    RECT empty = platform::makeRect(5, 5, 5, 9);
    EXPECT_EQ(FillRect(dc, &empty, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    EXPECT_EQ(pixel(15, 16), kWhite);
    ReleaseDC(window, dc);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
}

TEST_F(GdiTest, AWindowDcClipsToTheClientAreaAndItsOwnClip)
{
    HWND window = paintedWindow(10, 10, 40, 30);
    HDC dc = GetDC(window);
    RECT box {};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, platform::makeRect(0, 0, 40, 30));
    // SaveDC returns the depth of the new entry, and the clip is part of what it saves. RestoreDC
    // with that number below brings back the whole client area.
    EXPECT_EQ(SaveDC(dc), 1);
    EXPECT_EQ(IntersectClipRect(dc, 0, 0, 5, 5), SIMPLEREGION);
    GetClipBox(dc, &box);
    EXPECT_EQ(box, platform::makeRect(0, 0, 5, 5));
    // Client point (6, 6) is inside the window but outside the 5 by 5 clip. Setting and reading
    // both answer CLR_INVALID there, and both work again after the restore.
    EXPECT_EQ(SetPixel(dc, 6, 6, kBlack), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 6, 6), CLR_INVALID);
    EXPECT_TRUE(RestoreDC(dc, 1));
    GetClipBox(dc, &box);
    EXPECT_EQ(box, platform::makeRect(0, 0, 40, 30));
    EXPECT_EQ(SetPixel(dc, 6, 6, kBlack), kBlack);
    EXPECT_EQ(GetPixel(dc, 6, 6), kBlack);
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(ReleaseDC(window, dc), 0) << "given back once";
}

TEST_F(GdiTest, TheSaveStackOfADeviceContext)
{
    // One call on the stack and what it must return: for a save the new depth, for a restore
    // whether it succeeded.
    struct Step {
        enum { Save, Restore } what;
        int argument;
        int result;
    };
    // A positive restore goes to that entry and drops it with those above; a negative one counts
    // back from the top. With three entries, -2 returns to entry 2 and leaves one, so the next
    // save gives 2. Zero, or an entry that is not there, fails and leaves the stack alone: after
    // the four failures two entries remain, and restoring to 1 still works.
    const Step steps[] = {
        { Step::Save, 0, 1 },
        { Step::Save, 0, 2 },
        { Step::Save, 0, 3 },
        { Step::Restore, -1, TRUE },
        { Step::Save, 0, 3 },
        { Step::Restore, 1, TRUE },
        { Step::Save, 0, 1 },
        { Step::Save, 0, 2 },
        { Step::Save, 0, 3 },
        { Step::Restore, -2, TRUE },
        { Step::Save, 0, 2 },
        { Step::Restore, -2, TRUE },
        { Step::Save, 0, 1 },
        { Step::Save, 0, 2 },
        { Step::Restore, -4, FALSE },
        { Step::Restore, 3, FALSE },
        { Step::Restore, 0, FALSE },
        { Step::Restore, -3, FALSE },
        { Step::Restore, 1, TRUE },
        { Step::Restore, 1, FALSE },
    };
    HDC dc = GetDC(0);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        int result = s.what == Step::Save ? SaveDC(dc) : RestoreDC(dc, s.argument);
        EXPECT_EQ(result, s.result) << "step " << i;
    }
    ReleaseDC(0, dc);
}

TEST_F(GdiTest, StateComesBackWithRestoreDcAndTheSaver)
{
    HDC dc = GetDC(0);
    EXPECT_EQ(GetBkColor(dc), kWhite);
    EXPECT_EQ(GetTextColor(dc), kBlack);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    // Set before the saver exists, so this colour, not the default white, is what must come back.
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), kWhite);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    {
        // The inner block ends the saver's life, and its destructor puts the state back: colour,
        // mode, pen and current position.
        platform::DcStateSaver saver(dc);
        SetBkColor(dc, RGB(9, 9, 9));
        SetBkMode(dc, TRANSPARENT);
        EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
        MoveTo(dc, 5, 6);
    }
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetCurrentPosition(dc), 0u);
    // SelectObject returns what was selected until now, so selecting the black pen again shows
    // which pen was in place.
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), GetStockObject(BLACK_PEN)) << "the pen came back too";
    ReleaseDC(0, dc);
    // Succeeds because the saver took the pen out of the context; a selected object cannot be
    // deleted.
    EXPECT_TRUE(DeleteObject(pen));
}

TEST_F(GdiTest, SelectObjectGivesBackTheObjectOfTheSameKind)
{
    HDC dc = GetDC(0);
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    HFONT font = CreateFont(10, 5, 0, 0, FW_DONTCARE, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    // The kind of the object passed decides which one is replaced: a brush returns the old brush,
    // a font the old font. A null object or a null context gives 0.
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(dc, 0), 0);
    EXPECT_EQ(SelectObject(0, brush), 0);
    LOGFONT described {};
    // The return value is the number of bytes filled in.
    EXPECT_EQ(GetObject(font, sizeof described, &described), static_cast<int>(sizeof described));
    EXPECT_STREQ(described.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(described.lfHeight, 10);

    // Deleting what is selected is refused and reported.
    EXPECT_FALSE(DeleteObject(brush));
    // The refused deletion leaves exactly one fault in the log, and taking it here removes it.
    EXPECT_EQ(platform::takeFaults().size(), 1u);
    // Putting the stock objects back frees the brush and the font, and the same deletion that was
    // refused now works.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font)) << "deleted already";
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects stay, without complaint";
    ReleaseDC(0, dc);
}

TEST_F(GdiTest, ANullPenDrawsNothing)
{
    HWND window = paintedWindow(10, 10, 20, 20);
    HDC dc = GetDC(window);
    SelectObject(dc, GetStockObject(NULL_PEN));
    // With the default black pen this line would cover client points 0 to 9 of row 0, and (2, 0)
    // is the one checked.
    MoveTo(dc, 0, 0);
    LineTo(dc, 10, 0);
    EXPECT_EQ(pixel(12, 10), kWhite);
    ReleaseDC(window, dc);
}

TEST(MulDivTest, RoundsHalfAwayFromZeroAndReportsOverflow)
{
    struct Case {
        int number, numerator, denominator, result;
    };
    // The product is formed before the division and the quotient rounded to the nearest: 9 / 4 is
    // 2.25 and gives 2, 191 * 13 / 8 is 310.375 and gives 310, and -5 / 2 is -2.5 and gives -3. A
    // zero denominator and a result too big for 16 bits both return -32768.
    const Case cases[] = {
        { 10, 1, 4, 3 }, // 2.5
        { -10, 1, 4, -3 },
        { 9, 1, 4, 2 },
        { 191, 13, 8, 310 },
        { 156, 13, 8, 254 }, // 253.5
        { 100, 100, 100, 100 },
        { 1, 1, 0, -32768 },
        { 30000, 3, 2, -32768 }, // 45000 does not fit 16 bits
        { 5, -1, 2, -3 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(RectTest, IntersectionsAndUnions)
{
    RECT a = platform::makeRect(0, 0, 10, 10);
    RECT b = platform::makeRect(5, 5, 15, 15);
    RECT apart = platform::makeRect(20, 20, 30, 30);
    RECT empty = platform::makeRect(3, 3, 3, 8);
    RECT r {};
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    EXPECT_EQ(r, platform::makeRect(5, 5, 10, 10));
    // The result still held the overlap from before; rectangles that do not meet must set it to
    // zero, not leave it.
    EXPECT_FALSE(IntersectRect(&r, &a, &apart));
    EXPECT_EQ(r, RECT {});
    EXPECT_TRUE(UnionRect(&r, &a, &empty));
    EXPECT_EQ(r, a) << "an empty rectangle adds nothing";
    // Negative amounts shrink: each side moves in by one, giving 1 to 9 both ways. The point
    // tested next, at x 9, is therefore just outside.
    InflateRect(&r, -1, -1);
    EXPECT_EQ(r, platform::makeRect(1, 1, 9, 9));
    POINT edge { 9, 5 };
    EXPECT_FALSE(PtInRect(&r, edge)) << "the right edge is outside";
}

TEST_F(GdiTest, ANewScreenOfAnySizeWithinLimitsIsPaintedAgain)
{
    // A width of nothing and one beyond the limit are both refused.
    EXPECT_FALSE(platform::createScreen(0, 10));
    EXPECT_FALSE(platform::createScreen(40000, 10));
    ASSERT_TRUE(platform::createScreen(320, 200));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
    RECT desktop {};
    GetWindowRect(GetDesktopWindow(), &desktop);
    EXPECT_EQ(desktop, platform::makeRect(0, 0, 320, 200));
    EXPECT_EQ(platform::screenPixel(320, 0), CLR_INVALID);
    // The window spans columns 300 to 349 on a screen that ends at 319, so part of it lies
    // outside.
    HWND window = makeWindow(WS_POPUP | WS_VISIBLE, 300, 10, 50, 50);
    pump();
    EXPECT_EQ(platform::screenPixel(0, 0), GetSysColor(COLOR_BACKGROUND));
    EXPECT_EQ(platform::screenPixel(319, 10), kWhite) << "the window, cut by the screen's edge";
    DestroyWindow(window);
    // The screen outlives the test, so its usual size is put back for the tests that follow.
    ASSERT_TRUE(platform::createScreen(platform::kDefaultScreenWidth, platform::kDefaultScreenHeight));
    pump();
}

// With nobody looking, windows paint into nothing and the screen stays black,
// while a bitmap (what the graph is captured in) still gets its pixels.
TEST_F(GdiTest, AnUnwatchedScreenIsNotDrawnOnButBitmapsAre)
{
    // Whatever fails, the tests after this one get a watched screen back.
    struct Unwatched {
        Unwatched() { platform::setScreenWatch(platform::ScreenWatch::Unwatched); }
        ~Unwatched()
        {
            // Watching is turned on before the screen is made, so the new screen is a watched one.
            // Being a destructor, this runs also when an ASSERT leaves the test early.
            platform::setScreenWatch(platform::ScreenWatch::Watched);
            platform::createScreen(platform::kDefaultScreenWidth, platform::kDefaultScreenHeight);
        }
    } unwatched;
    // The screen is made anew after watching was turned off, so nothing painted earlier is left on
    // it.
    ASSERT_TRUE(platform::createScreen(320, 200));
    HWND window = paintedWindow(10, 10, 50, 50);
    EXPECT_EQ(pixel(20, 20), kBlack);
    EXPECT_EQ(pixel(0, 0), kBlack) << "no desktop either";
    HDC screen = GetDC(0);
    // The screen's context has no pixels to read and says so, while screenPixel above reports
    // black.
    EXPECT_EQ(GetPixel(screen, 20, 20), CLR_INVALID);
    ReleaseDC(0, screen);

    // The bitmap has its own pixels, independent of the screen's state. The context belongs to the
    // test and is given up with DeleteDC, not ReleaseDC.
    HDC bitmap = platform::createBitmapDC(8, 8);
    RECT all = platform::makeRect(0, 0, 8, 8);
    FillRect(bitmap, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetPixel(bitmap, 3, 3), kWhite);
    DeleteDC(bitmap);

    DestroyWindow(window);
    pump();
}

TEST(SurfaceDcTest, AnSvgFileHoldsWhatWasDrawn)
{
    const char* path = "/tmp/gdi_test_drawing.svg";
    // The picture goes to a file and is complete only when the context is deleted, so the file is
    // read after DeleteDC.
    HDC dc = platform::createSvgDC(path, 100, 50);
    ASSERT_NE(dc, 0);
    EXPECT_FALSE(platform::isScreenDC(dc));
    EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID) << "a picture of no pixels";
    RECT r = platform::makeRect(10, 10, 90, 40);
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    SelectObject(dc, font);
    TextOut(dc, 12, 12, "Seconds", 7);
    // The font has to be out of the context before it can be deleted.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    EXPECT_FALSE(platform::writeDcPng(dc, "/tmp/gdi_test_drawing.png")) << "not a bitmap";
    EXPECT_TRUE(DeleteDC(dc)) << "writes the file";
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_NE(content.str().find("<svg"), std::string::npos);
    // The text is stored as glyph shapes, so the file is searched for those and not for the word
    // that was drawn.
    EXPECT_NE(content.str().find("glyph"), std::string::npos) << "the text's glyphs";
    // A file that cannot be created, or a bitmap without width, gives a null context.
    EXPECT_EQ(platform::createSvgDC("/no/such/folder/x.svg", 10, 10), 0);
    EXPECT_EQ(platform::createBitmapDC(0, 10), 0);
}

} // namespace

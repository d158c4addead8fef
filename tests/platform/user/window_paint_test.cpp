/*
 * Checks which windows get WM_PAINT, in what order and for which part, after they are invalidated,
 * moved, reordered or drawn on directly. Most tests pump first to use up the paints of creation,
 * start a recorder, make one change and compare what follows. Update rectangles are read before
 * the pump or inside WM_PAINT, because painting validates them. The last tests turn to device
 * contexts: what their drawing may cover, and what happens when a window goes while one is still
 * out.
 */
#include "platform/user/window_paint.h"

#include "tests/platform/window_fixture.h"

#include "platform/gdi/screen.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using namespace window_test;

class WindowPaintTest : public WindowSystemTest {
protected:
    // The windows that got WM_PAINT, in their order, from a pump.
    std::vector<HWND> paintedBy(const std::vector<platform::RecordedMessage>& messages)
    {
        // Records marked Posted are passed over; a window painted twice is listed twice.
        std::vector<HWND> painted;
        for (const auto& m : messages) {
            if (m.message == WM_PAINT && m.delivery != platform::MessageDelivery::Posted)
                painted.push_back(m.window);
        }
        return painted;
    }
};

TEST_F(WindowPaintTest, BeginPaintErasesOnlyWhenTheInvalidationAskedForIt)
{
    HWND window = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    pump();
    platform::MessageRecorder recorder;
    recorder.watch(window);
    InvalidateRect(window, nullptr, TRUE);
    pump();
    // The default procedure's BeginPaint sends the erase, so it is expected within WM_PAINT; after
    // an invalidation with FALSE it must be missing.
    EXPECT_TRUE(matchesSequence(recorder.take(), window, 0,
        { { WM_PAINT }, { WM_ERASEBKGND, kDefProc | kBeginPaint } }));
    InvalidateRect(window, nullptr, FALSE);
    pump();
    EXPECT_TRUE(matchesSequence(recorder.take(), window, 0, { { WM_PAINT } }));
}

TEST_F(WindowPaintTest, FEraseSaysWhetherTheBackgroundIsStillToBeErased)
{
    HWND window = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    pump();
    bool eraseHandled = true;
    // Starts as nonzero, so the first check fails if no WM_PAINT arrives to overwrite it.
    BOOL fErase = 2;
    RECT paintRect {};
    testOverride() = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message == WM_ERASEBKGND) {
            *result = eraseHandled ? 1 : 0;
            return true;
        }
        if (message == WM_PAINT) {
            PAINTSTRUCT paint;
            // BeginPaint sends WM_ERASEBKGND back into this same override before it returns. An
            // answer of 1 means the background is done and fErase is FALSE; 0 leaves the erasing
            // to the painter.
            BeginPaint(window, &paint);
            fErase = paint.fErase;
            paintRect = paint.rcPaint;
            EndPaint(window, &paint);
            *result = 0;
            return true;
        }
        return false;
    };
    RECT part = platform::makeRect(5, 6, 20, 30);
    InvalidateRect(window, &part, TRUE);
    pump();
    EXPECT_FALSE(fErase);
    EXPECT_EQ(paintRect, part);
    eraseHandled = false;
    InvalidateRect(window, nullptr, TRUE);
    pump();
    EXPECT_TRUE(fErase);
    EXPECT_EQ(paintRect, platform::makeRect(0, 0, 50, 50));
}

TEST_F(WindowPaintTest, InvalidatedRectanglesAddUpAndValidatingTakesThemAway)
{
    HWND window = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    pump();
    RECT a = platform::makeRect(0, 0, 10, 10);
    RECT b = platform::makeRect(20, 5, 30, 40);
    InvalidateRect(window, &a, FALSE);
    InvalidateRect(window, &b, FALSE);
    RECT update {};
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
    // The update rectangle is the box around both: from a's corner at 0, 0 to b's at 30, 40.
    EXPECT_EQ(update, platform::makeRect(0, 0, 30, 40));
    // what lies outside the client area is not invalid
    RECT outside = platform::makeRect(40, 40, 90, 90);
    InvalidateRect(window, &outside, FALSE);
    GetUpdateRect(window, &update, FALSE);
    // Clipped to the client area, the rectangle is 40, 40 to 50, 50, which stretches the box to
    // the whole window.
    EXPECT_EQ(update, platform::makeRect(0, 0, 50, 50));
    // a band across the whole region shrinks it
    RECT top = platform::makeRect(0, 0, 50, 20);
    ValidateRect(window, &top);
    GetUpdateRect(window, &update, FALSE);
    // The left edge stays at 0 although nothing invalidated below row 20 starts left of 20: the
    // invalid area is kept as one rectangle, not as an exact region.
    EXPECT_EQ(update, platform::makeRect(0, 20, 50, 50));
    ValidateRect(window, nullptr);
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
}

TEST_F(WindowPaintTest, UpdateWindowPaintsAtOnceParentsBeforeChildren)
{
    HWND frame = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, frame);
    pump();
    platform::MessageRecorder recorder;
    recorder.watch(frame);
    recorder.watch(child);
    InvalidateRect(frame, nullptr, FALSE);
    // Only the frame was invalidated, yet the child lying on it must paint too. No pump runs here,
    // so the paints have to come from within this call.
    UpdateWindow(frame);
    auto messages = recorder.take();
    EXPECT_EQ(paintedBy(messages), (std::vector<HWND> { frame, child }));
    EXPECT_EQ(messages.front().delivery, platform::MessageDelivery::Sent);
    MSG message {};
    EXPECT_FALSE(PeekMessage(&message, 0, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "nothing is left to paint";
}

TEST_F(WindowPaintTest, WhatLiesAboveAnInvalidatedWindowPaintsAfterIt)
{
    HWND lower = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND upper = makeWindow(WS_POPUP | WS_VISIBLE, 50, 50, 100, 100);
    HWND apart = makeWindow(WS_POPUP | WS_VISIBLE, 300, 300, 20, 20);
    pump();
    ASSERT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), apart) << "the last one shown is on top";
    // Brings upper above apart as well. Since apart overlaps neither of the others, it must stay
    // out of both lists below.
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    pump();
    platform::MessageRecorder recorder;
    recorder.watch(lower);
    recorder.watch(upper);
    recorder.watch(apart);
    InvalidateRect(lower, nullptr, TRUE);
    pump();
    EXPECT_EQ(paintedBy(recorder.take()), (std::vector<HWND> { lower, upper }));
    // the upper one alone paints alone
    InvalidateRect(upper, nullptr, TRUE);
    pump();
    EXPECT_EQ(paintedBy(recorder.take()), (std::vector<HWND> { upper }));
}

TEST_F(WindowPaintTest, MovingAWindowRepaintsWhereItWasAndWhereItIs)
{
    HWND frame = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, frame);
    pump();
    platform::MessageRecorder recorder;
    recorder.watch(frame);
    recorder.watch(child);
    MoveWindow(child, 100, 100, 20, 20, TRUE);
    RECT update {};
    GetUpdateRect(frame, &update, FALSE);
    // Read before the pump: the frame owes the 20 by 20 place that the child has left.
    EXPECT_EQ(update, platform::makeRect(10, 10, 30, 30));
    pump();
    EXPECT_EQ(paintedBy(recorder.take()), (std::vector<HWND> { frame, child }));
    // SWP_NOREDRAW leaves it to the program
    SetWindowPos(child, 0, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    // Neither the uncovered place nor the child itself may have become invalid.
    EXPECT_FALSE(GetUpdateRect(frame, &update, FALSE));
    EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
}

// Three children of one frame, as the host's analysis windows overlap: A at
// the top left, B over its right half, C apart at the bottom right. Each case
// changes the Z order alone and names which windows then paint and what of
// them, in their client coordinates.
struct ReorderCase {
    const char* what;
    char moved; // 'A', 'B' or 'C'
    HWND insertAfter;
    // Added to SWP_NOMOVE and SWP_NOSIZE, which each case has.
    UINT extraFlags;
    // An empty list means that no window may paint, the frame included.
    std::vector<std::pair<char, RECT>> painted; // in painting order
};

// GoogleTest finds this by its name and argument types and prints the description in place of the
// raw bytes.
void PrintTo(const ReorderCase& c, std::ostream* os)
{
    *os << c.what;
}

class ZOrderPaintTest : public WindowPaintTest, public ::testing::WithParamInterface<ReorderCase> { };

TEST_P(ZOrderPaintTest, ARaisedOrLoweredWindowPaintsWhatItsSiblingsCoveredOrUncovered)
{
    const ReorderCase& c = GetParam();
    HWND frame = makeWindow(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 300);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    HWND a = makeWindow(style, 0, 0, 100, 100, frame);
    HWND b = makeWindow(style, 50, 20, 100, 100, frame);
    HWND c3 = makeWindow(style, 300, 200, 50, 50, frame);
    // Top first: A, B, C (new children go under their siblings).
    ASSERT_EQ(GetWindow(frame, GW_CHILD), a);
    pump();
    auto named = [&](char name) { return name == 'A' ? a : name == 'B' ? b : c3; };
    platform::MessageRecorder recorder;
    for (HWND w : { frame, a, b, c3 })
        recorder.watch(w);
    std::map<HWND, RECT> updates;
    // The update rectangle is noted before the default handling validates it; returning false lets
    // that handling go on.
    testOverride() = [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_PAINT)
            GetUpdateRect(window, &updates[window], FALSE);
        return false;
    };
    ASSERT_TRUE(SetWindowPos(named(c.moved), c.insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | c.extraFlags));
    pump();
    std::vector<HWND> expectedOrder;
    for (const auto& [name, rect] : c.painted) {
        expectedOrder.push_back(named(name));
        // A window that never painted has no entry, so the lookup gives an empty rectangle and the
        // check fails.
        EXPECT_EQ(updates[named(name)], rect) << c.what << ": window " << name;
    }
    EXPECT_EQ(paintedBy(recorder.take()), expectedOrder) << c.what;
}

const RECT kOverlapInA = platform::makeRect(50, 20, 100, 100);
// A covers 0, 0 to 100, 100 and B covers 50, 20 to 150, 120, so they share 50, 20 to 100, 100.
// Less B's own corner, that is 0, 0 to 50, 80.
const RECT kOverlapInB = platform::makeRect(0, 0, 50, 80);

// Raising B and lowering A uncover the same part of B, so both expect the same paint. A window
// that only becomes covered has nothing to paint.
INSTANTIATE_TEST_SUITE_P(Reordering, ZOrderPaintTest,
    ::testing::Values(
        ReorderCase { "B raised over A", 'B', HWND_TOP, 0, { { 'B', kOverlapInB } } },
        ReorderCase { "A already on top", 'A', HWND_TOP, 0, {} },
        ReorderCase { "C raised over nobody it overlaps", 'C', HWND_TOP, 0, {} },
        ReorderCase { "A lowered under B", 'A', HWND_BOTTOM, 0, { { 'B', kOverlapInB } } },
        ReorderCase { "B raised, no redraw", 'B', HWND_TOP, SWP_NOREDRAW, {} }));

TEST_F(WindowPaintTest, TopLevelWindowsRaisedWithoutActivationPaintWhatWasCovered)
{
    HWND lower = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND upper = makeWindow(WS_POPUP | WS_VISIBLE, 60, 60, 100, 100);
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    pump();
    SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RECT update {};
    ASSERT_TRUE(GetUpdateRect(lower, &update, FALSE));
    // Upper hid the part of lower from 60, 60 to its corner at 100, 100, and only that part is new
    // to the screen.
    EXPECT_EQ(update, platform::makeRect(60, 60, 100, 100));
    EXPECT_FALSE(GetUpdateRect(upper, &update, FALSE));
    pump();
}

TEST_F(WindowPaintTest, ALowerWindowDrawsAroundTheSiblingsAboveItThatItClips)
{
    ASSERT_TRUE(platform::createScreen(400, 300));
    HWND frame = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    HWND upper = makeWindow(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 100, 100, frame);
    HWND clipping = makeWindow(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 50, 50, 100, 100, frame);
    HWND overdrawing = makeWindow(WS_CHILD | WS_VISIBLE, 50, 50, 100, 100, frame);
    pump();
    // Pixels are read in screen coordinates. The frame sits at 0, 0, so the children's positions
    // hold there unchanged.
    HDC screen = GetDC(0);
    // Drawn outside WM_PAINT, as a control shows a change at once.
    for (HWND lower : { clipping, overdrawing }) {
        // The clipping window must take its turn first: the other one paints over upper, and
        // nothing repaints it between the passes.
        HDC dc = GetDC(lower);
        RECT all = platform::makeRect(0, 0, 100, 100);
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(lower, dc);
        // Inside the lower window, which reaches to 150, but beyond upper, which ends at 100.
        EXPECT_EQ(GetPixel(screen, 120, 120), RGB(0, 0, 0));
        // Where the upper window lies over it.
        EXPECT_EQ(GetPixel(screen, 70, 70), lower == clipping ? GetSysColor(COLOR_WINDOW) : RGB(0, 0, 0));
    }
    ReleaseDC(0, screen);
    (void)upper;
}

TEST_F(WindowPaintTest, DeviceContextsComeBackAndAWindowGoingWithOneIsAFault)
{
    std::size_t before = platform::liveDcCount();
    HWND window = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    HDC dc = GetDC(window);
    EXPECT_EQ(platform::liveDcCount(), before + 1);
    // A release naming the wrong window is refused and the context stays out, so the next release
    // still succeeds.
    EXPECT_EQ(ReleaseDC(GetDesktopWindow(), dc), 0) << "not the desktop's";
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(platform::liveDcCount(), before);
    // Left unreleased on purpose: destroying the window must take the context back and report one
    // fault.
    GetDC(window);
    DestroyWindow(window);
    EXPECT_EQ(platform::liveDcCount(), before);
    EXPECT_EQ(platform::takeFaults().size(), 1u);
}

} // namespace

/*
 * Invalidates, moves and uncovers windows and checks which of them get WM_PAINT, in what order,
 * over what rectangle and with or without an erase. The tests pump once after making their
 * windows, which uses up the first paint, and attach a recorder after that, so what it holds comes
 * from the call under test. GetUpdateRect reads the pending area and has to come before the pump,
 * which empties it. The last test counts device contexts instead, and what happens to one that
 * outlives its window.
 */
#include "platform/user/window_paint.h"

#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace window_test;

class WindowPaintTest : public WindowSystemTest {
protected:
    // The windows that got WM_PAINT, in their order, from a pump.
    std::vector<HWND> paintedBy(const std::vector<platform::RecordedMessage>& messages)
    {
        std::vector<HWND> painted;
        for (const auto& m : messages) {
            // Entries delivered as Posted are passed over, so the list has one handle for each
            // other delivery of WM_PAINT.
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
    // The erase is nested in the paint: default handling of WM_PAINT calls BeginPaint, and that
    // sends WM_ERASEBKGND.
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
    // Neither TRUE nor FALSE: if no paint came, the 2 would stay and fail the first check.
    BOOL fErase = 2;
    RECT paintRect {};
    testOverride() = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        // The result tells BeginPaint whether the background was erased, while returning true
        // tells the hook's caller that the message is dealt with.
        if (message == WM_ERASEBKGND) {
            *result = eraseHandled ? 1 : 0;
            return true;
        }
        if (message == WM_PAINT) {
            PAINTSTRUCT paint;
            // BeginPaint also validates the update area. A WM_PAINT handler that left it invalid
            // would be asked to paint again and again.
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
    // The hook holds this variable by reference, so it now answers that nothing was erased, and
    // fErase passes the job on to the painter.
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
    // The smallest rectangle around both, including the gap between x 10 and 20 that neither
    // covers.
    EXPECT_EQ(update, platform::makeRect(0, 0, 30, 40));
    // what lies outside the client area is not invalid
    RECT outside = platform::makeRect(40, 40, 90, 90);
    InvalidateRect(window, &outside, FALSE);
    GetUpdateRect(window, &update, FALSE);
    // The new rectangle is cut to 40, 40, 50, 50 and then joined with 0, 0, 30, 40.
    EXPECT_EQ(update, platform::makeRect(0, 0, 50, 50));
    // a band across the whole region shrinks it
    RECT top = platform::makeRect(0, 0, 50, 20);
    ValidateRect(window, &top);
    GetUpdateRect(window, &update, FALSE);
    // The left edge stays at 0, so the area is kept as one enclosing rectangle. Kept apart, the
    // pieces left below 20 would begin at x 20. Cutting a full-width band off such a rectangle
    // leaves a rectangle.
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
    // Sends WM_PAINT directly, with no pump, and reaches the child because invalidating the frame
    // covered it too.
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
    // Puts upper above apart as well. The zeros are ignored because of the two flags.
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    pump();
    platform::MessageRecorder recorder;
    recorder.watch(lower);
    recorder.watch(upper);
    recorder.watch(apart);
    InvalidateRect(lower, nullptr, TRUE);
    pump();
    // upper shares 50, 50 to 100, 100 with lower and has to be drawn again over it. apart shares
    // nothing and is left alone.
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
    // The frame's share is the place the child left; the new place is painted by the child itself.
    EXPECT_EQ(update, platform::makeRect(10, 10, 30, 30));
    pump();
    EXPECT_EQ(paintedBy(recorder.take()), (std::vector<HWND> { frame, child }));
    // SWP_NOREDRAW leaves it to the program
    SetWindowPos(child, 0, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    EXPECT_FALSE(GetUpdateRect(frame, &update, FALSE));
    EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
}

TEST_F(WindowPaintTest, DeviceContextsComeBackAndAWindowGoingWithOneIsAFault)
{
    std::size_t before = platform::liveDcCount();
    HWND window = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    HDC dc = GetDC(window);
    EXPECT_EQ(platform::liveDcCount(), before + 1);
    // A release through the wrong window fails and leaves the context live, so the next line can
    // still release it properly.
    EXPECT_EQ(ReleaseDC(GetDesktopWindow(), dc), 0) << "not the desktop's";
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(platform::liveDcCount(), before);
    // Left unreleased, so that destroying the window has to free it and report one fault.
    GetDC(window);
    DestroyWindow(window);
    EXPECT_EQ(platform::liveDcCount(), before);
    EXPECT_EQ(platform::takeFaults().size(), 1u);
}

} // namespace

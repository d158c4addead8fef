/*
 * Injects pointer events in screen coordinates and checks what the window system makes of them:
 * client mouse messages, window drags, system commands, scrolling, cursor changes and beeps. The
 * fixture's press, release and click feed the events in, and dispatched() then drains the queue
 * and returns the client mouse messages it met. Effects that do not show there are read from
 * window state or from a testOverride() hook, which watches one message and returns false so that
 * normal handling goes on. Events must be injected before the drain that is to report them.
 */
#include "platform/user/mouse_input.h"

#include "platform/user/hit_test.h"
#include "platform/user/screen_frame.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace window_test;

// A class that takes double clicks, with the I-beam for its cursor.
LPCSTR doubleClickClass()
{
    // The initialiser of a static runs on the first call alone, so later calls do not register the
    // same name again, which would fail.
    static const bool registered = [] {
        WNDCLASS wc {};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = testWindowProc;
        wc.hInstance = kTestInstance;
        wc.hCursor = LoadCursor(0, IDC_IBEAM);
        // A system colour stands in for a brush as its index plus one, which keeps 0 free to mean
        // no brush.
        wc.hbrBackground = COLOR_WINDOW + 1;
        wc.lpszClassName = "DoubleClickWindow";
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    return "DoubleClickWindow";
}

// A mouse message as taken from the queue, with x and y in its window's client coordinates. The
// defaulted equality lets whole lists be compared in one expectation.
struct MouseMessage {
    HWND window;
    UINT message;
    int x;
    int y;
    bool operator==(const MouseMessage&) const = default;
};

class MouseInputTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        // A popup without a border at 0, 0 has its client origin at the screen's, so screen points
        // and the parent's client points are the same numbers.
        parent = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 600, 500);
        pump();
    }
    void TearDown() override
    {
        // Comes before the base teardown, so that a press or capture left by one test does not
        // reach the next.
        platform::cancelMouse();
        WindowSystemTest::TearDown();
    }

    // POINT has 16-bit fields here, and braces refuse to narrow an int without the casts.
    static POINT at(int x, int y) { return POINT { static_cast<std::int16_t>(x), static_cast<std::int16_t>(y) }; }

    void press(int x, int y) { platform::mouseButton(platform::MouseButton::Left, platform::ButtonAction::Press, at(x, y)); }
    void release(int x, int y)
    {
        platform::mouseButton(platform::MouseButton::Left, platform::ButtonAction::Release, at(x, y));
    }
    void click(int x, int y)
    {
        press(x, y);
        release(x, y);
    }

    // The button and move messages that reach window procedures.
    std::vector<MouseMessage> dispatched()
    {
        std::vector<MouseMessage> got;
        MSG message {};
        // Other messages are dispatched too, though not listed, so paints and the like are still
        // carried out.
        while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
            if (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) {
                // Both halves of lParam are signed, so a window with the capture can report points
                // to the left of or above itself.
                POINT p = MAKEPOINT(message.lParam);
                got.push_back({ message.hwnd, message.message, p.x, p.y });
            }
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
        return got;
    }

    HWND parent = 0;
};

TEST_F(MouseInputTest, ButtonsReachTheWindowUnderThePointerInClientCoordinates)
{
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE | WS_BORDER, 100, 50, 200, 100, parent, 1);
    platform::mouseMoved(at(150, 80));
    click(150, 80);
    // The child's border is 1 wide, so its client origin is 101, 51 and the screen point 150, 80
    // becomes 49, 29.
    EXPECT_EQ(dispatched(), (std::vector<MouseMessage> { { child, WM_MOUSEMOVE, 49, 29 },
                                { child, WM_LBUTTONDOWN, 49, 29 }, { child, WM_LBUTTONUP, 49, 29 } }));
}

TEST_F(MouseInputTest, AHeldButtonCapturesTheMouseUntilItsRelease)
{
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE, 100, 50, 200, 100, parent, 1);
    press(150, 80);
    platform::mouseMoved(at(400, 300));
    release(400, 300);
    platform::mouseMoved(at(400, 301));
    // 400, 300 lies outside the child, yet less its origin of 100, 50 it is reported to the child
    // as 300, 250. The move after the release goes to the parent again.
    EXPECT_EQ(dispatched(), (std::vector<MouseMessage> { { child, WM_LBUTTONDOWN, 50, 30 },
                                { child, WM_MOUSEMOVE, 300, 250 }, { child, WM_LBUTTONUP, 300, 250 },
                                { parent, WM_MOUSEMOVE, 400, 301 } }));

    // The result 0 means no window had the capture, so the release above did end it.
    EXPECT_EQ(SetCapture(child), 0);
    EXPECT_EQ(GetCapture(), child);
    // The receiver is settled as the event comes in: this move goes to the child even though the
    // capture is gone before the queue is drained.
    platform::mouseMoved(at(10, 10));
    ReleaseCapture();
    platform::mouseMoved(at(10, 11));
    EXPECT_EQ(dispatched(), (std::vector<MouseMessage> { { child, WM_MOUSEMOVE, -90, -40 }, { parent, WM_MOUSEMOVE, 10, 11 } }));
}

TEST_F(MouseInputTest, DoubleClicksComeOnlyToClassesThatAskForThem)
{
    HWND plain = makeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, parent, 1);
    HWND wanting = keep(CreateWindow(doubleClickClass(), "", WS_CHILD | WS_VISIBLE, 200, 0, 100, 100, parent, 2,
        kTestInstance, nullptr));
    ASSERT_TRUE(wanting);
    click(50, 50);
    click(51, 50);
    // The first press here is far from the last click and in another window, so it counts as a
    // single one.
    click(250, 50);
    click(250, 51);
    click(250, 51); // a third press starts again
    std::vector<UINT> plainMessages;
    std::vector<UINT> wantingMessages;
    std::vector<UINT> others;
    for (const MouseMessage& m : dispatched())
        (m.window == plain ? plainMessages : m.window == wanting ? wantingMessages : others).push_back(m.message);
    EXPECT_EQ(plainMessages, (std::vector<UINT> { WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP }));
    EXPECT_EQ(wantingMessages, (std::vector<UINT> { WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                   WM_LBUTTONDOWN, WM_LBUTTONUP }));
    // The class's cursor shows over it.
    platform::mouseMoved(at(250, 60));
    // No pump comes between the move and this check, so the cursor changes while the move is being
    // injected.
    EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_IBEAM));
    platform::mouseMoved(at(50, 60));
    EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_ARROW));
}

TEST_F(MouseInputTest, CaptionDragsMoveAndBorderDragsSizeAWindowLive)
{
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 20, 30, 400, 340, parent, 1);
    std::vector<int> widths;
    // Set after the child is made, so the WM_SIZE of its creation is not counted. The low word of
    // lParam is the new client width.
    testOverride() = [&](HWND window, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        if (window == child && message == WM_SIZE)
            widths.push_back(LOWORD(static_cast<DWORD>(lParam)));
        return false;
    };
    // The caption, 50 right and 20 down.
    press(200, 42);
    platform::mouseMoved(at(225, 52));
    platform::mouseMoved(at(250, 62));
    release(250, 62);
    RECT r {};
    GetWindowRect(child, &r);
    // The window follows the pointer's total travel: 20 + 50 = 70 and 30 + 20 = 50.
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_TRUE(widths.empty()) << "a move does not size";

    // The right border, 30 wider in two steps: WM_SIZE at each.
    press(r.right - 2, 200);
    // r still holds the edge from before the drag, 470. The press was at 468, so 483 is 15 further
    // and 498 is 30 further.
    platform::mouseMoved(at(r.right + 13, 200));
    platform::mouseMoved(at(r.right + 28, 200));
    release(r.right + 28, 200);
    // The client is 392 wide to begin with, 400 less a frame of 4 on either side.
    EXPECT_EQ(widths, (std::vector<int> { 392 + 15, 392 + 30 }));
    // The left border cannot make it smaller than its smallest size.
    GetWindowRect(child, &r);
    press(r.left + 1, 200);
    // This asks for a left edge beyond the right one; the width must stop at the minimum instead
    // of turning negative.
    platform::mouseMoved(at(r.right + 100, 200));
    release(r.right + 100, 200);
    RECT smallest {};
    GetWindowRect(child, &smallest);
    EXPECT_EQ(smallest.right, r.right) << "the right edge stays";
    EXPECT_GT(smallest.right - smallest.left, 0);
    EXPECT_EQ(dispatched(), std::vector<MouseMessage> {}) << "the frame's drags are the system's own";
}

TEST_F(MouseInputTest, TheCaptionBoxesAndDoubleClicksGiveSystemCommands)
{
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 20, 30, 400, 340, parent, 1);
    // The maximise box, as the window's own coordinates 390, 12 are.
    click(20 + 390, 30 + 12);
    pump();
    EXPECT_TRUE(IsZoomed(child));
    RECT zoomed {};
    GetWindowRect(child, &zoomed);
    // 4 passes the frame and 9 more lands inside the caption, measured from the maximised window's
    // corner.
    click(zoomed.right - 4 - 9, zoomed.top + 4 + 9); // its box where the maximised window has it
    pump();
    EXPECT_FALSE(IsZoomed(child));
    // Released off the box: nothing.
    press(20 + 365, 30 + 12);
    release(20 + 200, 30 + 12);
    pump();
    EXPECT_FALSE(IsIconic(child));
    // A double click on the caption maximises; on the system-menu box it closes.
    click(20 + 200, 30 + 12);
    click(20 + 200, 30 + 12);
    pump();
    EXPECT_TRUE(IsZoomed(child));
    // Maximised, the child fills the parent from the screen's corner, which puts its system-menu
    // box under this point.
    click(10, 12);
    click(10, 12);
    pump();
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(MouseInputTest, TheWheelScrollsTheNearestWindowWithAScrollBar)
{
    HWND scrolling = makeWindow(WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 300, 300, parent, 1);
    HWND inner = makeWindow(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, scrolling, 2);
    ASSERT_TRUE(inner);
    std::vector<WPARAM> codes;
    testOverride() = [&](HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (window == scrolling && message == WM_VSCROLL)
            codes.push_back(wParam);
        return false;
    };
    // The pointer is over inner, which has no scroll bar, so the search goes up to its parent. One
    // notch down makes three line scrolls and a closing SB_ENDSCROLL.
    platform::mouseWheel(-1, at(50, 50));
    pump();
    EXPECT_EQ(codes, (std::vector<WPARAM> { SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL }));
}

TEST_F(MouseInputTest, AScrollBarScrollsByLineByPageAndByDraggingItsThumb)
{
    // A 200 x 200 client area with its bar at the right, 16 wide; the range
    // 0 to 100 with 10 in view.
    HWND window = makeWindow(WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 216, 200, parent, 1);
    platform::setScrollBarState(window, platform::ScrollBar::Vertical, { 0, 100, 0, 10 });
    platform::ScrollBarParts parts = platform::scrollBarParts(window, platform::ScrollBar::Vertical);
    // The track lies between two arrows of 16: it starts at 16 and ends at 200 - 16 = 184.
    ASSERT_EQ(parts.trackStart, 16);
    ASSERT_EQ(parts.trackEnd, 184);
    ASSERT_EQ(parts.thumbStart, 16) << "the thumb at the top for position 0";
    ASSERT_GT(parts.thumbEnd, parts.thumbStart);
    struct Scroll {
        WPARAM code;
        int position;
        bool operator==(const Scroll&) const = default;
    };
    std::vector<Scroll> scrolls;
    testOverride() = [&](HWND w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
        if (w == window && message == WM_VSCROLL)
            scrolls.push_back({ wParam, LOWORD(static_cast<DWORD>(lParam)) });
        return false;
    };
    // The middle of the bar, which covers 200 to 216.
    int x = 208;
    click(x, 5); // the top arrow
    click(x, 195); // the bottom arrow
    click(x, 150); // the track below the thumb
    pump();
    // Line and page scrolls carry 0 for the position; the thumb codes below carry a real one.
    EXPECT_EQ(scrolls, (std::vector<Scroll> { { SB_LINEUP, 0 }, { SB_ENDSCROLL, 0 }, { SB_LINEDOWN, 0 },
                           { SB_ENDSCROLL, 0 }, { SB_PAGEDOWN, 0 }, { SB_ENDSCROLL, 0 } }));
    scrolls.clear();
    // The thumb, taken at its top and dragged to the end of the track and
    // beyond: the last position is the range's end.
    int room = parts.trackEnd - parts.trackStart - (parts.thumbEnd - parts.thumbStart);
    // Nothing has set a new position in answer to the scrolls, so the thumb is still where parts
    // has it. Gripped at its top, it has its top at the pointer's y throughout the drag.
    press(x, parts.thumbStart);
    platform::mouseMoved(at(x, parts.thumbStart + room / 2));
    platform::mouseMoved(at(x, parts.thumbStart + room + 40));
    release(x, parts.thumbStart + room + 40);
    pump();
    // With a room of 151, for instance, half is 75 and 7500 / 151 gives 49. Rounding would give 50
    // and fail the comparison.
    int middle = 100 * (room / 2) / room; // truncated, as the bar's own arithmetic
    EXPECT_EQ(scrolls, (std::vector<Scroll> { { SB_THUMBTRACK, middle }, { SB_THUMBTRACK, 100 }, { SB_THUMBPOSITION, 100 },
                           { SB_ENDSCROLL, 0 } }));
}

TEST_F(MouseInputTest, ADisabledWindowTakesNothingAndBeeps)
{
    EnableWindow(parent, FALSE);
    click(100, 100);
    EXPECT_EQ(dispatched(), std::vector<MouseMessage> {});
    // A whole click gives one beep, so the press and the release do not both sound.
    EXPECT_EQ(platform::takeBeeps().size(), 1u);
    EnableWindow(parent, TRUE);
}

} // namespace

/*
 * Finds which window a screen point falls in, which part of it is hit and which cursor that part
 * shows. The fixture makes a 600 x 500 parent at the screen's origin, and the tests put child
 * windows in it and ask through messages or the two window-from-point calls. Since the parent has
 * no frame, a child's position in it is also its position on the screen.
 */
#include "platform/user/hit_test.h"

#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace window_test;

class HitTestTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        parent = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 600, 500);
    }

    // The answer to WM_NCHITTEST at a point given in the window's own
    // coordinates (its top left corner 0, 0).
    static LRESULT hitAt(HWND window, int x, int y)
    {
        RECT r {};
        GetWindowRect(window, &r);
        // The point goes out in screen coordinates, packed as two 16-bit words: for a window at
        // 20, 30 the point 1, 150 is sent as 21, 180.
        return SendMessage(window, WM_NCHITTEST, 0,
            MAKELONG(static_cast<WORD>(r.left + x), static_cast<WORD>(r.top + y)));
    }

    HWND parent = 0;
};

struct HitCase {
    int x;
    int y;
    LRESULT expected;
};

// A 400 x 340 overlapped-style child: a thick frame of 4, the caption's rows
// 4 to 21, the system-menu box from 4 to 21 across, the maximise box at the
// right (378 to 395) and the minimise box left of it (359 to 376).
TEST_F(HitTestTest, TheFrameOfAThickFramedCaptionedWindowAnswersByPart)
{
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 20, 30, 400, 340, parent, 1);
    // The frame takes columns 0 to 3 and 396 to 399, so 398 is on the right border, while -1 and
    // 400 are the first columns outside.
    const HitCase cases[] = {
        { 200, 150, HTCLIENT },
        { 1, 150, HTLEFT },
        { 398, 150, HTRIGHT },
        { 200, 1, HTTOP },
        { 200, 338, HTBOTTOM },
        { 1, 1, HTTOPLEFT },
        { 15, 2, HTTOPLEFT }, // the corner reaches along the top border
        { 2, 330, HTBOTTOMLEFT }, // and along the left one
        { 398, 10, HTTOPRIGHT },
        { 398, 338, HTBOTTOMRIGHT },
        { 10, 12, HTSYSMENU },
        { 200, 12, HTCAPTION },
        { 390, 12, HTMAXBUTTON },
        { 365, 12, HTMINBUTTON },
        { -1, 150, HTNOWHERE },
        { 400, 150, HTNOWHERE },
    };
    for (const HitCase& c : cases)
        EXPECT_EQ(hitAt(child, c.x, c.y), c.expected) << "at " << c.x << ", " << c.y;
}

TEST_F(HitTestTest, AThinBorderDoesNotSizeAndAScrollBarAnswersForItself)
{
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 20, 30, 200, 100, parent, 1);
    EXPECT_EQ(hitAt(child, 0, 50), HTBORDER);
    EXPECT_EQ(hitAt(child, 100, 50), HTCLIENT);
    EXPECT_EQ(hitAt(child, 195, 50), HTVSCROLL);
}

TEST_F(HitTestTest, WindowFromPointFindsTheDeepestShownEnabledWindow)
{
    HWND lower = makeWindow(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, parent, 1);
    HWND upper = makeWindow(WS_CHILD | WS_VISIBLE, 50, 50, 100, 100, parent, 2);
    // The stacking order is read back, not assumed. Of the points below only 70, 70 lies in both
    // children, which cover 10 to 109 and 50 to 149.
    HWND top = GetWindow(parent, GW_CHILD);
    ASSERT_TRUE(top == lower || top == upper);
    EXPECT_EQ(WindowFromPoint(POINT { 70, 70 }), top) << "the top of the Z order wins where both are";
    EXPECT_EQ(WindowFromPoint(POINT { 20, 20 }), lower);
    EXPECT_EQ(WindowFromPoint(POINT { 500, 400 }), parent);
    EnableWindow(lower, FALSE);
    EXPECT_EQ(WindowFromPoint(POINT { 20, 20 }), parent) << "a disabled child is passed over";
    // Enabled again first, so that hiding alone accounts for the next answer.
    EnableWindow(lower, TRUE);
    ShowWindow(lower, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(POINT { 20, 20 }), parent) << "so is a hidden one";
    // 160 is past both children but inside the parent; 700 is past the parent's 600 columns, which
    // gives 0 and not the parent.
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT { 160, 160 }), parent);
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT { 700, 160 }), 0);
}

TEST_F(HitTestTest, TheDefaultCursorIsTheClasssInTheClientAreaAndSizingArrowsOnTheBorders)
{
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 20, 30, 400, 340, parent, 1);
    struct CursorCase {
        LRESULT hit;
        LPCSTR cursor;
    };
    const CursorCase cases[] = {
        { HTLEFT, IDC_SIZEWE },
        { HTBOTTOM, IDC_SIZENS },
        { HTTOPLEFT, IDC_SIZENWSE },
        { HTBOTTOMLEFT, IDC_SIZENESW },
        { HTCAPTION, IDC_ARROW },
        { HTCLIENT, IDC_ARROW }, // the test class's cursor
    };
    for (const CursorCase& c : cases) {
        // The wait cursor is set before each message, so an arrow left by the case before cannot
        // pass for an answer.
        SetCursor(LoadCursor(0, IDC_WAIT));
        EXPECT_TRUE(SendMessage(child, WM_SETCURSOR, child, MAKELONG(static_cast<WORD>(c.hit), WM_MOUSEMOVE)));
        EXPECT_EQ(GetCursor(), LoadCursor(0, c.cursor)) << "hit " << c.hit;
    }
}

} // namespace

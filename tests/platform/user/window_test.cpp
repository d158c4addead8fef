/*
 * Makes, shows, moves and destroys windows through the API and checks the messages they get, the
 * rectangles they end up with and the records kept of handles, classes, text and extra bytes. A
 * MessageRecorder follows windows created while it exists; a window made earlier has to be named
 * with watch(). Its take() hands over the messages and empties it, while messages() leaves them in
 * place. matchesSequence then compares the list with the expected one, where kParent marks the
 * second window given and kWParam and kLParam say which values count. Some tests set a
 * testOverride() hook to make a message fail or to look at the tree halfway through.
 */
#include "platform/user/window.h"

#include "platform/controls/button.h"
#include "platform/user/window_testing.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace window_test;

// Adds nothing to the base fixture but a suite name of its own.
class WindowTest : public WindowSystemTest { };

// The flags of a plain show: the window becomes visible and its size, place, activation and order
// stay as they are. kHidden is the same for hiding.
constexpr UINT kShown = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER;
constexpr UINT kHidden = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER;
// Joined to the flags in WM_WINDOWPOSCHANGED when the client area has neither moved nor changed
// size. WM_WINDOWPOSCHANGING comes before that is known and lacks them.
constexpr UINT kClientKept = SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE;

// ---- Message sequences -----------------------------------------------------

TEST_F(WindowTest, CreatingAHiddenChildSendsCreationMessagesThenTellsTheParent)
{
    HWND frame = makeFrame();
    platform::MessageRecorder recorder;
    // The frame is older than the recorder and must be named, or its WM_PARENTNOTIFY would be
    // missing from the list.
    recorder.watch(frame);
    HWND child = makeWindow(WS_CHILD, 0, 0, 10, 10, frame, 7);
    ASSERT_NE(child, 0);
    // WM_NCCALCSIZE has FALSE because a new window has no earlier rectangle to compare with. In
    // the last entry the low word of lParam is the child's handle and the high word its id, 7.
    EXPECT_TRUE(matchesSequence(recorder.messages(), child, frame,
        {
            { WM_NCCREATE },
            { WM_NCCALCSIZE, kWParam, FALSE },
            { WM_CREATE },
            { WM_SIZE, kWParam | kLParam, SIZE_RESTORED, MAKELONG(10, 10) },
            { WM_MOVE, kLParam, 0, MAKELONG(0, 0) },
            { WM_PARENTNOTIFY, kParent | kWParam | kLParam, WM_CREATE, MAKELONG(child, 7) },
        }));
}

TEST_F(WindowTest, CreatingAVisibleChildShowsItAfterTheParentIsTold)
{
    HWND frame = makeFrame();
    platform::MessageRecorder recorder;
    recorder.watch(frame);
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame);
    // Creation runs to its end, parent notice included, before the window is shown. From
    // WM_SHOWWINDOW on, the messages are those ShowWindow gives for a hidden child.
    EXPECT_TRUE(matchesSequence(recorder.messages(), child, frame,
        {
            { WM_NCCREATE },
            { WM_NCCALCSIZE, kWParam, FALSE },
            { WM_CREATE },
            { WM_SIZE, kWParam, SIZE_RESTORED },
            { WM_MOVE },
            { WM_PARENTNOTIFY, kParent | kWParam, WM_CREATE },
            { WM_SHOWWINDOW, kWParam, TRUE },
            { WM_WINDOWPOSCHANGING, kWParam, kShown },
            { WM_WINDOWPOSCHANGED, kWParam, kShown | kClientKept },
        }));
}

TEST_F(WindowTest, AnOverlappedWindowAsksForItsSizesFirstAndIsSizedWhenFirstShown)
{
    platform::MessageRecorder recorder;
    HWND window = makeWindow(WS_OVERLAPPEDWINDOW, 20, 30, 200, 150);
    // The window is made without WS_VISIBLE, and WM_SIZE and WM_MOVE, which a child gets on
    // creation, are held back until it is first shown.
    EXPECT_TRUE(matchesSequence(recorder.take(), window, 0,
        {
            { WM_GETMINMAXINFO },
            { WM_NCCREATE },
            { WM_NCCALCSIZE, kWParam, FALSE },
            { WM_CREATE },
        }));

    ShowWindow(window, SW_SHOW);
    // Activation happens between the two position messages, which is why neither SWP_NOACTIVATE
    // nor SWP_NOZORDER is among the flags. WM_SETFOCUS comes from the default handling of
    // WM_ACTIVATE, so a class that keeps WM_ACTIVATE to itself has to set the focus itself. The
    // delayed WM_SIZE and WM_MOVE close the list.
    EXPECT_TRUE(matchesSequence(recorder.take(), window, 0,
        {
            { WM_SHOWWINDOW, kWParam, TRUE },
            { WM_WINDOWPOSCHANGING, kWParam, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE },
            { WM_NCACTIVATE, kWParam, TRUE },
            { WM_ACTIVATE, kWParam, WA_ACTIVE },
            { WM_SETFOCUS, kDefProc },
            { WM_WINDOWPOSCHANGED, kWParam, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | kClientKept },
            { WM_SIZE, kWParam, SIZE_RESTORED },
            { WM_MOVE },
        }));
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetFocus(), window);
}

TEST_F(WindowTest, WindowsWithAThickFrameAskForTheirSizesBeforeWmNcCreate)
{
    HWND frame = makeFrame();
    platform::MessageRecorder recorder;
    HWND child = makeWindow(WS_CHILD | WS_THICKFRAME, 0, 0, 150, 100, frame);
    auto messages = recorder.take();
    // front() on an empty list is undefined, so the test stops here if nothing was recorded.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().window, child);
    // The thick frame is what brings this message: the plain children above start with
    // WM_NCCREATE.
    EXPECT_EQ(messages.front().message, WM_GETMINMAXINFO);
}

TEST_F(WindowTest, ShowingAndHidingAChild)
{
    HWND frame = makeFrame();
    HWND child = makeWindow(WS_CHILD, 0, 0, 10, 10, frame);
    platform::MessageRecorder recorder;
    recorder.watch(child);

    // ShowWindow returns whether the window was visible before the call, not whether it succeeded,
    // so the first show gives FALSE.
    EXPECT_FALSE(ShowWindow(child, SW_SHOW));
    EXPECT_TRUE(matchesSequence(recorder.take(), child, 0,
        {
            { WM_SHOWWINDOW, kWParam, TRUE },
            { WM_WINDOWPOSCHANGING, kWParam, kShown },
            { WM_WINDOWPOSCHANGED, kWParam, kShown | kClientKept },
        }));
    EXPECT_TRUE(ShowWindow(child, SW_SHOW));
    EXPECT_TRUE(recorder.take().empty()) << "showing a visible window again does nothing";

    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_TRUE(matchesSequence(recorder.take(), child, 0,
        {
            { WM_SHOWWINDOW, kWParam, FALSE },
            { WM_WINDOWPOSCHANGING, kWParam, kHidden },
            { WM_WINDOWPOSCHANGED, kWParam, kHidden | kClientKept },
        }));
}

TEST_F(WindowTest, DestroyingAVisibleChildHidesItFirst)
{
    HWND frame = makeFrame();
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame, 3);
    platform::MessageRecorder recorder;
    recorder.watch(frame);
    recorder.watch(child);
    EXPECT_TRUE(DestroyWindow(child));
    // The parent is told first, while the child is still visible and whole. The hiding follows,
    // and WM_DESTROY and WM_NCDESTROY come last.
    EXPECT_TRUE(matchesSequence(recorder.messages(), child, frame,
        {
            { WM_PARENTNOTIFY, kParent | kWParam | kLParam, WM_DESTROY, MAKELONG(child, 3) },
            { WM_SHOWWINDOW, kWParam, FALSE },
            { WM_WINDOWPOSCHANGING, kWParam, kHidden },
            { WM_WINDOWPOSCHANGED, kWParam, kHidden | kClientKept },
            { WM_DESTROY },
            { WM_NCDESTROY },
        }));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTest, DestroyingTheChildWithTheFocusGivesTheFocusToItsParent)
{
    HWND frame = makeFrame();
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame);
    // The child must really hold the focus, or there would be no focus messages to place in the
    // sequence.
    SetFocus(child);
    ASSERT_EQ(GetFocus(), child);
    platform::MessageRecorder recorder;
    recorder.watch(frame);
    recorder.watch(child);
    DestroyWindow(child);
    // The focus moves after the hiding and before WM_DESTROY, so the child is still a valid window
    // when it loses it. WM_KILLFOCUS names the window that gains the focus and WM_SETFOCUS the one
    // that loses it.
    EXPECT_TRUE(matchesSequence(recorder.messages(), child, frame,
        {
            { WM_PARENTNOTIFY, kParent },
            { WM_SHOWWINDOW },
            { WM_WINDOWPOSCHANGING },
            { WM_WINDOWPOSCHANGED },
            { WM_KILLFOCUS, kWParam, frame },
            { WM_SETFOCUS, kParent | kWParam, child },
            { WM_DESTROY },
            { WM_NCDESTROY },
        }));
    EXPECT_EQ(GetFocus(), frame);
}

TEST_F(WindowTest, DestroyMessagesGoDownTheTreeAndNcDestroyComesBackUp)
{
    HWND frame = makeFrame();
    HWND parent = makeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, frame);
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent);
    std::vector<HWND> stillThere;
    // Looks at the tree from inside the two destroy messages of parent. The handle of child is
    // noted if it still exists, and GetWindow gives 0 once no child is left.
    testOverride() = [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (window == parent && message == WM_DESTROY)
            stillThere.push_back(IsWindow(child) ? child : 0);
        if (window == parent && message == WM_NCDESTROY)
            stillThere.push_back(GetWindow(parent, GW_CHILD));
        return false;
    };
    platform::MessageRecorder recorder;
    recorder.watch(parent);
    recorder.watch(child);
    DestroyWindow(parent);
    // Here kParent stands for parent, not for frame, which is not watched. The child is not hidden
    // on its own account: it goes out of sight with its parent and gets no WM_SHOWWINDOW.
    EXPECT_TRUE(matchesSequence(recorder.messages(), child, parent,
        {
            { WM_SHOWWINDOW, kParent },
            { WM_WINDOWPOSCHANGING, kParent },
            { WM_WINDOWPOSCHANGED, kParent },
            { WM_DESTROY, kParent },
            { WM_DESTROY },
            { WM_NCDESTROY },
            { WM_NCDESTROY, kParent },
        }));
    // During WM_DESTROY the children still exist; by WM_NCDESTROY they are gone.
    EXPECT_EQ(stillThere, (std::vector<HWND> { child, 0 }));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTest, SetWindowPosSendsWhatChangesAsTheRealSystemDid)
{
    // One call of SetWindowPos on a fresh window: the style it is made with, the arguments passed
    // and the messages that must follow.
    struct Case {
        const char* what;
        DWORD style;
        int x, y, cx, cy;
        UINT flags;
        std::vector<Expected> expected;
    };
    // The cases pass SWP_NOZORDER but not SWP_NOACTIVATE. The system adds the second for a child
    // window, so the messages carry both.
    constexpr UINT kChild = SWP_NOZORDER | SWP_NOACTIVATE;
    // WM_NCCALCSIZE comes only with a change of size, and here with TRUE because there is an old
    // rectangle. WM_SIZE and WM_MOVE are marked kDefProc: they are sent by the default handling of
    // WM_WINDOWPOSCHANGED, and a procedure that swallows that message gets neither. The same place
    // and size is turned into SWP_NOSIZE and SWP_NOMOVE before the first message goes out.
    const Case cases[] = {
        { "resize", WS_CHILD, 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER,
            { { WM_WINDOWPOSCHANGING, kWParam, SWP_NOMOVE | kChild }, { WM_NCCALCSIZE, kWParam, TRUE },
                { WM_WINDOWPOSCHANGED, kWParam, SWP_NOMOVE | kChild | SWP_NOCLIENTMOVE },
                { WM_SIZE, kDefProc | kWParam | kLParam, SIZE_RESTORED, MAKELONG(50, 60) } } },
        { "move", WS_CHILD, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER,
            { { WM_WINDOWPOSCHANGING, kWParam, SWP_NOSIZE | kChild },
                { WM_WINDOWPOSCHANGED, kWParam, SWP_NOSIZE | kChild | SWP_NOCLIENTSIZE },
                { WM_MOVE, kDefProc | kLParam, 0, MAKELONG(5, 6) } } },
        { "move and resize", WS_CHILD, 5, 6, 50, 60, SWP_NOZORDER,
            { { WM_WINDOWPOSCHANGING }, { WM_NCCALCSIZE, kWParam, TRUE }, { WM_WINDOWPOSCHANGED },
                { WM_MOVE, kDefProc }, { WM_SIZE, kDefProc } } },
        { "the same place and size", WS_CHILD, 0, 0, 10, 10, SWP_NOZORDER,
            { { WM_WINDOWPOSCHANGING, kWParam, SWP_NOSIZE | SWP_NOMOVE | kChild },
                { WM_WINDOWPOSCHANGED, kWParam, SWP_NOSIZE | SWP_NOMOVE | kChild | kClientKept } } },
        { "resize with a thick frame", WS_CHILD | WS_THICKFRAME, 0, 0, 150, 120, SWP_NOMOVE | SWP_NOZORDER,
            { { WM_WINDOWPOSCHANGING }, { WM_GETMINMAXINFO, kDefProc }, { WM_NCCALCSIZE }, { WM_WINDOWPOSCHANGED },
                { WM_SIZE, kDefProc } } },
    };
    HWND frame = makeFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The starting sizes make the cases mean what they say. From 10 by 10, a call for 50 by 60
        // is a change and one for 10 by 10 is none; the thick-framed window grows from 120 by 100
        // to 150 by 120.
        HWND window = makeWindow(c.style, 0, 0, c.style & WS_THICKFRAME ? 120 : 10, c.style & WS_THICKFRAME ? 100 : 10, frame);
        platform::MessageRecorder recorder;
        recorder.watch(window);
        EXPECT_TRUE(SetWindowPos(window, 0, c.x, c.y, c.cx, c.cy, c.flags));
        EXPECT_TRUE(matchesSequence(recorder.take(), window, 0, c.expected));
        DestroyWindow(window);
    }
}

TEST_F(WindowTest, AFailingWmCreateDestroysTheWindowAndCreateWindowReturnsZero)
{
    HWND frame = makeFrame();
    // Set after the frame is made, since the hook fails WM_CREATE for whatever window gets it.
    testOverride() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_CREATE)
            return false;
        *result = -1;
        return true;
    };
    platform::MessageRecorder recorder;
    recorder.watch(frame);
    // Counted with the frame already there, so an equal count afterwards means that nothing of the
    // failed child stays behind.
    std::size_t before = platform::liveWindowCount();
    HWND child = CreateWindow(testClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame, 0, kTestInstance, nullptr);
    EXPECT_EQ(child, 0);
    EXPECT_EQ(platform::liveWindowCount(), before);
    ASSERT_FALSE(recorder.messages().empty());
    // CreateWindow returned 0, so the handle the child had for a while can only be learned from
    // the recorder.
    HWND failed = recorder.messages().front().window;
    // The child existed far enough to get both destroy messages. The frame is watched and has no
    // entry, so it hears neither of the creation nor of the end.
    EXPECT_TRUE(matchesSequence(recorder.messages(), failed, frame,
        { { WM_NCCREATE }, { WM_NCCALCSIZE }, { WM_CREATE }, { WM_DESTROY }, { WM_NCDESTROY } }));
}

TEST_F(WindowTest, AFailingWmNcCreateGetsOnlyWmNcDestroy)
{
    // FALSE from WM_NCCREATE refuses the window before its client area is worked out.
    testOverride() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_NCCREATE)
            return false;
        *result = FALSE;
        return true;
    };
    platform::MessageRecorder recorder;
    EXPECT_EQ(CreateWindow(testClass(), "", WS_POPUP, 0, 0, 10, 10, 0, 0, kTestInstance, nullptr), 0);
    ASSERT_FALSE(recorder.messages().empty());
    HWND failed = recorder.messages().front().window;
    // WM_DESTROY is left out, unlike after a failing WM_CREATE. What a procedure sets up in
    // WM_NCCREATE therefore has to be undone in WM_NCDESTROY.
    EXPECT_TRUE(matchesSequence(recorder.messages(), failed, 0, { { WM_NCCREATE }, { WM_NCDESTROY } }));
}

TEST_F(WindowTest, MinimisingAndRestoring)
{
    HWND frame = makeFrame();
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, 7, 20, 400, 340, frame);
    platform::MessageRecorder recorder;
    recorder.watch(child);
    EXPECT_TRUE(ShowWindow(child, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(child));
    auto messages = recorder.take();
    // Looks for the first WM_SIZE and leaves the rest of the sequence open. The check against
    // end() must come before the iterator is used.
    auto size = std::find_if(messages.begin(), messages.end(), [](const auto& m) { return m.message == WM_SIZE; });
    ASSERT_NE(size, messages.end());
    EXPECT_EQ(size->wParam, SIZE_MINIMIZED);

    ShowWindow(child, SW_RESTORE);
    EXPECT_FALSE(IsIconic(child));
    RECT rect {};
    GetWindowRect(child, &rect);
    POINT origin { 0, 0 };
    // GetWindowRect answers in screen coordinates, while the child was placed in the frame's
    // client area, so that area's origin has to be added.
    ClientToScreen(frame, &origin);
    // The rectangle from before minimising is back: 7 + 400 = 407 and 20 + 340 = 360 from the
    // origin.
    EXPECT_EQ(rect, platform::makeRect(origin.x + 7, origin.y + 20, origin.x + 407, origin.y + 360));
    messages = recorder.take();
    // The new list replaces the old one and makes the earlier iterator invalid, so the search
    // starts afresh.
    size = std::find_if(messages.begin(), messages.end(), [](const auto& m) { return m.message == WM_SIZE; });
    ASSERT_NE(size, messages.end());
    EXPECT_EQ(size->wParam, SIZE_RESTORED);
    // The client size without the frame: 400 - 8 = 392, and 340 - 8 - 19 for the caption = 313.
    EXPECT_EQ(size->lParam, MAKELONG(392, 313));
}

// Minimised windows stand in a row at the bottom of their parent, each in the
// first free place from the left; a restored one gives its place back.
TEST_F(WindowTest, IconsStandInARowAtTheBottom)
{
    HWND frame = makeFrame();
    std::vector<HWND> children;
    for (int i = 0; i < 3; ++i)
        children.push_back(makeWindow(WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, 7, 20, 100, 80, frame));
    // Gives the top left corner of a child in the frame's client coordinates. The casts are there
    // because POINT has 16-bit fields and braces allow no narrowing.
    auto placeOf = [&](HWND child) {
        RECT r {};
        GetWindowRect(child, &r);
        POINT corner { static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top) };
        ScreenToClient(frame, &corner);
        return corner;
    };
    for (HWND child : children)
        ShowWindow(child, SW_MINIMIZE);
    // The places are 40 apart and go out in the order of minimising: 0, 40, 80.
    EXPECT_EQ(placeOf(children[0]).x, 0);
    EXPECT_EQ(placeOf(children[1]).x, 40);
    EXPECT_EQ(placeOf(children[2]).x, 80);
    EXPECT_EQ(placeOf(children[2]).y, 200 - 32);
    // Restoring frees place 0 while the other two keep 40 and 80. Minimised again, the window
    // takes the first gap and not the next place, 120.
    ShowWindow(children[0], SW_RESTORE);
    ShowWindow(children[0], SW_MINIMIZE);
    EXPECT_EQ(placeOf(children[0]).x, 0);
}

// ---- Geometry --------------------------------------------------------------

TEST_F(WindowTest, ClientAreasOfTheFrameStyles)
{
    // The outer size and styles given, and the client size that must come out of them.
    struct Case {
        const char* what;
        DWORD style;
        DWORD exStyle;
        int cx, cy;
        int clientWidth, clientHeight;
    };
    // What the styles take away adds up. A border is 1 on each side, a thick or dialog frame 4, a
    // caption 19 and a scroll bar 16. With border and both bars, 100 - 2 - 16 = 82 and 60 - 2 - 16
    // = 42; the modal dialog frame with caption leaves 100 - 8 - 19 = 73 of the height.
    const Case cases[] = {
        // caption and thick frame: 4 on each side, 19 more above
        { "analysis window", WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 400, 340, 392, 313 },
        { "bare child", WS_CHILD, 0, 100, 50, 100, 50 },
        { "child with border", WS_CHILD | WS_BORDER, 0, 100, 50, 98, 48 },
        { "child with thick frame", WS_CHILD | WS_THICKFRAME, 0, 200, 100, 192, 92 },
        // the scroll bar's outer line is the window's edge
        { "vertical scroll bar", WS_CHILD | WS_VSCROLL, 0, 100, 50, 84, 50 },
        { "border and both scroll bars", WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, 100, 60, 82, 42 },
        { "popup with caption", WS_POPUP | WS_CAPTION, 0, 200, 100, 198, 79 },
        { "popup with dialog frame", WS_POPUP | WS_DLGFRAME, 0, 200, 100, 192, 92 },
        { "modal dialog frame", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, 200, 100, 192, 73 },
        // an overlapped window always gets a caption
        { "overlapped", WS_OVERLAPPED, 0, 200, 100, 198, 79 },
    };
    HWND frame = makeFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the child styles get the frame as parent. For a popup or overlapped window it would
        // become the owner.
        HWND window = keep(CreateWindowEx(c.exStyle, testClass(), "", c.style, 0, 0, c.cx, c.cy,
            (c.style & WS_CHILD) ? frame : 0, 0, kTestInstance, nullptr));
        ASSERT_NE(window, 0);
        RECT client {};
        GetClientRect(window, &client);
        EXPECT_EQ(client, platform::makeRect(0, 0, c.clientWidth, c.clientHeight));

        // AdjustWindowRectEx gives the window back from the client area, but for
        // the scroll bars, which it does not count.
        RECT adjusted = client;
        // The style is read back from the window because creation can add to it. The overlapped
        // case passes WS_OVERLAPPED and gets a caption all the same, which its original style
        // would not account for.
        AdjustWindowRectEx(&adjusted, static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)), FALSE, c.exStyle);
        int scrollWidth = (c.style & WS_VSCROLL) ? 16 : 0;
        int scrollHeight = (c.style & WS_HSCROLL) ? 16 : 0;
        // For the case with both bars, 82 + 2 for the border + 16 for the bar gives 100 again.
        EXPECT_EQ(adjusted.right - adjusted.left + scrollWidth, c.cx);
        EXPECT_EQ(adjusted.bottom - adjusted.top + scrollHeight, c.cy);
        DestroyWindow(window);
    }
}

TEST_F(WindowTest, ChildRectanglesAreInTheParentsClientCoordinates)
{
    HWND frame = makeWindow(WS_POPUP | WS_VISIBLE | WS_CAPTION, 30, 40, 300, 200);
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, frame, 5);
    POINT origin { 0, 0 };
    ClientToScreen(frame, &origin);
    // border 1, caption 19
    EXPECT_EQ(origin, (POINT { 31, 60 }));
    RECT rect {};
    GetWindowRect(child, &rect);
    // The child's 10, 20 counts from the client origin 31, 60, which gives 41, 80; its size of 30
    // by 40 then gives 71, 120.
    EXPECT_EQ(rect, platform::makeRect(41, 80, 71, 120));
    MoveWindow(child, 5, 6, 70, 80, TRUE);
    GetWindowRect(child, &rect);
    // A RECT is laid out as two POINTs, so both corners are converted in one call. The window 0
    // stands for the screen.
    MapWindowPoints(0, frame, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect, platform::makeRect(5, 6, 75, 86));
    GetClientRect(child, &rect);
    // A client rectangle starts at 0, 0 wherever its window is, so the move does not show in it.
    EXPECT_EQ(rect, platform::makeRect(0, 0, 70, 80));
}

// ---- The tree --------------------------------------------------------------

TEST_F(WindowTest, ParentsAndOwners)
{
    HWND main = makeWindow(WS_POPUP | WS_CAPTION, 0, 0, 100, 100);
    HWND child = makeWindow(WS_CHILD, 0, 0, 10, 10, main);
    HWND grandChild = makeWindow(WS_CHILD, 0, 0, 5, 5, child);
    // The window passed is a child, and a child cannot own anything, so the ownership goes up to
    // main.
    HWND ownedPopup = makeWindow(WS_POPUP, 0, 0, 10, 10, child);
    HWND ownedOverlapped = makeWindow(WS_OVERLAPPED, 0, 0, 150, 100, main);

    EXPECT_EQ(GetParent(child), main);
    EXPECT_EQ(GetParent(grandChild), child);
    // a popup's parent is its owner, which is the top-level window of the one given
    EXPECT_EQ(GetParent(ownedPopup), main);
    EXPECT_EQ(GetWindow(ownedPopup, GW_OWNER), main);
    // an overlapped window has no parent, only an owner
    EXPECT_EQ(GetParent(ownedOverlapped), 0);
    EXPECT_EQ(GetWindow(ownedOverlapped, GW_OWNER), main);
    EXPECT_EQ(GetParent(GetDesktopWindow()), 0);

    // IsChild follows parents through more than one level, but it does not follow ownership, and
    // the desktop does not count as a parent.
    EXPECT_TRUE(IsChild(main, grandChild));
    EXPECT_FALSE(IsChild(main, ownedPopup));
    EXPECT_FALSE(IsChild(GetDesktopWindow(), main));

    // a child without a parent is not made
    EXPECT_EQ(CreateWindow(testClass(), "", WS_CHILD, 0, 0, 10, 10, 0, 0, kTestInstance, nullptr), 0);

    // the owned windows go with their owner
    DestroyWindow(main);
    // The grandchild goes because its parent chain is destroyed. The other two are nobody's
    // children and go through ownership alone.
    EXPECT_FALSE(IsWindow(grandChild));
    EXPECT_FALSE(IsWindow(ownedPopup));
    EXPECT_FALSE(IsWindow(ownedOverlapped));
}

TEST_F(WindowTest, NewChildrenGoBelowTheirSiblingsAndGetDlgItemFindsTheTopOne)
{
    HWND frame = makeFrame();
    // Both children get the id 4 on purpose, so a lookup by id has to choose between them by their
    // order.
    HWND first = makeWindow(WS_CHILD, 0, 0, 10, 10, frame, 4);
    HWND second = makeWindow(WS_CHILD, 0, 0, 10, 10, frame, 4);
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the older sibling is
    // on top.
    EXPECT_EQ(GetWindow(frame, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetDlgItem(frame, 4), first);
    // The second argument is the window to go behind, so first now lies below second and the
    // lookup finds second.
    SetWindowPos(first, second, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetDlgItem(frame, 4), second);
    EXPECT_EQ(GetDlgCtrlID(second), 4);
    // only direct children count
    HWND grandChild = makeWindow(WS_CHILD, 0, 0, 10, 10, second, 9);
    EXPECT_EQ(GetDlgItem(frame, 9), 0);
    EXPECT_EQ(GetDlgItem(second, 9), grandChild);
}

TEST_F(WindowTest, HandlesAreNotReusedWhileTheirWindowsLive)
{
    HWND frame = makeFrame();
    // Handles are never taken out of the set, even when their windows are destroyed, so a handle
    // given out twice within this run fails whether or not its first window still lives.
    std::set<HWND> handles { frame };
    for (int i = 0; i < 200; ++i) {
        HWND w = makeWindow(WS_CHILD, 0, 0, 1, 1, frame);
        ASSERT_NE(w, 0);
        EXPECT_TRUE(handles.insert(w).second) << "handle " << w << " handed out twice";
        // Destroying the odd ones leaves gaps among the live handles, which a careless search for
        // a free handle could fall into.
        if (i % 2)
            DestroyWindow(w);
    }
}

TEST_F(WindowTest, WindowWordsAndLongs)
{
    HWND frame = makeFrame();
    HWND child = makeWindow(WS_CHILD | WS_TABSTOP, 0, 0, 10, 10, frame, 100);
    EXPECT_EQ(GetWindowWord(child, GWW_HINSTANCE), kTestInstance);
    EXPECT_EQ(GetWindowWord(child, GWW_ID), 100);
    // For a child this word is its parent.
    EXPECT_EQ(GetWindowWord(child, GWW_HWNDPARENT), frame);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(child, GWL_STYLE)), WS_CHILD | WS_TABSTOP);

    // the class's 8 extra bytes, by word and by long
    EXPECT_EQ(SetWindowWord(child, 0, 0x1234), 0);
    // The setters return the value that was there before; 0 here, as extra bytes start out
    // cleared.
    EXPECT_EQ(SetWindowWord(child, 2, 0x5678), 0);
    // The lower offset is the low word: 0x1234 at 0 and 0x5678 at 2 read together as 0x56781234.
    EXPECT_EQ(GetWindowLong(child, 0), 0x56781234);
    // A long at 2 covers bytes 2 to 5 and so overlaps the word set before. The old value is 0x5678
    // with zeros above it; the new one leaves 0xDEF0 at 2 and 0x9ABC at 4.
    EXPECT_EQ(SetWindowLong(child, 2, static_cast<LONG>(0x9ABCDEF0)), 0x5678);
    EXPECT_EQ(GetWindowWord(child, 4), 0x9ABC);
    // past the end
    EXPECT_EQ(SetWindowWord(child, 7, 1), 0);
    // A long at 6 would need bytes 6 to 9 of 8, and the word at 7 would need byte 8. An access
    // that fits only in part is refused as a whole and gives 0.
    EXPECT_EQ(GetWindowLong(child, 6), 0);

    // Whether a window is enabled is nothing but this style bit, so setting it directly has the
    // same effect on the query, though EnableWindow is not called. The other bits are kept by the
    // OR.
    SetWindowLong(child, GWL_STYLE, GetWindowLong(child, GWL_STYLE) | static_cast<LONG>(WS_DISABLED));
    EXPECT_FALSE(IsWindowEnabled(child));
}

TEST_F(WindowTest, WindowText)
{
    HWND window = makeWindow(WS_POPUP, 0, 0, 50, 50);
    char buffer[32];
    // The result is the number of characters copied, without the terminator.
    EXPECT_EQ(GetWindowText(window, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "test");
    SetWindowText(window, "Analysis of ");
    // The trailing space counts: 8 letters, a space, 2 letters and a space make 12.
    EXPECT_EQ(GetWindowTextLength(window), 12);
    // cut to the buffer, with its terminator
    EXPECT_EQ(GetWindowText(window, buffer, 4), 3);
    EXPECT_STREQ(buffer, "Ana");
    // Null is accepted as a text and clears the old one.
    SetWindowText(window, nullptr);
    EXPECT_EQ(GetWindowText(window, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    // A handle that names no window gives 0 and is not a fault.
    EXPECT_EQ(GetWindowText(0x7777, buffer, sizeof buffer), 0);
}

// ---- Classes ---------------------------------------------------------------

TEST_F(WindowTest, AClassRegisteredAgainFails)
{
    WNDCLASS wc {};
    // The default procedure is enough, as this test looks at registration and not at messages.
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = kTestInstance;
    wc.lpszClassName = "ZLAnalyzeLike";
    ATOM atom = RegisterClass(&wc);
    // Atoms made from names lie at 0xC000 and above, and 0 is left to report failure.
    EXPECT_GE(atom, 0xC000);
    EXPECT_EQ(RegisterClass(&wc), 0);
    // names are compared without regard to case
    wc.lpszClassName = "zlanalyzelike";
    EXPECT_EQ(RegisterClass(&wc), 0);
    // another instance may have its own class of that name
    wc.hInstance = kTestInstance + 0x10;
    ATOM other = RegisterClass(&wc);
    EXPECT_NE(other, 0);

    // The lookup ignores case as well, and the instance picks the first of the two classes.
    HWND window = CreateWindow("ZLANALYZELIKE", "", WS_POPUP, 0, 0, 10, 10, 0, 0, kTestInstance, nullptr);
    ASSERT_NE(window, 0);
    EXPECT_FALSE(UnregisterClass("ZLAnalyzeLike", kTestInstance)) << "a class with windows stays";
    DestroyWindow(window);
    // With its window gone the class can be removed. The name is looked up per instance: removing
    // one leaves the other, which goes separately, and a second removal finds nothing.
    EXPECT_TRUE(UnregisterClass("ZLAnalyzeLike", kTestInstance));
    EXPECT_TRUE(UnregisterClass("ZLAnalyzeLike", kTestInstance + 0x10));
    EXPECT_FALSE(UnregisterClass("ZLAnalyzeLike", kTestInstance));
}

TEST_F(WindowTest, GlobalAndSystemClasses)
{
    WNDCLASS wc {};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = kTestInstance;
    wc.lpszClassName = "SharedByAll";
    ASSERT_NE(RegisterClass(&wc), 0);
    WNDCLASS found {};
    // Instance 0 owns no class of this name, so it is found through CS_GLOBALCLASS.
    EXPECT_TRUE(GetClassInfo(0, "SharedByAll", &found));
    // a local class cannot take a global one's name, nor a global a system one's
    wc.style = 0;
    // The same instance and name as before; clearing the style does not turn it into a separate
    // local class.
    EXPECT_EQ(RegisterClass(&wc), 0);
    wc.style = CS_GLOBALCLASS;
    wc.lpszClassName = "Button";
    EXPECT_EQ(RegisterClass(&wc), 0);
    // Removed under the instance that registered it, though the class is visible to others.
    EXPECT_TRUE(UnregisterClass("SharedByAll", kTestInstance));

    // the system's classes, under any case
    EXPECT_TRUE(GetClassInfo(0, "BUTTON", &found));
    // found was filled in for the global class above, so this also shows that the call has
    // overwritten it.
    EXPECT_EQ(found.style, CS_PARENTDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    EXPECT_TRUE(GetClassInfo(kTestInstance, "edit", &found));
    // The dialog class goes by this name, a number sign and digits.
    EXPECT_TRUE(GetClassInfo(0, "#32770", &found));
    EXPECT_FALSE(UnregisterClass("Button", 0));
}

TEST_F(WindowTest, RegisteredMessagesAreUniqueToTheirNames)
{
    UINT help = RegisterWindowMessage("ZELMMENUHELP");
    // Registered messages start at 0xC000, clear of the system's own numbers and of WM_USER and
    // its successors.
    EXPECT_GE(help, 0xC000);
    // The same name gives the same number again, without regard to case. That is how two programs
    // agree on a message.
    EXPECT_EQ(RegisterWindowMessage("zelmmenuhelp"), help);
    EXPECT_NE(RegisterWindowMessage("SomethingElse"), help);
    EXPECT_EQ(RegisterWindowMessage(""), 0);
}

// ---- Default processing, focus and enabling -------------------------------

TEST_F(WindowTest, WmCloseDestroysTheWindowUnlessTheWindowIsDisabledForSystemCommands)
{
    HWND window = makeWindow(WS_POPUP | WS_VISIBLE | WS_SYSMENU, 0, 0, 50, 50);
    EnableWindow(window, FALSE);
    // Calls the default procedure directly, so the outcome is known on return and no pump is
    // needed.
    DefWindowProc(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(window)) << "a disabled window takes no system commands";
    EnableWindow(window, TRUE);
    // The same call now goes through: SC_CLOSE leads to WM_CLOSE, and the default for that is to
    // destroy the window.
    DefWindowProc(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowTest, DisablingTheFocusWindowTakesTheFocusAway)
{
    HWND frame = makeFrame();
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame);
    SetFocus(child);
    ASSERT_EQ(GetFocus(), child);
    platform::MessageRecorder recorder;
    recorder.watch(child);
    EXPECT_FALSE(EnableWindow(child, FALSE)) << "it was enabled before";
    // The focus goes to no window, not to the parent as it does when the child is destroyed.
    EXPECT_EQ(GetFocus(), 0);
    // WM_CANCELMODE comes first, so that a capture or drag can end. WM_KILLFOCUS has 0 because no
    // window follows, and WM_ENABLE comes last, after the focus has gone.
    EXPECT_TRUE(matchesSequence(recorder.take(), child, 0,
        { { WM_CANCELMODE }, { WM_KILLFOCUS, kWParam, 0 }, { WM_ENABLE, kWParam, FALSE } }));
    EXPECT_EQ(SetFocus(child), 0) << "a disabled window cannot take the focus";
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_TRUE(EnableWindow(child, TRUE)) << "it was disabled before";
}

TEST_F(WindowTest, TheDesktopCoversTheScreen)
{
    HWND desktop = GetDesktopWindow();
    RECT rect {};
    GetWindowRect(desktop, &rect);
    // The desktop starts at 0, 0, so its right and bottom edges equal the screen's width and
    // height.
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
    // Every top-level window hangs below the desktop, so a request to destroy it is refused and it
    // stays visible.
    EXPECT_FALSE(DestroyWindow(desktop));
    EXPECT_TRUE(IsWindowVisible(desktop));
}

} // namespace

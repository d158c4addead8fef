/*
 * Drives one analysis window inside the test host and judges it from outside, by rectangles,
 * screen pixels, recorded messages and what the host was told. The fixture opens a window for
 * sample.avi, looks up its text control and button, and empties the queue, so that a test starts
 * with everything laid out and painted. Tests then send messages or call window functions, most of
 * which act before they return; a pump is needed only where painting is left in the queue. The
 * pre-dispatch hook and the input source hold references to a test's locals, so they are taken out
 * before those locals end.
 */
#include "plugin/window/analysis_window.h"

#include "host/application.h"
#include "host/testing.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/objects.h"
#include "platform/user/message_pointer.h"
#include "platform/gdi/screen.h"
#include "platform/user/window.h"
#include "platform/user/window_focus.h"
#include "platform/user/window_input.h"
#include "platform/user/window_paint.h"
#include "platform/user/window_testing.h"
#include "plugin/module/resource_ids.h"
#include "plugin/window/entry_points.h"
#include "tests/plugin/window/analysis_fixture.h"
#include "tests/support/avi_writer.h"
#include "tests/support/memory_movie.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace analysis_test;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Differs from the 0 with which the window answers WM_CLOSE and WM_MOUSEACTIVATE, so getting it
// back from SendMessage shows that the hook's result was passed on.
constexpr LRESULT kHostResult = 0x1234;

// The result is in the window's client coordinates, the same ones expectLaidOut calculates in.
RECT itemRect(HWND window, int id)
{
    RECT rect;
    HostGetItemRect(window, static_cast<std::int16_t>(id), &rect);
    return rect;
}

RECT clientRect(HWND window)
{
    RECT rect;
    GetClientRect(window, &rect);
    return rect;
}

// RECT is a plain C structure without an equality operator, so the edges are compared one by one.
bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Gives left, top, right, bottom for failure messages, for example "(0, 0, 393, 295)" for the text
// control in the first layout.
std::string describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", "
        + std::to_string(r.bottom) + ")";
}

// The screen's pixel at a point of the window's client area.
COLORREF clientPixel(HWND window, int x, int y)
{
    // ClientToScreen changes the point in place. The pixel comes from the screen and not from the
    // window's own drawing, so the point must not be covered by another window.
    POINT point { static_cast<std::int16_t>(x), static_cast<std::int16_t>(y) };
    ClientToScreen(window, &point);
    return platform::screenPixel(point.x, point.y);
}

// Leaves closing window_ to the base class, whose TearDown closes every plug-in window the host
// still lists before it compares the census.
class AnalysisWindowTest : public AnalysisTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked for
        // here; otherwise a window would be made without a frame.
        AnalysisTest::SetUp();
        if (HasFatalFailure())
            return;
        window_ = analyse(dataFile("sample.avi"));
        ASSERT_NE(window_, 0);
        text_ = GetDlgItem(window_, IDC_ANALYSIS_TEXT);
        button_ = GetDlgItem(window_, IDC_DATA_RATE_BUTTON);
        // Gets the first WM_PAINT done. The pixel checks need the separator already drawn, and the
        // palette test needs a window with no update region.
        pump();
    }

    // Where the layout puts the text control and the button for the window's
    // present client area; the button keeps its own size.
    void expectLaidOut(const RECT& buttonBefore)
    {
        // With the first client area of 392 x 313 and a button of 90 x 19, the text control is (0,
        // 0, 393, 313 - 19 + 1 = 295) and the button (0, 295, 90, 314). Both reach one pixel past
        // the client area, at the right and at the bottom.
        RECT c = clientRect(window_);
        int h = buttonBefore.bottom - buttonBefore.top;
        int w = buttonBefore.right - buttonBefore.left;
        RECT text = itemRect(window_, IDC_ANALYSIS_TEXT);
        RECT button = itemRect(window_, IDC_DATA_RATE_BUTTON);
        EXPECT_TRUE(sameRect(text, platform::makeRect(0, 0, c.right + 1, c.bottom - h + 1)))
            << describe(text) << " in client " << describe(c);
        // The same value as the text control's bottom edge, so the two controls meet without a gap
        // or an overlap.
        int buttonTop = (c.bottom - c.top) - h + 1;
        EXPECT_TRUE(sameRect(button, platform::makeRect(0, buttonTop, w, buttonTop + h)))
            << describe(button) << " in client " << describe(c);
    }

    // The two controls are children of window_ and end with it, so their handles are good only as
    // long as it exists.
    HWND window_ = 0;
    HWND text_ = 0;
    HWND button_ = 0;
};

// ---- Layout ------------------------------------------------------------------

TEST_F(AnalysisWindowTest, TheTextFillsTheWindowDownToTheButtonRow)
{
    // A 400 x 340 child with caption and thick frame, and the host's button of
    // 60 x 12 dialog units in its alternate font.
    RECT c = clientRect(window_);
    // The borders take 400 - 392 = 8 pixels of the width; borders and caption together take 340 -
    // 313 = 27 of the height.
    EXPECT_EQ(c.right, 392);
    EXPECT_EQ(c.bottom, 313);
    RECT button = itemRect(window_, IDC_DATA_RATE_BUTTON);
    // Dialog units are quarters of a character's width and eighths of its height: a cell of 6 x 13
    // pixels gives 60 * 6 / 4 = 90 and 12 * 13 / 8 = 19.5, cut to 19.
    EXPECT_EQ(button.right - button.left, 90);
    EXPECT_EQ(button.bottom - button.top, 19);
    expectLaidOut(button);
}

TEST_F(AnalysisWindowTest, AResizeLaysTheWindowOutAgain)
{
    // Measured once, before any resize, so each later check also proves that the button has kept
    // its size.
    RECT button = itemRect(window_, IDC_DATA_RATE_BUTTON);
    struct Size {
        int width;
        int height;
    };
    // Sizes are those of the whole window, and both smaller and larger ones than the first occur.
    // For 300 x 200 the client area is 292 x 173, which puts the text's bottom and the button's
    // top at 173 - 19 + 1 = 155.
    for (Size size : { Size { 300, 200 }, Size { 520, 430 }, Size { 400, 340 }, Size { 120, 80 } }) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        // The flags make the call ignore the position and the z-order argument. WM_SIZE arrives
        // before SetWindowPos returns, so the layout can be checked without a pump.
        SetWindowPos(window_, 0, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER);
        expectLaidOut(button);
    }
}

// What a change of the window's state makes the window and its children
// receive: the window's WM_SIZE, and the layout's WM_WINDOWPOSCHANGING for the
// text control and then the button. The text control is knocked out of place
// before each step, so a step without a layout leaves it there.
TEST_F(AnalysisWindowTest, OnlyAWindowThatIsNotMinimisedIsLaidOut)
{
    enum Who { kWindow, kText, kButton };
    // A recorded message cut down to what is compared. Naming the receiver by Who instead of its
    // handle lets the expected lists be written as a fixed table.
    struct Seen {
        Who who;
        UINT message;
        WPARAM wParam; // for WM_SIZE
        bool operator==(const Seen&) const = default;
    };
    // The lists are compared in order, so a layout that moved the button before the text control
    // would fail.
    const std::vector<Seen> laidOut = { { kWindow, WM_SIZE, SIZE_RESTORED }, { kText, WM_WINDOWPOSCHANGING, 0 },
        { kButton, WM_WINDOWPOSCHANGING, 0 } };
    struct Step {
        const char* what;
        std::function<void(HWND)> act;
        std::vector<Seen> expected;
    };
    // The steps build on each other: the second needs the window minimised by the first, and the
    // third ends that state. The second sends SIZE_RESTORED to a window that is still minimised,
    // so it shows that the window's real state decides and not wParam. A move changes no size and
    // therefore expects nothing. The last step's 342 x 273 is the client area the resize to 350 x
    // 300 has left, less 8 and 27 pixels for borders and caption.
    const Step steps[] = {
        { "minimise", [](HWND w) { ShowWindow(w, SW_MINIMIZE); }, { { kWindow, WM_SIZE, SIZE_MINIMIZED } } },
        { "WM_SIZE while minimised", [](HWND w) { SendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELONG(300, 200)); },
          { { kWindow, WM_SIZE, SIZE_RESTORED } } },
        { "restore", [](HWND w) { ShowWindow(w, SW_RESTORE); }, laidOut },
        { "move", [](HWND w) { SetWindowPos(w, 0, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, {} },
        { "resize", [](HWND w) { SetWindowPos(w, 0, 0, 0, 350, 300, SWP_NOMOVE | SWP_NOZORDER); }, laidOut },
        { "WM_SIZE sent", [](HWND w) { SendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELONG(342, 273)); }, laidOut },
    };
    RECT button = itemRect(window_, IDC_DATA_RATE_BUTTON);
    const RECT knockedOut = platform::makeRect(0, 0, 10, 10);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Done before the recorder exists, so the control's own WM_WINDOWPOSCHANGING from this
        // call is not taken for part of a layout. The control stays at the origin, which makes its
        // rectangle equal to knockedOut.
        HostSizeWindow(text_, 10, 10);
        platform::MessageRecorder recorder(platform::MessageRecorder::NewWindows::Ignore);
        for (HWND w : { window_, text_, button_ })
            recorder.watch(w);
        step.act(window_);
        std::vector<Seen> seen;
        // Keeps only the window's WM_SIZE and the children's position messages. The window's own
        // WM_WINDOWPOSCHANGING, which the move and the resize also cause, has to be dropped, or
        // the move step would not come out empty.
        for (const auto& m : recorder.messages()) {
            if (m.window == window_ && m.message == WM_SIZE)
                seen.push_back({ kWindow, WM_SIZE, m.wParam });
            else if (m.window != window_ && m.message == WM_WINDOWPOSCHANGING)
                seen.push_back({ m.window == text_ ? kText : kButton, WM_WINDOWPOSCHANGING, 0 });
        }
        EXPECT_EQ(seen, step.expected);
        // The expected list also chooses the check: after a layout both controls must be in place,
        // otherwise the text control must still be 10 x 10.
        if (step.expected == laidOut)
            expectLaidOut(button);
        else
            EXPECT_TRUE(sameRect(itemRect(window_, IDC_ANALYSIS_TEXT), knockedOut));
    }
}

// ---- Painting ----------------------------------------------------------------

TEST_F(AnalysisWindowTest, EveryPaintDrawsTheSeparatorBelowTheText)
{
    // In the first layout the separator lies on row 295 and is looked at in columns 90, 200 and
    // 391. Column 90 is the first one right of the button, because a right edge is exclusive.
    // Column 391 is the last of the 392 client columns, because the text control is one pixel
    // wider than the client area.
    RECT text = itemRect(window_, IDC_ANALYSIS_TEXT);
    RECT button = itemRect(window_, IDC_DATA_RATE_BUTTON);
    ASSERT_EQ(button.top, text.bottom) << "the button row starts on the separator's row";
    const int y = text.bottom;
    // The button covers the line's start; beyond it the line runs to the end of
    // the client area.
    const int xs[] = { button.right, 200, text.right - 2 };
    // The row below must be white whatever the separator's colour, which proves that the line is
    // one pixel thick.
    auto expectLine = [&](COLORREF color) {
        for (int x : xs) {
            EXPECT_EQ(clientPixel(window_, x, y), color) << "x " << x;
            EXPECT_EQ(clientPixel(window_, x, y + 1), kWhite) << "below, x " << x;
        }
    };
    expectLine(kBlack);

    // Paint over it, and have a strip of the window repainted.
    HDC dc = GetDC(window_);
    // FillRect leaves out the right and bottom edges, so y to y + 1 is a single row. Drawing
    // through GetDC does not touch the update region, so the line stays gone until something is
    // invalidated.
    RECT row = platform::makeRect(0, y, text.right, y + 1);
    FillRect(dc, &row, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(window_, dc);
    expectLine(kWhite);
    // Covers columns 150 to 249, so of the columns looked at only 200 is repainted; 391 shows
    // whether the drawing is held to the update region.
    RECT strip = platform::makeRect(150, y - 5, 250, y + 5);
    InvalidateRect(window_, &strip, TRUE);
    UpdateWindow(window_);
    EXPECT_EQ(clientPixel(window_, 200, y), kBlack) << "redrawn where repainted";
    EXPECT_EQ(clientPixel(window_, text.right - 2, y), kWhite) << "clipped to the update region";

    InvalidateRect(window_, nullptr, TRUE);
    UpdateWindow(window_);
    expectLine(kBlack);
}

TEST_F(AnalysisWindowTest, APaletteChangeRepaintsTheWholeWindow)
{
    // An update region left over from before would make the later check pass without the message
    // having done anything.
    RECT update;
    ASSERT_FALSE(GetUpdateRect(window_, &update, FALSE));
    platform::MessageRecorder recorder(platform::MessageRecorder::NewWindows::Ignore);
    recorder.watch(window_);
    SendMessage(window_, WM_PALETTECHANGED, frame_, 0);
    ASSERT_TRUE(GetUpdateRect(window_, &update, FALSE));
    EXPECT_TRUE(sameRect(update, clientRect(window_))) << describe(update);
    pump();
    // WM_ERASEBKGND counts only when BeginPaint sent it, which places it after WM_PAINT. An
    // invalidation that did not ask for erasing would leave WM_PAINT alone in the list.
    std::vector<UINT> painting;
    for (const auto& m : recorder.messages()) {
        if (m.message == WM_PAINT || (m.message == WM_ERASEBKGND && m.fromBeginPaint))
            painting.push_back(m.message);
    }
    EXPECT_EQ(painting, (std::vector<UINT> { WM_PAINT, WM_ERASEBKGND })) << "repainted with erasing";
}

// ---- What the host decides ---------------------------------------------------

struct Offered {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Offered&) const = default;
};

// A message the host handles in HostPreDispatch gets the host's result and
// none of the window's own handling or DefWindowProc's.
TEST_F(AnalysisWindowTest, AMessageTheHostHandlesGoesNoFurther)
{
    // Static, so the lambdas below can use it without a capture.
    static const char kNewTitle[] = "changed";
    struct Case {
        const char* what;
        UINT message;
        std::function<LRESULT(HWND)> send;
        std::function<void(HWND)> expectUntouched;
    };
    // Each case pairs a message whose usual handling leaves a trace with a check that the trace is
    // missing. WM_MOUSEACTIVATE has no such check; there the result and the recorded messages have
    // to tell.
    const Case cases[] = {
        { "WM_SETTEXT, which DefWindowProc would store", WM_SETTEXT,
          [](HWND w) { return SendMessage(w, WM_SETTEXT, 0, platform::pointerToLParam(kNewTitle)); },
          [](HWND w) { EXPECT_EQ(windowText(w), "Analysis of sample.avi"); } },
        { "WM_SYSCOMMAND, with which DefWindowProc would minimise", WM_SYSCOMMAND,
          [](HWND w) { return SendMessage(w, WM_SYSCOMMAND, SC_MINIMIZE, 0); },
          [](HWND w) { EXPECT_FALSE(IsIconic(w)); } },
        { "WM_CLOSE, which the window would pass to the host's closing", WM_CLOSE,
          [](HWND w) { return SendMessage(w, WM_CLOSE, 0, 0); },
          [](HWND w) { EXPECT_NE(HostGetWindowRecord(w), nullptr); } },
        { "WM_SIZE, on which the window would lay itself out", WM_SIZE,
          [](HWND w) {
              // Puts the control out of place first, since a layout of a window already laid out
              // would change nothing that could be seen.
              HostSizeWindow(GetDlgItem(w, IDC_ANALYSIS_TEXT), 10, 10);
              return SendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELONG(300, 200));
          },
          [](HWND w) { EXPECT_TRUE(sameRect(itemRect(w, IDC_ANALYSIS_TEXT), platform::makeRect(0, 0, 10, 10))); } },
        { "WM_PALETTECHANGED, on which the window would invalidate itself", WM_PALETTECHANGED,
          [](HWND w) { return SendMessage(w, WM_PALETTECHANGED, 0, 0); },
          [](HWND w) {
              RECT update;
              EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
          } },
        { "WM_MOUSEACTIVATE, which the window would answer with 0", WM_MOUSEACTIVATE,
          [](HWND w) { return SendMessage(w, WM_MOUSEACTIVATE, GetParent(w), MAKELONG(1, WM_LBUTTONDOWN)); },
          [](HWND) {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Offered> offered;
        // Returning 0 lets a message go on to the window; returning 1 ends its handling with
        // *result as the answer. Only the case's own message is stopped, so whatever else the send
        // causes runs as usual.
        host::testing::setPreDispatchHook([&](HWND w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message != c.message)
                return std::int16_t { 0 };
            offered.push_back({ w, message, wParam, lParam });
            *result = kHostResult;
            return std::int16_t { 1 };
        });
        platform::MessageRecorder recorder(platform::MessageRecorder::NewWindows::Ignore);
        recorder.watch(window_);
        // The frame is watched too, because DefWindowProc passes WM_MOUSEACTIVATE on to the
        // parent.
        recorder.watch(frame_);
        EXPECT_EQ(c.send(window_), kHostResult);
        host::testing::setPreDispatchHook(nullptr);
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_EQ(offered[0].window, window_);
        c.expectUntouched(window_);
        for (const auto& m : recorder.messages())
            EXPECT_FALSE(m.fromDefWindowProc) << "DefWindowProc sent " << m.message;
        // Clears what a case left to be painted. The WM_SIZE case shrinks the text control and so
        // uncovers part of the window, and the WM_PALETTECHANGED case after it expects no update
        // region.
        pump();
    }
}

TEST_F(AnalysisWindowTest, TheHostSeesEveryMessageWithItsParameters)
{
    std::vector<Offered> offered;
    host::testing::setPreDispatchHook([&](HWND w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
        offered.push_back({ w, message, wParam, lParam });
        return std::int16_t { 0 };
    });
    // 0xBEEF has the top bit of 16 set and 0x12345678 needs more than 16 bits, so a sign extension
    // or a cut on the way to the hook would show. Command 77 is not 50, so it opens no dialog.
    SendMessage(window_, WM_USER + 5, 0xBEEF, 0x12345678);
    SendMessage(window_, WM_COMMAND, 77, 0);
    host::testing::setPreDispatchHook(nullptr);
    EXPECT_EQ(offered, (std::vector<Offered> { { window_, WM_USER + 5, 0xBEEF, 0x12345678 },
                           { window_, WM_COMMAND, 77, 0 } }));
}

TEST_F(AnalysisWindowTest, ClosingTheWindowIsTheHostsDecision)
{
    // Taken while window_ and its two controls exist, which the last check of the test counts on.
    Census start = census();
    EXPECT_EQ(SendMessage(window_, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window_)) << "the host ended the instance";
    EXPECT_EQ(host::pluginWindows(), std::vector<HWND> {});
    // The first notification, from SetUp, told of the window's coming; the second tells of its
    // end.
    ASSERT_EQ(host::notifications().size(), 2u);
    EXPECT_EQ(host::notifications()[1].what, 11);

    // A window the host does not know as a plug-in's stays: WM_CLOSE does not
    // reach DefWindowProc, which would destroy it.
    avi::Bytes bytes;
    {
        std::ifstream in(dataFile("rgb24.avi"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    avi::MemoryMovie movie(bytes, "orphan.avi");
    std::int16_t object = host::addMovieObject(movie.ref());
    HWND orphan = 0;
    // Calls XNEW directly instead of through host::newPluginWindow, which is what keeps the window
    // off the host's list of plug-in windows.
    ASSERT_EQ(XNEW(nullptr, static_cast<WORD>(object), 0, &orphan), 0);
    platform::MessageRecorder recorder(platform::MessageRecorder::NewWindows::Ignore);
    recorder.watch(orphan);
    EXPECT_EQ(SendMessage(orphan, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(orphan));
    for (const auto& m : recorder.messages())
        EXPECT_FALSE(m.fromDefWindowProc) << "DefWindowProc sent " << m.message;
    // TearDown closes only the windows the host lists, so this one must be ended here, and before
    // its movie object is removed.
    XDISPOSE(orphan);
    host::removeMovieObject(object);
    pump();
    // The three missing windows are window_, its text control and its button. The orphan and its
    // controls came after the first count and are gone again.
    EXPECT_EQ(census().platform.windows, start.platform.windows - 3);
}

TEST_F(AnalysisWindowTest, AMouseActivationGoesToTheHostAndNotToTheParent)
{
    HWND second = analyse(dataFile("rgb24.avi"));
    ASSERT_NE(second, 0);
    // Picks whichever window is not on top, so that bringing it there is a visible change.
    HWND below = GetTopWindow(frame_) == window_ ? second : window_;
    platform::MessageRecorder recorder(platform::MessageRecorder::NewWindows::Ignore);
    recorder.watch(frame_);
    EXPECT_EQ(SendMessage(below, WM_MOUSEACTIVATE, frame_, MAKELONG(1, WM_LBUTTONDOWN)), 0);
    EXPECT_EQ(GetTopWindow(frame_), below) << "the host brought it to the top";
    for (const auto& m : recorder.messages())
        EXPECT_NE(m.message, WM_MOUSEACTIVATE) << "DefWindowProc asked the parent";
}

// ---- The graph ---------------------------------------------------------------

// Command 50, from the button or from anywhere else, runs the modal graph
// dialog; the input source is what the user does while it waits.
TEST_F(AnalysisWindowTest, CommandFiftyRunsTheGraphDialog)
{
    std::vector<std::string> dialogsSeen;
    // Returning false means that there is no input. The size check limits a dialog that ignores
    // its button to 11 clicks, so that a failure ends the test instead of keeping it in the modal
    // loop.
    platform::InputSource previous = platform::setInputSource([&] {
        HWND dialog = GetActiveWindow();
        if (!dialog || dialog == frame_ || dialogsSeen.size() > 10)
            return false;
        dialogsSeen.push_back(windowText(dialog));
        return platform::postClick(GetDlgItem(dialog, 1)) != FALSE; // "&Done"
    });
    struct Case {
        const char* what;
        std::function<void(HWND)> send;
        bool opens;
    };
    // The second case has lParam 0, so it shows that the id alone opens the graph. The last one
    // matters because a text control reports its own events to its parent as WM_COMMAND with its
    // id.
    const Case cases[] = {
        { "the button", [](HWND w) { platform::clickButton(GetDlgItem(w, IDC_DATA_RATE_BUTTON)); }, true },
        { "command 50 without a control", [](HWND w) { SendMessage(w, WM_COMMAND, 50, 0); }, true },
        { "another command", [](HWND w) { SendMessage(w, WM_COMMAND, 51, 0); }, false },
        { "the text control's id", [](HWND w) { SendMessage(w, WM_COMMAND, IDC_ANALYSIS_TEXT, 0); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogsSeen.clear();
        Census start = census();
        c.send(window_);
        pump();
        // One title means one pass of the input source: the dialog opened once and closed at the
        // first click.
        EXPECT_EQ(dialogsSeen, c.opens ? std::vector<std::string> { "Data Rate Graph for sample.avi" }
                                       : std::vector<std::string> {});
        EXPECT_EQ(census(), start) << "the dialog gave back what it made";
    }
    platform::setInputSource(previous);
}

// ---- Printing ----------------------------------------------------------------

TEST_F(AnalysisWindowTest, PrintingHandsTheReportAndTheTitleToTheHost)
{
    std::string report = windowText(text_);
    HostMessage print { HOST_MSG_COMMAND, HOST_CMD_PRINT };
    EXPECT_EQ(XMESSAGE(window_, &print), 0);
    ASSERT_EQ(responder_.printed.size(), 1u);
    EXPECT_EQ(responder_.printed[0].title, "Analysis of sample.avi");
    EXPECT_EQ(responder_.printed[0].text, report);

    // The title is read into 128 bytes.
    std::string longTitle(200, 't');
    // A repeating alphabet makes a shifted or wrongly cut title visible, which a row of equal
    // letters would hide except by its length.
    for (std::size_t i = 0; i < longTitle.size(); ++i)
        longTitle[i] = static_cast<char>('a' + i % 26);
    SetWindowText(window_, longTitle.c_str());
    PrintAnalysisText(window_);
    ASSERT_EQ(responder_.printed.size(), 2u);
    // One of the 128 bytes holds the terminating zero, so 127 of the 200 characters remain, the
    // last being 'a' + 126 % 26 = 'w'.
    EXPECT_EQ(responder_.printed[1].title, longTitle.substr(0, 127));
    EXPECT_EQ(responder_.printed[1].text, report);
}

} // namespace

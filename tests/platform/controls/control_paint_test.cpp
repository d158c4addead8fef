// How windows and controls look on the screen: frames, captions, buttons,
// check boxes, statics and the edit control, drawn flat through the GDI.

#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"
#include "platform/user/screen_frame.h"
#include "platform/controls/static_control.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace window_test;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

class ControlPaintTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        font_ = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    }

    void TearDown() override
    {
        WindowSystemTest::TearDown();
        DeleteObject(font_);
    }

    HWND control(LPCSTR className, LPCSTR text, DWORD style, int x, int y, int cx, int cy, HWND parent, WORD id)
    {
        HWND made = keep(CreateWindow(className, text, style | WS_CHILD | WS_VISIBLE, x, y, cx, cy, parent, id,
            kTestInstance, nullptr));
        SendMessage(made, WM_SETFONT, font_, FALSE);
        return made;
    }

    // Pixels of the colour inside a screen rectangle.
    static int count(const RECT& r, COLORREF color)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += platform::screenPixel(x, y) == color;
        return n;
    }

    static RECT onScreen(HWND window)
    {
        RECT r {};
        GetWindowRect(window, &r);
        return r;
    }

    HFONT font_ = 0;
};

TEST_F(ControlPaintTest, AWindowTreeOnTheScreen)
{
    HWND frame = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 360, 250);
    SetWindowText(frame, "Data Rate Graph for clip.avi");
    HWND done = control("button", "&Done", BS_DEFPUSHBUTTON | WS_TABSTOP, 260, 180, 75, 23, frame, 1);
    HWND print = control("button", "&Print...", BS_PUSHBUTTON, 175, 180, 75, 23, frame, 11);
    HWND grey = control("button", "Disabled", BS_PUSHBUTTON | WS_DISABLED, 90, 180, 75, 23, frame, 13);
    HWND check = control("button", "Show &Keyframes", BS_CHECKBOX, 10, 150, 120, 20, frame, 12);
    SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
    HWND radio = control("button", "&Radio", BS_RADIOBUTTON, 170, 150, 120, 20, frame, 15);
    SendMessage(radio, BM_SETCHECK, BST_CHECKED, 0);
    HWND box = control("static", "", SS_BLACKFRAME, 10, 10, 150, 130, frame, 10);
    HWND label = control("static", "A centred label", SS_CENTER, 170, 10, 160, 20, frame, 14);
    std::string lines;
    for (int i = 1; i <= 12; ++i)
        lines += "Line " + std::to_string(i) + " of the report\r\n";
    HWND edit = control("edit", lines.c_str(), ES_MULTILINE | ES_READONLY | WS_BORDER | WS_VSCROLL, 170, 40, 160,
        100, frame, 100);
    SendMessage(edit, WM_VSCROLL, 1, 0); // one line down
    pump();
    platform::paintAll();
    ASSERT_TRUE(platform::writeScreenPng("/tmp/control_paint_test.png"));

    RECT window = onScreen(frame);
    // The frame's outer line, the caption in the active colour with its title
    // in the caption text colour.
    EXPECT_EQ(platform::screenPixel(window.left, window.top + 50), GetSysColor(COLOR_WINDOWFRAME));
    RECT caption = platform::makeRect(window.left + 30, window.top + 5, window.right - 50, window.top + 21);
    EXPECT_GT(count(caption, GetSysColor(COLOR_ACTIVECAPTION)), 1000);
    EXPECT_GT(count(caption, GetSysColor(COLOR_CAPTIONTEXT)), 40) << "the title";

    // The default button has two frame lines, the other one; inside them each
    // is raised: two lines of highlight at the top left, of shadow at the
    // bottom right, then the face.
    RECT d = onScreen(done);
    RECT p = onScreen(print);
    EXPECT_EQ(platform::screenPixel(d.left + 1, d.top + 10), kBlack);
    EXPECT_EQ(platform::screenPixel(d.left + 2, d.top + 10), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(platform::screenPixel(p.left + 1, p.top + 10), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(platform::screenPixel(p.left + 2, p.top + 10), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(platform::screenPixel(p.right - 2, p.top + 10), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(platform::screenPixel(p.left + 10, p.bottom - 3), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(platform::screenPixel(p.left + 4, p.top + 10), GetSysColor(COLOR_BTNFACE));
    EXPECT_GT(count(d, kBlack), count(p, kBlack) - 40) << "its text is dark";
    // A disabled button's text is grey, and no pixel of it is black inside.
    RECT g = onScreen(grey);
    InflateRect(&g, -2, -2);
    EXPECT_EQ(count(g, kBlack), 0);
    EXPECT_GT(count(g, GetSysColor(COLOR_GRAYTEXT)), 10);

    // The check box's box has its cross.
    RECT c = onScreen(check);
    int boxTop = c.top + (20 - 12) / 2;
    EXPECT_EQ(platform::screenPixel(c.left + 2, boxTop + 2), kBlack);
    EXPECT_EQ(platform::screenPixel(c.left + 6, boxTop + 6), kBlack);
    EXPECT_EQ(platform::screenPixel(c.left + 2, boxTop + 6), kWhite);

    // The radio button's box is round, with a dot in its middle.
    RECT r = onScreen(radio);
    int radioTop = r.top + (20 - 12) / 2;
    EXPECT_NE(platform::screenPixel(r.left, radioTop), kBlack) << "no corner";
    EXPECT_EQ(platform::screenPixel(r.left, radioTop + 6), kBlack) << "its side";
    EXPECT_EQ(platform::screenPixel(r.left + 6, radioTop + 6), kBlack) << "the dot";
    EXPECT_EQ(platform::screenPixel(r.left + 2, radioTop + 6), kWhite);

    // A black frame is its outline only.
    RECT b = onScreen(box);
    EXPECT_EQ(platform::screenPixel(b.left, b.top), kBlack);
    EXPECT_EQ(platform::screenPixel(b.right - 1, b.bottom - 1), kBlack);
    EXPECT_EQ(platform::screenPixel(b.left + 5, b.top + 5), GetSysColor(COLOR_WINDOW));

    // The label's ink lies in its middle.
    RECT l = onScreen(label);
    EXPECT_EQ(count(platform::makeRect(l.left, l.top, l.left + 20, l.bottom), kBlack), 0);
    EXPECT_GT(count(l, kBlack), 20);

    // The edit control shows its lines from the second one, and its scroll bar
    // has a thumb below the top arrow.
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    platform::ScrollBarState bar = platform::scrollBarState(edit, platform::ScrollBar::Vertical);
    EXPECT_EQ(bar.position, 1);
    EXPECT_EQ(bar.page, 7) << "100 - 2 pixels of border, lines 13 high, from the top margin";
    RECT client {};
    GetClientRect(edit, &client);
    POINT origin {};
    ClientToScreen(edit, &origin);
    EXPECT_GT(count(platform::makeRect(origin.x, origin.y, origin.x + client.right, origin.y + client.bottom), kBlack),
        100);
    int barX = origin.x + client.right + 8;
    EXPECT_EQ(platform::screenPixel(barX, origin.y + 30), GetSysColor(COLOR_BTNFACE)) << "the thumb";
    // The thumb stands out of the track by its raised edge.
    platform::ScrollBarParts parts = platform::scrollBarParts(edit, platform::ScrollBar::Vertical);
    EXPECT_EQ(platform::screenPixel(barX, origin.y + parts.thumbStart), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(platform::screenPixel(barX, origin.y + parts.thumbEnd - 1), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(platform::screenPixel(barX, origin.y + 60), GetSysColor(COLOR_SCROLLBAR)) << "the track";
}

TEST_F(ControlPaintTest, AHeldCheckBoxShowsItsBoxInTheButtonFaceColour)
{
    HWND frame = makeWindow(WS_POPUP | WS_VISIBLE, 20, 20, 200, 100);
    HWND check = control("button", "Show &Keyframes", BS_CHECKBOX, 10, 10, 120, 20, frame, 12);
    pump();
    platform::paintAll();
    RECT c = onScreen(check);
    POINT inBox { platform::coord(c.left + 2), platform::coord(c.top + (20 - 12) / 2 + 6) };
    EXPECT_EQ(platform::screenPixel(inBox.x, inBox.y), kWhite);
    SendMessage(check, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(5, 10));
    pump();
    platform::paintAll();
    EXPECT_EQ(platform::screenPixel(inBox.x, inBox.y), GetSysColor(COLOR_BTNFACE));
    SendMessage(check, WM_LBUTTONUP, 0, MAKELONG(5, 10));
    pump();
    platform::paintAll();
    EXPECT_EQ(platform::screenPixel(inBox.x, inBox.y), kWhite);
}

TEST_F(ControlPaintTest, AFrameUncoveredByItsParentIsDrawnAgain)
{
    HWND parent = makeWindow(WS_POPUP | WS_VISIBLE, 10, 10, 200, 150);
    HWND child = makeWindow(WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20, 60, 40, parent);
    pump();
    RECT r = onScreen(child);
    EXPECT_EQ(platform::screenPixel(r.left, r.top), kBlack);
    // Invalidating only the border's row: the parent paints over it, the
    // border comes back.
    RECT row = platform::makeRect(0, 20, 200, 21);
    InvalidateRect(parent, &row, TRUE);
    pump();
    EXPECT_EQ(platform::screenPixel(r.left + 10, r.top), kBlack);
    // A program's own invalidation of a window's client area leaves its frame.
    platform::MessageRecorder recorder;
    recorder.watch(child);
    InvalidateRect(child, nullptr, TRUE);
    pump();
    EXPECT_TRUE(matchesSequence(recorder.take(), child, 0, { { WM_PAINT }, { WM_ERASEBKGND, kDefProc | kBeginPaint } }))
        << "no message of its own for the frame";
}

} // namespace

/*
 * Sends messages to a real "listbox" window and checks the answers. Both tests make a list under a
 * new frame, fill it with LB_ADDSTRING, move it by keys or scroll codes and destroy it at the end.
 * The steps of a test build on one another, since the selection and the top line carry over from
 * one message to the next.
 */
#include "platform/controls/listbox.h"

#include "platform/user/keyboard_input.h"
#include "platform/user/mouse_input.h"
#include "platform/user/screen_frame.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace window_test;

class ListBoxTest : public WindowSystemTest { };

TEST_F(ListBoxTest, KeepsItsLinesSelectsWithKeysAndTellsItsParent)
{
    std::vector<WORD> notes;
    // The child id 5 given to CreateWindow comes back as wParam of WM_COMMAND; the notification
    // code sits in the high word of lParam.
    testOverride() = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
        if (message == WM_COMMAND && wParam == 5)
            notes.push_back(HIWORD(lParam));
        return false;
    };
    HWND list = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, 0, 0, 100, 60, makeFrame(), 5,
        kTestInstance, nullptr);
    ASSERT_TRUE(list);
    for (const char* line : { "pear", "apple", "fig" })
        SendMessage(list, LB_ADDSTRING, 0, platform::pointerToLParam(line));
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    char text[16] = {};
    // LBS_SORT puts "apple" at index 0 although "pear" was added first, so the length is 5.
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 0, 0), 5);
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 0, platform::pointerToLParam(text)), 5);
    EXPECT_STREQ(text, "apple");
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 3, platform::pointerToLParam(text)), LB_ERR);

    struct Step {
        WPARAM key;
        LRESULT selected;
    };
    // From no selection the keys give 0, 1, 2, 2, 0, 0, 2. VK_DOWN on the last line and VK_UP on
    // the first change nothing, so seven keys make five notifications.
    for (Step step : { Step { VK_DOWN, 0 }, Step { VK_DOWN, 1 }, Step { VK_END, 2 }, Step { VK_DOWN, 2 }, Step { VK_HOME, 0 },
             Step { VK_UP, 0 }, Step { VK_NEXT, 2 } }) {
        SendMessage(list, WM_KEYDOWN, step.key, 0);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), step.selected) << step.key;
    }
    // A key that leaves the selection where it was tells the parent nothing.
    EXPECT_EQ(notes, std::vector<WORD>(5, LBN_SELCHANGE));
    // An index past the end does not just fail, it also clears the selection, which was 2.
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
    SendMessage(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);

    for (std::size_t i = 0; i < platform::kMaxListBoxLines; ++i)
        SendMessage(list, LB_ADDSTRING, 0, platform::pointerToLParam("x"));
    // The list was emptied before the loop, so exactly kMaxListBoxLines lines fit and the next is
    // refused.
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, platform::pointerToLParam("x")), LB_ERRSPACE);
    DestroyWindow(list);
    EXPECT_EQ(platform::liveListBoxCount(), 0u);
}

TEST_F(ListBoxTest, AScrollBarMovesTheViewWithinTheLines)
{
    HWND list = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 50, makeFrame(), 5,
        kTestInstance, nullptr);
    ASSERT_TRUE(list);
    for (int i = 0; i < 10; ++i)
        SendMessage(list, LB_ADDSTRING, 0, platform::pointerToLParam("line"));
    platform::ScrollBarState bar = platform::scrollBarState(list, platform::ScrollBar::Vertical);
    ASSERT_GT(bar.page, 0);
    ASSERT_LT(bar.page, 10);
    // The highest top line that still fills the page: with a page of 3 it is 10 - 3 = 7.
    int lastTop = 10 - bar.page;
    EXPECT_EQ(bar.maximum, lastTop);
    struct Step {
        WPARAM code;
        WORD thumb;
        LRESULT top;
    };
    // Each step starts from the top line the one before left. The SB_PAGEDOWN step needs a page of
    // at most 5 lines, or the view would stop at lastTop before reaching bar.page; thumb 99 is
    // likewise held to lastTop.
    for (Step step : { Step { SB_LINEDOWN, 0, 1 }, Step { SB_LINEUP, 0, 0 }, Step { SB_LINEUP, 0, 0 },
             Step { SB_PAGEDOWN, 0, bar.page }, Step { SB_BOTTOM, 0, lastTop }, Step { SB_LINEDOWN, 0, lastTop },
             Step { SB_THUMBTRACK, 2, 2 }, Step { SB_THUMBPOSITION, 99, lastTop }, Step { SB_TOP, 0, 0 } }) {
        SendMessage(list, WM_VSCROLL, step.code, MAKELONG(step.thumb, 0));
        EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), step.top) << step.code;
        EXPECT_EQ(platform::scrollBarState(list, platform::ScrollBar::Vertical).position, step.top) << step.code;
    }
    // The selection moved out of view brings the view along.
    SendMessage(list, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), lastTop);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(platform::scrollBarState(list, platform::ScrollBar::Vertical).maximum, 0);
    DestroyWindow(list);
}

} // namespace

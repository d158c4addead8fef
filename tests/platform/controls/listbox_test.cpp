#include "platform/controls/listbox.h"

#include "platform/user/keyboard_input.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace window_test;

class ListBoxTest : public WindowSystemTest { };

TEST_F(ListBoxTest, KeepsItsLinesSelectsWithKeysAndTellsItsParent)
{
    std::vector<WORD> notes;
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
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 0, 0), 5);
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 0, platform::pointerToLParam(text)), 5);
    EXPECT_STREQ(text, "apple");
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 3, platform::pointerToLParam(text)), LB_ERR);

    struct Step {
        WPARAM key;
        LRESULT selected;
    };
    for (Step step : { Step { VK_DOWN, 0 }, Step { VK_DOWN, 1 }, Step { VK_END, 2 }, Step { VK_DOWN, 2 }, Step { VK_HOME, 0 },
             Step { VK_UP, 0 }, Step { VK_NEXT, 2 } }) {
        SendMessage(list, WM_KEYDOWN, step.key, 0);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), step.selected) << step.key;
    }
    // A key that leaves the selection where it was tells the parent nothing.
    EXPECT_EQ(notes, std::vector<WORD>(5, LBN_SELCHANGE));
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
    SendMessage(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);

    for (std::size_t i = 0; i < platform::kMaxListBoxLines; ++i)
        SendMessage(list, LB_ADDSTRING, 0, platform::pointerToLParam("x"));
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, platform::pointerToLParam("x")), LB_ERRSPACE);
    DestroyWindow(list);
    EXPECT_EQ(platform::liveListBoxCount(), 0u);
}

} // namespace

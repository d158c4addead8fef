/*
 * Reads and changes the fixture's menus through the menu calls, then takes them off the window and
 * destroys them by both routes: DestroyMenu for a detached bar, DestroyWindow for an attached one.
 * The steps share one bar, so their order matters.
 */
#include "tests/platform/user/menu_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace menu_test;

TEST_F(MenuTest, MenusAreBuiltAndGoWithWhatOwnsThem)
{
    HMENU bar = GetMenu(owner);
    ASSERT_NE(bar, 0);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    HMENU file = GetSubMenu(bar, 0);
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(file, 2), kExit);
    EXPECT_EQ(GetMenuItemID(file, 3), 0xFFFFu);
    EXPECT_EQ(GetMenuItemID(file, 9), 0xFFFFu);
    char text[32];
    // The search by id goes down through File into Recent; the length 4 counts the ampersand.
    EXPECT_EQ(GetMenuString(bar, kOne, text, sizeof text, MF_BYCOMMAND), 4);
    EXPECT_STREQ(text, "&One");
    EXPECT_EQ(CheckMenuItem(bar, kPaste, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(bar, kPaste, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(bar, 99, MF_GRAYED), 0xFFFFu);
    EXPECT_FALSE(AppendMenu(bar, MF_POPUP, 0x1234, "no such pop-up"));
    EXPECT_TRUE(DeleteMenu(file, 3, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(file), 3);
    // The client area makes room for the bar, and gives it back without one.
    RECT client {};
    GetClientRect(owner, &client);
    ASSERT_TRUE(SetMenu(owner, 0));
    RECT bare {};
    GetClientRect(owner, &bare);
    EXPECT_EQ(bare.bottom - client.bottom, 19);
    // Once detached, the bar is the test's to destroy.
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(DestroyMenu(bar));
    // A window's bar and system menu go with it.
    ASSERT_TRUE(SetMenu(owner, makeBar()));
    GetSystemMenu(owner, FALSE);
    // TearDown's menu count shows whether both menus went.
    DestroyWindow(owner);
}

} // namespace

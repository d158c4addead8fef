/*
 * Checks that system cursors load as distinct, stable handles and that SetCursor returns the
 * cursor it replaces.
 */
#include "platform/user/cursor.h"

#include <gtest/gtest.h>

namespace {

TEST(CursorTest, TheSystemCursorsAndTheOneShown)
{
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    HCURSOR wait = LoadCursor(0, IDC_WAIT);
    ASSERT_NE(arrow, 0);
    ASSERT_NE(wait, 0);
    EXPECT_NE(arrow, wait);
    EXPECT_EQ(LoadCursor(0, IDC_WAIT), wait);
    EXPECT_EQ(platform::cursorId(wait), 32514);
    EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(1)), 0);
    EXPECT_EQ(LoadCursor(0x1234, IDC_ARROW), 0) << "a module's own cursors are not there";

    // The old cursor is put back by the second SetCursor, whose return value shows that wait was
    // the current one.
    HCURSOR before = SetCursor(wait);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(SetCursor(before), wait);
    EXPECT_NE(LoadIcon(0, IDI_APPLICATION), 0);
}

} // namespace

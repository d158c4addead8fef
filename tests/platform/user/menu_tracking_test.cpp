/*
 * Works menus with simulated keys and clicks and checks which commands reach the owner, where
 * pop-ups appear and what becomes of the window. The fixture's run feeds one step each time the
 * message loop waits, so a step can look at a pop-up while it is still open. Commands gather in
 * the fixture's record, which tests with several cases clear before each one. Tests that need to
 * hold back or watch messages wrap the fixture's override and still call it, so the record goes on
 * working.
 */
#include "tests/platform/user/menu_fixture.h"

#include "platform/gdi/screen.h"
#include "platform/user/screen_frame.h"

#include <gtest/gtest.h>

namespace {

using namespace menu_test;

// An empty expected list means that no command at all may reach the owner.
struct KeyCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Command> expected;
};

// Opening File with Alt+F selects Open at once. One Down therefore passes the separator and lands
// on Exit, while one Up wraps round to Recent, whose pop-up Right then opens.
TEST_F(MenuTest, TheKeyboardWorksTheMenuBar)
{
    const std::vector<KeyCase> cases = {
        { "Alt alone, then letters", { press(VK_MENU), press('F'), press('O') }, { { WM_COMMAND, kOpen } } },
        { "Alt+F, then the arrows skip the separator", { alt('F'), press(VK_DOWN), press(VK_RETURN) },
            { { WM_COMMAND, kExit } } },
        { "Up wraps to the last item", { alt('F'), press(VK_UP), press(VK_RIGHT), press(VK_RETURN) },
            { { WM_COMMAND, kOne } } },
        { "a pop-up within a pop-up by its letter", { alt('F'), press('R'), press('O') }, { { WM_COMMAND, kOne } } },
        { "Right moves along the bar", { alt('F'), press(VK_RIGHT), press('P') }, { { WM_COMMAND, kPaste } } },
        { "Left wraps along the bar", { alt('F'), press(VK_LEFT), press(VK_DOWN), press(VK_RETURN) },
            { { WM_COMMAND, kPaste } } },
        { "Alt, then Down opens the selected pop-up", { press(VK_MENU), press(VK_RIGHT), press(VK_DOWN), press(VK_DOWN),
            press(VK_RETURN) }, { { WM_COMMAND, kPaste } } },
        { "a grayed item is not chosen", { alt('E'), press('C'), press(VK_RETURN), press(VK_ESCAPE), press(VK_ESCAPE) },
            {} },
        { "Esc closes the pop-up, then the bar", { alt('F'), press(VK_ESCAPE), press(VK_ESCAPE) }, {} },
        { "Alt closes the menu", { press(VK_MENU), press(VK_MENU) }, {} },
        { "F10 opens the bar", { press(VK_F10), press(VK_RETURN), press(VK_RETURN) }, { { WM_COMMAND, kOpen } } },
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        commands.clear();
        run(c.steps);
        EXPECT_EQ(describe(commands), describe(c.expected));
        EXPECT_FALSE(openAtEnd);
        // With no pop-up window left, openPopup gives an empty rectangle, whose right edge is 0.
        EXPECT_EQ(openPopup().right, 0) << "a pop-up left open";
    }
    EXPECT_GT(popupsShown, 0);
}

TEST_F(MenuTest, AnUnknownLetterBeepsAndOpensNothing)
{
    run({ alt('Z') });
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(platform::takeBeeps().size(), 1u);
    EXPECT_EQ(popupsShown, 0);
}

TEST_F(MenuTest, AClickOnTheBarOpensAPopUpAndAClickOnAnItemChoosesIt)
{
    // The bar lies under the caption: the frame is 4 wide, the caption 19 high.
    RECT popup {};
    // The bar starts at y = 4 + 19 = 23, so a click at 30 hits it. The pop-up can be measured only
    // while it is open, hence a step for that alone, and the second click is worked out when its
    // step runs. From the top it passes the border (1), Open (18), the separator (8) and half of
    // Exit (9): y = 41 + 36 = 77.
    run({ click(12, 30), [&] { popup = openPopup(); }, [&] { click(popup.left + 20, popup.top + 1 + 18 + 8 + 9)(); } });
    EXPECT_EQ(popup.left, 4);
    EXPECT_EQ(popup.top, 4 + 19 + 18); // its border on the line under the bar
    EXPECT_EQ(describe(commands), describe({ { WM_COMMAND, kExit } }));
    // A click away from the menu closes it.
    commands.clear();
    run({ click(12, 30), click(300, 250) });
    EXPECT_TRUE(commands.empty());
    EXPECT_FALSE(openAtEnd);
}

// An open pop-up shows its items' text on the screen.
TEST_F(MenuTest, AnOpenPopUpShowsItsItems)
{
    ASSERT_TRUE(platform::createScreen(400, 300));
    // The new screen has none of the windows on it yet, so everything is invalidated.
    InvalidateRect(0, nullptr, TRUE);
    int inked = 0;
    run({ click(12, 30), [&] {
             // The pop-up must be painted and read within this step, since the next ones close it.
             platform::paintAll();
             RECT popup = openPopup();
             // The one-pixel border is left out, so only the inside of the pop-up is counted.
             for (int y = popup.top + 1; y < popup.bottom - 1; ++y) {
                 for (int x = popup.left + 1; x < popup.right - 1; ++x)
                     inked += platform::screenPixel(x, y) == GetSysColor(COLOR_MENUTEXT) ? 1 : 0;
             }
         },
        press(VK_ESCAPE), press(VK_ESCAPE) });
    EXPECT_GT(inked, 50) << "the items' text";
}

// The expected value is compared with the whole wParam, its low four bits included.
struct SystemCase {
    const char* name;
    std::vector<Step> steps;
    WPARAM expected;
};

TEST_F(MenuTest, TheSystemMenuSendsItsCommands)
{
    const std::vector<SystemCase> cases = {
        { "Alt+Space, then a letter", { alt(' '), press('N') }, SC_MINIMIZE },
        { "Alt+Space, Up to Close", { alt(' '), press(VK_UP), press(VK_RETURN) }, SC_CLOSE },
        { "Restore is grayed while the window is neither", { alt(' '), press('R'), press('X') }, SC_MAXIMIZE },
        { "a click on the box, then on Move", { click(12, 12), press('M') }, SC_MOVE },
        { "Alt+F4", { alt(VK_F4) }, SC_CLOSE },
        // The click in the client area first, so that the box's first click
        // here is not the second of the case before.
        { "a second click on the box soon after", { click(200, 200), click(12, 12), click(12, 12) }, SC_CLOSE },
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.name);
        commands.clear();
        // The commands are seen, not carried out, so the window stays as it is.
        auto recording = testOverride();
        // Returning true stops a command here after it is recorded. SC_KEYMENU and SC_MOUSEMENU
        // must pass, because they are what opens the menu.
        testOverride() = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            recording(window, message, wParam, lParam, result);
            return message == WM_SYSCOMMAND && (wParam & 0xFFF0) != SC_KEYMENU && (wParam & 0xFFF0) != SC_MOUSEMENU;
        };
        run(c.steps);
        // The lambda refers to this pass's recording, so it must be gone before the pass ends.
        testOverride() = recording;
        EXPECT_EQ(describe(commands), describe({ { WM_SYSCOMMAND, c.expected } }));
        EXPECT_FALSE(openAtEnd);
    }
}

TEST_F(MenuTest, TheSystemMenuOffersWhatTheWindowCanDo)
{
    HMENU menu = GetSystemMenu(owner, FALSE);
    ASSERT_NE(menu, 0);
    // The menu is opened and closed before its states are read, so they are those of its latest
    // opening.
    run({ alt(' '), press(VK_ESCAPE) });
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_RESTORE), MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_MAXIMIZE), MF_BYCOMMAND) & MF_GRAYED, 0);
    ShowWindow(owner, SW_MAXIMIZE);
    run({ alt(' '), press(VK_ESCAPE) });
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_RESTORE), MF_BYCOMMAND) & MF_GRAYED, 0);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_MAXIMIZE), MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    // A maximized window cannot be moved either.
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_MOVE), MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
}

TEST_F(MenuTest, TheSystemMenusCloseEndsTheWindowThroughWmClose)
{
    bool closeSeen = false;
    auto recording = testOverride();
    // The recorder's answer is passed on, so WM_CLOSE still reaches the default handling, which
    // destroys the window.
    testOverride() = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        closeSeen = closeSeen || (window == owner && message == WM_CLOSE);
        return recording(window, message, wParam, lParam, result);
    };
    run({ alt(' '), press('C') });
    EXPECT_TRUE(closeSeen);
    EXPECT_FALSE(IsWindow(owner));
}

struct PlaceCase {
    const char* name;
    std::vector<Step> steps;
    RECT expected;
};

TEST_F(MenuTest, MoveAndSizeFollowTheArrowKeys)
{
    // Each arrow counts for 8 pixels: two Rights and a Down move the window to 16, 8. When sizing,
    // the top left corner stays, and one Left and two Ups leave 400 - 8 = 392 by 300 - 16 = 284.
    const std::vector<PlaceCase> cases = {
        { "Move", { alt(' '), press('M'), press(VK_RIGHT), press(VK_RIGHT), press(VK_DOWN), press(VK_RETURN) },
            { 16, 8, 416, 308 } },
        { "Size", { alt(' '), press('S'), press(VK_LEFT), press(VK_UP), press(VK_UP), press(VK_RETURN) },
            { 0, 0, 392, 284 } },
        { "Esc puts it back", { alt(' '), press('M'), press(VK_LEFT), press(VK_ESCAPE) }, { 0, 0, 400, 300 } },
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left the window moved or resized.
        SetWindowPos(owner, 0, 0, 0, 400, 300, SWP_NOZORDER);
        run(c.steps);
        RECT r {};
        GetWindowRect(owner, &r);
        EXPECT_EQ(r, c.expected);
        EXPECT_FALSE(openAtEnd);
    }
}

TEST_F(MenuTest, TrackPopupMenuPostsTheChoiceToItsOwner)
{
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, 7, "&Seven");
    AppendMenu(popup, MF_STRING, 8, "&Eight");
    auto steps = std::make_shared<int>(0);
    platform::setInputSource([steps] {
        // Nothing is selected at first: the first Down takes Seven, the second Eight, and Return
        // chooses it.
        key((*steps)++ < 2 ? VK_DOWN : VK_RETURN);
        return true;
    });
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTALIGN, 50, 60, 0, owner, nullptr));
    platform::setInputSource(nullptr);
    MSG message {};
    bool found = false;
    // The command is looked for in the queue after the call has returned, since it is posted, not
    // sent.
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
        found = found || (message.message == WM_COMMAND && message.hwnd == owner && message.wParam == 8);
        DispatchMessage(&message);
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(TrackPopupMenu(popup, 0, 0, 0, 0, 0, nullptr));
    // No window owns this pop-up, so TearDown would count it as left behind.
    DestroyMenu(popup);
}

} // namespace

/*
 * Works a window's menus by keyboard and mouse and checks the commands that come out. A test hands
 * run() a list of steps; the platform asks for one whenever it waits for input, in the test's
 * message loop or in a menu's own, and when none is left a WM_QUIT ends the loop. An override on
 * the window procedure notes the commands the owner receives, and the tests compare them as text.
 * Menus are counted before and after each test, so one left undestroyed makes it fail.
 */
#include "platform/user/menu.h"

#include "platform/kernel/resource.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/mouse_input.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace window_test;

constexpr UINT kOpen = 1;
constexpr UINT kExit = 2;
constexpr UINT kOne = 3;
constexpr UINT kCopy = 4;
constexpr UINT kPaste = 5;

// File: Open, a separator, Exit, Recent (One); Edit: Copy (grayed), Paste.
HMENU makeBar()
{
    // Pop-ups are made before the menu that holds them, since AppendMenu refuses a handle that is
    // not a menu. Each then belongs to its holder, so the caller has only the returned bar to
    // destroy or to hand to a window.
    HMENU recent = CreatePopupMenu();
    AppendMenu(recent, MF_STRING, kOne, "&One");
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kOpen, "&Open");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, kExit, "E&xit\tCtrl+Q");
    AppendMenu(file, MF_POPUP, recent, "&Recent");
    HMENU edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING | MF_GRAYED, kCopy, "&Copy");
    AppendMenu(edit, MF_STRING, kPaste, "&Paste");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, file, "&File");
    AppendMenu(bar, MF_POPUP, edit, "&Edit");
    return bar;
}

// What the owner heard of the menu: the commands chosen, as WM_COMMAND or
// WM_SYSCOMMAND with their ids.
struct Command {
    UINT message;
    WPARAM id;
    bool operator==(const Command&) const = default;
};

// Gives one line a command, such as "WM_COMMAND 2" for Exit, so that a failed comparison can be
// read.
std::string describe(const std::vector<Command>& commands)
{
    std::string out;
    for (const Command& c : commands)
        out += (c.message == WM_COMMAND ? "WM_COMMAND " : "WM_SYSCOMMAND ") + std::to_string(c.id) + "\n";
    return out;
}

// One thing the person does while the menu waits for input.
using Step = std::function<void()>;

class MenuTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        // Taken before the owner and its bar exist, so TearDown expects every menu made since to
        // be gone.
        menusBefore_ = platform::menuCount();
        owner = makeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
        ASSERT_TRUE(SetMenu(owner, makeBar()));
        SetFocus(owner);
        pump();
        testOverride() = [this](HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
            if (window != owner)
                return false;
            if (message == WM_COMMAND)
                commands.push_back({ message, wParam });
            // SC_KEYMENU and SC_MOUSEMENU only open a menu and are left out. The mask drops the
            // low four bits, which the system uses for itself.
            if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) != SC_KEYMENU && (wParam & 0xFFF0) != SC_MOUSEMENU)
                commands.push_back({ message, wParam });
            if (message == WM_INITMENUPOPUP)
                ++popupsShown;
            // False passes the message on to its usual handling; the recorder only listens.
            return false;
        };
    }

    void TearDown() override
    {
        platform::releaseAllKeys();
        platform::cancelMouse();
        // Dropped before the window goes, since an override set by a test may refer to that test's
        // locals. The window goes before the count, because it takes its bar and system menu
        // along.
        testOverride() = nullptr;
        if (IsWindow(owner))
            DestroyWindow(owner);
        EXPECT_EQ(platform::menuCount(), menusBefore_) << "menus left behind";
        WindowSystemTest::TearDown();
    }

    static void key(WPARAM vk)
    {
        platform::keyboardKey(vk, platform::KeyAction::Press);
        platform::keyboardKey(vk, platform::KeyAction::Release);
    }
    static Step press(WPARAM vk)
    {
        // The key is pressed when the step runs, not when the list of steps is built.
        return [vk] { key(vk); };
    }
    static Step alt(WPARAM vk)
    {
        return [vk] {
            platform::keyboardKey(VK_MENU, platform::KeyAction::Press);
            key(vk);
            platform::keyboardKey(VK_MENU, platform::KeyAction::Release);
        };
    }
    static Step click(int x, int y)
    {
        return [x, y] {
            POINT p { static_cast<std::int16_t>(x), static_cast<std::int16_t>(y) };
            platform::mouseMoved(p);
            platform::mouseButton(platform::MouseButton::Left, platform::ButtonAction::Press, p);
            platform::mouseButton(platform::MouseButton::Left, platform::ButtonAction::Release, p);
        };
    }

    // Runs a message loop with the steps as its input, one step whenever it
    // waits; the loop ends when they are done.
    void run(std::vector<Step> steps)
    {
        // The platform calls a copy of the source, so the steps left are kept
        // outside it.
        auto left = std::make_shared<std::deque<Step>>(steps.begin(), steps.end());
        openAtEnd = false;
        // True means that input was given and the queue is worth another look. With no steps left
        // that input is the WM_QUIT, and whether a menu is still open is noted before it is
        // posted.
        platform::setInputSource([this, left] {
            if (left->empty()) {
                openAtEnd = platform::menuIsOpen();
                PostQuitMessage(0);
                return true;
            }
            Step step = left->front();
            left->pop_front();
            step();
            return true;
        });
        MSG message {};
        while (GetMessage(&message, 0, 0, 0)) {
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
        // Removed before pump(), since an empty list would answer any further wait with another
        // WM_QUIT.
        platform::setInputSource(nullptr);
        pump();
    }

    // The first open pop-up's window rectangle on the screen.
    static RECT openPopup()
    {
        // Goes down the desktop's children from the top of the Z order. With no pop-up open the
        // rectangle is all zero, which a test can tell by its right edge.
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            char name[16] {};
            GetClassName(w, name, sizeof name);
            if (std::string(name) == "PopupMenu") {
                RECT r {};
                GetWindowRect(w, &r);
                return r;
            }
        }
        return RECT {};
    }

    HWND owner = 0;
    std::vector<Command> commands;
    bool openAtEnd = false; // a menu was still open when the steps ran out
    // Counts over the whole test; run() does not reset it.
    int popupsShown = 0;

private:
    std::size_t menusBefore_ = 0;
};

struct KeyCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Command> expected;
};

TEST_F(MenuTest, TheKeyboardWorksTheMenuBar)
{
    // File opens with its first item selected: Down goes from Open over the separator to Exit, and
    // Up wraps to Recent, which Right then opens. F10 selects File on the bar, the first Enter
    // opens it and the second picks Open.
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
    // The bar covers rows 23 to 40, so 12, 30 is on File. The item's place is known only once the
    // pop-up is open, so the later steps are lambdas that work it out when they run: 1 for the
    // border, 18 for Open, 8 for the separator and 9 to the middle of Exit, which is 36 below the
    // pop-up's top.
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

struct SystemCase {
    const char* name;
    std::vector<Step> steps;
    WPARAM expected;
};

TEST_F(MenuTest, TheSystemMenuSendsItsCommands)
{
    // Up from the first item wraps to Close at the end. The grayed Restore ignores its letter and
    // leaves the menu open, so X still picks Maximize. The point 12, 12 falls in the system-menu
    // box.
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
        // Returning true stops a recorded command there, while SC_KEYMENU and SC_MOUSEMENU go on,
        // since without them the menu would not open.
        testOverride() = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            recording(window, message, wParam, lParam, result);
            return message == WM_SYSCOMMAND && (wParam & 0xFFF0) != SC_KEYMENU && (wParam & 0xFFF0) != SC_MOUSEMENU;
        };
        run(c.steps);
        // Put back before the round ends, as the wrapper refers to this round's recording.
        testOverride() = recording;
        EXPECT_EQ(describe(commands), describe({ { WM_SYSCOMMAND, c.expected } }));
        EXPECT_FALSE(openAtEnd);
    }
}

TEST_F(MenuTest, TheSystemMenuOffersWhatTheWindowCanDo)
{
    HMENU menu = GetSystemMenu(owner, FALSE);
    ASSERT_NE(menu, 0);
    // The menu is opened and closed before each look, so the grayed items are those for the
    // window's present state. The handle stays the same throughout, as the menu is updated in
    // place.
    run({ alt(' '), press(VK_ESCAPE) });
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_RESTORE), MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_MAXIMIZE), MF_BYCOMMAND) & MF_GRAYED, 0);
    ShowWindow(owner, SW_MAXIMIZE);
    run({ alt(' '), press(VK_ESCAPE) });
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_RESTORE), MF_BYCOMMAND) & MF_GRAYED, 0);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_MAXIMIZE), MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_MOVE), MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
}

TEST_F(MenuTest, TheSystemMenusCloseEndsTheWindowThroughWmClose)
{
    bool closeSeen = false;
    auto recording = testOverride();
    // Watches for WM_CLOSE and then passes on the recorder's false, so the message is still
    // carried out and destroys the owner.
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
    // An arrow moves by 8 pixels. Two Rights and a Down shift the window by 16, 8 and keep its
    // size; one Left and two Ups when sizing take 8 off the width and 16 off the height, 400 x 300
    // becoming 392 x 284, with the top left corner fixed.
    const std::vector<PlaceCase> cases = {
        { "Move", { alt(' '), press('M'), press(VK_RIGHT), press(VK_RIGHT), press(VK_DOWN), press(VK_RETURN) },
            { 16, 8, 416, 308 } },
        { "Size", { alt(' '), press('S'), press(VK_LEFT), press(VK_UP), press(VK_UP), press(VK_RETURN) },
            { 0, 0, 392, 284 } },
        { "Esc puts it back", { alt(' '), press('M'), press(VK_LEFT), press(VK_ESCAPE) }, { 0, 0, 400, 300 } },
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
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
    // Shared between copies of the source, like the steps in run(). No item is selected at first:
    // one Down selects Seven, the next Eight, and Enter chooses it.
    auto steps = std::make_shared<int>(0);
    platform::setInputSource([steps] {
        key((*steps)++ < 2 ? VK_DOWN : VK_RETURN);
        return true;
    });
    // Returns only after the choice is made. The command is then in the queue, not yet delivered,
    // which is why the loop below looks for it there.
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTALIGN, 50, 60, 0, owner, nullptr));
    platform::setInputSource(nullptr);
    MSG message {};
    bool found = false;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
        found = found || (message.message == WM_COMMAND && message.hwnd == owner && message.wParam == 8);
        DispatchMessage(&message);
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(TrackPopupMenu(popup, 0, 0, 0, 0, 0, nullptr));
    // No window or menu owns this pop-up, so the test must destroy it.
    DestroyMenu(popup);
}

TEST_F(MenuTest, MenusAreBuiltAndGoWithWhatOwnsThem)
{
    HMENU bar = GetMenu(owner);
    ASSERT_NE(bar, 0);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    HMENU file = GetSubMenu(bar, 0);
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(file, 2), kExit);
    // Neither a pop-up entry nor a position past the end has an id; both give 0xFFFF.
    EXPECT_EQ(GetMenuItemID(file, 3), 0xFFFFu);
    EXPECT_EQ(GetMenuItemID(file, 9), 0xFFFFu);
    char text[32];
    // A lookup by command goes down into the pop-ups: One lies two levels below the bar. The
    // length counts the & but not the final zero.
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
    // Taking the bar off does not destroy it, so the test does that itself below, and a second
    // DestroyMenu is refused. The 19 rows gained are the bar's 18 and the line under it.
    ASSERT_TRUE(SetMenu(owner, 0));
    RECT bare {};
    GetClientRect(owner, &bare);
    EXPECT_EQ(bare.bottom - client.bottom, 19);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(DestroyMenu(bar));
    // A window's bar and system menu go with it.
    ASSERT_TRUE(SetMenu(owner, makeBar()));
    // Asks for the system menu so that there is one to go with the window; the count in TearDown
    // shows whether it did.
    GetSystemMenu(owner, FALSE);
    DestroyWindow(owner);
}

TEST_F(MenuTest, TemplatesLoadAndMalformedOnesMakeNothing)
{
    // POPUP "&File" { MENUITEM "&Open", 1; MENUITEM SEPARATOR; MENUITEM "E&xit", 2 }
    const std::vector<std::uint8_t> bytes = {
        0, 0, 0, 0, //
        0x90, 0, '&', 'F', 'i', 'l', 'e', 0, //
        0, 0, 1, 0, '&', 'O', 'p', 'e', 'n', 0, //
        0, 0, 0, 0, 0, //
        0x80, 0, 2, 0, 'E', '&', 'x', 'i', 't', 0,
    };
    std::size_t before = platform::menuCount();
    HMENU menu = platform::menuFromTemplate(bytes);
    ASSERT_NE(menu, 0);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(file, 2), 2u);
    DestroyMenu(menu);
    // The same template as menu 1 of a module.
    std::vector<std::uint8_t> res = { 0xFF, 4, 0, 0xFF, 1, 0, 0x30, 0x10, static_cast<std::uint8_t>(bytes.size()), 0, 0, 0 };
    // The entry above gives the template's length in a single byte, so the template must stay
    // under 256 bytes.
    res.insert(res.end(), bytes.begin(), bytes.end());
    HINSTANCE module = platform::registerResourceModule(res);
    ASSERT_NE(module, 0);
    HMENU loaded = LoadMenu(module, MAKEINTRESOURCE(1));
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(loaded, 0)), 3);
    EXPECT_EQ(LoadMenu(module, MAKEINTRESOURCE(2)), 0);
    DestroyMenu(loaded);
    platform::unregisterResourceModule(module);
    // Each cut is a template short of its end, from nothing at all to one byte missing. It must
    // give no menu, and whatever was built before the end was reached must be destroyed again.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_EQ(platform::menuFromTemplate({ bytes.data(), cut }), 0) << cut;
        EXPECT_EQ(platform::menuCount(), before) << cut;
    }
}

struct AccelCase {
    const char* name;
    std::vector<WPARAM> held;
    UINT message;
    WPARAM key;
    int expected; // the command, 0 for none
};

TEST_F(MenuTest, AcceleratorsTurnHeldKeysIntoCommands)
{
    // The modifiers held must match an entry exactly: with Ctrl and Shift down S gives 42, not 41,
    // and with Alt as well as Ctrl it gives nothing.
    const ACCEL entries[] = { { FVIRTKEY | FCONTROL, 'S', 41 }, { FVIRTKEY | FCONTROL | FSHIFT, 'S', 42 },
        { FVIRTKEY, VK_F10 + 1, 43 } };
    HACCEL table = CreateAcceleratorTable(entries, 3);
    ASSERT_NE(table, 0);
    const std::vector<AccelCase> cases = {
        { "Ctrl+S", { VK_CONTROL }, WM_KEYDOWN, 'S', 41 },
        { "Ctrl+Shift+S", { VK_CONTROL, VK_SHIFT }, WM_KEYDOWN, 'S', 42 },
        { "S alone", {}, WM_KEYDOWN, 'S', 0 },
        { "a key without Ctrl", {}, WM_KEYDOWN, VK_F10 + 1, 43 },
        { "the key's release", { VK_CONTROL }, WM_KEYUP, 'S', 0 },
        { "Ctrl+Alt+S", { VK_CONTROL, VK_MENU }, WM_SYSKEYDOWN, 'S', 0 },
    };
    for (const AccelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The keys are really pressed, because the message itself does not say whether Ctrl or
        // Shift is down.
        for (WPARAM vk : c.held)
            platform::keyboardKey(vk, platform::KeyAction::Press);
        platform::discardPendingMessages();
        commands.clear();
        bool alt = std::find(c.held.begin(), c.held.end(), VK_MENU) != c.held.end();
        // Bit 29 is set when Alt is held, as for a real system key; the 1 is the repeat count.
        MSG message { owner, c.message, c.key, static_cast<LPARAM>(alt ? 0x20000001u : 1u), 0, {} };
        // The command is sent during the call, so it is recorded without a message loop.
        int taken = TranslateAccelerator(owner, table, &message);
        platform::releaseAllKeys();
        EXPECT_EQ(taken != 0, c.expected != 0);
        std::vector<Command> expected;
        if (c.expected)
            expected.push_back({ WM_COMMAND, static_cast<WPARAM>(c.expected) });
        EXPECT_EQ(describe(commands), describe(expected));
    }
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_EQ(platform::acceleratorTableCount(), 0u);
}

} // namespace

// The frame's menu bar and shortcuts: what the menus hold, and each command
// reaching the plug-in as the host's calls (XNEW, XMESSAGE with a command or a
// close), with a plug-in of the test's own.

#include "host/application.h"
#include "host/zelminfo.h"
#include "platform/controls/edit.h"
#include "platform/kernel/fault_log.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/menu.h"
#include "platform/user/window.h"
#include "platform/user/window_testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Filled by the fake plug-in's callbacks and read by the tests. Messages are kept as copies, so
// they can be checked after the call that brought them has returned.
struct PluginCalls {
    std::vector<std::string> opened; // XNEW's path, "" for none
    std::vector<std::pair<HWND, HostMessage>> messages;
    std::vector<WPARAM> commands; // WM_COMMAND's wParam, to any window
};

// The record is a function static and outlives a test, which is why SetUp empties it.
PluginCalls& calls()
{
    static PluginCalls c;
    return c;
}

// Notes a WM_COMMAND before the default handling. A pressed child button reports to its parent
// this way, so the test sees which button was pressed by the id in wParam.
LRESULT fakeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        calls().commands.push_back(wParam);
    return DefWindowProc(window, message, wParam, lParam);
}

// Plays the plug-in's XNEW: it notes the path, builds an analysis window with a button and an edit
// control in the frame, and hands the window back through out. A null path is noted as "" and
// gives the title "Analysis of " with its trailing space.
BYTE fakeNew(LPCSTR path, WORD, DWORD, HWND* out)
{
    // Registering a class name twice fails, so the static's initialiser does it once, at the first
    // call.
    static const bool registered = [] {
        WNDCLASS wc {};
        wc.lpfnWndProc = fakeWindowProc;
        wc.hInstance = 0x0F20;
        wc.lpszClassName = "FakeAnalysis";
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    std::string title = path ? path : "";
    calls().opened.push_back(title);
    // Created without WS_VISIBLE: the window is registered with the host and given its controls
    // first, and HostShowWindow then shows it. The cascade test counts on the place 10,10 and the
    // size 200 x 150.
    HWND window = CreateWindow("FakeAnalysis", ("Analysis of " + title).c_str(),
        WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU, 10, 10, 200, 150, HostGlobals()->frameWindow, 1, 0x0F20,
        nullptr);
    HostRegisterWindow(window);
    // The tests look for these ids: 50 is the command expected from the button, 100 the edit that
    // should get the keyboard.
    CreateWindow("button", "Data Rate...", WS_CHILD | WS_VISIBLE, 0, 130, 90, 20, window, 50, 0x0F20, nullptr);
    CreateWindow("edit", nullptr, WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 200, 130, window, 100, 0x0F20, nullptr);
    HostShowWindow(window);
    *out = window;
    return 0;
}

BYTE fakeDispose(HWND)
{
    return 0;
}

// Plays XMESSAGE: each message is noted, and a close also takes the window down. The record's
// handle is fetched through the window, so it is disposed of before the window is unregistered and
// destroyed.
WORD fakeMessage(HWND window, HostMessage* message)
{
    calls().messages.emplace_back(window, *message);
    if (message->code == HOST_MSG_CLOSE) {
        HostDisposeHandle(HostGetWindowRecord(window));
        HostUnregisterWindow(window);
        DestroyWindow(window);
    }
    return 0;
}

// Answers the movie dialog at once with a fixed name, so that Open Movie... runs without a user.
class ChoosingResponder : public host::Responder {
public:
    void alert(const std::string&, const std::string&) override { }
    std::optional<std::string> chooseMovie(const std::string&) override { return "chosen.avi"; }
    void printText(const std::string&, const std::string&) override { }
};

class FrameMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls() = {};
        plugin_.menuText = "&Analyze...";
        plugin_.xnew = fakeNew;
        plugin_.xdispose = fakeDispose;
        plugin_.xmessage = fakeMessage;
        frame = host::createFrameWindow(640, 480);
        ASSERT_NE(frame, 0);
        host::addPluginMenuEntry(plugin_);
        host::setResponder(&responder_);
    }
    // The windows are closed while the frame, the plug-in and the responder still exist. Messages
    // left in the queue are dropped, so the next test does not receive them, and a fault logged
    // during the test fails it here.
    void TearDown() override
    {
        for (HWND window : host::pluginWindows())
            host::closePluginWindow(window);
        host::setResponder(nullptr);
        host::destroyFrameWindow();
        platform::discardPendingMessages();
        EXPECT_EQ(platform::takeFaults(), std::vector<std::string> {});
    }

    // SendMessage returns after the frame has handled the command, so a test can check the result
    // on the next line.
    void command(WORD id) { SendMessage(frame, WM_COMMAND, id, 0); }

    // Turns a popup into strings that compare in one step, state included, such as "&Cascade
    // (grayed)". Reading by position also reaches separators, which have no text and come out as
    // "".
    static std::vector<std::string> items(HMENU menu)
    {
        std::vector<std::string> out;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[128] = "";
            GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            bool grayed = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED;
            bool checked = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED;
            out.push_back(std::string(text) + (grayed ? " (grayed)" : "") + (checked ? " (checked)" : ""));
        }
        return out;
    }

    HMENU popup(int position) { return GetSubMenu(GetMenu(frame), position); }
    // Sends what Windows sends before a popup opens, the moment for a program to bring its items
    // up to date. The tests call it before they read a popup's items.
    void initPopup(int position) { SendMessage(frame, WM_INITMENUPOPUP, popup(position), position); }

    HWND frame = 0;

private:
    host::Plugin plugin_;
    ChoosingResponder responder_;
};

TEST_F(FrameMenuTest, FileOffersWhatTheActiveWindowAllows)
{
    initPopup(0);
    EXPECT_EQ(items(popup(0)), (std::vector<std::string> { "&Open Movie...\tCtrl+O", "&Analyze...", "",
                                  "&Save Analysis...\tCtrl+S (grayed)", "&Print...\tCtrl+P (grayed)",
                                  "&Close\tCtrl+W (grayed)", "", "E&xit\tCtrl+Q" }));
    // The plug-in's entry opens an analysis window, which gives Save, Print and Close something to
    // act on.
    command(host::kMenuPluginEntry);
    initPopup(0);
    EXPECT_EQ(GetMenuState(popup(0), host::kMenuSave, MF_BYCOMMAND) & MF_GRAYED, 0);
    EXPECT_EQ(GetMenuState(popup(0), host::kMenuClose, MF_BYCOMMAND) & MF_GRAYED, 0);
    // The active window's button follows Print..., once however often the
    // menu opens, and choosing it presses the button.
    initPopup(0);
    EXPECT_EQ(items(popup(0)),
        (std::vector<std::string> { "&Open Movie...\tCtrl+O", "&Analyze...", "", "&Save Analysis...\tCtrl+S",
            "&Print...\tCtrl+P", "Data Rate...", "&Close\tCtrl+W", "", "E&xit\tCtrl+Q" }));
    // An edit control's notifications also arrive as WM_COMMAND, so whatever was noted while the
    // window opened is dropped before the button is tried.
    calls().commands.clear();
    command(host::kMenuFirstButton);
    EXPECT_EQ(calls().commands, std::vector<WPARAM> { 50 });
}

TEST_F(FrameMenuTest, CommandsReachThePlugIn)
{
    command(host::kMenuOpenMovie); // the host's open dialog names it
    command(host::kMenuPluginEntry); // the plug-in asks itself
    // The first path is the responder's answer, the second is fakeNew's "" for a command that
    // brought no name.
    EXPECT_EQ(calls().opened, (std::vector<std::string> { "chosen.avi", "" }));
    std::vector<HWND> windows = host::pluginWindows();
    ASSERT_EQ(windows.size(), 2u);
    // The top window in the frame is the active one.
    BringWindowToTop(windows[0]);
    // With the focus taken away, the Z order is left to decide which window is active.
    SetFocus(0);
    EXPECT_EQ(host::activePluginWindow(), windows[0]);
    command(host::kMenuSave);
    command(host::kMenuPrint);
    command(host::kMenuClose);
    // Save and Print share one message code and differ in the command field, while Close has a
    // code of its own.
    ASSERT_EQ(calls().messages.size(), 3u);
    EXPECT_EQ(calls().messages[0].first, windows[0]);
    EXPECT_EQ(calls().messages[0].second.code, static_cast<std::uint32_t>(HOST_MSG_COMMAND));
    EXPECT_EQ(calls().messages[0].second.command, static_cast<std::uint32_t>(HOST_CMD_SAVE));
    EXPECT_EQ(calls().messages[1].second.command, static_cast<std::uint32_t>(HOST_CMD_PRINT));
    EXPECT_EQ(calls().messages[2].second.code, static_cast<std::uint32_t>(HOST_MSG_CLOSE));
    // fakeMessage unregistered the closed window, so the other one is left.
    EXPECT_EQ(host::pluginWindows(), std::vector<HWND> { windows[1] });
    // Exit closes the frame through its own WM_CLOSE.
    command(host::kMenuExit);
    MSG message {};
    bool closing = false;
    // Empties the queue but keeps the frame's WM_CLOSE from being dispatched: the frame has to
    // live on until TearDown destroys it.
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
        if (message.hwnd == frame && message.message == WM_CLOSE)
            closing = true;
        else
            DispatchMessage(&message);
    }
    EXPECT_TRUE(closing);
}

TEST_F(FrameMenuTest, TheWindowMenuListsTheAnalysisWindows)
{
    initPopup(1);
    EXPECT_EQ(items(popup(1)),
        (std::vector<std::string> { "&Cascade (grayed)", "&Tile (grayed)", "", "(No Windows) (grayed)" }));
    command(host::kMenuOpenMovie);
    command(host::kMenuPluginEntry);
    std::vector<HWND> windows = host::pluginWindows();
    ASSERT_EQ(windows.size(), 2u);
    // Focus in the second window makes it the active one, which the menu marks with a check.
    SetFocus(windows[1]);
    initPopup(1);
    // The second title ends in a space because its path was empty, hence the two spaces before
    // "(checked)".
    EXPECT_EQ(items(popup(1)),
        (std::vector<std::string> { "&Cascade", "&Tile", "", "&1 Analysis of chosen.avi", "&2 Analysis of  (checked)" }));
    command(host::kMenuFirstWindow);
    // Choosing a window from the menu gives the keyboard to its edit control, not to the window
    // itself, and also raises it: GW_CHILD yields the top child in the Z order.
    EXPECT_EQ(GetFocus(), GetDlgItem(windows[0], 100));
    EXPECT_EQ(host::activePluginWindow(), windows[0]);
    EXPECT_EQ(GetWindow(frame, GW_CHILD), windows[0]);
}

// GetWindowRect answers in screen coordinates. Mapping both corners into the frame's client area
// makes them comparable with the positions windows are created at.
RECT placeInFrame(HWND frame, HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    POINT corners[2] = { { r.left, r.top }, { r.right, r.bottom } };
    MapWindowPoints(HWND_DESKTOP, frame, corners, 2);
    return { corners[0].x, corners[0].y, corners[1].x, corners[1].y };
}

TEST_F(FrameMenuTest, NewWindowsCascadeOnTopWithTheirTextTakingTheKeyboard)
{
    RECT client {};
    GetClientRect(frame, &client);
    int step = GetSystemMetrics(SM_CYCAPTION);
    // The fake plug-in makes each window at 10,10, 200 x 150: the host moves
    // each next one a caption's height on, until one would leave the client
    // area, which goes back to 10,10.
    int fitting = (client.bottom - 150 - 10) / step + 1;
    // Runs one past the fitting count, so the last window shows the return to 10,10.
    for (int i = 0; i <= fitting; ++i) {
        command(host::kMenuPluginEntry);
        HWND newest = host::pluginWindows().back();
        int expected = i < fitting ? 10 + i * step : 10;
        RECT r = placeInFrame(frame, newest);
        EXPECT_EQ(r.left, expected) << "window " << i;
        EXPECT_EQ(r.top, expected) << "window " << i;
        EXPECT_EQ(r.right - r.left, 200);
        EXPECT_EQ(GetWindow(frame, GW_CHILD), newest);
        EXPECT_EQ(GetFocus(), GetDlgItem(newest, 100));
    }
    // Clicking back into an older window gives its text the keyboard, and
    // closing the top window hands the keyboard to the one under it.
    std::vector<HWND> windows = host::pluginWindows();
    HostActivateWindow(windows[0]);
    EXPECT_EQ(GetWindow(frame, GW_CHILD), windows[0]);
    EXPECT_EQ(GetFocus(), GetDlgItem(windows[0], 100));
    // The newest window lay directly under windows[0], so it is the one to get the keyboard once
    // HostWindowClosed has run.
    host::closePluginWindow(windows[0]);
    HostWindowClosed();
    EXPECT_EQ(GetFocus(), GetDlgItem(windows.back(), 100));
}

TEST_F(FrameMenuTest, CascadeAndTileArrangeTheWindows)
{
    for (int i = 0; i < 3; ++i)
        command(host::kMenuPluginEntry);
    std::vector<HWND> windows = host::pluginWindows();
    // The first window on top: the arrangement keeps the Z order.
    HostActivateWindow(windows[0]);
    int step = GetSystemMetrics(SM_CYCAPTION);
    command(host::kMenuCascade);
    // Creation stacks the windows 0, 1, 2 from the bottom up, and raising the first gives 1, 2, 0.
    // Cascade places them in that order, so the top window ends lowest and furthest right.
    const std::vector<HWND> bottomFirst { windows[1], windows[2], windows[0] };
    for (int i = 0; i < 3; ++i) {
        RECT r = placeInFrame(frame, bottomFirst[i]);
        EXPECT_EQ(r.left, i * step) << i;
        EXPECT_EQ(r.top, i * step) << i;
        EXPECT_EQ(r.bottom - r.top, 150);
    }
    EXPECT_EQ(GetWindow(frame, GW_CHILD), windows[0]);

    RECT client {};
    GetClientRect(frame, &client);
    command(host::kMenuTile);
    // Two columns: two rows on the left, the top window alone on the right.
    const RECT expected[] = {
        { 0, 0, static_cast<short>(client.right / 2), static_cast<short>(client.bottom / 2) },
        { 0, static_cast<short>(client.bottom / 2), static_cast<short>(client.right / 2), client.bottom },
        { static_cast<short>(client.right / 2), 0, client.right, client.bottom },
    };
    for (int i = 0; i < 3; ++i) {
        RECT r = placeInFrame(frame, bottomFirst[i]);
        EXPECT_EQ(r.left, expected[i].left) << i;
        EXPECT_EQ(r.top, expected[i].top) << i;
        EXPECT_EQ(r.right, expected[i].right) << i;
        EXPECT_EQ(r.bottom, expected[i].bottom) << i;
    }
}

TEST_F(FrameMenuTest, TheFileMenuListsTheRecentMoviesAndOpensThem)
{
    // Six paths go in and four stay: the second "/a/one.avi" is dropped as a repeat, and
    // "/e/five.avi" falls off the end.
    host::setRecentMovies({ "/a/one.avi", "/b/two.avi", "/a/one.avi", "/c/three.avi", "/d/four.avi", "/e/five.avi" });
    EXPECT_EQ(host::recentMovies(),
        (std::vector<std::string> { "/a/one.avi", "/b/two.avi", "/c/three.avi", "/d/four.avi" }));
    // A movie opened by a path goes to the top, once.
    command(static_cast<WORD>(host::kMenuFirstRecent + 2));
    // Entry 2, counted from 0, is "/c/three.avi". Opening it makes the order three, one, two,
    // four, and the next movie opened pushes four out.
    EXPECT_EQ(calls().opened, std::vector<std::string> { "/c/three.avi" });
    // Named from the current folder, it is listed by its whole path.
    command(host::kMenuOpenMovie);
    const std::string chosen = std::filesystem::absolute("chosen.avi").string();
    EXPECT_EQ(host::recentMovies(), (std::vector<std::string> { chosen, "/c/three.avi", "/a/one.avi", "/b/two.avi" }));
    initPopup(0);
    std::vector<std::string> menu = items(popup(0));
    // Guards the step back from the end below. The last six items are four movies by file name, a
    // separator and Exit.
    ASSERT_GE(menu.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(menu.end() - 6, menu.end()),
        (std::vector<std::string> { "&1 chosen.avi", "&2 three.avi", "&3 one.avi", "&4 two.avi", "", "E&xit\tCtrl+Q" }));
}

TEST_F(FrameMenuTest, TheShortcutsAreTheMenusCommands)
{
    HACCEL table = host::createFrameAccelerators();
    ASSERT_NE(table, 0);
    command(host::kMenuPluginEntry);
    // The message carries just the W. TranslateAccelerator takes Ctrl from the keyboard state, so
    // the key has to be down there first.
    platform::keyboardKey(VK_CONTROL, platform::KeyAction::Press);
    MSG message { frame, WM_KEYDOWN, 'W', 1, 0, {} };
    EXPECT_NE(TranslateAccelerator(frame, table, &message), 0);
    // Lets Ctrl go again, so that it is not still held in later tests.
    platform::releaseAllKeys();
    EXPECT_TRUE(host::pluginWindows().empty());
    DestroyAcceleratorTable(table);
}

} // namespace

// The frame's menu bar and shortcuts: what the menus hold, and each command
// reaching the plug-in as the host's calls (XNEW, XMESSAGE with a command or a
// close), with a plug-in of the test's own.

#include "host/application.h"
#include "host/zelminfo.h"
#include "platform/kernel/fault_log.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/menu.h"
#include "platform/user/window.h"
#include "platform/user/window_testing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// What the fake plug-in was asked to do, in order of arrival. Each HostMessage is stored by value,
// so a test can read it after the call that delivered it has returned.
struct PluginCalls {
    std::vector<std::string> opened; // XNEW's path, "" for none
    std::vector<std::pair<HWND, HostMessage>> messages;
};

// The plug-in's functions are plain function pointers with no access to the fixture, so they share
// this one static log. It outlives each test, which is why SetUp empties it.
PluginCalls& calls()
{
    static PluginCalls c;
    return c;
}

LRESULT fakeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// Stands in for XNEW: it logs the path, makes a child window of the frame, registers it with the
// host and hands it back through out. A null path is logged as "".
BYTE fakeNew(LPCSTR path, WORD, DWORD, HWND* out)
{
    // The static initializer runs on the first call only, so the window class is registered once
    // for the whole process although each test makes a new frame.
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
    // With no path the caption is "Analysis of " with its trailing space, which the Window menu
    // test later expects.
    HWND window = CreateWindow("FakeAnalysis", ("Analysis of " + title).c_str(),
        WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 10, 10, 200, 150, HostGlobals()->frameWindow, 1, 0x0F20, nullptr);
    HostRegisterWindow(window);
    *out = window;
    return 0;
}

BYTE fakeDispose(HWND)
{
    return 0;
}

// Logs the message first and acts on it afterwards, so a close is recorded with its window handle
// before that window is destroyed.
WORD fakeMessage(HWND window, HostMessage* message)
{
    calls().messages.emplace_back(window, *message);
    if (message->code == HOST_MSG_CLOSE) {
        // The record has to be fetched while the window is still registered, because afterwards
        // the host no longer finds it. Its block belongs to whoever registered the window, so it
        // is disposed of here.
        HostDisposeHandle(HostGetWindowRecord(window));
        HostUnregisterWindow(window);
        DestroyWindow(window);
    }
    return 0;
}

// Plays the user: every request for a movie is answered with "chosen.avi", so the Open command
// runs through without a dialog. Alerts and printed texts are dropped.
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
    void TearDown() override
    {
        // Windows a test left open are closed while the frame, their parent, still exists.
        for (HWND window : host::pluginWindows())
            host::closePluginWindow(window);
        // The host was given a pointer to a member of this fixture, so it is cleared before the
        // fixture goes away.
        host::setResponder(nullptr);
        host::destroyFrameWindow();
        // Messages still queued would otherwise reach the next test's loop.
        platform::discardPendingMessages();
        EXPECT_EQ(platform::takeFaults(), std::vector<std::string> {});
    }

    // SendMessage returns only after the frame has handled the command, so its effects can be
    // checked on the next line.
    void command(WORD id) { SendMessage(frame, WM_COMMAND, id, 0); }

    // Writes each item as its text plus its state, so a whole menu can be compared as one list. A
    // separator appears as "".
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
    // Sends what the system sends just before a popup is shown. The host refreshes graying and the
    // window list in response, so tests call this before they read a popup whose state has
    // changed.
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
    command(host::kMenuPluginEntry);
    initPopup(0);
    // GetMenuState returns all bits set for an item that does not exist, so a missing command
    // fails this check as well as a grayed one.
    EXPECT_EQ(GetMenuState(popup(0), host::kMenuSave, MF_BYCOMMAND) & MF_GRAYED, 0);
    EXPECT_EQ(GetMenuState(popup(0), host::kMenuClose, MF_BYCOMMAND) & MF_GRAYED, 0);
}

TEST_F(FrameMenuTest, CommandsReachThePlugIn)
{
    command(host::kMenuOpenMovie); // the host's open dialog names it
    command(host::kMenuPluginEntry); // the plug-in asks itself
    EXPECT_EQ(calls().opened, (std::vector<std::string> { "chosen.avi", "" }));
    std::vector<HWND> windows = host::pluginWindows();
    ASSERT_EQ(windows.size(), 2u);
    // The top window in the frame is the active one.
    BringWindowToTop(windows[0]);
    // With the focus taken away, the order of the windows decides which one is active, not a
    // focused window.
    SetFocus(0);
    EXPECT_EQ(host::activePluginWindow(), windows[0]);
    command(host::kMenuSave);
    command(host::kMenuPrint);
    command(host::kMenuClose);
    // Save and Print arrive as HOST_MSG_COMMAND with their own command value, while Close arrives
    // under a message code of its own.
    ASSERT_EQ(calls().messages.size(), 3u);
    EXPECT_EQ(calls().messages[0].first, windows[0]);
    EXPECT_EQ(calls().messages[0].second.code, static_cast<std::uint32_t>(HOST_MSG_COMMAND));
    EXPECT_EQ(calls().messages[0].second.command, static_cast<std::uint32_t>(HOST_CMD_SAVE));
    EXPECT_EQ(calls().messages[1].second.command, static_cast<std::uint32_t>(HOST_CMD_PRINT));
    EXPECT_EQ(calls().messages[2].second.code, static_cast<std::uint32_t>(HOST_MSG_CLOSE));
    EXPECT_EQ(host::pluginWindows(), std::vector<HWND> { windows[1] });
    // Exit closes the frame through its own WM_CLOSE.
    command(host::kMenuExit);
    // The WM_CLOSE is expected in the queue, not handled during the command. The loop notes it
    // without dispatching it, so the frame survives until TearDown destroys it.
    MSG message {};
    bool closing = false;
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
    EXPECT_EQ(items(popup(1)), std::vector<std::string> { "(No Windows) (grayed)" });
    command(host::kMenuOpenMovie);
    command(host::kMenuPluginEntry);
    std::vector<HWND> windows = host::pluginWindows();
    ASSERT_EQ(windows.size(), 2u);
    // Focus makes the second window the active one, and the menu marks the active window with a
    // check.
    SetFocus(windows[1]);
    initPopup(1);
    // The two spaces before "(checked)" are the caption's own trailing space and the one items()
    // adds.
    EXPECT_EQ(items(popup(1)),
        (std::vector<std::string> { "&1 Analysis of chosen.avi", "&2 Analysis of  (checked)" }));
    // The list's first entry has this id, and choosing it moves the focus to the window listed
    // there.
    command(host::kMenuFirstWindow);
    EXPECT_EQ(GetFocus(), windows[0]);
    EXPECT_EQ(host::activePluginWindow(), windows[0]);
}

TEST_F(FrameMenuTest, TheShortcutsAreTheMenusCommands)
{
    HACCEL table = host::createFrameAccelerators();
    ASSERT_NE(table, 0);
    command(host::kMenuPluginEntry);
    // A WM_KEYDOWN carries only the key itself, and TranslateAccelerator takes Ctrl from the
    // keyboard state, so Ctrl has to be down before the call.
    platform::keyboardKey(VK_CONTROL, platform::KeyAction::Press);
    MSG message { frame, WM_KEYDOWN, 'W', 1, 0, {} };
    EXPECT_NE(TranslateAccelerator(frame, table, &message), 0);
    // A Ctrl key left down would change how later tests see the keyboard.
    platform::releaseAllKeys();
    EXPECT_TRUE(host::pluginWindows().empty());
    DestroyAcceleratorTable(table);
}

} // namespace

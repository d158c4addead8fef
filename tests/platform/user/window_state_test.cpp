// What the window manager, the edit control and the dialog manager keep for a
// window goes with the window: a handle given out again after DestroyWindow
// starts fresh, even when the window's class never saw WM_NCDESTROY.
#include "platform/controls/edit.h"
#include "platform/dialogs/dialog.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/recording.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window_defproc.h"
#include "platform/user/window_paint.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace window_test;

// A modeless dialog without controls or font: WS_POPUP, no items, 100 by 50
// dialog units at 0,0, no menu, the dialog class, an empty caption.
const std::vector<BYTE> kBareDialog = {
    0x00, 0x00, 0x00, 0x80, // style
    0, // items
    0, 0, 0, 0, 100, 0, 50, 0, // x, y, cx, cy
    0, 0, 0, // menu, class, caption
};

BOOL bareDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// Stands for a subclass that keeps WM_NCDESTROY from the class's procedure.
WNDPROC& subclassed()
{
    static WNDPROC procedure = nullptr;
    return procedure;
}

LRESULT swallowNcDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY)
        return 0;
    return CallWindowProc(subclassed(), window, message, wParam, lParam);
}

void keepNcDestroyFromClass(HWND window)
{
    subclassed() = platform::setWindowProc(window, swallowNcDestroy);
}

class WindowStateTest : public WindowSystemTest {
protected:
    // Makes test windows, destroying each, until one gets the handle wanted.
    HWND windowWithHandle(HWND wanted)
    {
        for (int tries = 0; tries < 0x10000 / 4; ++tries) {
            HWND window = CreateWindow(testClass(), "", WS_POPUP, 0, 0, 50, 50, 0, 0, kTestInstance, nullptr);
            if (window == wanted || window == 0)
                return keep(window);
            DestroyWindow(window);
        }
        return 0;
    }
};

TEST_F(WindowStateTest, HandleGivenOutAgainStartsWithFreshState)
{
    HDC redirect = platform::createRecordingDC(50, 50);
    struct Case {
        const char* name;
        // Makes a window and gives it state; the test destroys it.
        std::function<HWND()> make;
        // Whether the window of the same handle made afterwards starts fresh.
        std::function<bool(HWND)> isFresh;
    };
    const Case cases[] = {
        { "the edit control's text",
            [] {
                HWND edit = CreateWindow("edit", "left behind", WS_POPUP, 0, 0, 80, 20, 0, 0, kTestInstance, nullptr);
                keepNcDestroyFromClass(edit);
                return edit;
            },
            [](HWND window) {
                // Made a test window, then made an edit control by subclassing:
                // without a record of its own the edit passes on to DefWindowProc.
                platform::setWindowProc(window, platform::editWindowProc);
                return SendMessage(window, WM_GETTEXTLENGTH, 0, 0) == 0;
            } },
        { "the dialog manager's record",
            [] {
                HWND dialog = platform::createDialogIndirect(kTestInstance, kBareDialog, 0, bareDialogProc, 0);
                keepNcDestroyFromClass(dialog);
                return dialog;
            },
            [](HWND window) { return DefDlgProc(window, DM_GETDEFID, 0, 0) == 0; } },
        { "the scroll bars",
            [] {
                HWND window = CreateWindow(testClass(), "", WS_POPUP | WS_VSCROLL, 0, 0, 50, 50, 0, 0, kTestInstance,
                    nullptr);
                platform::setScrollBarState(window, platform::ScrollBar::Vertical, { 0, 100, 40, 10 });
                return window;
            },
            [](HWND window) {
                return platform::scrollBarState(window, platform::ScrollBar::Vertical) == platform::ScrollBarState {};
            } },
        { "the paint redirection",
            [redirect] {
                HWND window = CreateWindow(testClass(), "", WS_POPUP, 0, 0, 50, 50, 0, 0, kTestInstance, nullptr);
                platform::setPaintRedirect(window, redirect);
                return window;
            },
            [redirect](HWND window) {
                PAINTSTRUCT paint {};
                HDC dc = BeginPaint(window, &paint);
                EndPaint(window, &paint);
                return dc != redirect;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t edits = platform::liveEditControlCount();
        std::size_t dialogs = platform::liveDialogCount();
        HWND old = c.make();
        ASSERT_NE(old, 0);
        ASSERT_TRUE(DestroyWindow(old));
        EXPECT_EQ(platform::liveEditControlCount(), edits);
        EXPECT_EQ(platform::liveDialogCount(), dialogs);
        HWND again = windowWithHandle(old);
        ASSERT_EQ(again, old);
        EXPECT_TRUE(c.isFresh(again));
        DestroyWindow(again);
    }
    DeleteDC(redirect);
}

} // namespace

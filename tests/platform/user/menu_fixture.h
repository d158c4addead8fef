// Shared by the menus' tests: a window with a bar of two pop-ups, a record of
// the commands it heard, and a message loop fed with a person's steps.
#pragma once

#include "platform/user/keyboard_input.h"
#include "platform/user/menu.h"
#include "platform/user/mouse_input.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace menu_test {

using namespace window_test;

inline constexpr UINT kOpen = 1;
inline constexpr UINT kExit = 2;
inline constexpr UINT kOne = 3;
inline constexpr UINT kCopy = 4;
inline constexpr UINT kPaste = 5;

// File: Open, a separator, Exit, Recent (One); Edit: Copy (grayed), Paste.
inline HMENU makeBar()
{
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

inline std::string describe(const std::vector<Command>& commands)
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
            if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) != SC_KEYMENU && (wParam & 0xFFF0) != SC_MOUSEMENU)
                commands.push_back({ message, wParam });
            if (message == WM_INITMENUPOPUP)
                ++popupsShown;
            return false;
        };
    }

    void TearDown() override
    {
        platform::releaseAllKeys();
        platform::cancelMouse();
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
        platform::setInputSource(nullptr);
        pump();
    }

    // The first open pop-up's window rectangle on the screen.
    static RECT openPopup()
    {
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
    int popupsShown = 0;

private:
    std::size_t menusBefore_ = 0;
};

} // namespace menu_test

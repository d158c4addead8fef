// Drives the dialogs the system lays out itself as a user would, through the
// message loop's input: a script of steps, one each time a dialog's loop waits.
#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/window_focus.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

namespace dialog_script {

using namespace window_test;

inline std::string textOf(HWND window)
{
    char text[1024] = {};
    GetWindowText(window, text, sizeof text);
    return text;
}

// The steps a user takes, one each time a dialog's loop waits for input; each
// step posts the input it gives. The dialog on top is the active window.
class SystemDialogTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        owner = makeFrame();
        platform::setInputSource([this] {
            if (steps_.empty())
                return false;
            std::function<void(HWND)> step = std::move(steps_.front());
            steps_.pop_front();
            step(GetActiveWindow());
            return true;
        });
    }
    void TearDown() override
    {
        EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps not taken";
        WindowSystemTest::TearDown();
    }

    void then(std::function<void(HWND)> step) { steps_.push_back(std::move(step)); }
    // Types into the field with the focus (as the edit control is given its
    // text) and presses a key.
    void typeThenPress(const std::string& text, WPARAM key = VK_RETURN)
    {
        then([text, key](HWND) {
            SetWindowText(GetFocus(), text.c_str());
            platform::postKey(key);
        });
    }
    void press(WPARAM key)
    {
        then([key](HWND) { platform::postKey(key); });
    }

    HWND owner = 0;

private:
    std::deque<std::function<void(HWND)>> steps_;
};

} // namespace dialog_script

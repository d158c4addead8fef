/*
 * Checks what happens to the active window and the focus when the whole application loses the
 * keyboard and gets it back. The tests drive setAppActivation directly and then ask for the active
 * window. One also records the activation messages sent to its window, as their order matters.
 */
#include "platform/user/app_activation.h"

#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace window_test;

class AppActivationTest : public WindowSystemTest { };

TEST_F(AppActivationTest, LosingTheKeyboardDeactivatesAndComingBackActivatesTheSameWindow)
{
    // A second visible window gives the return something wrong to choose.
    HWND other = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND window = makeWindow(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    SetActiveWindow(window);
    ASSERT_EQ(GetFocus(), window);
    std::vector<std::pair<UINT, WPARAM>> seen;
    // The hook only records messages for the one window and returns false without setting a
    // result.
    testOverride() = [&](HWND w, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (w == window && (message == WM_ACTIVATE || message == WM_ACTIVATEAPP || message == WM_NCACTIVATE))
            seen.emplace_back(message, wParam);
        return false;
    };
    platform::setAppActivation(platform::AppActivation::Deactivated);
    EXPECT_EQ(GetActiveWindow(), 0);
    EXPECT_EQ(GetFocus(), 0);
    // The application message comes before the two for the window.
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>> { { WM_ACTIVATEAPP, FALSE }, { WM_NCACTIVATE, FALSE },
                        { WM_ACTIVATE, WA_INACTIVE } }));
    seen.clear();
    platform::setAppActivation(platform::AppActivation::Deactivated);
    EXPECT_TRUE(seen.empty()) << "no change, no messages";

    platform::setAppActivation(platform::AppActivation::Activated);
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetFocus(), window);
    ASSERT_FALSE(seen.empty());
    // On the way back only the first message is fixed.
    EXPECT_EQ(seen.front(), (std::pair<UINT, WPARAM> { WM_ACTIVATEAPP, TRUE }));
    EXPECT_NE(GetActiveWindow(), other);
}

TEST_F(AppActivationTest, AWindowThatWentMeanwhileIsNotActivated)
{
    HWND window = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    SetActiveWindow(window);
    platform::setAppActivation(platform::AppActivation::Deactivated);
    // The window to come back to is destroyed while the application is inactive, so its old handle
    // must not be activated.
    DestroyWindow(window);
    platform::setAppActivation(platform::AppActivation::Activated);
    EXPECT_EQ(GetActiveWindow(), 0);
}

} // namespace

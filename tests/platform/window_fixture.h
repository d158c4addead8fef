// Shared by the window manager's tests: a fixture that leaves the window
// system as it found it, a test window class, and a checker of recorded
// message sequences against tables of expected messages.
#pragma once

#include "platform/kernel/fault_log.h"
#include "platform/user/window.h"
#include "platform/user/window_input.h"
#include "platform/user/window_testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace window_test {

// The instance the tests register their classes with.
inline constexpr HINSTANCE kTestInstance = 0x0F10;

// What a test window's procedure does beyond DefWindowProc: set it before
// creating the window; return true with a result to answer the message.
using Override = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;

inline Override& testOverride()
{
    static Override handler;
    return handler;
}

inline LRESULT testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (testOverride() && testOverride()(window, message, wParam, lParam, &result))
        return result;
    return DefWindowProc(window, message, wParam, lParam);
}

// "TestWindow": white background, no extra bytes beyond 8.
inline LPCSTR testClass()
{
    static const bool registered = [] {
        WNDCLASS wc {};
        wc.lpfnWndProc = testWindowProc;
        wc.cbWndExtra = 8;
        wc.hInstance = kTestInstance;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.hbrBackground = COLOR_WINDOW + 1;
        wc.lpszClassName = "TestWindow";
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    return "TestWindow";
}

// Leaves no window, message, fault, input source or responder behind.
class WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::discardPendingMessages();
        // What other tests left to repaint (the desktop, mostly) is painted now,
        // so that it does not come up in this test's queue.
        pump();
        platform::takeFaults();
        platform::takeBeeps();
        windowsBefore_ = platform::liveWindowCount();
        testOverride() = nullptr;
    }

    void TearDown() override
    {
        testOverride() = nullptr;
        for (HWND window : created_) {
            if (IsWindow(window))
                DestroyWindow(window);
        }
        platform::setInputSource(nullptr);
        platform::setInputPoll(nullptr);
        SetSysModalWindow(0);
        platform::discardPendingMessages();
        EXPECT_EQ(platform::liveWindowCount(), windowsBefore_) << "windows left behind";
        EXPECT_EQ(platform::takeFaults(), std::vector<std::string> {}) << "faults not looked at";
    }

    // Destroyed at the end of the test if the test has not destroyed it.
    HWND keep(HWND window)
    {
        created_.push_back(window);
        return window;
    }

    HWND makeWindow(DWORD style, int x, int y, int cx, int cy, HWND parent = 0, WORD id = 0)
    {
        return keep(CreateWindow(testClass(), "test", style, x, y, cx, cy, parent, id, kTestInstance, nullptr));
    }

    // A visible top-level window to put children in.
    HWND makeFrame()
    {
        return makeWindow(WS_POPUP | WS_VISIBLE, 10, 10, 300, 200);
    }

    // Takes and dispatches everything in the queue, WM_PAINT included.
    static void pump()
    {
        MSG message {};
        for (int i = 0; i < 10000 && PeekMessage(&message, 0, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
    }

private:
    std::size_t windowsBefore_ = 0;
    std::vector<HWND> created_;
};

// Expected messages, in the manner of Wine's message tests.
enum : unsigned {
    kParent = 0x01, // to the parent of the window under test
    kWParam = 0x02, // wParam is checked (for WM_WINDOWPOS*, the WINDOWPOS flags)
    kLParam = 0x04,
    kDefProc = 0x08, // sent from inside DefWindowProc
    kOptional = 0x10,
    kBeginPaint = 0x20,
};

struct Expected {
    UINT message;
    unsigned flags = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

inline std::string describe(const platform::RecordedMessage& m, HWND parent)
{
    char text[120];
    std::snprintf(text, sizeof text, "  %04X %s wp %04X lp %08X%s%s", m.message, m.window == parent ? "parent" : "window",
        m.message == WM_WINDOWPOSCHANGING || m.message == WM_WINDOWPOSCHANGED ? m.windowPosFlags : m.wParam,
        static_cast<unsigned>(m.lParam), m.fromDefWindowProc ? " defproc" : "", m.fromBeginPaint ? " beginpaint" : "");
    return text;
}

// The messages sent or dispatched to the window and to its parent (in that
// order of recording) against the table.
inline ::testing::AssertionResult matchesSequence(const std::vector<platform::RecordedMessage>& recorded, HWND window,
    HWND parent, const std::vector<Expected>& expected)
{
    std::vector<platform::RecordedMessage> actual;
    for (const auto& m : recorded) {
        if ((m.window == window || (parent && m.window == parent)) && m.delivery != platform::MessageDelivery::Posted)
            actual.push_back(m);
    }
    std::string problems;
    auto e = expected.begin();
    std::size_t a = 0;
    while (e != expected.end() && a < actual.size()) {
        const auto& m = actual[a];
        bool toParent = parent && m.window == parent;
        WPARAM wParam = m.message == WM_WINDOWPOSCHANGING || m.message == WM_WINDOWPOSCHANGED ? m.windowPosFlags : m.wParam;
        bool same = e->message == m.message && ((e->flags & kParent) != 0) == toParent;
        if (!same) {
            if (e->flags & kOptional) {
                ++e;
                continue;
            }
            problems += "expected message " + std::to_string(e->message) + ", got " + describe(m, parent) + "\n";
            break;
        }
        if ((e->flags & kWParam) && e->wParam != wParam)
            problems += "wParam differs at" + describe(m, parent) + "\n";
        if ((e->flags & kLParam) && e->lParam != m.lParam)
            problems += "lParam differs at" + describe(m, parent) + "\n";
        if (((e->flags & kDefProc) != 0) != m.fromDefWindowProc)
            problems += "DefWindowProc origin differs at" + describe(m, parent) + "\n";
        if (((e->flags & kBeginPaint) != 0) != m.fromBeginPaint)
            problems += "BeginPaint origin differs at" + describe(m, parent) + "\n";
        ++e;
        ++a;
    }
    while (e != expected.end() && (e->flags & kOptional))
        ++e;
    if (e != expected.end())
        problems += "sequence ended early; next expected message " + std::to_string(e->message) + "\n";
    if (problems.empty() && a < actual.size())
        problems += "more messages than expected, from" + describe(actual[a], parent) + "\n";
    if (problems.empty())
        return ::testing::AssertionSuccess();
    std::string dump = "recorded:\n";
    for (const auto& m : actual)
        dump += describe(m, parent) + "\n";
    return ::testing::AssertionFailure() << problems << dump;
}

} // namespace window_test

// Shared by the tests of the plug-in's entry points, analysis window and
// saving: the host as a front end sets it up (a frame window, a responder
// that answers its questions), the plug-in linked into the test program as the
// host loads it, and a check that a test leaves nothing behind that the host
// or the platform counts (Census): no block, movie, file or window record, no
// window, device context, drawing object or global memory block.
#pragma once

#include "host/application.h"
#include "host/testing.h"
#include "platform/kernel/fault_log.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/message.h"
#include "platform/user/window.h"
#include "platform/user/window_testing.h"
#include "plugin/module/instance.h"
#include "plugin/module/module.h"
#include "plugin/window/entry_points.h"
#include "tests/support/plugin_module.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace analysis_test {

inline constexpr std::uint32_t kCreatorQorv = 0x516F7276;
inline constexpr std::uint32_t kKindAlyz = 0x414C595A;
inline constexpr std::uint32_t kNotifyHide = 0x48494445;

inline std::string dataFile(const char* name)
{
    return std::string(MA_TEST_DATA_DIR) + "/" + name;
}

struct Alert {
    std::string message;
    std::string subject;
    bool operator==(const Alert&) const = default;
};

struct PrintJob {
    std::string title;
    std::string text;
};

// Answers the host's questions as the test has set them up and keeps what it
// was asked and told.
class TestResponder final : public host::Responder {
public:
    void alert(const std::string& message, const std::string& subject) override
    {
        alerts.push_back({ message, subject });
    }

    std::optional<std::string> chooseMovie(const std::string& prompt) override
    {
        prompts.push_back(prompt);
        if (movieAnswers.empty())
            return std::nullopt;
        std::optional<std::string> answer = movieAnswers.front();
        movieAnswers.pop_front();
        return answer;
    }

    void printText(const std::string& title, const std::string& text) override { printed.push_back({ title, text }); }

    std::deque<std::optional<std::string>> movieAnswers; // the open dialog's answers in turn; none left: Cancel
    std::vector<std::string> prompts;
    std::vector<Alert> alerts;
    std::vector<PrintJob> printed;
};

inline Census census()
{
    return TakeCensus();
}

// Takes and dispatches everything in the queue, WM_PAINT included.
inline void pump()
{
    MSG message {};
    for (int i = 0; i < 10000 && PeekMessage(&message, 0, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
}

// The records behind an analysis window, as the host and the plug-in keep them.
inline WindowRecord* windowRecordOf(HWND window)
{
    Handle record = HostGetWindowRecord(window);
    return record ? reinterpret_cast<WindowRecord*>(*record) : nullptr;
}

inline InstanceRecord* instanceOf(HWND window)
{
    WindowRecord* record = windowRecordOf(window);
    return record && record->pluginData ? InstanceOf(record->pluginData) : nullptr;
}

inline std::string windowText(HWND window)
{
    std::string text(static_cast<std::size_t>(GetWindowTextLength(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowText(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The host with its frame window, and the plug-in as the host has loaded it.
class AnalysisTest : public PluginModuleTest {
protected:
    void SetUp() override
    {
        PluginModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        platform::discardPendingMessages();
        platform::takeBeeps();
        platform::takeFaults();
        host::clearNotifications();
        before_ = census();
        host::setResponder(&responder_);
        frame_ = host::createFrameWindow(640, 480);
        ASSERT_NE(frame_, 0);
        plugin_.module = moduleInstance;
        plugin_.xnew = XNEW;
        plugin_.xdispose = XDISPOSE;
        plugin_.xmessage = XMESSAGE;
    }

    void TearDown() override
    {
        for (HWND window : host::pluginWindows())
            host::closePluginWindow(window);
        host::destroyFrameWindow();
        pump();
        platform::discardPendingMessages();
        host::setResponder(nullptr);
        host::testing::clearAllocationFailures();
        host::testing::setPreDispatchHook(nullptr);
        platform::failGlobalAllocAfter(-1);
        EXPECT_EQ(census(), before_) << "the test left something behind";
        EXPECT_EQ(platform::takeFaults(), std::vector<std::string> {});
        PluginModuleTest::TearDown();
    }

    // XNEW as the host's menu command calls it.
    BYTE analyse(LPCSTR path, WORD movieObject, HWND* window)
    {
        return host::newPluginWindow(plugin_, path, movieObject, window);
    }

    // An analysis window for a movie file; 0 (and a failure) when none was made.
    HWND analyse(const std::string& path)
    {
        HWND window = 0;
        BYTE result = analyse(path.c_str(), 0, &window);
        EXPECT_EQ(result, 0) << path;
        return result == 0 ? window : 0;
    }

    host::Plugin plugin_;
    TestResponder responder_;
    HWND frame_ = 0;
    Census before_;
};

} // namespace analysis_test

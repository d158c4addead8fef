// What every display test of the desktop program starts from: an X server of
// its own (the test is skipped when none can be started), a scratch folder,
// the program launched on that server, and the check that closing its window
// ends it well and gives back everything it made.
#pragma once

#include "tests/support/cli_runner.h"
#include "tests/support/x_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace xsession {

class DesktopFixture : public ::testing::Test {
protected:
    // The X screen is `width` x `height` pixels.
    DesktopFixture(int width, int height)
        : width_(width)
        , height_(height)
    {
    }

    void SetUp() override
    {
        std::string why = whyNoDisplay();
        if (why.empty())
            server_ = XServer::start(width_, height_, &why);
        if (!server_)
            GTEST_SKIP() << "no X display for the desktop tests: " << why;
    }

    // `environment` holds extra NAME=value settings for the program;
    // `program` is the built one when empty.
    Desktop& launch(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                    const std::filesystem::path& program = {})
    {
        desktop_ = std::make_unique<Desktop>(*server_, scratch_.path(), arguments, environment, program);
        return *desktop_;
    }

    // Closes the real window and checks that the program ended well and gave
    // back everything it made.
    void closeAndCheck(Desktop& desktop)
    {
        ASSERT_TRUE(desktop.requestClose());
        EXPECT_EQ(desktop.waitForExit(), 0) << desktop.errors();
        EXPECT_EQ(desktop.countsAtEnd(), desktop.countsAtStart()) << desktop.errors();
    }

    // A click in the middle of the first window whose line holds `key`.
    static bool clickOn(Desktop& desktop, const std::string& key)
    {
        auto rect = windowRect(desktop.state(), key);
        return rect && desktop.click(rect->centreX(), rect->centreY());
    }

    cli::ScratchDir scratch_;
    std::unique_ptr<XServer> server_;
    std::unique_ptr<Desktop> desktop_;

private:
    int width_;
    int height_;
};

} // namespace xsession

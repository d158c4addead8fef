// The desktop program under a real X server: what it shows against the
// command line's screenshot, real clicks and drags through xdotool, and its
// closing as a window manager closes a window. Each test has an Xvfb of its
// own; without Xvfb, xdotool or ImageMagick the tests are skipped.

#include "tests/support/cli_runner.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using xsession::Desktop;
using xsession::ScreenRect;
using xsession::windowRect;

// The command line draws its screen at this size.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
const std::string kSample = std::string(MA_TEST_DATA_DIR) + "/sample.avi";
const std::string kAnalysisWindow = "ZLAnalyze \"Analysis of sample.avi\"";
const std::string kDataRateButton = "Button \"Data Rate...\"";
const std::string kGraphDialog = "#32770 \"Data Rate Graph for sample.avi\"";
const std::string kDoneButton = "Button \"&Done\"";

class DesktopTest : public xsession::DesktopFixture {
protected:
    DesktopTest()
        : DesktopFixture(2 * kScreenWidth + 40, 2 * kScreenHeight + 40)
    {
    }

    Desktop& start(const std::vector<std::string>& movies, int scale = 1)
    {
        std::vector<std::string> arguments { "--size", std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight),
                                             "--scale", std::to_string(scale) };
        arguments.insert(arguments.end(), movies.begin(), movies.end());
        return launch(arguments);
    }

    void closeAndCheck(Desktop& desktop)
    {
        ASSERT_NE(desktop.window(), 0u);
        DesktopFixture::closeAndCheck(desktop);
        EXPECT_FALSE(desktop.countsAtStart().empty());
    }
};

TEST_F(DesktopTest, ShowsTheAnalysisWindowAsTheCommandLineScreenshotDoes)
{
    Desktop& desktop = start({ kSample });
    ASSERT_TRUE(desktop.waitForText(kAnalysisWindow)) << desktop.errors();
    ASSERT_NE(desktop.window(), 0u);
    ASSERT_TRUE(desktop.screenshot(scratch_ / "desktop.png"));
    cli::CliRun run = cli::runCli({ kSample, "--screenshot", scratch_ / "command-line.png" }, scratch_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(xsession::differingPixels(scratch_ / "desktop.png", scratch_ / "command-line.png"), 0);
    closeAndCheck(desktop);
}

TEST_F(DesktopTest, AScaledWindowShowsEachScreenPixelAsASquare)
{
    Desktop& desktop = start({ kSample }, 2);
    ASSERT_TRUE(desktop.waitForText(kAnalysisWindow)) << desktop.errors();
    ASSERT_TRUE(desktop.screenshot(scratch_ / "scaled.png"));
    // Every other pixel of every other row is the screen at its own size.
    ASSERT_EQ(xsession::runTool({ "convert", scratch_ / "scaled.png", "-sample", "50%", scratch_ / "desktop.png" },
                                server_->display())
                  .status,
              0);
    cli::CliRun run = cli::runCli({ kSample, "--screenshot", scratch_ / "command-line.png" }, scratch_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(xsession::differingPixels(scratch_ / "desktop.png", scratch_ / "command-line.png"), 0);
    // A click lands on the screen's point it is shown on.
    auto button = windowRect(desktop.state(), kDataRateButton);
    ASSERT_TRUE(button);
    ASSERT_TRUE(desktop.click(button->centreX(), button->centreY()));
    ASSERT_TRUE(desktop.waitForText(kGraphDialog)) << desktop.state();
    closeAndCheck(desktop);
}

TEST_F(DesktopTest, DataRateOpensTheGraphDialogAndDoneClosesIt)
{
    Desktop& desktop = start({ kSample });
    ASSERT_TRUE(desktop.waitForText(kDataRateButton));
    auto button = windowRect(desktop.state(), kDataRateButton);
    ASSERT_TRUE(button);
    ASSERT_TRUE(desktop.click(button->centreX(), button->centreY()));
    ASSERT_TRUE(desktop.waitForText(kGraphDialog)) << desktop.state();
    // The dialog is modal: its owner takes no input while it is up.
    EXPECT_NE(desktop.state().find("HostFrame \"Movie Analysis\" id=0 rect=0,0,1024,768 disabled"), std::string::npos)
        << desktop.state();
    auto done = windowRect(desktop.state(), kDoneButton);
    ASSERT_TRUE(done);
    ASSERT_TRUE(desktop.click(done->centreX(), done->centreY()));
    ASSERT_TRUE(desktop.waitForNoText(kGraphDialog)) << desktop.state();
    EXPECT_NE(desktop.state().find(kAnalysisWindow), std::string::npos);
    closeAndCheck(desktop);
}

TEST_F(DesktopTest, BorderDragsResizeTheAnalysisWindowAndItsLayoutFollows)
{
    Desktop& desktop = start({ kSample });
    ASSERT_TRUE(desktop.waitForText(kAnalysisWindow));
    auto before = windowRect(desktop.state(), kAnalysisWindow);
    ASSERT_TRUE(before);
    // The bottom right corner, 100 pixels right and 60 down.
    ASSERT_TRUE(desktop.drag(before->right - 2, before->bottom - 2, before->right + 98, before->bottom + 58));
    ASSERT_TRUE(desktop.waitFor([&](const std::string& state) {
        auto now = windowRect(state, kAnalysisWindow);
        return now && now->right == before->right + 100 && now->bottom == before->bottom + 60;
    })) << desktop.state();
    std::string state = desktop.state();
    auto window = windowRect(state, kAnalysisWindow);
    auto text = windowRect(state, "Edit \"Movie: sample.avi\"");
    auto button = windowRect(state, kDataRateButton);
    ASSERT_TRUE(window && text && button);
    // The text control is one pixel wider than the client area (a thick frame
    // of 4 on each side); the button begins on the row below it and reaches
    // one pixel below the client area.
    EXPECT_EQ(text->width(), window->width() - 8 + 1);
    EXPECT_EQ(text->left, window->left + 4);
    EXPECT_EQ(button->top, text->bottom);
    EXPECT_EQ(button->left, text->left);
    EXPECT_EQ(button->bottom, window->bottom - 4 + 1) << state;

    // A caption drag moves it, its size kept.
    auto moved = *window;
    ASSERT_TRUE(desktop.drag(window->centreX(), window->top + 12, window->centreX() + 50, window->top + 42));
    ASSERT_TRUE(desktop.waitFor([&](const std::string& s) {
        auto now = windowRect(s, kAnalysisWindow);
        return now && now->left == moved.left + 50 && now->top == moved.top + 30 && now->width() == moved.width();
    })) << desktop.state();
    closeAndCheck(desktop);
}

TEST_F(DesktopTest, ResizingTheRealWindowResizesTheScreenAndTheFrame)
{
    Desktop& desktop = start({ kSample });
    ASSERT_TRUE(desktop.waitForText(kAnalysisWindow));
    ASSERT_TRUE(desktop.resize(700, 500));
    ASSERT_TRUE(desktop.waitForText("screen 700x500 ")) << desktop.state();
    ASSERT_TRUE(desktop.waitForText("HostFrame \"Movie Analysis\" id=0 rect=0,0,700,500")) << desktop.state();
    // The analysis window keeps its place inside the frame, under its menu bar.
    EXPECT_NE(desktop.state().find(kAnalysisWindow + " id=1 rect=11,62,411,402"), std::string::npos) << desktop.state();
    closeAndCheck(desktop);
}

// A report longer than its text control: the scroll bar's arrow, its thumb and
// the wheel each show another part of it, and the way back shows the first.
TEST_F(DesktopTest, TheReportScrollsWithItsScrollBarAndTheWheel)
{
    Desktop& desktop = start({ kSample });
    ASSERT_TRUE(desktop.waitForText(kAnalysisWindow));
    auto window = windowRect(desktop.state(), kAnalysisWindow);
    ASSERT_TRUE(window);
    // 200 pixels shorter, from the bottom border.
    ASSERT_TRUE(desktop.drag(window->centreX(), window->bottom - 2, window->centreX(), window->bottom - 202));
    ASSERT_TRUE(desktop.waitFor([&](const std::string& state) {
        auto now = windowRect(state, kAnalysisWindow);
        return now && now->bottom == window->bottom - 200;
    })) << desktop.state();
    auto text = windowRect(desktop.state(), "Edit \"Movie: sample.avi\"");
    ASSERT_TRUE(text);
    // The picture once it has changed from `before` and stays as it is.
    auto settled = [&](const std::string& before, const std::string& after) {
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (!desktop.screenshot(scratch_ / after) || !desktop.screenshot(scratch_ / "again.png"))
                return false;
            if (xsession::differingPixels(scratch_ / before, scratch_ / after) > 0
                && xsession::differingPixels(scratch_ / after, scratch_ / "again.png") == 0)
                return true;
        }
        return false;
    };
    // The resized window's picture, once the server shows it all.
    auto steady = [&](const std::string& png) {
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (!desktop.screenshot(scratch_ / png) || !desktop.screenshot(scratch_ / "again.png"))
                return false;
            if (xsession::differingPixels(scratch_ / png, scratch_ / "again.png") == 0)
                return true;
        }
        return false;
    };
    // The picture once it is `wanted` again: the wheel's notches may come
    // in over several rounds on a loaded machine, with pauses between.
    auto becomes = [&](const std::string& wanted, const std::string& png) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!desktop.screenshot(scratch_ / png))
                return false;
            if (xsession::differingPixels(scratch_ / wanted, scratch_ / png) == 0)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(steady("top.png"));
    int barX = text->right - 9;
    ASSERT_TRUE(desktop.click(barX, text->bottom - 8)); // the down arrow
    EXPECT_TRUE(settled("top.png", "line.png"));
    ASSERT_TRUE(desktop.drag(barX, text->top + 20, barX, text->bottom - 20)); // the thumb, to the end
    EXPECT_TRUE(settled("line.png", "end.png"));
    ASSERT_TRUE(desktop.wheel(text->centreX(), text->centreY(), 10)); // up, far enough for the top
    EXPECT_TRUE(becomes("top.png", "back.png"));
    closeAndCheck(desktop);
}

// The graph dialog's keys: Esc is its cancel command, Space presses the
// focused "Done", Enter the default button.
class DesktopDialogKeyTest : public DesktopTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(DesktopDialogKeyTest, AKeyEndsTheGraphDialog)
{
    Desktop& desktop = start({ kSample });
    ASSERT_TRUE(desktop.waitForText(kDataRateButton));
    auto button = windowRect(desktop.state(), kDataRateButton);
    ASSERT_TRUE(button);
    ASSERT_TRUE(desktop.click(button->centreX(), button->centreY()));
    ASSERT_TRUE(desktop.waitForText(kGraphDialog));
    ASSERT_TRUE(desktop.key(GetParam()));
    ASSERT_TRUE(desktop.waitForNoText(kGraphDialog)) << desktop.state();
    closeAndCheck(desktop);
}

INSTANTIATE_TEST_SUITE_P(Keys, DesktopDialogKeyTest, ::testing::Values("Escape", "space", "Return"));

TEST_F(DesktopTest, AltKTogglesTheKeyframesAndTheGraphChanges)
{
    Desktop& desktop = start({ kSample });
    ASSERT_TRUE(desktop.waitForText(kDataRateButton));
    auto button = windowRect(desktop.state(), kDataRateButton);
    ASSERT_TRUE(button);
    ASSERT_TRUE(desktop.click(button->centreX(), button->centreY()));
    ASSERT_TRUE(desktop.waitForText(kGraphDialog));
    ASSERT_TRUE(desktop.screenshot(scratch_ / "without.png"));
    // The picture changes once the key has gone through; it is looked at
    // until it does.
    auto changedFrom = [&](const char* before, const char* after) {
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (!desktop.screenshot(scratch_ / after))
                return false;
            if (xsession::differingPixels(scratch_ / before, scratch_ / after) > 0)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(desktop.key("alt+k"));
    EXPECT_TRUE(changedFrom("without.png", "with.png"));
    ASSERT_TRUE(desktop.key("alt+k"));
    EXPECT_TRUE(changedFrom("with.png", "without-again.png"));
    ASSERT_TRUE(desktop.key("alt+k"));
    EXPECT_TRUE(changedFrom("without-again.png", "with-again.png"));
    // The first press also took the focus to the check box, so the pictures
    // with the same focus are compared.
    EXPECT_EQ(xsession::differingPixels(scratch_ / "with.png", scratch_ / "with-again.png"), 0);
    closeAndCheck(desktop);
}

// The frame's menu bar by the keyboard: Alt+F opens File, Esc goes back to the
// bar and Esc again leaves it.
TEST_F(DesktopTest, AltFOpensTheFileMenu)
{
    Desktop& desktop = start({ kSample });
    ASSERT_TRUE(desktop.waitForText(kAnalysisWindow));
    ASSERT_TRUE(desktop.key("alt+f"));
    ASSERT_TRUE(desktop.waitForText("PopupMenu \"&File\"")) << desktop.state();
    ASSERT_TRUE(desktop.key("Escape"));
    ASSERT_TRUE(desktop.waitForNoText("PopupMenu")) << desktop.state();
    ASSERT_TRUE(desktop.key("Escape"));
    closeAndCheck(desktop);
}

// A click on File in the bar, then on Close in its pop-up, closes the
// analysis window through the plug-in.
TEST_F(DesktopTest, FileCloseClosesTheActiveAnalysisWindow)
{
    Desktop& desktop = start({ kSample });
    ASSERT_TRUE(desktop.waitForText(kAnalysisWindow));
    // "File" at the left of the bar, under the frame's caption.
    ASSERT_TRUE(desktop.click(16, 4 + 19 + 9));
    ASSERT_TRUE(desktop.waitForText("PopupMenu \"&File\"")) << desktop.state();
    auto file = windowRect(desktop.state(), "PopupMenu \"&File\"");
    ASSERT_TRUE(file);
    // Open Movie, the plug-in's entry, a separator, Save, Print, the window's
    // Data Rate..., then Close.
    ASSERT_TRUE(desktop.click(file->left + 30, file->top + 1 + 5 * 18 + 8 + 9));
    ASSERT_TRUE(desktop.waitForNoText(kAnalysisWindow)) << desktop.state();
    EXPECT_EQ(desktop.state().find("PopupMenu"), std::string::npos) << desktop.state();
    closeAndCheck(desktop);
}

// Alt+Space opens the graph dialog's system menu; its Close ends the dialog.
TEST_F(DesktopTest, TheSystemMenusCloseEndsTheGraphDialog)
{
    Desktop& desktop = start({ kSample });
    ASSERT_TRUE(desktop.waitForText(kDataRateButton));
    auto button = windowRect(desktop.state(), kDataRateButton);
    ASSERT_TRUE(button);
    ASSERT_TRUE(desktop.click(button->centreX(), button->centreY()));
    ASSERT_TRUE(desktop.waitForText(kGraphDialog));
    ASSERT_TRUE(desktop.key("alt+space"));
    ASSERT_TRUE(desktop.waitForText("PopupMenu \"System\"")) << desktop.state();
    ASSERT_TRUE(desktop.key("c"));
    ASSERT_TRUE(desktop.waitForNoText(kGraphDialog)) << desktop.state();
    EXPECT_NE(desktop.state().find(kAnalysisWindow), std::string::npos);
    closeAndCheck(desktop);
}

// Ctrl+W and a double click on the system-menu box close the analysis window
// the person works in, through the plug-in; the other one stays.
enum class CloseWay { CtrlW, SystemMenuBox };

class DesktopCloseOneTest : public DesktopTest, public ::testing::WithParamInterface<CloseWay> { };

TEST_P(DesktopCloseOneTest, TheActiveAnalysisWindowCloses)
{
    Desktop& desktop = start({ kSample, kSample });
    auto count = [](const std::string& state) {
        int n = 0;
        for (std::size_t at = state.find("ZLAnalyze"); at != std::string::npos; at = state.find("ZLAnalyze", at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(desktop.waitFor([&](const std::string& state) { return count(state) == 2; })) << desktop.state();
    auto top = windowRect(desktop.state(), kAnalysisWindow);
    ASSERT_TRUE(top);
    if (GetParam() == CloseWay::CtrlW) {
        ASSERT_TRUE(desktop.click(top->centreX(), top->top + 12));
        ASSERT_TRUE(desktop.key("ctrl+w"));
    } else {
        ASSERT_TRUE(desktop.doubleClick(top->left + 12, top->top + 12));
    }
    ASSERT_TRUE(desktop.waitFor([&](const std::string& state) { return count(state) == 1; })) << desktop.state();
    closeAndCheck(desktop);
}

INSTANTIATE_TEST_SUITE_P(Ways, DesktopCloseOneTest, ::testing::Values(CloseWay::CtrlW, CloseWay::SystemMenuBox),
                         [](const ::testing::TestParamInfo<CloseWay>& way) {
                             return way.param == CloseWay::CtrlW ? std::string("CtrlW") : std::string("SystemMenuBox");
                         });

// Closing the real window ends the program through the plug-in whatever is
// open, and nothing stays allocated.
struct CloseCase {
    const char* name;
    bool movie;
    bool graphDialog;
};

// GoogleTest would print the case's bytes, padding included.
void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.name;
}

class DesktopCloseTest : public DesktopTest, public ::testing::WithParamInterface<CloseCase> { };

TEST_P(DesktopCloseTest, ClosingTheRealWindowGivesEverythingBack)
{
    const CloseCase& c = GetParam();
    Desktop& desktop = start(c.movie ? std::vector<std::string> { kSample } : std::vector<std::string> {});
    ASSERT_TRUE(desktop.waitForText("HostFrame \"Movie Analysis\""));
    if (c.movie)
        ASSERT_TRUE(desktop.waitForText(kDataRateButton));
    else
        EXPECT_EQ(desktop.state().find("ZLAnalyze"), std::string::npos);
    if (c.graphDialog) {
        auto button = windowRect(desktop.state(), kDataRateButton);
        ASSERT_TRUE(button);
        ASSERT_TRUE(desktop.click(button->centreX(), button->centreY()));
        ASSERT_TRUE(desktop.waitForText(kGraphDialog)) << desktop.errors();
    }
    ASSERT_NE(desktop.window(), 0u);
    closeAndCheck(desktop);
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopCloseTest,
                         ::testing::Values(CloseCase { "EmptyFrame", false, false },
                                           CloseCase { "AnalysisWindow", true, false },
                                           CloseCase { "GraphDialogOpen", true, true }),
                         [](const ::testing::TestParamInfo<CloseCase>& param) { return param.param.name; });

} // namespace

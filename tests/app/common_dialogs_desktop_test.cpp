// The system's own dialogs in the desktop program under a real X server: the
// open dialog reached with Ctrl+O and a typed path, the graph dialog's Print...
// through the print dialog to a PDF, and Cancel in "Printing" while the bands
// print. Without Xvfb, xdotool or ImageMagick the tests are skipped.

#include "tests/support/cli_runner.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/x_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using xsession::Desktop;
using xsession::windowRect;

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
const std::string kDataDir = MA_TEST_DATA_DIR;
const std::string kSample = kDataDir + "/sample.avi";
const std::string kDataRateButton = "Button \"Data Rate...\"";
const std::string kGraphDialog = "#32770 \"Data Rate Graph for sample.avi\"";
const std::string kPrintButton = "Button \"&Print...\"";
const std::string kPrintDialog = "#32770 \"Print\" ";
const std::string kPrintingDialog = "#32770 \"Printing\"";

class CommonDialogsDesktopTest : public xsession::DesktopFixture {
protected:
    CommonDialogsDesktopTest()
        : DesktopFixture(kScreenWidth + 40, kScreenHeight + 40)
    {
    }

    Desktop& start(const std::vector<std::string>& environment = {})
    {
        return launch({ "--size", std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight), "--scale", "1",
                        kSample },
                      environment);
    }

    // Data Rate..., then Print... in the graph dialog: the print dialog is up.
    static void openPrintDialog(Desktop& desktop)
    {
        ASSERT_TRUE(desktop.waitForText(kDataRateButton));
        ASSERT_TRUE(clickOn(desktop, kDataRateButton));
        ASSERT_TRUE(desktop.waitForText(kGraphDialog)) << desktop.state();
        ASSERT_TRUE(clickOn(desktop, kPrintButton));
        ASSERT_TRUE(desktop.waitForText(kPrintDialog)) << desktop.state();
    }
};

TEST_F(CommonDialogsDesktopTest, CtrlOWithATypedPathAnalysesTheMovie)
{
    Desktop& desktop = start();
    ASSERT_TRUE(desktop.waitForText(kDataRateButton));
    ASSERT_TRUE(desktop.pointAt(kScreenWidth - 20, kScreenHeight - 20));
    ASSERT_TRUE(desktop.key("ctrl+o"));
    ASSERT_TRUE(desktop.waitForText("#32770 \"Open Movie\"")) << desktop.state();
    // A folder typed first moves the dialog there and lists its movies.
    ASSERT_TRUE(desktop.type(kDataDir + "/"));
    ASSERT_TRUE(desktop.key("Return"));
    ASSERT_TRUE(desktop.waitForText("Static \"" + kDataDir + "\"")) << desktop.state();
    ASSERT_TRUE(desktop.type("rgb24.avi"));
    ASSERT_TRUE(desktop.key("Return"));
    ASSERT_TRUE(desktop.waitForText("ZLAnalyze \"Analysis of rgb24.avi\"")) << desktop.state();
    EXPECT_EQ(desktop.state().find("\"Open Movie\""), std::string::npos);
    closeAndCheck(desktop);
}

TEST_F(CommonDialogsDesktopTest, PrintWritesAPdfWithTheGraphTitle)
{
    if (xsession::runTool({ "pdftotext", "-v" }, "").status != 0)
        GTEST_SKIP() << "no pdftotext";
    Desktop& desktop = start();
    openPrintDialog(desktop);
    std::string pdf = scratch_ / "graph.pdf";
    ASSERT_TRUE(desktop.type(pdf));
    ASSERT_TRUE(desktop.key("Return"));
    ASSERT_TRUE(desktop.waitForNoText(kPrintDialog)) << desktop.state();
    ASSERT_TRUE(desktop.waitFor([&](const std::string&) { return std::filesystem::exists(pdf); }));
    ASSERT_TRUE(desktop.waitForNoText(kPrintingDialog)) << desktop.state();
    xsession::ToolRun text = xsession::runTool({ "pdftotext", pdf, "-" }, "");
    // The title is the movie's path as given, as long as the checkout's; its
    // start is printed whatever the length (a longer one starts at the left
    // margin and its end is clipped).
    EXPECT_NE(text.out.find("Data Rate Graph for " + kSample.substr(0, 20)), std::string::npos) << text.out;
    EXPECT_NE(desktop.state().find(kGraphDialog), std::string::npos);
    closeAndCheck(desktop);
}

TEST_F(CommonDialogsDesktopTest, CancelInPrintingWhileTheBandsPrintLeavesNoFile)
{
    // Each band's look for input pauses, so that the printing lasts seconds.
    Desktop& desktop = start({ "MA_POLL_DELAY_MS=25" });
    openPrintDialog(desktop);
    std::string pdf = scratch_ / "cancelled.pdf";
    ASSERT_TRUE(desktop.type(pdf));
    // Keys reach the window that has the focus when they arrive, so each move
    // of the focus is waited for before typing on.
    ASSERT_TRUE(desktop.key("Tab"));
    ASSERT_TRUE(desktop.waitFor([](const std::string& state) {
        return std::regex_search(state, std::regex("id=1153 rect=[0-9,]+ focus"));
    })) << desktop.state();
    ASSERT_TRUE(desktop.type("1200"));
    ASSERT_TRUE(desktop.key("alt+s"));
    ASSERT_TRUE(desktop.waitForText("#32770 \"Print Setup\"")) << desktop.state();
    ASSERT_TRUE(desktop.key("alt+b"));
    ASSERT_TRUE(desktop.waitFor([](const std::string& state) {
        return std::regex_search(state, std::regex("id=1120 rect=[0-9,]+ focus"));
    })) << desktop.state();
    ASSERT_TRUE(desktop.type("64"));
    ASSERT_TRUE(desktop.key("Return"));
    ASSERT_TRUE(desktop.waitForNoText("#32770 \"Print Setup\"")) << desktop.state();
    ASSERT_TRUE(desktop.key("Return"));
    ASSERT_TRUE(desktop.waitForText(kPrintingDialog)) << desktop.state();
    // The progress line moves as the bands go out.
    std::regex moved("Static \" *[1-9][0-9]*% done\"");
    ASSERT_TRUE(desktop.waitFor([&](const std::string& state) { return std::regex_search(state, moved); }))
        << desktop.state();
    ASSERT_TRUE(clickOn(desktop, "Button \"Cancel\""));
    ASSERT_TRUE(desktop.waitForNoText(kPrintingDialog)) << desktop.state();
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_NE(desktop.state().find(kGraphDialog), std::string::npos);
    closeAndCheck(desktop);
}

} // namespace

// The controls used live in the desktop program under a real X server: the
// report's text copied to the desktop's clipboard, Tab and a mnemonic in the
// graph dialog, and a push button released off itself.

#include "tests/support/cli_runner.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using xsession::Desktop;
using xsession::windowRect;

// The size of the program's screen; the X server's own is 40 pixels larger each way, 680 by 520.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
const std::string kSample = std::string(MA_TEST_DATA_DIR) + "/sample.avi";
// The text control is found by the first line of its report.
const std::string kReport = "Edit \"Movie: sample.avi\"";
const std::string kDataRateButton = "Button \"Data Rate...\"";
const std::string kGraphDialog = "#32770 \"Data Rate Graph for sample.avi\"";

// The file's bytes as they are, line ends included. A file that can't be opened gives an empty
// string, so callers check for that.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The line of the window tree that holds `key`.
std::string lineOf(const std::string& tree, const std::string& key)
{
    // The first matching line wins; with no match the result is empty, which hasFocus() takes as
    // no focus.
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(key) != std::string::npos)
            return line;
    }
    return "";
}

bool hasFocus(const std::string& tree, const std::string& key)
{
    std::string line = lineOf(tree, key);
    // The focused window's line ends in " focus", six characters. The size is checked first, since
    // size() - 6 would wrap round on a shorter line.
    return line.size() >= 6 && line.compare(line.size() - 6, 6, " focus") == 0;
}

class DesktopControlsTest : public xsession::DesktopFixture {
protected:
    DesktopControlsTest()
        : DesktopFixture(kScreenWidth + 40, kScreenHeight + 40)
    {
    }

    void SetUp() override
    {
        DesktopFixture::SetUp();
        // A skip in the base class returns only from its own SetUp, so without this check the
        // program would be launched all the same.
        if (IsSkipped())
            return;
        Desktop& desktop = launch({ "--size", std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight), kSample });
        // Once the button is there, the tests can take its rectangle from the state straight away.
        ASSERT_TRUE(desktop.waitForText(kDataRateButton)) << desktop.errors();
    }

    // Hides the base class's version, which takes the desktop. It needs desktop_ to be set, as it
    // is after SetUp.
    void closeAndCheck() { DesktopFixture::closeAndCheck(*desktop_); }

    // The desktop clipboard's text once it is `wanted`, or as it last was.
    std::string clipboardOnceItIs(const std::string& wanted)
    {
        return xsession::selectionOnce(server_->display(), "clipboard",
                                       [&](const std::string& text) { return text == wanted; });
    }
};

TEST_F(DesktopControlsTest, TheReportScrolledAndCopiedIsOnTheDesktopsClipboard)
{
    // Only this test reads the clipboard, so only this one is skipped without xclip.
    if (xsession::runTool({ "xclip", "-version" }, server_->display()).status != 0)
        GTEST_SKIP() << "xclip is not installed";
    auto text = windowRect(desktop_->state(), kReport);
    ASSERT_TRUE(text);
    // The click gives the text control the focus that the keys below depend on.
    ASSERT_TRUE(desktop_->click(text->centreX(), text->top + 5));
    ASSERT_TRUE(desktop_->waitFor([](const std::string& s) { return hasFocus(s, kReport); })) << desktop_->state();
    // The end and back scroll the text; the first line, then all of it.
    ASSERT_TRUE(desktop_->key("ctrl+End"));
    // The caret has to be back at the start, or Shift+End would select from the last line instead
    // of the first.
    ASSERT_TRUE(desktop_->key("ctrl+Home"));
    ASSERT_TRUE(desktop_->key("shift+End"));
    // Ctrl+Insert copies here and Ctrl+C further down, so both keys are covered.
    ASSERT_TRUE(desktop_->key("ctrl+Insert"));
    EXPECT_EQ(clipboardOnceItIs("Movie: sample.avi"), "Movie: sample.avi");
    // Scrolled down again before everything is selected: the copy must hold the whole report, not
    // just the lines in view.
    ASSERT_TRUE(desktop_->wheel(text->centreX(), text->centreY(), -3));
    ASSERT_TRUE(desktop_->key("ctrl+a"));
    ASSERT_TRUE(desktop_->key("ctrl+c"));
    std::string report = fileText(std::string(MA_TEST_DATA_DIR) + "/sample.report.txt");
    // An unreadable file would otherwise turn the comparison into one with empty text.
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(clipboardOnceItIs(report), report);
    closeAndCheck();
}

TEST_F(DesktopControlsTest, TabShiftTabAndAMnemonicInTheGraphDialog)
{
    auto button = windowRect(desktop_->state(), kDataRateButton);
    ASSERT_TRUE(button);
    ASSERT_TRUE(desktop_->click(button->centreX(), button->centreY()));
    ASSERT_TRUE(desktop_->waitForText(kGraphDialog)) << desktop_->state();
    const std::string done = "Button \"&Done\"";
    const std::string print = "Button \"&Print...\"";
    // The dialog opens with the focus on "Done". Waiting for it gives Tab a known starting point.
    ASSERT_TRUE(desktop_->waitFor([&](const std::string& s) { return hasFocus(s, done); })) << desktop_->state();
    ASSERT_TRUE(desktop_->key("Tab"));
    EXPECT_TRUE(desktop_->waitFor([&](const std::string& s) { return hasFocus(s, print); })) << desktop_->state();
    ASSERT_TRUE(desktop_->key("shift+Tab"));
    EXPECT_TRUE(desktop_->waitFor([&](const std::string& s) { return hasFocus(s, done); })) << desktop_->state();
    // Alt and the underlined letter press "&Done".
    ASSERT_TRUE(desktop_->key("alt+d"));
    ASSERT_TRUE(desktop_->waitForNoText(kGraphDialog)) << desktop_->state();
    closeAndCheck();
}

TEST_F(DesktopControlsTest, AButtonReleasedOffItselfDoesNotClick)
{
    auto button = windowRect(desktop_->state(), kDataRateButton);
    ASSERT_TRUE(button);
    std::string window = std::to_string(desktop_->window());
    // Press, move and release go out as separate calls, so that the state and the picture can be
    // looked at while the button is held. The arguments are taken by value because the program's
    // name is put in front of them.
    auto xdotool = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        return xsession::runTool(arguments, server_->display()).status == 0;
    };
    // The picture once it stays as it is.
    auto settled = [&](const std::string& png) {
        // Two pictures in a row without a differing pixel count as settled, and the first stays
        // under the given name. It gives up after 40 pairs, or at once if a picture can't be
        // taken.
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (!desktop_->screenshot(scratch_ / png) || !desktop_->screenshot(scratch_ / "again.png"))
                return false;
            if (xsession::differingPixels(scratch_ / png, scratch_ / "again.png") == 0)
                return true;
        }
        return false;
    };
    // The press carries no position of its own, so the pointer must be on the button first.
    ASSERT_TRUE(desktop_->pointAt(button->centreX(), button->centreY()));
    ASSERT_TRUE(xdotool({ "mousedown", "1" }));
    // It takes the focus as it goes down, and looks pushed while the pointer
    // is on it.
    ASSERT_TRUE(desktop_->waitFor([](const std::string& s) { return hasFocus(s, kDataRateButton); }))
        << desktop_->state();
    // Taken after the focus has arrived, so that the change of focus can't account for the
    // difference from off.png.
    ASSERT_TRUE(settled("held.png"));
    // Straight up to 40 pixels above the button's top edge, with the mouse button still down.
    ASSERT_TRUE(xdotool({ "mousemove", "--sync", "--window", window, std::to_string(button->centreX()),
                          std::to_string(button->top - 40) }));
    // Waits until the program itself reports the new position; only then is a picture of the
    // released look worth taking.
    ASSERT_TRUE(desktop_->waitForText("pointer " + std::to_string(button->centreX()) + ","
                                      + std::to_string(button->top - 40)));
    ASSERT_TRUE(settled("off.png"));
    // Shows that the pushed look was really drawn, without which the equal pictures at the end
    // would prove little.
    EXPECT_GT(xsession::differingPixels(scratch_ / "held.png", scratch_ / "off.png"), 0);
    ASSERT_TRUE(xdotool({ "mouseup", "1" }));
    // No dialog follows the release, and the button looks as when it was off.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Something that must not happen can't be waited for, hence the fixed pause and then a single
    // look.
    EXPECT_EQ(desktop_->state().find(kGraphDialog), std::string::npos) << desktop_->state();
    ASSERT_TRUE(settled("released.png"));
    // Focus and pointer are the same in both pictures, so any difference would come from the
    // release.
    EXPECT_EQ(xsession::differingPixels(scratch_ / "off.png", scratch_ / "released.png"), 0);
    // Released where it went down, it clicks.
    ASSERT_TRUE(desktop_->drag(button->centreX(), button->centreY(), button->centreX() + 5, button->centreY()));
    ASSERT_TRUE(desktop_->waitForText(kGraphDialog)) << desktop_->state();
    ASSERT_TRUE(desktop_->key("Escape"));
    ASSERT_TRUE(desktop_->waitForNoText(kGraphDialog)) << desktop_->state();
    closeAndCheck();
}

} // namespace

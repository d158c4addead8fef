// Files dropped on the desktop program under a real X server, through an XDND
// source of the test's own, and the results the graph dialog ends with, as the
// program's window tree reports the last modal result.

#include "tests/support/cli_runner.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/x_session.h"
#include "tests/support/xdnd_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using xsession::Desktop;
using xsession::windowRect;

// Tests dropping files and ending the graph dialog as two parameterized groups over one fixture.
// The drop group copies the sample into the scratch folder under each case's names, starts the
// program without a movie, drops the copies and waits for one analysis window per file. The result
// group starts with the sample loaded, opens the graph dialog, ends it in the way the case names
// and reads the result. Both groups take their evidence from the text of state().
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
const std::string kSample = std::string(MA_TEST_DATA_DIR) + "/sample.avi";
const std::string kFrame = "HostFrame \"Movie Analysis\"";
const std::string kDataRateButton = "Button \"Data Rate...\"";
const std::string kGraphDialog = "#32770 \"Data Rate Graph for sample.avi\"";
const std::string kDoneButton = "Button \"&Done\"";

int countOf(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search goes on one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class DesktopDropTest : public xsession::DesktopFixture {
protected:
    DesktopDropTest()
        : DesktopFixture(kScreenWidth + 40, kScreenHeight + 40)
    {
    }

    // An empty list starts the program with its frame alone, which the drop test needs.
    Desktop& start(const std::vector<std::string>& movies)
    {
        std::vector<std::string> arguments { "--size", std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) };
        arguments.insert(arguments.end(), movies.begin(), movies.end());
        return launch(arguments);
    }

    void closeAndCheck(Desktop& desktop)
    {
        DesktopFixture::closeAndCheck(desktop);
        // Empty counts would mean that none were taken at the start, so they fail the test even if
        // the base check had no complaint.
        EXPECT_FALSE(desktop.countsAtStart().empty());
    }
};

// Names as they are dropped: the URI encodes what is not plain, and the
// program must decode it to open the file.
struct DropCase {
    // This becomes part of the test's name, so it may hold only letters, digits and underscores,
    // unlike the file names below.
    const char* name;
    std::vector<const char*> files; // copies of the sample in the scratch folder
};

// GoogleTest finds this by argument type and uses it in its messages; without it a case would be
// printed as raw bytes.
void PrintTo(const DropCase& c, std::ostream* out)
{
    *out << c.name;
}

class DesktopDropFilesTest : public DesktopDropTest, public ::testing::WithParamInterface<DropCase> { };

TEST_P(DesktopDropFilesTest, DroppedFilesOpenOnTheEmptyFrame)
{
    const DropCase& c = GetParam();
    std::vector<fs::path> files;
    for (const char* name : c.files) {
        files.push_back(scratch_ / name);
        // copy_file throws when the target exists, so the names within one case must differ.
        fs::copy_file(kSample, files.back());
    }
    Desktop& desktop = start({});
    ASSERT_TRUE(desktop.waitForText(kFrame)) << desktop.errors();
    ASSERT_NE(desktop.window(), 0u);
    // No analysis window is open yet, so those found later come from the drop.
    EXPECT_EQ(desktop.state().find("ZLAnalyze"), std::string::npos);
    // The source returns its error as text, and an empty string means that the drop went through.
    EXPECT_EQ(xsession::dropFiles(server_->display(), desktop.window(), files), "");
    ASSERT_TRUE(desktop.waitFor([&](const std::string& state) {
        // Every name must have its window, in whatever order the files open.
        for (const char* name : c.files) {
            if (state.find("ZLAnalyze \"Analysis of " + std::string(name) + "\"") == std::string::npos)
                return false;
        }
        return true;
    })) << desktop.state()
        << desktop.errors();
    // The wait is content once the expected windows are there; the exact count also catches a file
    // opened twice.
    EXPECT_EQ(countOf(desktop.state(), "ZLAnalyze"), static_cast<int>(c.files.size())) << desktop.state();
    closeAndCheck(desktop);
}

// In a URI a space is written %20 and a percent sign %25, so "my 100% movie.avi" travels as
// "my%20100%25%20movie.avi". The window title must show the plain name again.
INSTANTIATE_TEST_SUITE_P(Cases, DesktopDropFilesTest,
                         ::testing::Values(DropCase { "OneMovie", { "sample.avi" } },
                                           DropCase { "NameWithSpaceAndPercent", { "my 100% movie.avi" } },
                                           DropCase { "TwoMovies", { "first.avi", "second.avi" } }),
                         [](const ::testing::TestParamInfo<DropCase>& param) { return param.param.name; });

// The graph dialog ends with 1 after "Done" and 0 after Esc or its
// system-menu box's Close.
enum class EndWay { Done, Escape, SystemMenuBox };

struct EndCase {
    const char* name;
    EndWay way;
    // Escape and the system-menu box share the result 0, so only the Done case expects a different
    // number.
    int result;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

class DesktopDialogResultTest : public DesktopDropTest, public ::testing::WithParamInterface<EndCase> { };

TEST_P(DesktopDialogResultTest, TheGraphDialogEndsWithItsResult)
{
    const EndCase& c = GetParam();
    Desktop& desktop = start({ kSample });
    ASSERT_TRUE(desktop.waitForText(kDataRateButton)) << desktop.errors();
    // Before a dialog has ended the tree reports -1, a value no case expects, so a result left
    // unchanged cannot pass. The blanks around the number keep 1 from matching the start of 10.
    EXPECT_NE(desktop.state().find(" dialog result -1 "), std::string::npos) << desktop.state();
    auto button = windowRect(desktop.state(), kDataRateButton);
    ASSERT_TRUE(button);
    ASSERT_TRUE(desktop.click(button->centreX(), button->centreY()));
    ASSERT_TRUE(desktop.waitForText(kGraphDialog)) << desktop.state();
    // Both rectangles are read while the dialog is open, since its windows leave the tree when it
    // closes.
    auto dialog = windowRect(desktop.state(), kGraphDialog);
    auto done = windowRect(desktop.state(), kDoneButton);
    ASSERT_TRUE(dialog && done);
    switch (c.way) {
    case EndWay::Done:
        ASSERT_TRUE(desktop.click(done->centreX(), done->centreY()));
        break;
    case EndWay::Escape:
        ASSERT_TRUE(desktop.key("Escape"));
        break;
    case EndWay::SystemMenuBox:
        // The point 12 pixels in from the dialog's top left corner lies on the system-menu box,
        // where a double click closes the dialog.
        ASSERT_TRUE(desktop.doubleClick(dialog->left + 12, dialog->top + 12));
        break;
    }
    // The result is read only after the dialog has gone.
    ASSERT_TRUE(desktop.waitForNoText(kGraphDialog)) << desktop.state();
    EXPECT_NE(desktop.state().find(" dialog result " + std::to_string(c.result) + " "), std::string::npos)
        << desktop.state();
    closeAndCheck(desktop);
}

INSTANTIATE_TEST_SUITE_P(Ways, DesktopDialogResultTest,
                         ::testing::Values(EndCase { "Done", EndWay::Done, 1 }, EndCase { "Escape", EndWay::Escape, 0 },
                                           EndCase { "SystemMenuBox", EndWay::SystemMenuBox, 0 }),
                         [](const ::testing::TestParamInfo<EndCase>& param) { return param.param.name; });

} // namespace

/*
 * Drives the host's save command for an analysis window from the file dialog to the bytes on disk,
 * and checks the helper that turns the hashes of a filter list into NULs. The fixture analyses a
 * sample movie, makes a scratch folder and installs a scripted dialog; save() then queues names
 * and sends the command. Results are read from what the dialog recorded, the alerts gathered by
 * the inherited responder_, the folder, and a census compared before and after. The dialog
 * responder and the write limit outlive a test object, so teardown resets both.
 */
#include "plugin/window/save_analysis.h"

#include "host/testing.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/user/window.h"
#include "plugin/module/resource_ids.h"
#include "plugin/window/entry_points.h"
#include "tests/plugin/window/analysis_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace analysis_test;
namespace fs = std::filesystem;

// ---- Filter lists ------------------------------------------------------------

TEST(FilterSeparatorsToNul, EveryHashOfTheStringBecomesANul)
{
    struct Case {
        std::string text; // with its terminator and whatever lies behind it
        std::string expected;
    };
    using namespace std::string_literals;
    // The s suffix keeps the NULs written inside the literals; without it each string would end at
    // its first one. Each hash gives one NUL, so "a###b" keeps its length and gains three in a
    // row.
    const Case cases[] = {
        { "Text file#*.txt##\0"s, "Text file\0*.txt\0\0\0"s },
        { "a###b\0"s, "a\0\0\0b\0"s },
        { "#\0"s, "\0\0"s },
        { "no separators\0"s, "no separators\0"s },
        { "\0"s, "\0"s },
        // The walk stops at the string's own terminator.
        { "a#b\0#c#\0"s, "a\0b\0#c#\0"s },
    };
    for (const Case& c : cases) {
        std::string buffer = c.text;
        FilterSeparatorsToNul(buffer.data());
        EXPECT_EQ(buffer, c.expected);
    }
}

// ---- Saving ------------------------------------------------------------------

// Answers the save dialog with names the test gives and keeps what the
// dialog showed.
class SaveDialogAnswers final : public platform::FileDialogResponder {
public:
    explicit SaveDialogAnswers(HWND owner)
        : owner_(owner)
    {
    }

    std::optional<std::string> chooseSaveName(
        const std::string& title, const std::vector<platform::FileFilter>& filters, const std::string& extension) override
    {
        titles.push_back(title);
        lastFilters = filters;
        lastExtension = extension;
        // Sampled while the dialog is up, because the owner is enabled again once the command
        // returns.
        ownerWasEnabled = IsWindowEnabled(owner_) != FALSE;
        // An empty queue also ends the round after a refused overwrite, when the dialog comes up
        // again.
        if (names.empty())
            return std::nullopt;
        std::optional<std::string> name = names.front();
        names.pop_front();
        return name;
    }

    bool confirmOverwrite(const std::string& path) override
    {
        overwriteAsked.push_back(path);
        return replace;
    }

    std::deque<std::optional<std::string>> names; // none left: Cancel
    bool replace = true;
    std::vector<std::string> titles;
    std::vector<platform::FileFilter> lastFilters;
    std::string lastExtension;
    // Starts as true, so a test that expects a disabled owner fails when the dialog was never
    // shown.
    bool ownerWasEnabled = true;
    std::vector<std::string> overwriteAsked;

private:
    HWND owner_;
};

std::string contents(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, so its absence has to be checked with
    // fs::exists.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class SaveAnalysisTest : public AnalysisTest {
protected:
    void SetUp() override
    {
        AnalysisTest::SetUp();
        // A failed ASSERT in the base leaves only the base's SetUp; without this check the setup
        // would go on with a half-made fixture.
        if (HasFatalFailure())
            return;
        // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
        char pattern[] = "/tmp/save_analysis_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        answers_ = std::make_shared<SaveDialogAnswers>(frame_);
        previous_ = platform::setFileDialogResponder(answers_);
        window_ = analyse(dataFile("sample.avi"));
        ASSERT_NE(window_, 0);
        report_ = windowText(GetDlgItem(window_, IDC_ANALYSIS_TEXT));
        ASSERT_FALSE(report_.empty());
    }

    void TearDown() override
    {
        platform::setFileDialogResponder(previous_);
        host::testing::limitFileWrites(std::nullopt);
        // The error_code overloads report failure without throwing, so the base teardown still
        // runs when the folder cannot be removed.
        std::error_code error;
        fs::permissions(folder_, fs::perms::owner_all, error);
        fs::remove_all(folder_, error);
        AnalysisTest::TearDown();
    }

    // The host's save command for the window, answered with the names given.
    void save(std::deque<std::optional<std::string>> names)
    {
        // The queue is replaced on each call, while titles and overwriteAsked add up over all
        // saves of a test.
        answers_->names = std::move(names);
        HostMessage command { HOST_MSG_COMMAND, HOST_CMD_SAVE };
        // The command is expected to answer 0 for cancelled and failed saves too; a failure shows
        // in the alerts.
        EXPECT_EQ(XMESSAGE(window_, &command), 0);
    }

    // Built with a count, since appending the literal "\0" would stop at its first character and
    // add nothing.
    std::string withNul(const std::string& text) { return text + std::string(1, '\0'); }

    fs::path folder_;
    std::shared_ptr<SaveDialogAnswers> answers_;
    std::shared_ptr<platform::FileDialogResponder> previous_;
    HWND window_ = 0;
    std::string report_;
};

TEST_F(SaveAnalysisTest, TheDialogAsksWithThePluginsTitleFilterAndExtension)
{
    save({});
    EXPECT_EQ(answers_->titles, std::vector<std::string> { "Save Analysis" });
    EXPECT_EQ(answers_->lastFilters, (std::vector<platform::FileFilter> { { "Text file", "*.txt" } }));
    EXPECT_EQ(answers_->lastExtension, "txt");
    EXPECT_FALSE(answers_->ownerWasEnabled) << "the frame window owns the dialog";
    EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(SaveAnalysisTest, TheFileHoldsTheReportAndItsTerminatingZero)
{
    fs::path path = folder_ / "analysis.txt";
    save({ path.string() });
    EXPECT_EQ(contents(path), withNul(report_));
    EXPECT_TRUE(responder_.alerts.empty());
}

TEST_F(SaveAnalysisTest, ANameWithoutExtensionGetsTxt)
{
    save({ (folder_ / "report").string() });
    EXPECT_FALSE(fs::exists(folder_ / "report"));
    EXPECT_EQ(contents(folder_ / "report.txt"), withNul(report_));
}

TEST_F(SaveAnalysisTest, AnEmptyReportIsOneZeroByte)
{
    SetDlgItemText(window_, IDC_ANALYSIS_TEXT, "");
    save({ (folder_ / "empty.txt").string() });
    EXPECT_EQ(contents(folder_ / "empty.txt"), std::string(1, '\0'));
}

TEST_F(SaveAnalysisTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
    fs::path path = folder_ / "old.txt";
    std::string old(report_.size() * 2, 'o'); // longer than the report: nothing of it may stay
    std::ofstream(path, std::ios::binary) << old;

    answers_->replace = false;
    save({ path.string() }); // refused; then the dialog asks again and is cancelled
    EXPECT_EQ(answers_->overwriteAsked, std::vector<std::string> { path.string() });
    // One title per dialog: the first was answered with the path, the second found the queue
    // empty.
    EXPECT_EQ(answers_->titles.size(), 2u);
    EXPECT_EQ(contents(path), old);

    answers_->replace = true;
    save({ path.string() });
    EXPECT_EQ(answers_->overwriteAsked.size(), 2u);
    EXPECT_EQ(contents(path), withNul(report_));
    EXPECT_TRUE(responder_.alerts.empty());
}

TEST_F(SaveAnalysisTest, CancellingSavesNothingAndSaysNothing)
{
    Census start = census();
    save({});
    EXPECT_TRUE(fs::is_empty(folder_));
    EXPECT_TRUE(responder_.alerts.empty());
    EXPECT_EQ(census(), start);

    // Without anyone to answer, the dialog fails: the same.
    platform::setFileDialogResponder(nullptr);
    // The queue no longer matters here, since answers_ is not installed; TearDown puts the earlier
    // responder back.
    save({});
    EXPECT_TRUE(responder_.alerts.empty());
    EXPECT_EQ(census(), start);
}

TEST_F(SaveAnalysisTest, AFileThatCannotBeMadeIsReported)
{
    Census start = census();
    // A folder of the chosen name: not deleted, not created over.
    fs::path folderNamed = folder_ / "taken.txt";
    fs::create_directory(folderNamed);
    save({ folderNamed.string() });
    EXPECT_EQ(responder_.alerts, (std::vector<Alert> { { "Error saving file.", folderNamed.string() } }));
    EXPECT_TRUE(fs::is_directory(folderNamed));
    EXPECT_EQ(census(), start);
}

TEST_F(SaveAnalysisTest, AFolderWithoutWritePermissionIsReported)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    fs::path locked = folder_ / "locked";
    fs::create_directory(locked);
    // Search permission stays, so fs::exists can still look the path up; only making an entry is
    // denied. The folder remains empty, so teardown can remove it with the rights on its parent.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    fs::path path = locked / "analysis.txt";
    save({ path.string() });
    EXPECT_EQ(responder_.alerts, (std::vector<Alert> { { "Error saving file.", path.string() } }));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SaveAnalysisTest, AFailedWriteIsReportedAndNothingIsLost)
{
    struct Case {
        const char* what;
        std::uint64_t room; // what the disk still takes
        bool closeFails;
    };
    // The whole file needs report_.size() + 1 bytes. Room for report_.size() therefore refuses
    // just the last zero, and UINT64_MAX leaves the close as the only failure.
    const Case cases[] = {
        { "a full disk", 0, false },
        { "a disk that fills up halfway", 100, false },
        { "room for all but the terminating zero", report_.size(), false },
        { "a close that fails", UINT64_MAX, true },
    };
    const std::string old = "the analysis saved before\r\n";
    for (const Case& c : cases) {
        for (bool replacing : { false, true }) {
            SCOPED_TRACE(std::string(c.what) + (replacing ? ", over an old file" : ", as a new file"));
            Census start = census();
            responder_.alerts.clear();
            fs::path path = folder_ / "full.txt";
            fs::remove(path);
            // Written before the limit is set, so the old content is whole whatever the limit
            // covers.
            if (replacing)
                std::ofstream(path, std::ios::binary) << old;
            host::testing::limitFileWrites(c.room);
            if (c.closeFails)
                host::testing::failNextFileClose();
            save({ path.string() });
            host::testing::limitFileWrites(std::nullopt);
            EXPECT_EQ(responder_.alerts, (std::vector<Alert> { { "Error saving file.", path.string() } }));
            EXPECT_EQ(census(), start) << "the file is closed and the buffer freed all the same";
            if (replacing)
                EXPECT_EQ(contents(path), old) << "the old file stands byte for byte";
            else
                EXPECT_FALSE(fs::exists(path)) << "no cut-off report under the chosen name";
            // The listing counts every entry: 1 is the old file itself, 0 an empty folder.
            EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), replacing ? 1 : 0)
                << "no temporary is left beside it";
        }
    }
}

TEST_F(SaveAnalysisTest, WithoutATextBufferTheFileStaysEmpty)
{
    Census start = census();
    // The text buffer is the one host block SaveAnalysis asks for.
    host::testing::failAllocationAfter(0);
    save({ (folder_ / "empty.txt").string() });
    host::testing::clearAllocationFailures();
    EXPECT_TRUE(fs::exists(folder_ / "empty.txt"));
    // Zero bytes, unlike the single zero byte of an empty report: without the buffer not even the
    // terminator is written, and no alert is raised.
    EXPECT_EQ(fs::file_size(folder_ / "empty.txt"), 0u);
    EXPECT_TRUE(responder_.alerts.empty());
    EXPECT_EQ(census(), start);
}

} // namespace

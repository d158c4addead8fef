/*
 * Checks the rules of GetSaveFileName without a dialog on the screen. A scripted responder plays
 * the user: it hands out names and yes or no answers and records what it was asked. SetUp installs
 * it, makes an owner window and fills in a valid set of parameters, which tests then alter where
 * they need to. A chosen name gets its extension and is held against the folder and overwrite
 * rules; a refusal leads back to the name question. The last test reads filter lists on their own.
 */
#include "platform/dialogs/common_dialogs.h"

#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

namespace {

using namespace window_test;
namespace fs = std::filesystem;

// Answers as a user would, from a script, and notes what it was asked.
class ScriptedResponder : public platform::FileDialogResponder {
public:
    // One entry is used up for each name question, from the front; std::nullopt is a cancel.
    std::deque<std::optional<std::string>> names;
    // Used up from the front as well. Once it is empty the answer is no, so a test has to script
    // each yes it wants.
    std::deque<bool> overwriteAnswers;
    // when the script runs out: keep giving this name (or cancel)
    std::optional<std::string> repeatedName;

    int nameQuestions = 0;
    std::vector<std::string> overwriteQuestions;
    std::vector<platform::FileNameProblem> problems;
    std::string title;
    std::vector<platform::FileFilter> filters;
    std::string defaultExtension;
    // Runs inside the name question, while GetSaveFileName is still under way, so a test can look
    // at the state of the windows at that moment.
    std::function<void()> duringQuestion;

    std::optional<std::string> chooseSaveName(const std::string& dialogTitle,
        const std::vector<platform::FileFilter>& dialogFilters, const std::string& extension) override
    {
        ++nameQuestions;
        title = dialogTitle;
        filters = dialogFilters;
        defaultExtension = extension;
        // Calling an empty std::function throws, and a test need not set this one.
        if (duringQuestion)
            duringQuestion();
        if (names.empty())
            return repeatedName;
        // A copy, because pop_front destroys the element.
        auto next = names.front();
        names.pop_front();
        return next;
    }

    bool confirmOverwrite(const std::string& path) override
    {
        overwriteQuestions.push_back(path);
        if (overwriteAnswers.empty())
            return false;
        bool answer = overwriteAnswers.front();
        overwriteAnswers.pop_front();
        return answer;
    }

    void nameRejected(const std::string&, platform::FileNameProblem problem) override { problems.push_back(problem); }
};

class SaveDialogTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        // The process id keeps test runs going on at the same time out of each other's folders;
        // the removal below clears what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("save-dialog-test-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        responder = std::make_shared<ScriptedResponder>();
        previous = platform::setFileDialogResponder(responder);
        owner = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);

        // What SaveAnalysis fills in.
        parameters.lStructSize = kOpenFileNameSize16;
        parameters.hwndOwner = owner;
        parameters.hInstance = kTestInstance;
        parameters.lpstrFilter = kFilter;
        parameters.nFilterIndex = 1;
        // The parameters hold bare pointers into the fixture, so the buffer and the strings they
        // point to are members or constants that outlast the calls.
        parameters.lpstrFile = file;
        parameters.nMaxFile = sizeof file;
        parameters.lpstrInitialDir = initialDir.c_str();
        parameters.lpstrTitle = "Save Analysis";
        parameters.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
        parameters.lpstrDefExt = "txt";
    }

    void TearDown() override
    {
        // The responder is shared state outside the fixture, so it has to be put back or later
        // tests would be answered by this one's script.
        platform::setFileDialogResponder(previous);
        fs::remove_all(folder);
        WindowSystemTest::TearDown();
    }

    std::string inFolder(const std::string& name) const { return (folder / name).string(); }

    void makeFile(const std::string& name) const { std::ofstream(folder / name) << "old"; }

    // Pairs of a label and its patterns. The empty string that ends the list comes from the
    // literal's own terminator after the last written \0.
    static constexpr char kFilter[] = "Text file\0*.txt\0";
    fs::path folder;
    // This is the folder above the test's own, so tests with relative names point lpstrInitialDir
    // at folder instead.
    std::string initialDir = fs::temp_directory_path().string();
    std::shared_ptr<ScriptedResponder> responder;
    std::shared_ptr<platform::FileDialogResponder> previous;
    HWND owner = 0;
    char file[260] = "";
    OPENFILENAME parameters {};
};

TEST_F(SaveDialogTest, ANameWithoutExtensionGetsTheDefaultOne)
{
    responder->names = { inFolder("report") };
    ASSERT_TRUE(GetSaveFileName(&parameters));
    std::string path = inFolder("report.txt");
    EXPECT_EQ(std::string(file), path);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // Both offsets count from the start of the path: nFileOffset to the bare name, nFileExtension
    // to the first character after the dot. With a folder of 20 characters the path is 31 long,
    // the name starts at 21 and the extension at 28.
    EXPECT_EQ(parameters.nFileOffset, path.size() - std::string("report.txt").size());
    EXPECT_EQ(parameters.nFileExtension, path.size() - 3);
    // what the dialog showed
    EXPECT_EQ(responder->title, "Save Analysis");
    EXPECT_EQ(responder->filters, (std::vector<platform::FileFilter> { { "Text file", "*.txt" } }));
    EXPECT_EQ(responder->defaultExtension, "txt");
    EXPECT_TRUE(responder->overwriteQuestions.empty()) << "no file was there";
}

TEST_F(SaveDialogTest, NamesAndWhatTheDialogMakesOfThem)
{
    struct Case {
        const char* typed;
        const char* path; // in the test's folder
        UINT extensionFromEnd; // nFileExtension counted from the end
    };
    // The extension is what follows the last dot. A name that has one keeps it, so only "analysis"
    // gets the default "txt".
    const Case cases[] = {
        { "analysis.log", "analysis.log", 3 },
        { "analysis", "analysis.txt", 3 },
        { "dotted.name.doc", "dotted.name.doc", 3 },
        // a name ending in a dot asks for no extension
        { "plain.", "plain.", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        responder->names = { inFolder(c.typed) };
        ASSERT_TRUE(GetSaveFileName(&parameters));
        std::string path = inFolder(c.path);
        EXPECT_EQ(std::string(file), path);
        // Here 0 is no distance from the end but marks a name without an extension, for which the
        // field itself has to be 0.
        if (c.extensionFromEnd == 0)
            EXPECT_EQ(parameters.nFileExtension, 0u);
        else
            EXPECT_EQ(parameters.nFileExtension, path.size() - c.extensionFromEnd);
    }
}

// A ".." after a link leads where the system goes, beside the link's target,
// not back to the folder the link stands in; "." parts are dropped.
TEST_F(SaveDialogTest, DotsOfANameMeanWhatTheSystemMakesOfThem)
{
    fs::create_directories(folder / "elsewhere" / "inner");
    fs::create_directory_symlink(folder / "elsewhere" / "inner", folder / "link");
    parameters.lpstrInitialDir = folder.c_str();
    responder->names = { std::string("./link/../x.txt") };
    ASSERT_TRUE(GetSaveFileName(&parameters));
    // Only the leading "./" goes. Folding "link/.." away as text would give "x.txt" in the test's
    // folder, whereas the system follows the link to "elsewhere/inner" and goes up to "elsewhere".
    EXPECT_EQ(std::string(file), inFolder("link/../x.txt"));
}

TEST_F(SaveDialogTest, ARelativeNameIsInTheInitialFolder)
{
    parameters.lpstrInitialDir = folder.c_str();
    responder->names = { std::string("relative") };
    ASSERT_TRUE(GetSaveFileName(&parameters));
    EXPECT_EQ(std::string(file), inFolder("relative.txt"));
}

TEST_F(SaveDialogTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    makeFile("exists.txt");
    // "exists" becomes "exists.txt" before the check and so meets the file made above; the
    // scripted no then brings up the second name.
    responder->names = { inFolder("exists"), inFolder("other") };
    responder->overwriteAnswers = { false };
    ASSERT_TRUE(GetSaveFileName(&parameters));
    EXPECT_EQ(std::string(file), inFolder("other.txt")) << "a no goes back to the name";
    EXPECT_EQ(responder->overwriteQuestions, (std::vector<std::string> { inFolder("exists.txt") }));
    EXPECT_EQ(responder->nameQuestions, 2);

    responder->names = { inFolder("exists") };
    responder->overwriteAnswers = { true };
    ASSERT_TRUE(GetSaveFileName(&parameters));
    EXPECT_EQ(std::string(file), inFolder("exists.txt"));

    // without OFN_OVERWRITEPROMPT nobody asks
    parameters.Flags &= ~OFN_OVERWRITEPROMPT;
    // The two calls above each left a question in this list, so it is cleared before checking that
    // none is added.
    responder->overwriteQuestions.clear();
    responder->names = { inFolder("exists") };
    ASSERT_TRUE(GetSaveFileName(&parameters));
    EXPECT_TRUE(responder->overwriteQuestions.empty());
}

TEST_F(SaveDialogTest, AUserWhoKeepsRefusingTheSameNameDoesNotKeepTheDialogForEver)
{
    makeFile("exists.txt");
    // With both queues empty, each question gets this same name and each overwrite question a no,
    // so only the limit on name questions ends the call.
    responder->repeatedName = inFolder("exists.txt");
    EXPECT_FALSE(GetSaveFileName(&parameters));
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "taken as a cancel";
    EXPECT_EQ(responder->nameQuestions, platform::kMaxFileNameQuestions);
}

TEST_F(SaveDialogTest, AFolderThatIsNotThereSendsTheUserBackToTheName)
{
    responder->names = { inFolder("missing/report"), inFolder("report") };
    ASSERT_TRUE(GetSaveFileName(&parameters));
    EXPECT_EQ(std::string(file), inFolder("report.txt"));
    EXPECT_EQ(responder->problems, (std::vector<platform::FileNameProblem> { platform::FileNameProblem::FolderMissing }));

    // without OFN_PATHMUSTEXIST the dialog takes it
    parameters.Flags &= ~OFN_PATHMUSTEXIST;
    // With a single name in the script, a second question would get a cancel and the ASSERT below
    // would fail.
    responder->names = { inFolder("missing/report") };
    ASSERT_TRUE(GetSaveFileName(&parameters));
    EXPECT_EQ(std::string(file), inFolder("missing/report.txt"));
}

TEST_F(SaveDialogTest, CancelReturnsFalseWithoutAnError)
{
    responder->names = { std::nullopt };
    // A marker in the buffer shows that a cancel writes nothing there.
    std::strcpy(file, "untouched");
    EXPECT_FALSE(GetSaveFileName(&parameters));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(file, "untouched");
}

TEST_F(SaveDialogTest, APathLongerThanTheBufferFailsWithTheSizeItNeeds)
{
    std::string name = inFolder(std::string(40, 'n'));
    responder->names = { name };
    parameters.nMaxFile = 20;
    EXPECT_FALSE(GetSaveFileName(&parameters));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    WORD needed = 0;
    // On this failure the start of the buffer holds the needed size as a WORD instead of a path.
    // It is copied out because a char array need not be aligned for a WORD. With a folder of 30
    // characters the name is 30 + 1 + 40 = 71 long, and 76 are needed.
    std::memcpy(&needed, file, sizeof needed);
    EXPECT_EQ(needed, name.size() + 4 + 1) << "the path with \".txt\" and its terminator";
}

TEST_F(SaveDialogTest, ParameterErrors)
{
    struct Case {
        const char* what;
        std::function<void(OPENFILENAME&)> change;
        DWORD error;
    };
    const Case cases[] = {
        { "the 32-bit structure size", [](OPENFILENAME& p) { p.lStructSize = 76; }, CDERR_STRUCTSIZE },
        { "no file buffer", [](OPENFILENAME& p) { p.lpstrFile = nullptr; }, CDERR_INITIALIZATION },
        { "a hook flag without a hook", [](OPENFILENAME& p) { p.Flags |= OFN_ENABLEHOOK; }, CDERR_NOHOOK },
        { "an owner that is no window", [](OPENFILENAME& p) { p.hwndOwner = 0x7777; }, CDERR_DIALOGFAILURE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row changes a fresh copy, so only its own fault can cause the error.
        OPENFILENAME changed = parameters;
        c.change(changed);
        EXPECT_FALSE(GetSaveFileName(&changed));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
    }
    // These errors are all found before the user is asked for a name.
    EXPECT_EQ(responder->nameQuestions, 0);

    // With no responder there is nobody to ask, so even valid parameters fail. TearDown still puts
    // the previous one back.
    platform::setFileDialogResponder(nullptr);
    EXPECT_FALSE(GetSaveFileName(&parameters));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_DIALOGFAILURE);
}

TEST_F(SaveDialogTest, TheOwnerIsDisabledWhileTheDialogIsUp)
{
    // Starts as true, so the check below also fails if the question never came up.
    bool ownerEnabledDuring = true;
    responder->duringQuestion = [&] { ownerEnabledDuring = IsWindowEnabled(owner) != FALSE; };
    responder->names = { inFolder("report") };
    ASSERT_TRUE(GetSaveFileName(&parameters));
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST(FileFilterTest, TheFilterListIsReadToItsEmptyString)
{
    // The empty string after "*.*" ends the list, and the text behind it must not be read as
    // another filter.
    const char list[] = "Text file\0*.txt\0All files\0*.*\0\0garbage";
    EXPECT_EQ(platform::parseFileFilters(list),
        (std::vector<platform::FileFilter> { { "Text file", "*.txt" }, { "All files", "*.*" } }));
    EXPECT_TRUE(platform::parseFileFilters(nullptr).empty());
    EXPECT_TRUE(platform::parseFileFilters("").empty());
}

} // namespace

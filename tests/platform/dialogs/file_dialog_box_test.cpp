/*
 * Runs the live open and save dialogs from start to finish with a scripted user. The steps are
 * queued before the call that opens the dialog and run in order while that call is under way; a
 * step reads the window it is given and posts the key or click that leads on to the next. The call
 * returns only when the dialog has ended, so what the steps noted is checked after it. The saving
 * test goes through GetSaveFileName, with a responder that brings up the live dialog.
 */
#include "platform/dialogs/file_dialog_box.h"

#include "platform/controls/listbox.h"
#include "tests/platform/dialogs/dialog_script.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace dialog_script;
namespace fs = std::filesystem;

class FileDialogTest : public SystemDialogTest {
protected:
    void SetUp() override
    {
        SystemDialogTest::SetUp();
        // The folder has to exist before the loop below, since std::ofstream creates files but not
        // folders and would leave out "sub/inner.avi" without a word.
        fs::create_directory(folder_.path() / "sub");
        for (const char* name : { "a.avi", "notes.txt", "sub/inner.avi" })
            std::ofstream(folder_.path() / name) << "x";
        request.title = "Open Movie";
        // The first filter is the one in force when the dialog opens, so "a.avi" is listed at
        // first and "notes.txt" is not.
        request.filters = { { "Movies (*.avi)", "*.avi" }, { "Text (*.txt)", "*.txt" } };
        request.folder = here();
    }
    std::string here() const { return fs::path(folder_.path()).lexically_normal().string(); }
    static std::vector<std::string> lines(HWND dialog, int id)
    {
        std::vector<std::string> out;
        HWND list = GetDlgItem(dialog, id);
        for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            // LB_GETTEXT is told no buffer size, so a row has to fit in 255 characters and the
            // terminator.
            char text[256] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), platform::pointerToLParam(text));
            out.emplace_back(text);
        }
        return out;
    }

    scratch::ScratchFolder folder_ { "file_dialog_test" };
    platform::FileDialogRequest request;
};

TEST_F(FileDialogTest, TypedFoldersAndFiltersMoveTheListsAndATypedNameIsChosen)
{
    std::vector<std::string> firstFiles, firstFolders, subFiles, textFiles;
    std::string subLabel, nameAfterMove;
    then([&](HWND dialog) {
        firstFiles = lines(dialog, platform::kFileList);
        firstFolders = lines(dialog, platform::kFolderList);
        // The steps type through GetFocus(), which relies on the name field having the focus when
        // the dialog opens and again after each move.
        SetWindowText(GetFocus(), "sub");
        platform::postKey(VK_RETURN);
    });
    then([&](HWND dialog) {
        subFiles = lines(dialog, platform::kFileList);
        subLabel = textOf(GetDlgItem(dialog, platform::kFolderLabel));
        nameAfterMove = textOf(GetDlgItem(dialog, platform::kFileNameField));
        SetWindowText(GetFocus(), "../*.txt");
        platform::postKey(VK_RETURN);
    });
    then([&](HWND dialog) {
        textFiles = lines(dialog, platform::kFileList);
        // The folder is still "sub", so the bare name is looked up there, although the filter now
        // in force does not list it.
        SetWindowText(GetFocus(), "inner.avi");
        platform::postKey(VK_RETURN);
    });
    std::optional<std::string> chosen = platform::runFileDialog(owner, request);
    EXPECT_EQ(firstFiles, std::vector<std::string> { "a.avi" });
    EXPECT_EQ(firstFolders, (std::vector<std::string> { "..", "~", "sub/" }));
    EXPECT_EQ(subFiles, std::vector<std::string> { "inner.avi" });
    EXPECT_EQ(subLabel, here() + "/sub");
    // After a move the name field shows the filter again in place of the folder that was typed.
    EXPECT_EQ(nameAfterMove, "*.avi");
    // A filter with a folder in it is taken whole as the filter, as typed.
    EXPECT_TRUE(textFiles.empty());
    EXPECT_EQ(chosen, here() + "/sub/inner.avi");
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(FileDialogTest, TheFolderListAndTheFileListChooseWithEnterAndDoubleClicks)
{
    std::string label;
    then([&](HWND dialog) {
        HWND folders = GetDlgItem(dialog, platform::kFolderList);
        // The rows are "..", "~" and "sub/", so index 2 is the folder to enter.
        SendMessage(folders, LB_SETCURSEL, 2, 0); // sub/
        // Enter acts on the list that has the focus, so the focus has to move before the key is
        // posted.
        SetFocus(folders);
        platform::postKey(VK_RETURN);
    });
    then([&](HWND dialog) {
        label = textOf(GetDlgItem(dialog, platform::kFolderLabel));
        HWND files = GetDlgItem(dialog, platform::kFileList);
        SendMessage(files, LB_SETCURSEL, 0, 0);
        // This is the 16-bit form of WM_COMMAND: the control's id in wParam, its window and the
        // notification code packed into lParam. It is posted, so the dialog handles it after this
        // step has returned.
        PostMessage(dialog, WM_COMMAND, platform::kFileList, MAKELONG(files, LBN_DBLCLK));
    });
    EXPECT_EQ(platform::runFileDialog(owner, request), here() + "/sub/inner.avi");
    EXPECT_EQ(label, here() + "/sub");
}

TEST_F(FileDialogTest, OpeningAFileThatIsNotThereTellsTheUserAndAsksAgain)
{
    std::string told;
    typeThenPress("missing.avi");
    then([&](HWND box) {
        // The text of a message box is the control with the id 0xFFFF, which is -1 in 16 bits.
        told = textOf(GetDlgItem(box, 0xFFFF));
        platform::postKey(VK_RETURN);
    });
    // This step needs the file dialog to be up again after the message; Esc then ends it with no
    // name.
    press(VK_ESCAPE);
    EXPECT_EQ(platform::runFileDialog(owner, request), std::nullopt);
    EXPECT_NE(told.find(here() + "/missing.avi\nFile not found."), std::string::npos) << told;
    EXPECT_EQ(platform::liveDialogCount(), 0u);
}

// The save dialog's own rules around the live dialog: a responder as the
// desktop's, which shows it and asks before replacing a file.
class LiveSaveResponder : public platform::FileDialogResponder {
public:
    explicit LiveSaveResponder(HWND owner, std::string folder)
        : owner_(owner)
        , folder_(std::move(folder))
    {
    }
    // The default extension is not used here: the dialog returns the name as the user gave it, and
    // ".txt" is added to it afterwards on the way through GetSaveFileName.
    std::optional<std::string> chooseSaveName(
        const std::string& title, const std::vector<platform::FileFilter>& filters, const std::string&) override
    {
        platform::FileDialogRequest request { platform::FileDialogKind::Save, title, filters, folder_, "" };
        return platform::runFileDialog(owner_, request);
    }
    bool confirmOverwrite(const std::string& path) override { return platform::confirmReplace(owner_, path, "Save As"); }

private:
    HWND owner_;
    std::string folder_;
};

TEST_F(FileDialogTest, SavingAddsTheDefaultExtensionAndAsksBeforeReplacing)
{
    // The responder is shared state outside the test, so the previous one is kept and put back on
    // the last line. The checks in between are EXPECT ones, which carry on after a failure, so
    // that line is still reached.
    auto previous = platform::setFileDialogResponder(std::make_shared<LiveSaveResponder>(owner, here()));
    char path[260] = {};
    OPENFILENAME save {};
    save.lStructSize = kOpenFileNameSize16;
    save.hwndOwner = owner;
    save.lpstrFilter = "Text (*.txt)\0*.txt\0";
    save.lpstrFile = path;
    save.nMaxFile = sizeof path;
    save.lpstrDefExt = "txt";
    save.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;

    std::vector<std::string> listed;
    then([&](HWND dialog) {
        listed = lines(dialog, platform::kFileList);
        SetWindowText(GetFocus(), "report");
        platform::postKey(VK_RETURN);
    });
    // The owner is made active first, so that the check after the call can tell whether activation
    // came back to it.
    SetActiveWindow(owner);
    EXPECT_TRUE(GetSaveFileName(&save));
    EXPECT_EQ(std::string(path), here() + "/report.txt");
    EXPECT_EQ(listed, std::vector<std::string> { "notes.txt" });
    // The owner, disabled while the dialog went, is active again after it.
    EXPECT_EQ(GetActiveWindow(), owner);

    // An existing file: No sends the user back to the name; then Cancel.
    std::string question;
    // "notes" becomes "notes.txt" before the check for an existing file, so the question comes up
    // and names the full path.
    typeThenPress("notes");
    then([&](HWND box) {
        question = textOf(GetDlgItem(box, 0xFFFF));
        platform::postKey(VK_ESCAPE);
    });
    press(VK_ESCAPE);
    EXPECT_FALSE(GetSaveFileName(&save));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(question, here() + "/notes.txt already exists.\nDo you want to replace it?");

    // Yes replaces it.
    typeThenPress("notes.txt");
    // Yes is the default button of the question, so Enter accepts the replacement.
    press(VK_RETURN);
    EXPECT_TRUE(GetSaveFileName(&save));
    EXPECT_EQ(std::string(path), here() + "/notes.txt");
    platform::setFileDialogResponder(previous);
}

} // namespace

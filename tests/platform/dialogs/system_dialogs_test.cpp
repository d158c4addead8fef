// The dialogs the system lays out itself, driven as a user would through the
// message loop's input: the list box, the message box, the file dialog (and
// the save dialog's rules around it) and the print dialog with its set-up.
#include "platform/controls/listbox.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/dialog_template.h"
#include "platform/dialogs/file_dialog_box.h"
#include "platform/dialogs/message_box.h"
#include "platform/dialogs/print_dialog_box.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/window_focus.h"
#include "tests/platform/window_fixture.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace window_test;
namespace fs = std::filesystem;

// The buffer starts zeroed, so a window without text gives an empty string; longer text is cut at
// 1023 characters and the terminator.
std::string textOf(HWND window)
{
    char text[1024] = {};
    GetWindowText(window, text, sizeof text);
    return text;
}

// The steps a user takes, one each time a dialog's loop waits for input; each
// step posts the input it gives. The dialog on top is the active window.
class SystemDialogTest : public WindowSystemTest {
protected:
    // The base set-up comes first because the owner frame is made on top of it. The input source
    // installed here is what drives the tests: a dialog's loop asks it for input, and it answers
    // by running one queued step.
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        owner = makeFrame();
        platform::setInputSource([this] {
            // False says that there is no more input to give, which is the answer once the script
            // has run out.
            if (steps_.empty())
                return false;
            // The step is taken out of the queue before it runs, so if running it made a loop ask
            // for input again, the next step would be taken and not this one twice.
            std::function<void(HWND)> step = std::move(steps_.front());
            steps_.pop_front();
            // The active window is looked up when the step runs, not when it was queued. A step
            // that follows a refused name therefore receives the message box, and the one after
            // that the dialog underneath.
            step(GetActiveWindow());
            return true;
        });
    }
    void TearDown() override
    {
        // Steps left over mean that a dialog closed earlier than the script expected, or never
        // opened.
        EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps not taken";
        WindowSystemTest::TearDown();
    }

    // Steps have to be queued before the call that opens the dialog, since that call does not
    // return until the dialog is answered. Locals that a step captures by reference must live
    // until then.
    void then(std::function<void(HWND)> step) { steps_.push_back(std::move(step)); }
    // Types into the field with the focus (as the edit control is given its
    // text) and presses a key.
    void typeThenPress(const std::string& text, WPARAM key = VK_RETURN)
    {
        // Text and key are captured by value because the step runs after this function has
        // returned. The focus is likewise read at that later moment, when the dialog exists.
        then([text, key](HWND) {
            SetWindowText(GetFocus(), text.c_str());
            platform::postKey(key);
        });
    }
    void press(WPARAM key)
    {
        then([key](HWND) { platform::postKey(key); });
    }

    HWND owner = 0;

private:
    std::deque<std::function<void(HWND)>> steps_;
};

TEST_F(SystemDialogTest, ATemplateWrittenReadsBackAsItWasMade)
{
    // The values are picked to catch losses in the packing: a negative x checks that the sign
    // survives, the creation data has an odd length, and the second item has a number in place of
    // its text.
    platform::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.x = -3;
    t.cx = 200;
    t.cy = 90;
    t.caption = "Caption";
    t.hasFont = true;
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    t.hasMenu = true;
    t.menuId = 7;
    platform::DialogItemTemplate item;
    item.x = 4;
    item.cy = 14;
    item.id = IDOK;
    item.style = WS_CHILD | WS_VISIBLE;
    item.className = "button";
    item.text = "OK";
    item.creationData = { 1, 2, 3 };
    t.items = { item, item };
    // With textIsId set, textId stands in for the string, so the text is cleared and the number
    // has to come back by itself.
    t.items[1].textIsId = true;
    t.items[1].textId = 0x1234;
    t.items[1].text.clear();
    t.items[1].className = "listbox";
    std::optional<platform::DialogTemplate> back = platform::parseDialogTemplate(platform::writeDialogTemplate(t));
    ASSERT_TRUE(back);
    // A template with a font comes back with DS_SETFONT in its style although it was not set
    // above; hasFont alone brings it about.
    EXPECT_EQ(back->style, t.style | DS_SETFONT);
    EXPECT_EQ(back->x, -3);
    EXPECT_EQ(back->cx, 200);
    EXPECT_EQ(back->caption, "Caption");
    EXPECT_EQ(back->faceName, "MS Sans Serif");
    EXPECT_TRUE(back->hasMenu);
    EXPECT_EQ(back->menuId, 7);
    ASSERT_EQ(back->items.size(), 2u);
    EXPECT_EQ(back->items[0].text, "OK");
    EXPECT_EQ(back->items[0].creationData, (std::vector<BYTE> { 1, 2, 3 }));
    EXPECT_TRUE(back->items[1].textIsId);
    EXPECT_EQ(back->items[1].textId, 0x1234);
    EXPECT_EQ(back->items[1].className, "listbox");
}

TEST_F(SystemDialogTest, AListBoxKeepsItsLinesSelectsWithKeysAndTellsItsParent)
{
    std::vector<WORD> notes;
    testOverride() = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
        // The notification arrives packed in 16-bit halves: wParam is the control's id, 5 as given
        // to CreateWindow below, and the high word of lParam is the notification code. LBS_NOTIFY
        // in the style asks for these messages.
        if (message == WM_COMMAND && wParam == 5)
            notes.push_back(HIWORD(lParam));
        return false;
    };
    HWND list = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, 0, 0, 100, 60, owner, 5,
        kTestInstance, nullptr);
    ASSERT_TRUE(list);
    for (const char* line : { "pear", "apple", "fig" })
        SendMessage(list, LB_ADDSTRING, 0, platform::pointerToLParam(line));
    // LBS_SORT puts the lines in the order apple, fig, pear. Index 0 is therefore "apple", with
    // length 5, although "pear" was added first, and index 3 is one past the end.
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    char text[16] = {};
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 0, 0), 5);
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 0, platform::pointerToLParam(text)), 5);
    EXPECT_STREQ(text, "apple");
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 3, platform::pointerToLParam(text)), LB_ERR);

    struct Step {
        WPARAM key;
        LRESULT selected;
    };
    // Starting with no selection, the keys lead to 0, 1, 2, 2, 0, 0, 2. Down on the last line and
    // Up on the first stay put, and page down stops at the last line. Five of the seven keys
    // change the selection, hence the five notes expected below.
    for (Step step : { Step { VK_DOWN, 0 }, Step { VK_DOWN, 1 }, Step { VK_END, 2 }, Step { VK_DOWN, 2 }, Step { VK_HOME, 0 },
             Step { VK_UP, 0 }, Step { VK_NEXT, 2 } }) {
        SendMessage(list, WM_KEYDOWN, step.key, 0);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), step.selected) << step.key;
    }
    // A key that leaves the selection where it was tells the parent nothing.
    EXPECT_EQ(notes, std::vector<WORD>(5, LBN_SELCHANGE));
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
    SendMessage(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);

    // The list was emptied just before, so exactly kMaxListBoxLines lines fit, and the one after
    // them is refused with LB_ERRSPACE.
    for (std::size_t i = 0; i < platform::kMaxListBoxLines; ++i)
        SendMessage(list, LB_ADDSTRING, 0, platform::pointerToLParam("x"));
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, platform::pointerToLParam("x")), LB_ERRSPACE);
    DestroyWindow(list);
    // Destroying the window must also release the list box's own record, full as it is here.
    EXPECT_EQ(platform::liveListBoxCount(), 0u);
}

// One row of the table: the box's type flags, the key pressed in it and the button id that
// MessageBox must return.
struct MessageBoxCase {
    UINT type;
    WPARAM key;
    int answer;
};

TEST_F(SystemDialogTest, AMessageBoxAnswersWithTheButtonChosen)
{
    // Enter takes the default button; Esc is Cancel, or No where there is none.
    const MessageBoxCase cases[] = {
        { MB_OK, VK_RETURN, IDOK },
        { MB_OK, VK_ESCAPE, IDOK },
        { MB_OKCANCEL, VK_ESCAPE, IDCANCEL },
        { MB_YESNO, VK_RETURN, IDYES },
        { MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO },
        { MB_YESNO, VK_ESCAPE, IDNO },
        { MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL },
    };
    // Each case queues its step first and then calls MessageBox, which runs that step from its own
    // loop. The string is new for every case, so a box that never opened would leave it empty and
    // fail the comparison.
    for (const MessageBoxCase& c : cases) {
        std::string shown;
        then([&](HWND box) {
            // 0xFFFF is the id under which the box's text is found; the later tests read their
            // message boxes in the same way.
            shown = textOf(box) + ": " + textOf(GetDlgItem(box, 0xFFFF));
            platform::postKey(c.key);
        });
        EXPECT_EQ(MessageBox(owner, "Replace it?", "Question", c.type), c.answer) << c.type << " " << c.key;
        EXPECT_EQ(shown, "Question: Replace it?");
        // The owner must be usable again after every answer, whichever key closed the box.
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    EXPECT_EQ(platform::liveDialogCount(), 0u);
}

// Sets up a small tree for the dialog to show: a.avi and notes.txt at the top and inner.avi in
// sub. The first filter is the one in force at the start, so a.avi is listed and notes.txt is not.
class FileDialogTest : public SystemDialogTest {
protected:
    void SetUp() override
    {
        SystemDialogTest::SetUp();
        // The folder has to exist before the loop below, because an ofstream does not create
        // missing folders and sub/inner.avi would silently not be written.
        fs::create_directory(folder_.path() / "sub");
        for (const char* name : { "a.avi", "notes.txt", "sub/inner.avi" })
            std::ofstream(folder_.path() / name) << "x";
        request.title = "Open Movie";
        request.filters = { { "Movies (*.avi)", "*.avi" }, { "Text (*.txt)", "*.txt" } };
        request.folder = here();
    }
    // The folder's path in normal form, worked out on the text alone, so that expected paths can
    // be compared with the dialog's as plain strings.
    std::string here() const { return fs::path(folder_.path()).lexically_normal().string(); }
    // Reads a list through its messages, line by line, so the result holds what the list box has
    // at the moment of the step, in its own order. An empty list gives an empty vector.
    static std::vector<std::string> lines(HWND dialog, int id)
    {
        std::vector<std::string> out;
        HWND list = GetDlgItem(dialog, id);
        for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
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
        // A typed name that is a folder moves the dialog there instead of closing it, which is why
        // a second step gets its turn.
        SetWindowText(GetFocus(), "sub");
        platform::postKey(VK_RETURN);
    });
    then([&](HWND dialog) {
        subFiles = lines(dialog, platform::kFileList);
        subLabel = textOf(GetDlgItem(dialog, platform::kFolderLabel));
        nameAfterMove = textOf(GetDlgItem(dialog, platform::kFileNameField));
        // The dialog stays in sub here. That is why the plain name typed in the third step leads
        // to sub/inner.avi and not to a file in the top folder.
        SetWindowText(GetFocus(), "../*.txt");
        platform::postKey(VK_RETURN);
    });
    then([&](HWND dialog) {
        textFiles = lines(dialog, platform::kFileList);
        SetWindowText(GetFocus(), "inner.avi");
        platform::postKey(VK_RETURN);
    });
    std::optional<std::string> chosen = platform::runFileDialog(owner, request);
    EXPECT_EQ(firstFiles, std::vector<std::string> { "a.avi" });
    // The parent and "~" come before the subfolders, and a subfolder carries a trailing slash. The
    // next test relies on this order when it selects index 2.
    EXPECT_EQ(firstFolders, (std::vector<std::string> { "..", "~", "sub/" }));
    EXPECT_EQ(subFiles, std::vector<std::string> { "inner.avi" });
    EXPECT_EQ(subLabel, here() + "/sub");
    // After the move the name field shows the current filter again, not the folder name that was
    // typed.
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
        SendMessage(folders, LB_SETCURSEL, 2, 0); // sub/
        // Enter acts on the control with the focus: in the folder list it opens the selected
        // folder and leaves the dialog up.
        SetFocus(folders);
        platform::postKey(VK_RETURN);
    });
    then([&](HWND dialog) {
        label = textOf(GetDlgItem(dialog, platform::kFolderLabel));
        HWND files = GetDlgItem(dialog, platform::kFileList);
        SendMessage(files, LB_SETCURSEL, 0, 0);
        // This is the message a list box sends its parent for a double click, with its id in
        // wParam and its handle and the code packed into lParam. Posted, it is handled by the
        // dialog's loop after the step has returned.
        PostMessage(dialog, WM_COMMAND, platform::kFileList, MAKELONG(files, LBN_DBLCLK));
    });
    EXPECT_EQ(platform::runFileDialog(owner, request), here() + "/sub/inner.avi");
    EXPECT_EQ(label, here() + "/sub");
}

TEST_F(FileDialogTest, OpeningAFileThatIsNotThereTellsTheUserAndAsksAgain)
{
    // Three steps for two windows: the name in the dialog, Enter in the message box, then Esc in
    // the dialog, which is still there. A cancelled dialog gives nullopt, not an empty name.
    std::string told;
    typeThenPress("missing.avi");
    then([&](HWND box) {
        told = textOf(GetDlgItem(box, 0xFFFF));
        platform::postKey(VK_RETURN);
    });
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
    // Each call opens the dialog afresh in folder_ with an empty name, whatever name was passed
    // in. A cancelled dialog's nullopt is handed on unchanged.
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
    // The responder is shared by the whole process, so the previous one is kept and put back at
    // the end for the tests that follow.
    auto previous = platform::setFileDialogResponder(std::make_shared<LiveSaveResponder>(owner, here()));
    char path[260] = {};
    OPENFILENAME save {};
    save.lStructSize = kOpenFileNameSize16;
    save.hwndOwner = owner;
    // The filter is a run of pairs, label then pattern, each ended by a zero, with one more zero
    // closing the run. The literal's own terminator supplies that last one.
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
    // The owner is made active beforehand so that the check after the dialog can tell whether it
    // became active again.
    SetActiveWindow(owner);
    EXPECT_TRUE(GetSaveFileName(&save));
    EXPECT_EQ(std::string(path), here() + "/report.txt");
    // The filter string was split into its pair and applied: a.avi, in the same folder, is not
    // listed.
    EXPECT_EQ(listed, std::vector<std::string> { "notes.txt" });
    // The owner, disabled while the dialog went, is active again after it.
    EXPECT_EQ(GetActiveWindow(), owner);

    // An existing file: No sends the user back to the name; then Cancel.
    std::string question;
    // The extension is added before the check for an existing file, so "notes" becomes notes.txt
    // and raises the question. Esc there means No, the name dialog comes back, and the last Esc
    // cancels it.
    typeThenPress("notes");
    then([&](HWND box) {
        question = textOf(GetDlgItem(box, 0xFFFF));
        platform::postKey(VK_ESCAPE);
    });
    press(VK_ESCAPE);
    EXPECT_FALSE(GetSaveFileName(&save));
    // An error code of zero tells a cancel by the user from a failure, as both return FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(question, here() + "/notes.txt already exists.\nDo you want to replace it?");

    // Yes replaces it.
    typeThenPress("notes.txt");
    // Enter accepts because Yes is the question's default button. The name typed already has its
    // extension and does not get a second one.
    press(VK_RETURN);
    EXPECT_TRUE(GetSaveFileName(&save));
    EXPECT_EQ(std::string(path), here() + "/notes.txt");
    platform::setFileDialogResponder(previous);
}

class PrintDialogBoxTest : public SystemDialogTest {
protected:
    scratch::ScratchFolder folder_ { "print_dialog_test" };
};

TEST_F(PrintDialogBoxTest, OkTakesTheFileAndTheQualityAndRefusesABadQuality)
{
    platform::PrinterSetup setup;
    std::string pdf = (folder_.path() / "out.pdf").string();
    std::string told;
    // 20 lies below the lowest quality allowed, 36, so Enter brings up a message and leaves the
    // dialog open. The third step corrects the quality alone; the file field must have kept its
    // text for the path below to match.
    then([&](HWND dialog) {
        SetDlgItemText(dialog, platform::kPrintFileField, pdf.c_str());
        SetDlgItemText(dialog, platform::kPrintQualityField, "20");
        platform::postKey(VK_RETURN);
    });
    then([&](HWND box) {
        told = textOf(GetDlgItem(box, 0xFFFF));
        platform::postKey(VK_RETURN);
    });
    then([&](HWND dialog) {
        SetDlgItemText(dialog, platform::kPrintQualityField, "600");
        platform::postKey(VK_RETURN);
    });
    EXPECT_TRUE(platform::runPrintDialog(owner, setup));
    EXPECT_EQ(told, "The print quality must be from 36 to 1200 dots per inch.");
    EXPECT_EQ(setup.outputPath, pdf);
    EXPECT_EQ(setup.dotsPerInch, 600);
    // Nothing in the steps touched the paper, so it keeps the value a new PrinterSetup starts
    // with.
    EXPECT_EQ(setup.paper, platform::PaperSize::Letter);
}

TEST_F(PrintDialogBoxTest, WhatSetupChangedStaysAfterCancel)
{
    platform::PrinterSetup setup;
    setup.outputPath = "kept.pdf";
    std::string paperShown;
    // Four steps for two dialogs: the first opens the set-up, the second fills it in, the third
    // accepts it with Enter, and the last is back in the print dialog.
    then([&](HWND dialog) { platform::postClick(GetDlgItem(dialog, platform::kPrintSetupButton)); });
    then([&](HWND setupDialog) {
        // The clicks are posted and wait in the queue, while the bands field is set at once. Enter
        // is left to a step of its own, taken when the loop next wants input, so the clicks have
        // been handled before the set-up closes.
        platform::postClick(GetDlgItem(setupDialog, platform::kSetupA4));
        platform::postClick(GetDlgItem(setupDialog, platform::kSetupLandscape));
        SetDlgItemText(setupDialog, platform::kSetupBandsField, "16");
    });
    press(VK_RETURN);
    then([&](HWND dialog) {
        paperShown = textOf(GetDlgItem(dialog, platform::kPrintPaperLabel));
        platform::postKey(VK_ESCAPE);
    });
    // Esc makes the print dialog return false, yet paper, orientation and bands were written to
    // setup when the inner dialog was accepted. Cancelling does not roll them back, and the output
    // path is as it was.
    EXPECT_FALSE(platform::runPrintDialog(owner, setup));
    EXPECT_EQ(paperShown, "A4, Landscape");
    EXPECT_EQ(setup.paper, platform::PaperSize::A4);
    EXPECT_EQ(setup.orientation, platform::PaperOrientation::Landscape);
    EXPECT_EQ(setup.bandCount, 16);
    EXPECT_EQ(setup.outputPath, "kept.pdf");
}

} // namespace

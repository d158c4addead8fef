/*
 * Checks dialogs from the bytes of a template up to running windows: parsing, modal and modeless
 * creation, layout in dialog units, keyboard handling, default ids, item text and the search for
 * the next control. Many tests load kGraphDialog as resource 1000 of a module made in SetUp;
 * others build a template with TemplateWriter. Messages reach a test through testDialogProc, which
 * calls the lambda held by dialogHandler(), so a test that wants WM_INITDIALOG must set it before
 * creating the dialog. Modal tests that need input also set an input source, which posts a key
 * when the dialog's loop waits.
 */
#include "platform/dialogs/dialog.h"

#include "platform/controls/button.h"
#include "platform/dialogs/dialog_template.h"
#include "platform/controls/edit.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/resource.h"
#include "platform/controls/static_control.h"
#include "platform/user/keyboard_input.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace window_test;

// DIALOG 1000, "Data Rate Graph", as the resource compiler writes it.
const std::vector<BYTE> kGraphDialog = {
    0xC0, 0x00, 0xC8, 0x90, // style WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME
    4, // items
    0, 0, 0, 0, 0x36, 0x01, 0xBF, 0x00, // x 0, y 0, cx 310, cy 191
    0, // no menu
    0, // the dialog class
    'D', 'a', 't', 'a', ' ', 'R', 'a', 't', 'e', ' ', 'G', 'r', 'a', 'p', 'h', 0, // caption
    8, 0, 'M', 'S', ' ', 'S', 'a', 'n', 's', ' ', 'S', 'e', 'r', 'i', 'f', 0, // 8 point "MS Sans Serif"
    // "&Done": 246, 170, 50, 14, id 1, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, button
    0xF6, 0x00, 0xAA, 0x00, 0x32, 0x00, 0x0E, 0x00, 1, 0, 0x01, 0x00, 0x01, 0x50, 0x80, '&', 'D', 'o', 'n', 'e', 0, 0,
    // "&Print...": 170, 170, 50, 14, id 11, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, button
    0xAA, 0x00, 0xAA, 0x00, 0x32, 0x00, 0x0E, 0x00, 11, 0, 0x00, 0x00, 0x01, 0x50, 0x80, '&', 'P', 'r', 'i', 'n', 't',
    '.', '.', '.', 0, 0,
    // the graph frame: 7, 6, 298, 156, id 10, WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, static, no text
    0x07, 0x00, 0x06, 0x00, 0x2A, 0x01, 0x9C, 0x00, 10, 0, 0x07, 0x00, 0x00, 0x50, 0x82, 0, 0,
    // "Show &Keyframes": 7, 170, 80, 12, id 12, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_CHECKBOX, button
    0x07, 0x00, 0xAA, 0x00, 0x50, 0x00, 0x0C, 0x00, 12, 0, 0x02, 0x00, 0x03, 0x50, 0x80, 'S', 'h', 'o', 'w', ' ', '&',
    'K', 'e', 'y', 'f', 'r', 'a', 'm', 'e', 's', 0, 0,
};

// Writes other templates field by field.
class TemplateWriter {
public:
    // Writes the header with place 0, 0 and no font fields, so style must leave out DS_SETFONT, or
    // a parser would read the first item as a font. The items count is written as given and must
    // match the number of item() calls that follow.
    TemplateWriter(DWORD style, BYTE items, int cx, int cy, const char* caption)
    {
        dword(style);
        bytes_.push_back(items);
        word(0);
        word(0);
        word(static_cast<WORD>(cx));
        word(static_cast<WORD>(cy));
        bytes_.push_back(0); // no menu
        bytes_.push_back(0); // the dialog class
        string(caption);
    }
    // Appends one control in the order of the format: place, size, id, style, class code, text and
    // the count of creation bytes. Returns the writer so calls can be chained. The tests pass 0x80
    // for a button, 0x81 for an edit control and 0x82 for a static.
    TemplateWriter& item(int x, int y, int cx, int cy, WORD id, DWORD style, BYTE classCode, const char* text)
    {
        word(static_cast<WORD>(x));
        word(static_cast<WORD>(y));
        word(static_cast<WORD>(cx));
        word(static_cast<WORD>(cy));
        word(id);
        dword(style);
        bytes_.push_back(classCode);
        string(text);
        bytes_.push_back(0); // no creation bytes
        return *this;
    }
    // The reference points into the writer, which in the tests is a temporary; they copy the bytes
    // with "auto bytes =" before it is gone.
    const std::vector<BYTE>& bytes() const { return bytes_; }

private:
    void word(WORD value)
    {
        // Low byte first: 0x1234 becomes 0x34, 0x12.
        bytes_.push_back(static_cast<BYTE>(value & 0xFF));
        bytes_.push_back(static_cast<BYTE>(value >> 8));
    }
    void dword(DWORD value)
    {
        // Low word first, so 0x50010001 is stored as 01 00 01 50, as in kGraphDialog.
        word(LOWORD(value));
        word(HIWORD(value));
    }
    void string(const char* text)
    {
        // The condition comes after the push, so the ending zero is stored too and "" becomes a
        // single zero byte.
        do
            bytes_.push_back(static_cast<BYTE>(*text));
        while (*text++);
    }
    std::vector<BYTE> bytes_;
};

// A module whose resources are one RT_DIALOG named by number.
std::vector<std::uint8_t> resourceFile(WORD name, const std::vector<BYTE>& dialog)
{
    // 0xFF says that a number follows instead of a name: first type 5, RT_DIALOG, then the
    // resource's own number, low byte first. 1000 is 0x03E8 and gives 0xE8, 0x03.
    std::vector<std::uint8_t> res = { 0xFF, 5, 0, 0xFF, static_cast<std::uint8_t>(name & 0xFF),
        static_cast<std::uint8_t>(name >> 8), 0x30, 0x10 };
    auto size = static_cast<DWORD>(dialog.size());
    // The length goes in as four bytes, lowest first, and must equal the count of dialog bytes
    // appended after it.
    for (int shift = 0; shift < 32; shift += 8)
        res.push_back(static_cast<std::uint8_t>((size >> shift) & 0xFF));
    res.insert(res.end(), dialog.begin(), dialog.end());
    return res;
}

using DialogHandler = std::function<BOOL(HWND, UINT, WPARAM, LPARAM)>;

// A dialog procedure is a plain function and cannot carry captures, so the lambda of the running
// test is kept here. Returning a reference lets tests assign to it.
DialogHandler& dialogHandler()
{
    static DialogHandler handler;
    return handler;
}

BOOL testDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // With no handler set, FALSE leaves the message to the default dialog handling, which the
    // tests without a handler rely on.
    return dialogHandler() ? dialogHandler()(dialog, message, wParam, lParam) : FALSE;
}

class DialogTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        dialogHandler() = nullptr;
        module = platform::registerResourceModule(resourceFile(1000, kGraphDialog));
        ASSERT_NE(module, 0);
        owner = makeWindow(WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 600, 400);
        dialogsBefore = platform::liveDialogCount();
    }

    // Clears the handler first: it may capture locals of the test by reference, and those are gone
    // by now, so a message sent to a dialog during teardown must not reach it. The dialog count is
    // compared after the base teardown, so dialogs destroyed there no longer count.
    void TearDown() override
    {
        dialogHandler() = nullptr;
        platform::unregisterResourceModule(module);
        WindowSystemTest::TearDown();
        EXPECT_EQ(platform::liveDialogCount(), dialogsBefore);
    }

    // Creates a dialog straight from template bytes, without a resource, and passes it through the
    // fixture's keep. The result is 0 when creation fails, which
    // AControlOfAnUnknownClassFailsTheDialog checks.
    HWND modeless(const std::vector<BYTE>& bytes, LPARAM param = 0)
    {
        return keep(platform::createDialogIndirect(module, bytes, owner, testDialogProc, param));
    }

    HINSTANCE module = 0;
    HWND owner = 0;
    std::size_t dialogsBefore = 0;
};

TEST(DialogTemplateTest, TheGraphDialogTemplateReadsAsItWasWritten)
{
    auto t = platform::parseDialogTemplate(kGraphDialog);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->style, 0x90C800C0u);
    EXPECT_EQ(t->cx, 310);
    EXPECT_EQ(t->cy, 191);
    EXPECT_FALSE(t->hasMenu);
    EXPECT_TRUE(t->className.empty());
    EXPECT_EQ(t->caption, "Data Rate Graph");
    EXPECT_TRUE(t->hasFont);
    EXPECT_EQ(t->pointSize, 8);
    EXPECT_EQ(t->faceName, "MS Sans Serif");
    ASSERT_EQ(t->items.size(), 4u);
    EXPECT_EQ(t->items[0].className, "button");
    EXPECT_EQ(t->items[0].text, "&Done");
    EXPECT_EQ(t->items[0].style, 0x50010001u);
    EXPECT_EQ(t->items[1].id, 11);
    EXPECT_EQ(t->items[2].className, "static");
    EXPECT_EQ(t->items[2].cx, 298);
    EXPECT_EQ(t->items[2].text, "");
    EXPECT_EQ(t->items[3].text, "Show &Keyframes");
}

TEST(DialogTemplateTest, ATemplateCutAnywhereIsRejected)
{
    // Tries each shorter length, from no bytes up to one byte short. The longest lacks only the
    // creation byte count of the last item, so even that closing zero is required.
    for (std::size_t length = 0; length < kGraphDialog.size(); ++length) {
        std::span<const BYTE> cut(kGraphDialog.data(), length);
        EXPECT_FALSE(platform::parseDialogTemplate(cut)) << "cut at " << length;
    }
}

TEST(DialogTemplateTest, NamesByNumberAndCreationBytes)
{
    const std::vector<BYTE> bytes = {
        0x00, 0x00, 0x00, 0x80, // WS_POPUP, no DS_SETFONT
        1, // one item
        10, 0, 20, 0, 30, 0, 40, 0, // x, y, cx, cy
        0xFF, 0x07, 0x00, // menu 7
        'M', 'y', 'D', 'l', 'g', 0, // class "MyDlg"
        0, // no caption
        1, 0, 2, 0, 3, 0, 4, 0, 99, 0, 0x03, 0x00, 0x00, 0x50, // an item with id 99, SS_ICON style
        0x82, // static
        0xFF, 0x34, 0x12, // text: resource 0x1234
        2, 0xAB, 0xCD, // two creation bytes
    };
    // Without DS_SETFONT the items begin right after the empty caption. 0xFF marks a number in
    // place of a string: FF 07 00 is menu 7 and FF 34 12 is text 0x1234.
    auto t = platform::parseDialogTemplate(bytes);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->hasMenu);
    EXPECT_EQ(t->menuId, 7);
    EXPECT_EQ(t->className, "MyDlg");
    EXPECT_EQ(t->caption, "");
    ASSERT_EQ(t->items.size(), 1u);
    EXPECT_TRUE(t->items[0].textIsId);
    EXPECT_EQ(t->items[0].textId, 0x1234);
    EXPECT_EQ(t->items[0].creationData, (std::vector<BYTE> { 0xAB, 0xCD }));
}

TEST_F(DialogTest, AModalDialogRunsUntilEndDialogAndReturnsItsResult)
{
    LPARAM initParam = 0;
    int initFocusId = 0;
    HWND dialog = 0;
    dialogHandler() = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG) {
            dialog = window;
            initParam = lParam;
            // wParam of WM_INITDIALOG is the window of the control due to get the focus, so its id
            // is looked up.
            initFocusId = GetDlgCtrlID(wParam);
            return TRUE;
        }
        if (message == WM_COMMAND && wParam == IDCANCEL) {
            EndDialog(window, 7);
            return TRUE;
        }
        return FALSE;
    };
    int waits = 0;
    bool ownerWasDisabled = false;
    bool dialogWasVisible = false;
    // The loop calls this when it waits for input. Owner and dialog are sampled here because the
    // dialog is running at this point; the posted Esc then turns into IDCANCEL, on which the
    // handler ends the dialog with 7.
    platform::setInputSource([&] {
        ++waits;
        ownerWasDisabled = !IsWindowEnabled(owner);
        dialogWasVisible = IsWindowVisible(dialog) != FALSE;
        return platform::postKey(VK_ESCAPE);
    });
    int result = DialogBoxParam(module, MAKEINTRESOURCE(1000), owner, testDialogProc, 0x12345678);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(initParam, 0x12345678);
    EXPECT_EQ(initFocusId, 1) << "wParam is the first control Tab reaches";
    // One wait shows that EndDialog stops the loop without asking for more input.
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_TRUE(dialogWasVisible);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(DialogTest, AModalDialogWithoutWsVisibleShowsWhenItsQueueFirstRunsDry)
{
    auto bytes = TemplateWriter(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 1, 100, 50, "Hidden at first")
                     .item(10, 10, 40, 14, IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0x80, "OK")
                     .bytes();
    // This flag and the next start at the value that would fail, so the test also notices when a
    // lambda is never called.
    bool visibleAtInit = true;
    bool visibleWhenIdle = false;
    int idleMessages = 0;
    HWND dialog = 0;
    dialogHandler() = [&](HWND window, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) {
            dialog = window;
            visibleAtInit = IsWindowVisible(window) != FALSE;
        }
        if (message == WM_COMMAND && wParam == IDOK)
            EndDialog(window, IDOK);
        return FALSE;
    };
    testOverride() = [&](HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (window == owner && message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX)
            ++idleMessages;
        return false;
    };
    platform::setInputSource([&] {
        visibleWhenIdle = IsWindowVisible(dialog) != FALSE;
        return platform::postKey(VK_RETURN);
    });
    EXPECT_EQ(platform::dialogBoxIndirect(module, bytes, owner, testDialogProc, 0), IDOK);
    EXPECT_FALSE(visibleAtInit);
    EXPECT_TRUE(visibleWhenIdle);
    EXPECT_GE(idleMessages, 1);
}

TEST_F(DialogTest, DialogBoxResultsWhenTheDialogCannotRun)
{
    // no such template
    EXPECT_EQ(DialogBox(module, MAKEINTRESOURCE(999), owner, testDialogProc), -1);
    // destroyed in WM_INITDIALOG
    dialogHandler() = [](HWND window, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG)
            DestroyWindow(window);
        return TRUE;
    };
    // The window is gone before the loop can run, so the answer is the same -1 as for a missing
    // template.
    EXPECT_EQ(DialogBox(module, MAKEINTRESOURCE(1000), owner, testDialogProc), -1);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is enabled again";
    // ended in WM_INITDIALOG: the loop never waits
    dialogHandler() = [](HWND window, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG)
            EndDialog(window, 42);
        return TRUE;
    };
    // A result set before the loop starts still counts: 42 comes back, not -1.
    EXPECT_EQ(DialogBox(module, MAKEINTRESOURCE(1000), owner, testDialogProc), 42);
    // an owner that is no window
    EXPECT_EQ(DialogBox(module, MAKEINTRESOURCE(1000), 0x7777, testDialogProc), -1);
}

TEST_F(DialogTest, ControlsArePlacedInDialogUnitsOfTheDialogFont)
{
    HWND dialog = keep(CreateDialog(module, MAKEINTRESOURCE(1000), owner, testDialogProc));
    ASSERT_NE(dialog, 0);
    // "MS Sans Serif" 8 point: base units 6 x 13, so x * 6 / 4 and y * 13 / 8, rounded
    RECT client {};
    GetClientRect(dialog, &client);
    // 310 * 6 / 4 = 465, and 191 * 13 / 8 = 310.375, which rounds to 310.
    EXPECT_EQ(client, platform::makeRect(0, 0, 465, 310));
    RECT done {};
    GetWindowRect(GetDlgItem(dialog, 1), &done);
    // Passes the RECT as two points, turning both corners from screen to client coordinates.
    MapWindowPoints(0, dialog, reinterpret_cast<POINT*>(&done), 2);
    // 246 * 6 / 4 = 369 and 170 * 13 / 8 = 276.25 give the corner; 50 * 6 / 4 = 75 and 14 * 13 / 8
    // = 22.75, rounded to 23, give the size.
    EXPECT_EQ(done, platform::makeRect(369, 276, 369 + 75, 276 + 23));
    // place and size are each converted, as MapDialogRect converts them
    RECT units = platform::makeRect(7, 6, 298, 156);
    // The four members are scaled one by one, so right and bottom can carry the width and height
    // here. 7 * 6 / 4 is 10.5; taking the expected place from this call avoids fixing how such
    // halves round.
    MapDialogRect(dialog, &units);
    RECT frame {};
    GetWindowRect(GetDlgItem(dialog, 10), &frame);
    MapWindowPoints(0, dialog, reinterpret_cast<POINT*>(&frame), 2);
    EXPECT_EQ(frame, platform::makeRect(units.left, units.top, units.left + units.right, units.top + units.bottom));
    // the dialog frame of DS_MODALFRAME and the caption lie around the client area
    RECT window {};
    GetWindowRect(dialog, &window);
    // 8 is the frame of both sides together; the height has 19 more for the caption.
    EXPECT_EQ(window.right - window.left, 465 + 8);
    EXPECT_EQ(window.bottom - window.top, 310 + 8 + 19);
    EXPECT_EQ(SendMessage(GetDlgItem(dialog, 1), WM_GETFONT, 0, 0), SendMessage(dialog, WM_GETFONT, 0, 0));
}

TEST(DialogBaseUnitsTest, TheDocumentedBaseUnits)
{
    EXPECT_EQ(GetDialogBaseUnits(), static_cast<DWORD>(MAKELONG(8, 16)));
    // The lower-case name gives the same 6 x 13 as "MS Sans Serif" in the template, so case does
    // not matter in the lookup.
    auto sans = platform::dialogBaseUnits("ms sans serif", 8);
    EXPECT_EQ(sans.x, 6);
    EXPECT_EQ(sans.y, 13);
    auto larger = platform::dialogBaseUnits("Arial", 10);
    EXPECT_GT(larger.y, sans.y);
}

TEST_F(DialogTest, EscAndEnterThroughIsDialogMessage)
{
    std::vector<std::pair<WPARAM, LPARAM>> commands;
    dialogHandler() = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_COMMAND)
            commands.push_back({ wParam, lParam });
        // TRUE for WM_INITDIALOG leaves the first focus to the dialog; commands are only recorded
        // and answered with FALSE.
        return message == WM_INITDIALOG;
    };
    HWND dialog = keep(CreateDialog(module, MAKEINTRESOURCE(1000), owner, testDialogProc));
    HWND keyframes = GetDlgItem(dialog, 12);
    MSG escape { keyframes, WM_KEYDOWN, VK_ESCAPE, 1, 0, {} };
    EXPECT_TRUE(IsDialogMessage(dialog, &escape));
    MSG enter { keyframes, WM_KEYDOWN, VK_RETURN, 1, 0, {} };
    EXPECT_TRUE(IsDialogMessage(dialog, &enter));
    // Enter presses the default button, "&Done"
    ASSERT_EQ(commands.size(), 2u);
    // Esc comes from no control, so lParam is 0. The command of a pressed button carries its
    // window in the low word and BN_CLICKED in the high word.
    EXPECT_EQ(commands[0], (std::pair<WPARAM, LPARAM> { IDCANCEL, MAKELONG(0, 0) }));
    EXPECT_EQ(commands[1], (std::pair<WPARAM, LPARAM> { 1, MAKELONG(GetDlgItem(dialog, 1), BN_CLICKED) }));
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELONG(1, DC_HASDEFID));

    // A disabled default button is not pressed.
    commands.clear();
    EnableWindow(GetDlgItem(dialog, 1), FALSE);
    // The message is still taken, hence TRUE, though no command results.
    EXPECT_TRUE(IsDialogMessage(dialog, &enter));
    EXPECT_TRUE(commands.empty());

    // Messages of other windows are not the dialog's.
    MSG other { owner, WM_KEYDOWN, VK_ESCAPE, 1, 0, {} };
    EXPECT_FALSE(IsDialogMessage(dialog, &other));
}

TEST_F(DialogTest, TheFocusStartsAtTheFirstTabStopAndTabMovesIt)
{
    dialogHandler() = [](HWND, UINT message, WPARAM, LPARAM) -> BOOL { return message == WM_INITDIALOG; };
    HWND dialog = keep(CreateDialog(module, MAKEINTRESOURCE(1000), owner, testDialogProc));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1));
    // The message names the focused control, as a real key message would, so tab.hwnd is renewed
    // after each move.
    MSG tab { GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {} };
    IsDialogMessage(dialog, &tab);
    HWND print = GetDlgItem(dialog, 11);
    EXPECT_EQ(GetFocus(), print);
    // a focused push button shows as the default; the default id stays
    EXPECT_EQ(GetWindowLong(print, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(GetWindowLong(GetDlgItem(dialog, 1), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
    EXPECT_EQ(LOWORD(static_cast<DWORD>(SendMessage(dialog, DM_GETDEFID, 0, 0))), 1);
    tab.hwnd = print;
    IsDialogMessage(dialog, &tab);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 12)) << "the frame has no WS_TABSTOP";
    // A check box does not take over the look of the default button, so once the focus is on it
    // the look returns to "&Done", which has the default id.
    EXPECT_EQ(GetWindowLong(GetDlgItem(dialog, 1), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
    // Shift+Tab goes back the same way.
    platform::keyboardKey(VK_SHIFT, platform::KeyAction::Press);
    // Only the held state of Shift is needed; the messages still queued are dropped so they do not
    // mix with the Tab messages.
    platform::discardPendingMessages();
    // From 12 back to 11 and 1, then round from the first tab stop to the last, 12.
    for (int id : { 11, 1, 12 }) {
        tab.hwnd = GetFocus();
        IsDialogMessage(dialog, &tab);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, id));
    }
    // Shift would otherwise stay held after this test.
    platform::releaseAllKeys();
}

TEST_F(DialogTest, ClosingADialogIsItsCancelUnlessTheDialogProcedureTakesIt)
{
    std::vector<WPARAM> commands;
    bool takeClose = false;
    dialogHandler() = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        // While takeClose is false, WM_CLOSE gets FALSE and the default handling turns it into an
        // IDCANCEL command; once it is true the message ends here and no further command follows.
        return message == WM_CLOSE && takeClose;
    };
    HWND dialog = keep(CreateDialog(module, MAKEINTRESOURCE(1000), owner, testDialogProc));
    SendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    pump();
    EXPECT_EQ(commands, (std::vector<WPARAM> { IDCANCEL }));
    takeClose = true;
    SendMessage(dialog, WM_CLOSE, 0, 0);
    pump();
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(DialogTest, ADialogWithoutADefaultButtonAnswersIdOk)
{
    auto bytes = TemplateWriter(WS_POPUP, 0, 100, 50, "").bytes();
    HWND dialog = modeless(bytes);
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    // The template has no items, so the default id is kept by the dialog itself and need not
    // belong to an existing control.
    SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
}

TEST_F(DialogTest, EditControlsOfADialogGetADataSegmentOfTheirOwn)
{
    auto bytes = TemplateWriter(WS_POPUP, 2, 100, 50, "")
                     .item(5, 5, 80, 12, 100, WS_CHILD | WS_VISIBLE | WS_BORDER, 0x81, "text")
                     .item(5, 20, 80, 12, 101, WS_CHILD | WS_VISIBLE, 0x82, "label")
                     .bytes();
    // Counted before creation, so the later checks show one block added for the edit control and
    // given back with the dialog.
    std::size_t blocks = platform::liveGlobalBlockCount();
    HWND dialog = modeless(bytes);
    ASSERT_NE(dialog, 0);
    // In an edit control of a dialog this word holds the handle of a 256-byte global block, where
    // the static control has the module.
    HGLOBAL segment = GetWindowWord(GetDlgItem(dialog, 100), GWW_HINSTANCE);
    EXPECT_EQ(GlobalSize(segment), 256u);
    EXPECT_EQ(GetWindowWord(GetDlgItem(dialog, 101), GWW_HINSTANCE), module);
    EXPECT_EQ(platform::liveGlobalBlockCount(), blocks + 1);
    char text[16];
    GetDlgItemText(dialog, 100, text, sizeof text);
    EXPECT_STREQ(text, "text");
    DestroyWindow(dialog);
    EXPECT_EQ(platform::liveGlobalBlockCount(), blocks);
}

TEST_F(DialogTest, AControlOfAnUnknownClassFailsTheDialog)
{
    auto bytes = TemplateWriter(WS_POPUP, 1, 100, 50, "").item(5, 5, 80, 12, 1, WS_CHILD, 0x86, "").bytes();
    // The owner already exists and is counted, so an equal count afterwards means that the failed
    // creation left no window behind.
    std::size_t windows = platform::liveWindowCount();
    EXPECT_EQ(modeless(bytes), 0);
    EXPECT_EQ(platform::liveWindowCount(), windows);
}

TEST_F(DialogTest, TheDialogProcedureAnswersThroughDwlMsgResultExceptForSomeMessages)
{
    // The return value of a dialog procedure normally says only whether the message was handled,
    // and the answer goes into DWL_MSGRESULT. WM_CTLCOLOR is an exception whose return value is
    // passed on as it is: 55 arrives without SetWindowLong.
    dialogHandler() = [](HWND dialog, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_USER + 7) {
            SetWindowLong(dialog, DWL_MSGRESULT, 1234);
            return TRUE;
        }
        if (message == WM_CTLCOLOR)
            return 55;
        return message == WM_INITDIALOG;
    };
    HWND dialog = keep(CreateDialog(module, MAKEINTRESOURCE(1000), owner, testDialogProc));
    EXPECT_EQ(SendMessage(dialog, WM_USER + 7, 0, 0), 1234);
    EXPECT_EQ(SendMessage(dialog, WM_CTLCOLOR, 0, 0), 55);
}

TEST_F(DialogTest, ButtonsOfADialogByTheirIds)
{
    HWND dialog = keep(CreateDialog(module, MAKEINTRESOURCE(1000), owner, testDialogProc));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 12), 0u);
    CheckDlgButton(dialog, 12, 1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 12), 1u);
    // Checks 11 and clears the others from 10 to 12, so the check set on 12 goes.
    CheckRadioButton(dialog, 10, 12, 11);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 12), 0u);
}

TEST_F(DialogTest, DlgItemIntegers)
{
    struct Case {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    };
    // Integers are 16 bits wide: unsigned text may go up to 65535 and signed text from -32768 to
    // 32767, so 70000 and -40000 fail. Leading spaces are skipped, but a letter after the digits
    // spoils the whole number.
    const Case cases[] = {
        { "1234", FALSE, 1234, TRUE },
        { "  42", FALSE, 42, TRUE },
        { "-5", TRUE, static_cast<UINT>(-5), TRUE },
        { "65535", FALSE, 65535, TRUE },
        { "32767", TRUE, 32767, TRUE },
        { "abc", FALSE, 0, FALSE },
        { "12x", FALSE, 0, FALSE },
        { "", FALSE, 0, FALSE },
        { "70000", FALSE, 0, FALSE },
        { "-40000", TRUE, 0, FALSE },
    };
    HWND dialog = keep(CreateDialog(module, MAKEINTRESOURCE(1000), owner, testDialogProc));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetDlgItemText(dialog, 11, c.text);
        // 2 is neither TRUE nor FALSE, so a call that leaves the flag unwritten fails the check.
        BOOL translated = 2;
        EXPECT_EQ(GetDlgItemInt(dialog, 11, &translated, c.isSigned), c.value);
        EXPECT_EQ(translated, c.translated);
    }
    // -5 as a 16-bit UINT is 65536 - 5 = 65531, and FALSE asks for it to be written unsigned.
    SetDlgItemInt(dialog, 11, static_cast<UINT>(-5), FALSE);
    char text[8];
    GetDlgItemText(dialog, 11, text, sizeof text);
    EXPECT_STREQ(text, "65531");
}

// The flat dialog of Wine's GetNextDlgItem tests: each row is a control (its
// id and style); the cases name controls by these ids.
class DialogNavigationTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        // Creation order is the order searched, so rows cannot be moved freely. WS_GROUP opens a
        // group that runs to the next control with WS_GROUP, for example 25 with 70 to 73.
        const std::pair<int, DWORD> controls[] = {
            { 63, WS_VISIBLE | WS_DISABLED | WS_TABSTOP },
            { 64, WS_TABSTOP },
            { 65, WS_DISABLED | WS_TABSTOP },
            { 66, WS_VISIBLE },
            { 23, WS_VISIBLE | WS_GROUP },
            { 67, WS_VISIBLE | WS_TABSTOP },
            { 24, WS_DISABLED | WS_GROUP },
            { 68, WS_VISIBLE | WS_DISABLED | WS_TABSTOP },
            { 69, WS_TABSTOP },
            { 25, WS_VISIBLE | WS_GROUP },
            { 70, WS_VISIBLE },
            { 71, WS_VISIBLE | WS_DISABLED | WS_TABSTOP },
            { 72, WS_VISIBLE | WS_TABSTOP },
            { 73, WS_VISIBLE | WS_DISABLED | WS_TABSTOP },
            { 26, WS_VISIBLE | WS_GROUP },
            { 74, WS_VISIBLE | WS_TABSTOP },
            { 75, WS_VISIBLE | WS_TABSTOP },
            { 27, WS_VISIBLE | WS_DISABLED | WS_GROUP },
            { 76, WS_VISIBLE | WS_TABSTOP },
            { 77, WS_VISIBLE | WS_TABSTOP },
            { 28, WS_GROUP },
            { 78, WS_VISIBLE | WS_TABSTOP },
            { 79, WS_VISIBLE },
            { 80, WS_VISIBLE | WS_DISABLED | WS_TABSTOP },
        };
        dialog = makeWindow(WS_OVERLAPPED, 0, 0, 100, 100);
        for (auto [id, style] : controls)
            keep(CreateWindow("static", "", WS_CHILD | style, 10, 10, 10, 10, dialog, static_cast<WORD>(id),
                kTestInstance, nullptr));
    }

    // Starts at the control with this id, or at the dialog itself for 0, and answers with the id
    // found, or 0 for none.
    int next(int id, bool tab, bool previous)
    {
        HWND control = id == 0 ? dialog : GetDlgItem(dialog, id);
        HWND found = tab ? GetNextDlgTabItem(dialog, control, previous) : GetNextDlgGroupItem(dialog, control, previous);
        return found == 0 ? 0 : GetDlgCtrlID(found);
    }

    HWND dialog = 0;
};

TEST_F(DialogNavigationTest, TheNextTabAndGroupItems)
{
    struct Case {
        int test; // Wine's number
        int from; // 0: the dialog itself
        bool tab;
        bool previous;
        int result;
    };
    // Hidden and disabled controls are passed over. From 72 the group search skips 73, meets the
    // next group at 26 and wraps to its own head, 25. From 77 the head 27 is disabled, so 76 is
    // found. From 79 nothing usable is left before the end, and the search goes on at the top of
    // the dialog, reaching 66. From 68 no control of the group can be used, so 68 itself comes
    // back. A tab search crosses groups: from 67 it passes 68 to 71 and stops at 72.
    const Case cases[] = {
        { 3, 0, false, true, 0 },
        { 4, 0, true, true, 0 },
        { 7, 0, false, false, 66 },
        { 8, 0, true, false, 67 },
        { 15, 70, false, false, 72 },
        { 16, 72, false, false, 25 },
        { 17, 75, false, false, 26 },
        { 18, 77, false, false, 76 },
        { 19, 79, false, false, 66 },
        { 20, 71, false, false, 72 },
        { 21, 64, false, false, 66 },
        { 22, 25, false, false, 70 },
        { 23, 68, false, false, 68 },
        { 24, 25, false, true, 72 },
        { 29, 67, true, false, 72 },
        { 30, 72, true, true, 67 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(next(c.from, c.tab, c.previous), c.result) << "test " << c.test;
}

} // namespace

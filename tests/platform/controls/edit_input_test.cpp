// The edit control under the mouse and the keyboard: the caret's moves, the
// selection, copying to the clipboard, scrolling to the caret and typing.

#include "platform/controls/edit.h"
#include "platform/gdi/screen.h"
#include "platform/kernel/global_memory.h"
#include "platform/live_objects.h"
#include "platform/user/caret.h"
#include "platform/user/clipboard.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/mouse_input.h"
#include "platform/user/screen_frame.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace window_test;

constexpr DWORD kReportStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY;
// Packs two 16-bit values, x low and y high. The helpers also use it for the start and end of a
// selection.
LPARAM pointParam(int x, int y)
{
    return MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y));
}

// Lines "alpha beta", "gamma", an empty one and "delta"; 26 bytes.
constexpr const char* kLines = "alpha beta\r\ngamma\r\n\r\ndelta";

// Bits, so that Shift and Control can be combined for one key.
enum Modifier : unsigned { kNone = 0, kShift = 1, kControl = 2 };
struct Key {
    WPARAM key;
    unsigned modifiers = kNone;
};

// Puts keys through the real input queue and sends mouse messages straight to the control, then
// reads back the selection, the scroll position, the clipboard and the notifications. The
// clipboard, the held keys and the caret are shared by the whole process and not owned by a
// control, so the fixture resets the first two and the helpers count on the focus for the third.
class EditInputTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        platform::resetClipboard();
        frame = makeFrame();
        // An edit control puts its notification code in the high word of lParam, with its handle
        // in the low word, so the high word alone is kept.
        testOverride() = [this](HWND window, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
            if (window == frame && message == WM_COMMAND)
                notifications.push_back(HIWORD(static_cast<DWORD>(lParam)));
            return false;
        };
    }

    void TearDown() override
    {
        // Goes before the clipboard is reset: a receiver may hold references to a test's local
        // variables, which no longer exist here, and must not be called again.
        platform::setClipboardReceiver(nullptr);
        platform::resetClipboard();
        // A Shift or Control left down would turn the next test's plain keys into selections or
        // commands.
        platform::releaseAllKeys();
        WindowSystemTest::TearDown();
    }

    // Leaves the control focused, with the caret at 0 and no notifications pending. The frame
    // comes from SetUp, so a test can make and destroy several controls in turn.
    HWND makeEdit(const char* text, DWORD style = kReportStyle, int height = 300)
    {
        HWND edit = keep(CreateWindow("edit", text, style, 0, 0, 280, height, frame, 100, kTestInstance, nullptr));
        SetFocus(edit);
        SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 0));
        // Pumped before the list is cleared, so that whatever creation and focusing still had
        // queued is not counted as the test's own.
        pump();
        notifications.clear();
        return edit;
    }

    // Each key goes down and up through the queue, its modifiers held round it,
    // and every message is handled before the next key changes.
    static void press(Key k)
    {
        // Pumping after the change of a single key matters for the modifiers: if Shift were
        // released before the arrow's message was handled, the arrow would move the caret instead
        // of extending the selection.
        auto step = [](WPARAM key, platform::KeyAction action) {
            platform::keyboardKey(key, action);
            pump();
        };
        if (k.modifiers & kShift)
            step(VK_SHIFT, platform::KeyAction::Press);
        if (k.modifiers & kControl)
            step(VK_CONTROL, platform::KeyAction::Press);
        step(k.key, platform::KeyAction::Press);
        step(k.key, platform::KeyAction::Release);
        if (k.modifiers & kControl)
            step(VK_CONTROL, platform::KeyAction::Release);
        if (k.modifiers & kShift)
            step(VK_SHIFT, platform::KeyAction::Release);
    }

    // The lower end comes first whichever way the selection was made, so this does not tell at
    // which end the caret stands.
    static std::pair<int, int> selection(HWND edit)
    {
        auto sel = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
        return { LOWORD(sel), HIWORD(sel) };
    }

    // Where the caret stands for a place in the text, in client coordinates.
    static POINT pointOf(HWND edit, int index)
    {
        // Finds the place by moving the caret there, reading its position and putting the
        // selection back. The control must have the focus, as GetCaretPos asks about the one caret
        // there is. Both ends are restored, but not which of them held the caret, so call it in
        // the middle of a drag only while the selection runs forwards.
        auto saved = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
        SendMessage(edit, EM_SETSEL, 0, pointParam(index, index));
        POINT p {};
        GetCaretPos(&p);
        SendMessage(edit, EM_SETSEL, 0, static_cast<LPARAM>(saved));
        return p;
    }

    // Taken from the caret's height, so a control must have the focus before this is called; some
    // tests divide by the result.
    static int lineHeight()
    {
        return platform::caretState().rect.bottom - platform::caretState().rect.top;
    }

    // One pixel right of the caret's place and half a line down, so that the point falls on the
    // character at that position and clear of the lines above and below.
    static LPARAM inside(POINT p, int dx = 1) { return pointParam(p.x + dx, p.y + lineHeight() / 2); }

    HWND frame = 0;
    std::vector<WORD> notifications;
};

TEST_F(EditInputTest, KeysMoveTheCaretAndShiftExtendsTheSelection)
{
    struct Case {
        const char* name;
        std::vector<Key> keys;
        int low, high;
    };
    // In kLines the lines start at 0, 12, 19 and 21 and end at 10, 17, 19 and 26. Down keeps the
    // column but stops at the line's end: from column 10 it reaches 12 + 5 = 17, the end of
    // "gamma". The caret never rests between CR and LF, so Right at 10 goes to 12 and Left goes
    // back to 10.
    const Case cases[] = {
        { "two rights", { { VK_RIGHT }, { VK_RIGHT } }, 2, 2 },
        { "shift+rights select", { { VK_RIGHT, kShift }, { VK_RIGHT, kShift }, { VK_RIGHT, kShift } }, 0, 3 },
        { "left collapses to the start", { { VK_RIGHT, kShift }, { VK_RIGHT, kShift }, { VK_LEFT } }, 0, 0 },
        { "right collapses to the end", { { VK_RIGHT, kShift }, { VK_RIGHT, kShift }, { VK_RIGHT } }, 2, 2 },
        { "shift+left from the caret", { { VK_RIGHT }, { VK_RIGHT }, { VK_LEFT, kShift } }, 1, 2 },
        { "left at the start stays", { { VK_LEFT } }, 0, 0 },
        { "end of the line", { { VK_END } }, 10, 10 },
        { "cr lf is one step", { { VK_END }, { VK_RIGHT } }, 12, 12 },
        { "and back", { { VK_END }, { VK_RIGHT }, { VK_LEFT } }, 10, 10 },
        { "down to a line's start", { { VK_DOWN } }, 12, 12 },
        { "down through the empty line", { { VK_DOWN }, { VK_DOWN }, { VK_DOWN } }, 21, 21 },
        { "down from a longer line's end", { { VK_END }, { VK_DOWN, kShift } }, 10, 17 },
        { "up again", { { VK_DOWN }, { VK_DOWN }, { VK_UP } }, 12, 12 },
        { "ctrl+end", { { VK_END, kControl } }, 26, 26 },
        { "shift+home selects the last line", { { VK_END, kControl }, { VK_HOME, kShift } }, 21, 26 },
        { "ctrl+shift+home selects to the start", { { VK_END, kControl }, { VK_HOME, kShift | kControl } }, 0, 26 },
        { "ctrl+right to the next word", { { VK_RIGHT, kControl } }, 6, 6 },
        { "ctrl+right over the line break", { { VK_RIGHT, kControl }, { VK_RIGHT, kControl }, { VK_RIGHT, kControl } },
            12, 12 },
        { "ctrl+shift+left selects back to the word's start",
            { { VK_END }, { VK_LEFT }, { VK_LEFT, kShift | kControl } }, 6, 9 },
        { "ctrl+left over the blanks", { { VK_RIGHT, kControl }, { VK_LEFT, kControl } }, 0, 0 },
        { "ctrl+a", { { 'A', kControl } }, 0, 26 },
        { "a letter of a read-only control does nothing", { { 'A' } }, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND edit = makeEdit(kLines);
        for (const Key& k : c.keys)
            press(k);
        EXPECT_EQ(selection(edit), std::make_pair(c.low, c.high));
        // No key in the table may change the text, the plain letter included.
        EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), 26);
        DestroyWindow(edit);
    }
}

TEST_F(EditInputTest, TheViewFollowsTheCaretAndPagesMoveBoth)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "Line " + std::to_string(i) + "\r\n";
    HWND edit = makeEdit(text.c_str());
    // The client area is 300 high with a one-pixel margin at the top, which leaves 299 for lines;
    // the division counts whole ones.
    int shown = 299 / lineHeight();
    press({ VK_NEXT });
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), shown);
    LRESULT pageStart = SendMessage(edit, EM_LINEINDEX, static_cast<WPARAM>(shown), 0);
    // 0xFFFF is -1 in 16 bits and asks for the line with the caret, which shows that the caret
    // moved along with the view.
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 0xFFFF, 0), pageStart) << "the caret a page further";
    press({ VK_END, kControl });
    // 101 lines: the last, empty one after the final CR LF, at the bottom.
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 101 - shown);
    POINT caret {};
    GetCaretPos(&caret);
    // The caret's line is the last whole one shown: the margin of 1 plus the lines above it.
    EXPECT_EQ(caret.y, 1 + (shown - 1) * lineHeight());
    press({ VK_PRIOR });
    // One page back from 101 - shown.
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 101 - 2 * shown);
    press({ VK_HOME, kControl });
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // Scrolling with the bar carries the caret along with its line.
    SendMessage(edit, WM_VSCROLL, SB_LINEDOWN, 0);
    GetCaretPos(&caret);
    EXPECT_EQ(caret.y, 1 - lineHeight());
}

TEST_F(EditInputTest, TheMouseSelects)
{
    HWND edit = makeEdit(kLines);
    // A click puts the caret, a drag with the button held extends it.
    SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, inside(pointOf(edit, 2)));
    // This is also the fixed end for the drag that follows.
    EXPECT_EQ(selection(edit), std::make_pair(2, 2));
    // Position 15 is in "gamma", so the drag crosses a line break.
    SendMessage(edit, WM_MOUSEMOVE, MK_LBUTTON, inside(pointOf(edit, 15)));
    SendMessage(edit, WM_LBUTTONUP, 0, inside(pointOf(edit, 15)));
    EXPECT_EQ(selection(edit), std::make_pair(2, 15));
    // Moves after the release select nothing more.
    SendMessage(edit, WM_MOUSEMOVE, 0, inside(pointOf(edit, 22)));
    EXPECT_EQ(selection(edit), std::make_pair(2, 15));
    // Shift+click moves the caret's end only.
    SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, inside(pointOf(edit, 7)));
    SendMessage(edit, WM_LBUTTONUP, MK_SHIFT, inside(pointOf(edit, 7)));
    // The fixed end is still 2 from the first click; just the other end moves, from 15 to 7.
    EXPECT_EQ(selection(edit), std::make_pair(2, 7));
    // Past a line's end is its end; below the last line, the last line.
    SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, pointParam(270, pointOf(edit, 12).y + 2));
    EXPECT_EQ(selection(edit), std::make_pair(17, 17));
    // The point is below the four lines, so the drag runs from 17 to the end of "delta" at 26.
    SendMessage(edit, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(270, 290));
    EXPECT_EQ(selection(edit), std::make_pair(17, 26));
    SendMessage(edit, WM_LBUTTONUP, 0, MAKELONG(270, 290));

    struct Case {
        int at;
        int low, high;
    };
    // A double click takes the word, or the run of blanks, it lands in.
    const Case words[] = { { 7, 6, 10 }, { 1, 0, 5 }, { 13, 12, 17 } };
    // Position 7 is in "beta", from 6 to 10, and position 1 in "alpha", where the selection ends
    // at 5, before the blank.
    for (const Case& c : words) {
        SCOPED_TRACE(c.at);
        SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, inside(pointOf(edit, c.at)));
        SendMessage(edit, WM_LBUTTONUP, 0, inside(pointOf(edit, c.at)));
        // Windows sends a double click as down, up, double click, up: this message stands in for
        // the second WM_LBUTTONDOWN.
        SendMessage(edit, WM_LBUTTONDBLCLK, MK_LBUTTON, inside(pointOf(edit, c.at)));
        SendMessage(edit, WM_LBUTTONUP, 0, inside(pointOf(edit, c.at)));
        EXPECT_EQ(selection(edit), std::make_pair(c.low, c.high));
    }
}

TEST_F(EditInputTest, AClickOnALineAsLongAsTheWholeText)
{
    std::string line(platform::kMaxEditText, 'x');
    // Not wrapped, so that it stays one line.
    HWND edit = makeEdit(line.c_str(), kReportStyle | ES_AUTOHSCROLL);
    SendMessage(edit, WM_LBUTTONDOWN, MK_LBUTTON, inside(pointOf(edit, 20)));
    SendMessage(edit, WM_LBUTTONUP, 0, inside(pointOf(edit, 20)));
    EXPECT_EQ(selection(edit), std::make_pair(20, 20));
    press({ VK_END, kShift });
    EXPECT_EQ(selection(edit), std::make_pair(20, static_cast<int>(platform::kMaxEditText)));
}

// A multi-line control without ES_AUTOHSCROLL wraps its lines at its right
// edge: after the last space that fits, or inside a word wider than the
// control; with ES_AUTOHSCROLL, and in a single-line control, a line stays one.
struct WrapCase {
    const char* what;
    DWORD style;
    std::string text;
    bool wraps;
    bool atSpaces;
};

void PrintTo(const WrapCase& c, std::ostream* os)
{
    *os << c.what;
}

class EditWrapTest : public EditInputTest, public ::testing::WithParamInterface<WrapCase> {
protected:
    // The text's lines as shown: each character on the row its caret place is on.
    static std::vector<std::string> rowsOf(HWND edit, const std::string& text)
    {
        std::vector<std::string> rows;
        int y = -1;
        for (std::size_t i = 0; i < text.size(); ++i) {
            POINT p = pointOf(edit, static_cast<int>(i));
            if (p.y != y || rows.empty()) {
                EXPECT_TRUE(rows.empty() || p.y > y) << "rows go down";
                rows.emplace_back();
                y = p.y;
            }
            rows.back() += text[i];
        }
        return rows;
    }
};

const std::string kSentence = "The movie has no index: its chunks were counted in the file, and only frames of "
                              "compressors that code every frame alone count as keyframes.";

TEST_P(EditWrapTest, LinesWrapAtTheRightEdge)
{
    const WrapCase& c = GetParam();
    HWND edit = makeEdit(c.text.c_str(), c.style);
    RECT client {};
    GetClientRect(edit, &client);
    std::vector<std::string> rows = rowsOf(edit, c.text);
    std::string joined;
    for (const std::string& row : rows)
        joined += row;
    EXPECT_EQ(joined, c.text);
    if (!c.wraps) {
        EXPECT_EQ(rows.size(), 1u);
        return;
    }
    ASSERT_GT(rows.size(), 1u);
    std::size_t at = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The last character of the row ends inside the client area (a space
        // that ends it may hang over).
        std::size_t last = at + rows[r].size() - 1;
        if (c.text[last] == ' ' && last > at)
            --last;
        EXPECT_LT(pointOf(edit, static_cast<int>(last + 1)).x, client.right + 1) << "row " << r << ": " << rows[r];
        if (r + 1 < rows.size()) {
            EXPECT_EQ(rows[r].back() == ' ', c.atSpaces) << "row " << r << ": " << rows[r];
        }
        at += rows[r].size();
    }
    // The caret goes to the end of the text on the last row, under the first.
    POINT end = pointOf(edit, static_cast<int>(c.text.size()));
    EXPECT_EQ(end.y, pointOf(edit, static_cast<int>(c.text.size() - rows.back().size())).y);
    // End on the first row stops before its last character (the space it
    // wraps after); Home on the second goes to its start.
    press({ VK_END });
    int firstEnd = static_cast<int>(rows[0].size()) - 1;
    EXPECT_EQ(selection(edit), std::make_pair(firstEnd, firstEnd));
    press({ VK_DOWN });
    press({ VK_HOME });
    int secondStart = static_cast<int>(rows[0].size());
    EXPECT_EQ(selection(edit), std::make_pair(secondStart, secondStart));
}

INSTANTIATE_TEST_SUITE_P(Styles, EditWrapTest,
    ::testing::Values(WrapCase { "a report line", kReportStyle, kSentence, true, true },
        WrapCase { "a word wider than the control", kReportStyle, std::string(120, 'm'), true, false },
        WrapCase { "a short line", kReportStyle, "alpha beta", false, false },
        WrapCase { "ES_AUTOHSCROLL", kReportStyle | ES_AUTOHSCROLL, kSentence, false, false },
        WrapCase { "a single-line control", WS_CHILD | WS_VISIBLE, kSentence, false, false }));

// Ctrl+V and Shift+Insert put the desktop clipboard's text in place of the
// selection: line ends become CR LF, a single-line control takes the first
// line, a read-only one nothing, and the limit cuts what does not fit.
TEST_F(EditInputTest, PastingTakesTheDesktopClipboardsText)
{
    struct Case {
        const char* what;
        DWORD style;
        const char* clipboard;
        Key key;
        std::size_t limit;
        const char* result;
    };
    const Case cases[] = {
        { "multi-line", WS_CHILD | WS_VISIBLE | ES_MULTILINE, "one\ntwo", { 'V', kControl }, 0, "one\r\ntwoalpha" },
        { "single-line", WS_CHILD | WS_VISIBLE, "name.avi\nrest", { VK_INSERT, kShift }, 0, "name.avialpha" },
        { "read-only", kReportStyle, "anything", { 'V', kControl }, 0, "alpha" },
        { "over the limit", WS_CHILD | WS_VISIBLE, "0123456789", { 'V', kControl }, 8, "012alpha" },
        { "code page", WS_CHILD | WS_VISIBLE, "caf\xC3\xA9", { 'V', kControl }, 0, "caf\xE9" "alpha" },
    };
    for (const Case& c : cases) {
        std::string desktop = c.clipboard;
        auto previous = platform::setClipboardSource([&desktop] { return std::optional<std::string>(desktop); });
        HWND edit = makeEdit("alpha", c.style);
        if (c.limit)
            SendMessage(edit, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        press(c.key);
        char text[64] = "";
        GetWindowText(edit, text, sizeof text);
        EXPECT_EQ(std::string(text), c.result) << c.what;
        platform::setClipboardSource(previous);
        DestroyWindow(edit);
    }
}

TEST_F(EditInputTest, CopyingPutsTheSelectionOnTheClipboard)
{
    struct Case {
        const char* name;
        std::vector<Key> keys;
        const char* held; // the clipboard's 8-bit text
        const char* received; // what the desktop's clipboard is given
    };
    // The clipboard holds the control's own bytes, while the receiver gets UTF-8 with bare LF line
    // ends: E9 becomes C3 A9. A null for received means that the receiver must not be called at
    // all.
    const Case cases[] = {
        { "ctrl+c", { { 'A', kControl }, { 'C', kControl } }, "Movie: caf\xE9.avi\r\nFile size\r\n",
            "Movie: caf\xC3\xA9.avi\nFile size\n" },
        { "ctrl+insert", { { 'A', kControl }, { VK_INSERT, kControl } }, "Movie: caf\xE9.avi\r\nFile size\r\n",
            "Movie: caf\xC3\xA9.avi\nFile size\n" },
        { "one line", { { VK_END, kShift }, { 'C', kControl } }, "Movie: caf\xE9.avi", "Movie: caf\xC3\xA9.avi" },
        { "nothing selected copies nothing", { { VK_END }, { 'C', kControl } }, "before", nullptr },
        { "insert without ctrl copies nothing", { { 'A', kControl }, { VK_INSERT } }, "before", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND edit = makeEdit("Movie: caf\xE9.avi\r\nFile size\r\n");
        // Puts a known text on the clipboard first, so that a copy of nothing can be told from one
        // that empties the clipboard.
        OpenClipboard(0);
        EmptyClipboard();
        // Six letters and the terminating zero.
        HGLOBAL before = GlobalAlloc(GMEM_MOVEABLE, 7);
        std::memcpy(GlobalLock(before), "before", 7);
        GlobalUnlock(before);
        // From here the block belongs to the clipboard, so the test does not free it.
        ASSERT_EQ(SetClipboardData(CF_TEXT, before), before);
        CloseClipboard();
        std::vector<std::string> received;
        // Installed after "before" was stored, so what it receives comes from the keys pressed
        // below.
        platform::setClipboardReceiver([&](const std::string& utf8) { received.push_back(utf8); });
        // Counted after the setup, so that the later comparison shows blocks left over by the copy
        // alone.
        std::size_t blocks = platform::liveObjects().globalBlocks;
        for (const Key& k : c.keys)
            press(k);
        EXPECT_EQ(platform::clipboardText(), c.held);
        if (c.received)
            EXPECT_EQ(received, std::vector<std::string> { c.received });
        else
            EXPECT_TRUE(received.empty());
        // The clipboard keeps no block.
        EXPECT_EQ(platform::liveObjects().globalBlocks, blocks);
        // The receiver refers to received, which ends with this round of the loop.
        platform::setClipboardReceiver(nullptr);
        DestroyWindow(edit);
    }
}

TEST_F(EditInputTest, TheCaretShowsWhileTheControlHasTheFocus)
{
    HWND edit = makeEdit(kLines);
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(12, 12));
    pump();
    platform::paintAll();
    platform::CaretState caret = platform::caretState();
    EXPECT_EQ(caret.owner, edit);
    EXPECT_TRUE(caret.visible);
    EXPECT_EQ(caret.rect.right - caret.rect.left, 1);
    // The caret's rectangle is in client coordinates and screenPixel wants screen ones. Its top
    // row is above the ink of the "g", so a dark pixel there can come from the caret alone.
    POINT top { caret.rect.left, caret.rect.top };
    ClientToScreen(edit, &top);
    // Drawn over the text in the text colour, above the "g" of "gamma".
    EXPECT_EQ(platform::screenPixel(top.x, top.y), GetSysColor(COLOR_WINDOWTEXT));

    // Placed at y 310, below the 300-pixel edit control, so that it takes the focus without
    // covering the pixel under test.
    HWND other = makeWindow(WS_CHILD | WS_VISIBLE, 0, 310, 20, 20, frame);
    SetFocus(other);
    pump();
    platform::paintAll();
    EXPECT_EQ(platform::caretState().owner, 0);
    EXPECT_EQ(platform::screenPixel(top.x, top.y), GetSysColor(COLOR_WINDOW));

    SetFocus(edit);
    EXPECT_EQ(platform::caretState().owner, edit);
    DestroyWindow(edit);
    EXPECT_EQ(platform::caretState().owner, 0) << "the caret goes with its window";
}

TEST_F(EditInputTest, AnEditableControlTakesTypingUpToItsLimit)
{
    // A single-line control without ES_READONLY, the counterpart of the report style used
    // elsewhere here.
    HWND edit = makeEdit("", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 20);
    SendMessage(edit, EM_LIMITTEXT, 4, 0);
    // The byte goes through unsigned char because E9 may be negative as a char and would then be
    // sign-extended in wParam.
    for (char c : std::string("a\xE9z"))
        SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    // Left puts the caret before "z", so Backspace takes the E9; Home and Delete then take the
    // "a", and "z" is left.
    press({ VK_LEFT });
    SendMessage(edit, WM_CHAR, VK_BACK, 1);
    press({ VK_HOME });
    press({ VK_DELETE });
    char text[16] {};
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "z");
    // The caret is at 0, so the letters go in before the "z". "bcd" fills the four bytes and the
    // "e" is refused.
    for (char c : std::string("bcde"))
        SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "bcdz") << "the fourth byte is the limit";
    EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
    // Three bytes typed, two taken away, three more, and one too many.
    std::vector<WORD> expected(8, EN_CHANGE);
    // The refused "e" brings EN_MAXTEXT and no EN_CHANGE, so the changes stay at 3 + 2 + 3 = 8.
    expected.push_back(EN_MAXTEXT);
    // Comparing the whole list also shows that the arrow and Home keys sent no notification.
    EXPECT_EQ(notifications, expected);

    // A read-only control takes none of it.
    SendMessage(edit, EM_SETREADONLY, TRUE, 0);
    // The text is already at its limit, so the Backspace and Delete below are the stronger proof:
    // they would shorten it if they were taken.
    SendMessage(edit, WM_CHAR, 'x', 1);
    SendMessage(edit, WM_CHAR, VK_BACK, 1);
    press({ VK_DELETE });
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "bcdz");
}

} // namespace

/*
 * Drives an edit control in the report window's style through window messages and checks its text,
 * selection, lines, font and ties to the segment given as its instance. The fixture creates a
 * frame with the control in it, replaceAll writes by selecting everything and replacing it, and
 * textOf reads the result back. The segment tests pass a global block as the instance and then
 * look at the recorded faults: destroying the control before freeing the block leaves none, the
 * other order leaves one.
 */
#include "platform/controls/edit.h"

#include "platform/kernel/global_memory.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace window_test;

// The report window's text control: read-only, multi-line, vertical scroll bar.
constexpr DWORD kReportStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY;

class EditControlTest : public WindowSystemTest {
protected:
    HWND makeEdit(HINSTANCE instance = kTestInstance, const char* text = "")
    {
        // Kept in the fixture because GetDlgItemText needs the parent, together with the control's
        // id 100, to reach the text. A second call puts a new frame here.
        frame = makeFrame();
        return keep(CreateWindow("edit", text, kReportStyle, 0, 0, 392, 300, frame, 100, instance, nullptr));
    }

    std::string textOf(HWND edit)
    {
        // One byte more than the longest text, for the closing zero. GetWindowText returns the
        // length without that zero, so the resize drops it and the unused rest.
        std::string text(platform::kMaxEditText + 1, '\0');
        int length = GetWindowText(edit, text.data(), static_cast<int>(text.size()));
        text.resize(static_cast<std::size_t>(length));
        return text;
    }

    // As the analysis window hands the report over: select all, replace.
    void replaceAll(HWND edit, const char* text)
    {
        // The start goes in the low word and the end in the high word. An end past the text is cut
        // to its length, so 32767 selects everything whatever the text is.
        SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, 32767));
        SendMessage(edit, EM_REPLACESEL, 0, platform::pointerToLParam(text));
    }

    HWND frame = 0;
};

TEST_F(EditControlTest, SelectAllAndReplaceLeavesExactlyTheNewText)
{
    HWND edit = makeEdit(kTestInstance, "old text");
    // 17 + 2 + 19 + 2 = 40 bytes with both line breaks, hence the caret at 40. The final CR LF
    // opens a third, empty line.
    replaceAll(edit, "Movie: sample.avi\r\nFile size is 96.89K\r\n");
    EXPECT_EQ(textOf(edit), "Movie: sample.avi\r\nFile size is 96.89K\r\n");
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);
    // the caret is after the insertion, nothing selected
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(40, 40));
    // The control is ES_READONLY, yet the replacement went in and set the flag: the style does not
    // hold back EM_REPLACESEL.
    EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
}

TEST_F(EditControlTest, SelectionEndsBeyondTheTextMeanTheEnd)
{
    struct Case {
        WORD start, end;
        const char* result;
    };
    const Case cases[] = {
        { 0, 32767, "X" },
        { 0, 0xFFFF, "X" },
        { 2, 0xFFFF, "abX" },
        { 2, 4, "abXef" },
        { 4, 2, "abXef" }, // a selection made backwards
        { 6, 6, "abcdefX" },
        { 40, 50, "abcdefX" },
        // a start of -1 takes the selection away, leaving the caret
        { 0xFFFF, 3, "Xabcdef" },
    };
    HWND edit = makeEdit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // One control serves all cases, so the text is set afresh each time. This also puts the
        // caret at 0, which is where the last case inserts its X.
        SetWindowText(edit, "abcdef");
        SendMessage(edit, EM_SETSEL, 0, MAKELONG(c.start, c.end));
        SendMessage(edit, EM_REPLACESEL, 0, platform::pointerToLParam("X"));
        EXPECT_EQ(textOf(edit), c.result);
    }
}

TEST_F(EditControlTest, TheTextStopsAtItsFirstZeroByte)
{
    HWND edit = makeEdit();
    // The array holds bytes behind the inner zero; 14 is the length up to it. Both ways in,
    // replacing the selection and setting the text, have to stop there.
    const char text[] = "Reel name: 'A'\0hidden";
    replaceAll(edit, text);
    EXPECT_EQ(GetWindowTextLength(edit), 14);
    SetWindowText(edit, text);
    EXPECT_EQ(textOf(edit), "Reel name: 'A'");
}

TEST_F(EditControlTest, AtMost32767BytesAreKept)
{
    HWND edit = makeEdit();
    std::string longText(40000, 'x');
    SetWindowText(edit, longText.c_str());
    EXPECT_EQ(GetWindowTextLength(edit), 32767);

    // An insertion is cut to what fits.
    std::string almostFull(32760, 'a');
    replaceAll(edit, almostFull.c_str());
    // Both ends are cut to 32760, so this sets the caret at the end. Seven bytes are left up to
    // 32767, and "0123456" goes in while the other five are dropped.
    SendMessage(edit, EM_SETSEL, 0, MAKELONG(32767, 32767));
    SendMessage(edit, EM_REPLACESEL, 0, platform::pointerToLParam("0123456789\r\n"));
    EXPECT_EQ(textOf(edit), almostFull + "0123456");

    // The whole report as SaveAnalysis reads it back: a 32767-byte buffer.
    std::string report(32762, 'r');
    replaceAll(edit, report.c_str());
    std::string buffer(32767, '\0');
    EXPECT_EQ(GetDlgItemText(frame, 100, buffer.data(), 32767), 32762);
    // c_str() ends the comparison at the closing zero, leaving out the unused bytes of the buffer.
    EXPECT_EQ(buffer.c_str(), report);
}

TEST_F(EditControlTest, WmGetTextCutsToTheBuffer)
{
    HWND edit = makeEdit(kTestInstance, "0123456789");
    // Five bytes hold four characters and the closing zero, and the returned count leaves the zero
    // out.
    char buffer[5] = "....";
    EXPECT_EQ(SendMessage(edit, WM_GETTEXT, sizeof buffer, platform::pointerToLParam(buffer)), 4);
    EXPECT_STREQ(buffer, "0123");
    EXPECT_EQ(SendMessage(edit, WM_GETTEXT, 0, platform::pointerToLParam(buffer)), 0);
    EXPECT_EQ(SendMessage(edit, WM_GETTEXT, 10, 0), 0) << "no buffer";
}

TEST_F(EditControlTest, LinesOfTheText)
{
    HWND edit = makeEdit(kTestInstance, "first\r\nsecond line\r\n\r\nlast");
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 1, 0), 7);
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 9, 0), -1);
    EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 8, 0), 11);
    char line[16] {};
    // EM_GETLINE reads the buffer's capacity from its first word. Six of the eleven bytes are
    // copied with no closing zero, so the comparison names the length.
    WORD size = 6;
    std::memcpy(line, &size, sizeof size);
    EXPECT_EQ(SendMessage(edit, EM_GETLINE, 1, platform::pointerToLParam(line)), 6);
    EXPECT_EQ(std::string(line, 6), "second");
}

TEST_F(EditControlTest, FontsAreKeptWithoutRedrawing)
{
    HWND edit = makeEdit();
    HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier");
    SendMessage(edit, WM_SETFONT, font, 0);
    EXPECT_EQ(SendMessage(edit, WM_GETFONT, 0, 0), font);
    // The font stays the property of whoever created it: the control goes first, then DeleteObject
    // must still find the font to delete.
    DestroyWindow(edit);
    EXPECT_TRUE(DeleteObject(font));
}

TEST_F(EditControlTest, ASegmentFreedAfterItsControlIsFine)
{
    HGLOBAL segment = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 256);
    ASSERT_NE(segment, 0);
    HWND edit = makeEdit(segment);
    replaceAll(edit, "report");
    EXPECT_EQ(GetWindowWord(edit, GWW_HINSTANCE), segment);
    DestroyWindow(edit);
    // GlobalFree returns 0 on success, so the block was still there to free after the control had
    // gone.
    EXPECT_EQ(GlobalFree(segment), 0);
    EXPECT_TRUE(platform::takeFaults().empty());
}

TEST_F(EditControlTest, ASegmentFreedUnderItsLiveControlIsAFault)
{
    HGLOBAL segment = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 256);
    HWND edit = makeEdit(segment);
    replaceAll(edit, "report");
    GlobalFree(segment);
    DestroyWindow(edit);
    auto faults = platform::takeFaults();
    // Stops the test here when the list is empty, since faults[0] is read next.
    ASSERT_EQ(faults.size(), 1u) << "reported once";
    EXPECT_NE(faults[0].find("data segment"), std::string::npos);
}

TEST_F(EditControlTest, AControlOfAModuleInstanceWatchesNoSegment)
{
    // The host's default instance when the segment could not be had.
    HWND edit = makeEdit(kTestInstance);
    replaceAll(edit, "report");
    DestroyWindow(edit);
    EXPECT_TRUE(platform::takeFaults().empty());
    // The count takes no window, so 0 means that no edit control at all is left.
    EXPECT_EQ(platform::liveEditControlCount(), 0u);
}

} // namespace

// Text on a bitmap: the metrics of the host's fonts, extents that match the
// ink, the opaque cell, clipping, alignment, DrawText, and texts as UTF-8 or
// Windows-1252.

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/recording.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// The negative height asks for characters 11 pixels high, without the internal leading; the cell
// comes out at 13. The literal 13, 10, 11 and 35 in the tests below depend on it. The caller owns
// the font and must delete it.
HFONT hostFont(int weight)
{
    return CreateFont(-11, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc = platform::createBitmapDC(200, 60);
        // A fatal failure here makes the framework skip the test body, so no test draws on a null
        // DC.
        ASSERT_NE(dc, 0);
        font = hostFont(FW_NORMAL);
        SelectObject(dc, font);
        clear(dc);
    }
    void TearDown() override
    {
        // The stock font takes the place of ours first, so that the font is no longer selected in
        // a DC when it is deleted.
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteDC(dc);
        DeleteObject(font);
    }

    static void clear(HDC target)
    {
        // The same 200 by 60 as the bitmaps made in this fixture and the loops in ink() and
        // count(); change them together.
        RECT all = platform::makeRect(0, 0, 200, 60);
        // A system colour stands in for a brush as its index plus one. ink() relies on this fill
        // coming out as exactly kGrey.
        FillRect(target, &all, COLOR_BTNSHADOW + 1);
    }

    // The box around every pixel that is neither grey nor white.
    static RECT ink(HDC target)
    {
        // The box starts inside out, so the first ink pixel sets all four sides. Without ink it
        // stays that way, with left greater than right, which callers can test for.
        RECT box = platform::makeRect(1000, 1000, -1, -1);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x) {
                COLORREF c = GetPixel(target, x, y);
                if (c != kGrey && c != kWhite) {
                    box.left = std::min<std::int16_t>(box.left, platform::coord(x));
                    box.top = std::min<std::int16_t>(box.top, platform::coord(y));
                    // Right and bottom are exclusive, as in any RECT: a single pixel at (20, 10)
                    // gives the box 20, 10, 21, 11.
                    box.right = std::max<std::int16_t>(box.right, platform::coord(x + 1));
                    box.bottom = std::max<std::int16_t>(box.bottom, platform::coord(y + 1));
                }
            }
        return box;
    }

    static int count(HDC target, COLORREF color)
    {
        int n = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                n += GetPixel(target, x, y) == color;
        return n;
    }

    HDC dc = 0;
    HFONT font = 0;
};

TEST_F(TextTest, TheHostFontsMeasureAsTheirFileSays)
{
    TEXTMETRIC tm {};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAscent, 10);
    EXPECT_EQ(tm.tmDescent, 3);
    EXPECT_EQ(tm.tmInternalLeading, 2) << "11 pixels of character in a cell of 13";
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    // The extent is packed with the width in the low word and the height in the high word: 35 + 13
    // * 65536 = 852003.
    EXPECT_EQ(GetTextExtent(dc, "1000K", 5), static_cast<DWORD>(MAKELONG(35, 13)));
    SIZE size {};
    EXPECT_TRUE(GetTextExtentPoint(dc, "1000K", 5, &size));
    EXPECT_EQ(size.cx, 35);
    EXPECT_EQ(size.cy, 13);
    EXPECT_EQ(GetTextExtent(dc, "1000K", 0), static_cast<DWORD>(MAKELONG(0, 13))) << "no text, still a line high";
    char face[LF_FACESIZE] {};
    // The result is the number of characters in the name without its terminator, 11 for "DejaVu
    // Sans".
    EXPECT_EQ(GetTextFace(dc, sizeof face, face), 11);
    EXPECT_STREQ(face, "DejaVu Sans");

    HFONT bold = hostFont(FW_BOLD);
    SelectObject(dc, bold);
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_GT(LOWORD(GetTextExtent(dc, "1000K", 5)), 35) << "the bold file is wider";
    // The system font: a cell of 16, as the display's was.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmAveCharWidth, 8);
    // The bold font can go now because the system font has replaced it in the DC.
    DeleteObject(bold);
}

TEST_F(TextTest, OpaqueTextFillsItsCellAndTheInkStaysInTheExtent)
{
    const char* text = "Data Rate";
    SIZE size {};
    GetTextExtentPoint(dc, text, 9, &size);
    // No option asks for a fill; the white comes from the background mode, which is opaque in a
    // new DC. With the default alignment the cell's top left corner is the point given.
    EXPECT_TRUE(ExtTextOut(dc, 20, 10, 0, nullptr, text, 9, nullptr));
    // Every pixel of the cell is the background's or the text's; none outside.
    for (int y = 10; y < 10 + size.cy; ++y)
        for (int x = 20; x < 20 + size.cx; ++x)
            ASSERT_NE(GetPixel(dc, x, y), kGrey) << x << "," << y;
    // One pixel beyond the left, right and bottom edges must still be grey. The extent is
    // exclusive, so 20 + cx is the first column outside.
    EXPECT_EQ(GetPixel(dc, 19, 10), kGrey);
    EXPECT_EQ(GetPixel(dc, 20 + size.cx, 10), kGrey);
    EXPECT_EQ(GetPixel(dc, 20, 10 + size.cy), kGrey);
    RECT box = ink(dc);
    EXPECT_GE(box.left, 20);
    // A glyph may stand a little inside its cell: up to 2 pixels are allowed for on the left and 3
    // on the right.
    EXPECT_LE(box.left, 22);
    EXPECT_LE(box.right, 20 + size.cx);
    EXPECT_GE(box.right, 20 + size.cx - 3);
    EXPECT_GE(box.top, 10);
    EXPECT_LE(box.bottom, 10 + size.cy);

    // Transparent: the ink alone.
    clear(dc);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOut(dc, 20, 10, 0, nullptr, text, 9, nullptr);
    EXPECT_EQ(count(dc, kWhite), 0);
    // Only the boxes are compared, not the colours. ink() skips white, so the opaque cell did not
    // widen the first box and the two can be equal.
    EXPECT_EQ(ink(dc), box) << "the same ink";
}

TEST_F(TextTest, EtoClippedKeepsEverythingInsideItsRectangle)
{
    // The rectangle is 8 pixels high against a cell of 13, so the bottom of the text has to be cut
    // off. Columns 20 to 39 and rows 10 to 17 are inside.
    RECT clip = platform::makeRect(20, 10, 40, 18);
    ExtTextOut(dc, 20, 10, ETO_CLIPPED, &clip, "Seconds", 7, nullptr);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (GetPixel(dc, x, y) != kGrey) {
                ASSERT_TRUE(x >= 20 && x < 40 && y >= 10 && y < 18) << x << "," << y;
            }
    EXPECT_EQ(GetPixel(dc, 39, 17), kWhite) << "the cell, clipped";
    // ETO_OPAQUE fills the whole rectangle, whatever the text covers.
    clear(dc);
    RECT wide = platform::makeRect(10, 30, 190, 55);
    // With a transparent background the text paints no white of its own, so white at (189, 54),
    // far from the K, can only come from ETO_OPAQUE.
    SetBkMode(dc, TRANSPARENT);
    ExtTextOut(dc, 12, 32, ETO_OPAQUE, &wide, "K", 1, nullptr);
    EXPECT_EQ(GetPixel(dc, 189, 54), kWhite);
    EXPECT_EQ(GetPixel(dc, 190, 54), kGrey);
}

TEST_F(TextTest, Utf8AndWindows1252DrawTheSameCharacters)
{
    struct Case {
        const char* what;
        std::string a, b;
        bool same;
    };
    // Lengths are in bytes, so the two spellings may differ in length and still match: "Café" is
    // five bytes as UTF-8 and four in the code page. In the last row one byte is a curly quote,
    // while the other two are the UTF-8 form of the control character U+0092.
    const std::vector<Case> cases = {
        { "é as UTF-8 and as one byte", "Caf\xC3\xA9", "Caf\xE9", true },
        { "the euro sign", "\xE2\x82\xAC", "\x80", true },
        { "UTF-8 beside a byte that is not stays UTF-8", "\xC3\xA9\xE9", "\xC3\xA9\xC3\xA9", true },
        { "an undefined byte is the replacement character", "\x81", "\xEF\xBF\xBD", true },
        { "the code page is not Latin-1", "\x92", "\xC2\x92", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HDC other = platform::createBitmapDC(200, 60);
        // A new DC has its own selected font, so the fixture's has to be selected here too or the
        // comparison would be between two fonts.
        SelectObject(other, font);
        clear(dc);
        clear(other);
        ExtTextOut(dc, 5, 5, 0, nullptr, c.a.data(), static_cast<UINT>(c.a.size()), nullptr);
        ExtTextOut(other, 5, 5, 0, nullptr, c.b.data(), static_cast<UINT>(c.b.size()), nullptr);
        // Extents are compared first; the pixel loops then run only while everything matches and
        // stop at the first difference. The 100 by 30 corner is enough for these short texts,
        // drawn at (5, 5).
        bool same = GetTextExtent(dc, c.a.data(), static_cast<int>(c.a.size()))
            == GetTextExtent(other, c.b.data(), static_cast<int>(c.b.size()));
        for (int y = 0; y < 30 && same; ++y)
            for (int x = 0; x < 100 && same; ++x)
                same = GetPixel(dc, x, y) == GetPixel(other, x, y);
        EXPECT_EQ(same, c.same);
        // The font belongs to the fixture and is still in use by dc; this DC merely lets go of it
        // before it is deleted.
        SelectObject(other, GetStockObject(SYSTEM_FONT));
        DeleteDC(other);
    }
    EXPECT_EQ(platform::textAsUtf8("\xE9t\xE9", 3), "\xC3\xA9t\xC3\xA9");
}

// A character DejaVu lacks (the ideographs of a CJK movie's name) comes from
// the fallback face: its own glyph rather than the missing-glyph box, measured
// with its own advance, so that the ink stays in the extent and the next
// character is placed after it.
TEST_F(TextTest, CharactersDejaVuLacksComeFromTheFallbackFace)
{
    // Without the fallback font file the widths below would mean nothing, so the test stops here.
    ASSERT_EQ(access(platform::kFallbackFontPaths[0], R_OK), 0) << "make deps installs fonts-droid-fallback";
    const std::string ideograph = "\xE6\x98\xA0"; // U+6620
    const std::string nowhere = "\xF4\x8F\xBF\xBD"; // U+10FFFD: in no font, the box
    auto width = [&](const std::string& text) { return LOWORD(GetTextExtent(dc, text.data(), static_cast<int>(text.size()))); };
    EXPECT_EQ(width(ideograph), 11) << "a full-width character is one em wide";
    // The x on either side shows that the fallback glyph's advance of 11 is added to the run, and
    // that the following character goes back to its usual width.
    EXPECT_EQ(width("x" + ideograph + "x"), 2 * width("x") + 11);

    SetBkMode(dc, TRANSPARENT);
    ExtTextOut(dc, 20, 10, 0, nullptr, ideograph.data(), static_cast<UINT>(ideograph.size()), nullptr);
    RECT drawn = ink(dc);
    EXPECT_GE(drawn.left, 20);
    EXPECT_LE(drawn.right, 20 + 11);
    // Ink that reaches past the advance of the missing-glyph box cannot be that box.
    EXPECT_GT(drawn.right, 20 + width(nowhere)) << "wider than the box's advance";
    // The box is drawn on a second bitmap with the same font, position and mode, so any differing
    // pixel is due to the glyph.
    HDC box = platform::createBitmapDC(200, 60);
    SelectObject(box, font);
    clear(box);
    SetBkMode(box, TRANSPARENT);
    ExtTextOut(box, 20, 10, 0, nullptr, nowhere.data(), static_cast<UINT>(nowhere.size()), nullptr);
    int differing = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            differing += GetPixel(dc, x, y) != GetPixel(box, x, y);
    EXPECT_GT(differing, 10) << "not the box";
    // Guards the count above, which would also pass if nothing had been drawn here: an empty
    // bitmap gives right = -1 and left = 1000, and fails.
    EXPECT_GT(ink(box).right, ink(box).left) << "the box is drawn";
    SelectObject(box, GetStockObject(SYSTEM_FONT));
    DeleteDC(box);
}

// A font that asks for a fixed pitch, or for the modern family with no pitch,
// is realised in the fixed-pitch face: every character as wide as the next.
TEST(FontPitchTest, FixedPitchFontsGiveEveryCharacterOneWidth)
{
    struct Case {
        const char* what;
        // The pitch is in the low bits and the family in the high four, which is why the check
        // below masks with 0xF0.
        BYTE pitchAndFamily;
        bool fixed;
    };
    const Case cases[] = {
        { "default", DEFAULT_PITCH | FF_DONTCARE, false },
        { "variable modern", VARIABLE_PITCH | FF_MODERN, false },
        { "fixed", FIXED_PITCH | FF_DONTCARE, true },
        { "modern", DEFAULT_PITCH | FF_MODERN, true },
    };
    HDC dc = platform::createRecordingDC(300, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The face name is the same in all four cases, so the pitch and family byte alone decides.
        // The "default" row shows that the name "Courier" does not by itself lead to the fixed
        // face.
        HFONT font = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, c.pitchAndFamily, "Courier");
        HGDIOBJ previous = SelectObject(dc, font);
        SIZE narrow {};
        SIZE wide {};
        GetTextExtentPoint(dc, "iiii", 4, &narrow);
        GetTextExtentPoint(dc, "MMMM", 4, &wide);
        EXPECT_EQ(narrow.cx == wide.cx, c.fixed) << narrow.cx << " " << wide.cx;
        TEXTMETRIC metrics {};
        GetTextMetrics(dc, &metrics);
        // The flag is set for a variable pitch, as the system had it.
        EXPECT_EQ((metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, c.fixed);
        // The family reported is that of the face chosen, not the one requested: "variable modern"
        // asks for FF_MODERN and gets FF_SWISS.
        EXPECT_EQ(metrics.tmPitchAndFamily & 0xF0, c.fixed ? FF_MODERN : FF_SWISS);
        SelectObject(dc, previous);
        DeleteObject(font);
    }
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    EXPECT_EQ(GetTextExtent(dc, "i", 1), GetTextExtent(dc, "M", 1)) << "the stock fixed font";
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteDC(dc);
}

TEST(TextLayoutTest, AlignmentPlacesTheCellAndUpdatesTheCurrentPosition)
{
    HDC dc = platform::createRecordingDC(300, 100);
    HFONT font = hostFont(FW_NORMAL);
    SelectObject(dc, font);
    int width = LOWORD(GetTextExtent(dc, "Rate", 4));
    struct Case {
        UINT align;
        int left, top;
    };
    // The point (50, 40) is the anchor, and the expected corner is worked back from it: the
    // baseline lies 10 below the top (the ascent), giving 30, and the bottom 13 below, giving 27.
    // Centring halves the width with integer division.
    const Case cases[] = {
        { TA_LEFT | TA_TOP, 50, 40 },
        { TA_RIGHT | TA_TOP, 50 - width, 40 },
        { TA_CENTER | TA_TOP, 50 - width / 2, 40 },
        { TA_LEFT | TA_BASELINE, 50, 40 - 10 },
        { TA_LEFT | TA_BOTTOM, 50, 40 - 13 },
    };
    for (const Case& c : cases) {
        // Drops the calls of the previous case, so that exactly one is left to look at.
        platform::clearRecordedCalls(dc);
        SetTextAlign(dc, c.align);
        TextOut(dc, 50, 40, "Rate", 4);
        auto calls = platform::recordedCalls(dc);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].deviceRect, (platform::DeviceRect { c.left, c.top, c.left + width, c.top + 13 })) << c.align;
    }
    // With TA_UPDATECP the coordinates given to TextOut are ignored: text starts at the current
    // position and moves it on by its width. Two calls from x = 10 therefore end at 10 + 2 *
    // width.
    SetTextAlign(dc, TA_UPDATECP);
    MoveTo(dc, 10, 10);
    TextOut(dc, 0, 0, "Rate", 4);
    TextOut(dc, 0, 0, "Rate", 4);
    EXPECT_EQ(LOWORD(GetCurrentPosition(dc)), 10 + 2 * width);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteDC(dc);
    DeleteObject(font);
}

TEST(TextLayoutTest, DrawTextAlignsBreaksAndMarksThePrefixedCharacter)
{
    HDC dc = platform::createRecordingDC(300, 100);
    HFONT font = hostFont(FW_NORMAL);
    SelectObject(dc, font);
    RECT r = platform::makeRect(10, 10, 110, 40);
    int done = LOWORD(GetTextExtent(dc, "Done", 4));
    EXPECT_EQ(DrawText(dc, "&Done", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 13);
    auto calls = platform::recordedCalls(dc);
    ASSERT_EQ(calls.size(), 2u) << platform::toString(calls);
    EXPECT_EQ(calls[0].text, "Done");
    // The ampersand is taken out before measuring, so the centring uses the width of "Done".
    // Vertically, a line of 13 in a height of 30 starts at 10 + 17 / 2 = 18, and the underline is
    // at 18 + 11 = 29.
    EXPECT_EQ(calls[0].from.x, 10 + (100 - done) / 2);
    EXPECT_EQ(calls[0].from.y, 10 + (30 - 13) / 2);
    EXPECT_EQ(calls[0].options, ETO_CLIPPED);
    EXPECT_EQ(calls[1].kind, platform::RecordedKind::Fill) << "the D underlined";
    EXPECT_EQ(calls[1].rect.top, calls[0].from.y + 11);
    EXPECT_EQ(calls[1].rect.left, calls[0].from.x);

    platform::clearRecordedCalls(dc);
    RECT narrow = platform::makeRect(0, 0, 60, 100);
    // The result is the height of three lines, 39. The double ampersand draws one, and the space
    // at which a line breaks belongs to neither line.
    EXPECT_EQ(DrawText(dc, "one two three && four", -1, &narrow, DT_WORDBREAK), 3 * 13);
    calls = platform::recordedCalls(dc);
    std::vector<std::string> lines;
    for (const auto& call : calls)
        lines.push_back(call.text);
    EXPECT_EQ(lines, (std::vector<std::string> { "one two", "three &", "four" }));

    // An empty rectangle that DT_CALCRECT grows from its top left corner: right follows the longer
    // line, and bottom becomes 5 + 2 * 13 = 31, since CR and LF together make one break.
    RECT measured = platform::makeRect(5, 5, 5, 5);
    platform::clearRecordedCalls(dc);
    DrawText(dc, "Average Rate\r\nK", -1, &measured, DT_CALCRECT);
    EXPECT_EQ(measured.right, 5 + LOWORD(GetTextExtent(dc, "Average Rate", 12)));
    EXPECT_EQ(measured.bottom, 5 + 26);
    EXPECT_TRUE(platform::recordedCalls(dc).empty()) << "only measured";
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteDC(dc);
    DeleteObject(font);
}

} // namespace

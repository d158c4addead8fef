// The recording device context: what it records for a drawing, and that a
// bitmap context given the same drawing sets exactly the pixels the records
// describe.

#include "platform/gdi/recording.h"

#include "platform/gdi/gdi.h"
#include "platform/kernel/fault_log.h"
#include "platform/gdi/surface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Draws one small picture through the ordinary drawing calls and compares the records it leaves
// with a text, then with the pixels of a bitmap. For the second comparison the records alone are
// replayed into an array of pixels, in the order they were made, and a bitmap context gets the
// same picture. Both contexts and the array share the size below, which also gives the array its
// row length. The fixture counts live GDI objects around each test, so every pen or region a test
// creates must be deleted before it ends.
constexpr int kWidth = 120;
constexpr int kHeight = 80;

// A small graph: a frame, a dotted grid line, a dash-dot line, a polyline in
// the entry pen, clipped text and a pixel; it puts back what it selected.
void drawSmallGraph(HDC dc, HFONT font)
{
    HFONT oldFont = SelectObject(dc, font);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    RECT plot {};
    SetRect(&plot, 30, 10, 110, 60);
    FrameRect(dc, &plot, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HPEN grid = CreatePen(PS_DOT, 1, RGB(192, 192, 192));
    HPEN oldPen = SelectObject(dc, grid);
    // The end point of a line is not drawn, so this one covers x 31 to 108. The frame's own
    // columns are 30 and 109, and the grid line touches neither.
    MoveTo(dc, plot.left + 1, 30);
    LineTo(dc, plot.right - 1, 30);
    // The old pen goes back first, since a pen that a context still holds can't be deleted.
    SelectObject(dc, oldPen);
    DeleteObject(grid);
    HPEN average = CreatePen(PS_DASHDOT, 1, RGB(255, 0, 0));
    oldPen = SelectObject(dc, average);
    MoveTo(dc, plot.left + 1, 45);
    LineTo(dc, plot.right - 1, 45);
    SelectObject(dc, oldPen);
    DeleteObject(average);
    MoveTo(dc, 31, 58);
    LineTo(dc, 50, 20);
    LineTo(dc, 70, 40);
    LineTo(dc, 108, 12);
    RECT label {};
    SetRect(&label, 0, 22, 25, 35);
    // Moves the label to (2,22)-(27,35), the rectangle the text record must show both as its own
    // and as its clip.
    OffsetRect(&label, 2, 0);
    ExtTextOut(dc, label.left, label.top, ETO_CLIPPED, &label, "80K", 3, nullptr);
    SetPixel(dc, 5, 70, RGB(0, 128, 0));
    SelectObject(dc, oldFont);
}

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
        // Counted after the font is made, and compared in TearDown before the font is deleted, so
        // the fixture's own font is in both counts.
        objectsBefore = platform::liveGdiObjectCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(platform::liveGdiObjectCount(), objectsBefore) << "objects left behind";
        DeleteObject(font);
    }

    HFONT font = 0;
    std::size_t objectsBefore = 0;
};

TEST_F(RecordingTest, EveryCallWithItsCoordinatesPenAndText)
{
    HDC dc = platform::createRecordingDC(kWidth, kHeight);
    ASSERT_NE(dc, 0);
    drawSmallGraph(dc, font);
    EXPECT_EQ(platform::toString(platform::recordedCalls(dc)),
        "frame (30,10)-(110,60) rgb(0,0,0)\n"
        "line (31,30)-(109,30) PS_DOT 1 rgb(192,192,192)\n"
        "line (31,45)-(109,45) PS_DASHDOT 1 rgb(255,0,0)\n"
        "line (31,58)-(50,20) PS_SOLID 1 rgb(0,0,0)\n"
        "line (50,20)-(70,40) PS_SOLID 1 rgb(0,0,0)\n"
        "line (70,40)-(108,12) PS_SOLID 1 rgb(0,0,0)\n"
        "text (2,22) \"80K\" rect (2,22)-(27,35) ETO_CLIPPED opaque rgb(0,0,0) on rgb(255,255,255) \"DejaVu Sans\" -11 "
        "400\n"
        "pixel (5,70) rgb(0,128,0)\n");
    auto calls = platform::recordedCalls(dc);
    // One frame, two styled lines, three pieces of the polyline, the text and the pixel. The
    // indexes below depend on that order: 1 is the dotted line and 6 the text.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[6].clip, (platform::DeviceRect { 2, 22, 27, 35 })) << "clipped to its rectangle";
    EXPECT_EQ(calls[1].bkColor, GetSysColor(COLOR_WINDOW)) << "the dots' gaps, in the opaque mode";
    platform::clearRecordedCalls(dc);
    EXPECT_TRUE(platform::recordedCalls(dc).empty());
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(platform::recordedCalls(dc).empty()) << "gone with its context";
}

// What the records say the pixels are, worked out from the records alone.
std::vector<COLORREF> pixelsOfRecords(const std::vector<platform::RecordedCall>& calls)
{
    // Starts all white, as the untouched parts of the bitmap are expected to be. Later records
    // overwrite earlier ones.
    std::vector<COLORREF> pixels(kWidth * kHeight, RGB(255, 255, 255));
    // Right and bottom are exclusive. The clip must lie within the 120 by 80 picture, as nothing
    // else keeps the index in range; pixel (5,70) is at 70 * 120 + 5 = 8405.
    auto put = [&](const platform::DeviceRect& r, COLORREF c, const platform::DeviceRect& clip) {
        platform::DeviceRect area = r.intersect(clip);
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                pixels[static_cast<std::size_t>(y * kWidth + x)] = c;
    };
    for (const auto& call : calls) {
        switch (call.kind) {
        case platform::RecordedKind::Fill:
            put(call.deviceRect, call.color, call.clip);
            break;
        case platform::RecordedKind::Frame: {
            platform::FrameOp op;
            op.rect = call.deviceRect;
            for (const auto& side : platform::frameSides(op))
                put(side, call.color, call.clip);
            break;
        }
        case platform::RecordedKind::Line: {
            platform::LineOp op;
            op.from = call.deviceFrom;
            op.to = call.deviceTo;
            op.pen.style = call.penStyle;
            // A styled line comes as alternating spans, drawn and gap. The dotted line from x 31
            // puts grey at 31 to 33 and the background at 34 to 36. A background of CLR_INVALID
            // means the gaps leave what was there.
            platform::forEachLineSpan(op, [&](const platform::DeviceRect& span, bool drawn) {
                if (drawn || call.bkColor != CLR_INVALID)
                    put(span, drawn ? call.color : call.bkColor, call.clip);
            });
            break;
        }
        case platform::RecordedKind::Pixel:
            put({ call.deviceFrom.x, call.deviceFrom.y, call.deviceFrom.x + 1, call.deviceFrom.y + 1 }, call.color,
                call.clip);
            break;
        case platform::RecordedKind::Text:
            // Only the cell's background can be worked out from a record, not the shapes of the
            // glyphs, so the comparison has to pass over the text.
            put(call.deviceRect, call.bkColor, call.clip);
            break;
        }
    }
    return pixels;
}

TEST_F(RecordingTest, ABitmapGetsThePixelsTheRecordsDescribe)
{
    HDC recording = platform::createRecordingDC(kWidth, kHeight);
    HDC bitmap = platform::createBitmapDC(kWidth, kHeight);
    drawSmallGraph(recording, font);
    drawSmallGraph(bitmap, font);
    auto calls = platform::recordedCalls(recording);
    std::vector<COLORREF> expected = pixelsOfRecords(calls);
    // Found by position: a call added to the graph before the text would shift this index.
    const platform::RecordedCall& text = calls[6];
    int differences = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            COLORREF drawn = GetPixel(bitmap, x, y);
            COLORREF described = expected[static_cast<std::size_t>(y * kWidth + x)];
            if (text.clip.contains({ x, y })) {
                // The text's ink, which may reach a pixel out of its cell as
                // glyphs do, within the clip the record gives.
                continue;
            }
            // Every mismatch is counted, but only the first nine are reported, so a badly wrong
            // picture doesn't flood the output.
            if (drawn != described && ++differences < 10)
                ADD_FAILURE() << "at " << x << "," << y << ": drawn " << std::hex << drawn << ", recorded " << described;
        }
    EXPECT_EQ(differences, 0);
    // The cell holds ink and background and nothing else of the picture.
    int ink = 0;
    // The pixels skipped above get a looser check here: enough of them must differ from the white
    // background to show that the text was drawn.
    platform::DeviceRect cell = text.deviceRect.intersect(text.clip);
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.right; ++x)
            ink += GetPixel(bitmap, x, y) != RGB(255, 255, 255);
    EXPECT_GT(ink, 20);
    EXPECT_TRUE(platform::writeDcPng(bitmap, "/tmp/recording_test.png"));
    DeleteDC(recording);
    DeleteDC(bitmap);
}

TEST_F(RecordingTest, ObjectsGoBackAndStayUntilNothingHoldsThem)
{
    HDC dc = platform::createRecordingDC(kWidth, kHeight);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), pen) << "SelectObject gives the previous one";
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    // From here the pen is held twice, by the context's current state and by the saved one.
    // Selecting the stock pen frees only the first.
    SaveDC(dc);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen)) << "a saved state still holds it";
    EXPECT_EQ(platform::takeFaults().size(), 1u);
    // Restoring makes the pen current again, so it has to be deselected once more before the
    // deletion can succeed.
    RestoreDC(dc, -1);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(SelectObject(dc, pen), 0) << "a deleted pen is no object";

    // A region selected as the clip is copied: it may go at once.
    HRGN region = CreateRectRgn(10, 10, 20, 20);
    EXPECT_EQ(SelectClipRgn(dc, region), SIMPLEREGION);
    EXPECT_TRUE(DeleteObject(region));
    RECT box {};
    GetClipBox(dc, &box);
    EXPECT_EQ(box, platform::makeRect(10, 10, 20, 20));
    // The line runs well past the region on both sides, and its record must carry the clip in
    // force when it was drawn.
    MoveTo(dc, 0, 15);
    LineTo(dc, 50, 15);
    EXPECT_EQ(platform::recordedCalls(dc).back().clip, (platform::DeviceRect { 10, 10, 20, 20 }));
    // A null region removes the clip, and the box is the whole context again.
    EXPECT_EQ(SelectClipRgn(dc, 0), SIMPLEREGION);
    GetClipBox(dc, &box);
    EXPECT_EQ(box, platform::makeRect(0, 0, kWidth, kHeight));
    DeleteDC(dc);
}

} // namespace

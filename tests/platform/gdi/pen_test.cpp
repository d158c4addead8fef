// Pens on a bitmap: the patterns of cosmetic styled pens, their phase along a
// polyline, their gaps in the two background modes, wide pens.

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(128, 128, 128);

class PenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc = platform::createBitmapDC(40, 20);
        ASSERT_NE(dc, 0);
        RECT all = platform::makeRect(0, 0, 40, 20);
        FillRect(dc, &all, COLOR_BTNSHADOW + 1); // grey, so that gaps in white show
    }
    void TearDown() override
    {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        if (pen)
            DeleteObject(pen);
        EXPECT_TRUE(DeleteDC(dc));
    }

    void use(int style, int width = 1)
    {
        pen = CreatePen(style, width, kBlack);
        SelectObject(dc, pen);
    }

    // Row y from x 0 to count - 1: '1' black, 'w' white, '.' untouched.
    std::string row(int y, int count) const
    {
        std::string s;
        for (int x = 0; x < count; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            s += c == kBlack ? '1' : c == kWhite ? 'w' : c == kGrey ? '.' : '?';
        }
        return s;
    }

    HDC dc = 0;
    HPEN pen = 0;
};

TEST_F(PenTest, EachStyleDrawsItsPatternAndLeavesTheEndPointOut)
{
    struct Case {
        int style;
        const char* pixels; // x 0 to 21 of a line from 0 to 20
    };
    const Case cases[] = {
        { PS_SOLID, "11111111111111111111.." },
        { PS_DOT, "111www111www111www11.." },
        { PS_DASH, "111111111111111111ww.." },
        { PS_DASHDOT, "111111111wwwwww111ww.." },
        { PS_DASHDOTDOT, "111111111www111www11.." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        RECT all = platform::makeRect(0, 0, 40, 20);
        FillRect(dc, &all, COLOR_BTNSHADOW + 1);
        use(c.style);
        MoveTo(dc, 0, 5);
        LineTo(dc, 20, 5);
        EXPECT_EQ(row(5, 22), c.pixels);
        EXPECT_EQ(row(4, 22), std::string(22, '.')) << "one pixel wide";
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
        pen = 0;
    }
}

TEST_F(PenTest, ThePatternRunsOnAlongAPolylineAndStartsAgainAtMoveTo)
{
    use(PS_DOT);
    MoveTo(dc, 0, 5);
    LineTo(dc, 4, 5);
    LineTo(dc, 10, 5);
    LineTo(dc, 16, 5);
    EXPECT_EQ(row(5, 17), "111www111www111w.");
    MoveTo(dc, 0, 8);
    LineTo(dc, 4, 8);
    MoveTo(dc, 4, 8);
    LineTo(dc, 10, 8);
    EXPECT_EQ(row(8, 11), "111w111www.") << "a MoveTo between the two lines";
    // Around a corner the count goes on too: the vertical part starts where
    // the horizontal one left off.
    MoveTo(dc, 30, 0);
    LineTo(dc, 34, 0);
    LineTo(dc, 34, 6);
    std::string column;
    for (int y = 0; y < 7; ++y)
        column += GetPixel(dc, 34, y) == kBlack ? '1' : GetPixel(dc, 34, y) == kWhite ? 'w' : '.';
    EXPECT_EQ(row(0, 35).substr(30), "111ww") << "the corner is the vertical line's first pixel";
    EXPECT_EQ(column, "ww111w.");
}

TEST_F(PenTest, GapsTakeTheBackgroundColourOnlyInTheOpaqueMode)
{
    use(PS_DOT);
    SetBkColor(dc, RGB(255, 0, 0));
    MoveTo(dc, 0, 5);
    LineTo(dc, 6, 5);
    EXPECT_EQ(GetPixel(dc, 3, 5), RGB(255, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    MoveTo(dc, 0, 7);
    LineTo(dc, 6, 7);
    EXPECT_EQ(row(7, 7), "111....");
}

TEST_F(PenTest, AWidePenIsSolidAndAsWideAsAsked)
{
    use(PS_DOT, 3);
    MoveTo(dc, 5, 10);
    LineTo(dc, 15, 10);
    // Each pixel of the line becomes a square of the pen's width around it.
    for (int y : { 9, 10, 11 })
        EXPECT_EQ(row(y, 20), "....111111111111....") << y;
    EXPECT_EQ(row(8, 20), std::string(20, '.'));
    EXPECT_EQ(row(12, 20), std::string(20, '.'));
}

} // namespace

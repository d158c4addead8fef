// The renderer's geometry, checked as pixels of the screen's surface: the
// frame, the rows of the grid, CD-rate and average lines, the columns of the
// time ticks, the series' points and keyframe marks. Coordinates follow from
// the sample text's extent (W, H) as the renderer measures it.

#include "graph/rate_graph.h"

#include "graph/graph_text.h"
#include "host/testing.h"
#include "platform/gdi.h"
#include "platform/gdi_faults.h"
#include "platform/screen.h"
#include "tests/graph/graph_fixture.h"
#include "tests/support/plugin_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using graph_test::TestInstance;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrid = RGB(192, 192, 192);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kKeyframe = RGB(0, 191, 191);

// What a GraphRecord holds for one drawing.
struct GraphSpec {
    std::vector<std::int32_t> values;
    std::int32_t scaleBasis = 0;
    double averageDataRate = 0.0;
    double duration = 0.0;
    std::int16_t hasDeltaFrames = 0;
    std::int16_t showKeyframes = 0;
};

// A GraphRecord and its instance made straight from a spec.
class SpecGraph {
public:
    explicit SpecGraph(const GraphSpec& spec)
        : instance_({}, {})
    {
        instance_.movie()->duration = spec.duration;
        instance_.movie()->averageDataRate = spec.averageDataRate;
        record_ = HostNewClearHandle(sizeof(GraphRecord));
        GraphRecord* graph = GraphOf(record_);
        graph->instance = instance_.handle();
        graph->scaleBasis = spec.scaleBasis;
        graph->averageDataRate = spec.averageDataRate;
        graph->hasDeltaFrames = spec.hasDeltaFrames;
        graph->showKeyframes = spec.showKeyframes;
        graph->frameCount = static_cast<std::int32_t>(spec.values.size());
        graph->series = HostNewPtr(static_cast<std::uint32_t>(spec.values.size() * 4 + 1));
        if (!spec.values.empty())
            std::memcpy(graph->series, spec.values.data(), spec.values.size() * 4);
    }
    ~SpecGraph()
    {
        HostDisposePtr(GraphOf(record_)->series);
        HostDisposeHandle(record_);
    }
    SpecGraph(const SpecGraph&) = delete;
    SpecGraph& operator=(const SpecGraph&) = delete;

    Handle record() const { return record_; }

private:
    TestInstance instance_;
    Handle record_ = nullptr;
};

class RateGraphTest : public PluginModuleTest {
protected:
    void SetUp() override
    {
        PluginModuleTest::SetUp();
        HostGetFont(0);
        HostGetFont(1);
        dc_ = platform::createDisplayDc({ 0, 0 }, platform::screenBounds(), 0);
        ASSERT_NE(dc_, 0);
        HGDIOBJ font = SelectObject(dc_, HostGetFont(0));
        SIZE sample = graph::TextExtent(dc_, "1000K");
        SelectObject(dc_, font);
        w_ = sample.cx;
        h_ = sample.cy;
        platform::takeFaults();
        objectsBefore_ = platform::liveGdiObjectCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(platform::liveGdiObjectCount(), objectsBefore_) << "a pen was not deleted";
        EXPECT_TRUE(platform::takeFaults().empty());
        platform::releaseDisplayDc(dc_);
        PluginModuleTest::TearDown();
    }

    // The given rectangle whose plot is `width` x `height`, and that plot.
    RECT givenFor(int width, int height) const
    {
        return platform::makeRect(20, 20, 20 + width + 5 * w_ + 25, 20 + height + 4 * h_ + 10);
    }
    RECT plotOf(const RECT& given) const
    {
        return platform::makeRect(given.left + 2 * w_ + 15, given.top + h_ + 5, given.right - 3 * w_ - 10,
            given.bottom - 3 * h_ - 5);
    }

    // Clears the screen and draws the spec's graph with a plot of that size.
    void draw(const GraphSpec& spec, int width = 400, int height = 300)
    {
        RECT screen = platform::toRECT(platform::screenBounds());
        FillRect(dc_, &screen, GetStockObject(WHITE_BRUSH));
        given_ = givenFor(width, height);
        plot_ = plotOf(given_);
        ASSERT_TRUE(platform::screenBounds().contains({ given_.right, given_.bottom }));
        SpecGraph graph(spec);
        DrawRateGraph(dc_, graph.record(), &given_);
    }

    // Heights above the plot's bottom of the rows inside the plot that hold
    // the colour (short of the right edge, which a narrow legend's sample
    // lines may cross).
    std::set<int> rowsHolding(COLORREF color) const
    {
        std::set<int> rows;
        for (int y = plot_.top; y <= plot_.bottom; ++y) {
            for (int x = plot_.left + 1; x < plot_.right - 40; ++x) {
                if (GetPixel(dc_, x, y) == color) {
                    rows.insert(plot_.bottom - y);
                    break;
                }
            }
        }
        return rows;
    }
    // Offsets from the plot's left of the pixels of row y, from `from` to the
    // plot's right edge, that have the colour.
    std::vector<int> columnsHolding(COLORREF color, int y, int from) const
    {
        std::vector<int> columns;
        for (int x = from; x < plot_.right; ++x) {
            if (GetPixel(dc_, x, y) == color)
                columns.push_back(x - plot_.left);
        }
        return columns;
    }
    // Black pixels strictly inside the frame.
    int blackInside(int fromColumn = 1) const
    {
        int count = 0;
        for (int y = plot_.top + 1; y < plot_.bottom - 1; ++y) {
            for (int x = plot_.left + fromColumn; x < plot_.right - 1; ++x)
                count += GetPixel(dc_, x, y) == kBlack;
        }
        return count;
    }
    // Tick places: the columns that are black two rows below the plot.
    std::vector<int> tickColumns() const { return columnsHolding(kBlack, plot_.bottom + 2, plot_.left); }

    HDC dc_ = 0;
    int w_ = 0;
    int h_ = 0;
    std::size_t objectsBefore_ = 0;
    RECT given_ {};
    RECT plot_ {};
};

TEST_F(RateGraphTest, FramesThePlot)
{
    draw({});
    for (int x = plot_.left; x < plot_.right; ++x) {
        EXPECT_EQ(GetPixel(dc_, x, plot_.top), kBlack) << x;
        EXPECT_EQ(GetPixel(dc_, x, plot_.bottom - 1), kBlack) << x;
    }
    // The legend's sample lines start 15 units right of the legend's left
    // edge and end 15 units left of its right one; a legend narrower than 30
    // units (a narrow font) turns them round across the plot's right edge.
    const int belowLegend = plot_.top + 6 * (h_ + 2) + 1;
    for (int y = plot_.top; y < plot_.bottom; ++y) {
        EXPECT_EQ(GetPixel(dc_, plot_.left, y), kBlack) << y;
        if (y > belowLegend) {
            EXPECT_EQ(GetPixel(dc_, plot_.right - 1, y), kBlack) << y;
        }
    }
    EXPECT_EQ(GetPixel(dc_, plot_.left - 1, plot_.top), kWhite);
    EXPECT_EQ(GetPixel(dc_, plot_.right, plot_.top), kWhite);
}

// A 300-unit plot: scale tops of 400,000 and 2,666,666.67 bytes per second.
TEST_F(RateGraphTest, GridCdAndAverageLines)
{
    struct {
        std::int32_t scaleBasis;
        std::set<int> grid; // every fifth of the top
        std::set<int> cdRates;
        int average; // 150,000 bytes per second
    } cases[] = {
        { 300000, { 60, 120, 180, 240, 300 }, { 115, 230 }, 112 },
        { 2000000, { 59, 119, 179, 239, 299 }, {}, 16 },
        // A CD line on the top edge is left out like one within the bottom sixth.
        { 115000, { 59, 119, 179, 239, 299 }, {}, 293 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scaleBasis);
        draw({ {}, c.scaleBasis, 150000.0, 10.0 });
        // The grid stops at the last line whose label starts inside the plot.
        std::set<int> grid;
        for (int offset : c.grid) {
            if (offset <= 300 - (h_ - h_ / 2))
                grid.insert(offset);
        }
        EXPECT_EQ(rowsHolding(kGrid), grid);
        EXPECT_EQ(rowsHolding(kBlue), c.cdRates);
        EXPECT_EQ(rowsHolding(kRed), std::set<int> { c.average });
        // The legend's sample lines: red always, blue only with a CD line.
        bool blueSample = false;
        for (int y = plot_.top; y < given_.bottom && !blueSample; ++y)
            blueSample = GetPixel(dc_, plot_.right + 10 + 15, y) == kBlue;
        EXPECT_EQ(blueSample, !c.cdRates.empty());
    }
}

TEST_F(RateGraphTest, TickIntervals)
{
    struct {
        double duration;
        std::vector<int> ticks; // offsets from the plot's left, the end tick left out
    } cases[] = {
        { 6.0, { 80, 160, 240, 320 } }, // every 1.2 s
        { 30.0, { 80, 160, 240, 320 } }, // every 6
        { 120.0, { 66, 133, 200, 266, 333 } }, // every 20
        { 510.0, { 78, 156, 235, 313, 392 } }, // every 100
        { 560.0, { 78, 157, 235, 314, 392 } }, // every 110
        { 1.5, { 80, 160, 240, 320 } }, // every 0.3
        { 10.9, { 73, 146, 220, 293, 366 } }, // every 2
        { 0.0, {} },
        { -3.0, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        draw({ {}, 300000, 0.0, c.duration });
        // A tick whose label would reach the plot's right edge is not drawn.
        std::vector<int> expected;
        for (int s : c.ticks) {
            if (s + w_ < 400)
                expected.push_back(s);
        }
        expected.push_back(399); // the end tick, always there
        EXPECT_EQ(tickColumns(), expected);
    }
}

// 1600 values in 400 columns: four values a column, and each column's point
// is their mean. Every group's magnitudes average 100,000; some groups end in
// a keyframe, some begin with one.
TEST_F(RateGraphTest, MeansOfColumnsAndKeyframeMarks)
{
    std::vector<std::int32_t> values;
    std::set<int> endInKeyframe;
    for (int column = 0; column < 400; ++column) {
        if (column % 50 == 7) {
            values.insert(values.end(), { 0, 0, 0, -400000 });
            endInKeyframe.insert(column);
        } else if (column % 50 == 20) {
            values.insert(values.end(), { -100000, 100000, 100000, 100000 });
        } else {
            values.insert(values.end(), { 0, 200000, 0, 200000 });
        }
    }
    struct {
        std::int16_t hasDeltaFrames;
        std::int16_t showKeyframes;
        bool marks;
    } cases[] = { { 1, 1, true }, { 1, 0, false }, { 0, 1, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hasDeltaFrames << c.showKeyframes);
        // Scale top 300,000 over 300 units: 1000 bytes per second a unit.
        draw({ values, 225000, 0.0, 0.0, c.hasDeltaFrames, c.showKeyframes });
        const int y = plot_.bottom - 100 - 1;
        std::set<int> black;
        for (int row = plot_.top + 1; row < plot_.bottom - 1; ++row) {
            for (int x = plot_.left + 1; x < plot_.right - 1; ++x) {
                if (GetPixel(dc_, x, row) == kBlack)
                    black.insert(row);
            }
        }
        EXPECT_EQ(black, std::set<int> { y }) << "the points are not the columns' means";
        std::set<int> marked;
        for (int x = plot_.left; x < plot_.right; ++x) {
            if (GetPixel(dc_, x, y - 3) == kKeyframe) {
                marked.insert(x - plot_.left);
                for (int row = y - 3; row < y + 3; ++row)
                    EXPECT_EQ(GetPixel(dc_, x, row), kKeyframe) << row;
            }
        }
        EXPECT_EQ(marked, c.marks ? endInKeyframe : std::set<int> {});
    }
}

// Four values over 400 columns: a point every 100 columns, joined by lines.
TEST_F(RateGraphTest, FewerValuesThanColumns)
{
    draw({ { 50000, 100000, 100000, 25000 }, 300000, 0.0, 0.0 });
    // Series scale 150 / 200,000: 37, 75, 75 and 18 units up, less one.
    const int ys[] = { 37, 75, 75, 18 };
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(GetPixel(dc_, plot_.left + 100 * k, plot_.bottom - ys[k] - 1), kBlack) << k;
    for (int x = 101; x <= 200; ++x)
        EXPECT_EQ(GetPixel(dc_, plot_.left + x, plot_.bottom - 76), kBlack) << x;
    EXPECT_EQ(blackInside(301), 0) << "a point after the last";
}

TEST_F(RateGraphTest, EmptySeriesDrawsNoPoint)
{
    draw({ {}, 300000, 0.0, 10.0 });
    EXPECT_EQ(blackInside(), 0);
}

// A zero scale has no grid and no CD lines, a zero duration no ticks; the
// drawing ends all the same.
TEST_F(RateGraphTest, ZeroScaleAndDurationEnd)
{
    draw({ { 0, 0, 0 }, 0, 0.0, 0.0 });
    EXPECT_TRUE(rowsHolding(kGrid).empty());
    EXPECT_TRUE(rowsHolding(kBlue).empty());
    EXPECT_EQ(tickColumns(), std::vector<int> { 399 });
}

// Extreme records and degenerate plots end, without undefined arithmetic.
TEST_F(RateGraphTest, ExtremeRecordsEnd)
{
    const GraphSpec specs[] = {
        { { INT32_MIN, INT32_MAX, -1 }, INT32_MAX, 1e300, 1e300, 1, 1 },
        { { INT32_MIN }, INT32_MIN, -1e300, 1e18, 1, 1 },
        { std::vector<std::int32_t>(100000, 7), 5, 2.0, 3e9, 1, 1 },
    };
    for (const GraphSpec& spec : specs)
        draw(spec, 400, 1);
    draw({ { 1, 2 }, 100, 50.0, 4.0 }, 1, 300);
}

TEST_F(RateGraphTest, LeavesTheContextAsItWas)
{
    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
    HGDIOBJ pen = SelectObject(dc_, green);
    HGDIOBJ font = SelectObject(dc_, HostGetFont(1));
    COLORREF background = SetBkColor(dc_, RGB(1, 2, 3));
    int mode = SetBkMode(dc_, TRANSPARENT);
    UINT align = SetTextAlign(dc_, TA_RIGHT);
    COLORREF text = SetTextColor(dc_, RGB(4, 5, 6));

    draw({ { 150000, 150000 }, 300000, 0.0, 10.0 });
    // The series and the ticks are drawn with the pen the context came with.
    EXPECT_EQ(GetPixel(dc_, plot_.left + 200, plot_.bottom - 112 - 1), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(dc_, plot_.right - 1, plot_.bottom + 2), RGB(0, 128, 0));

    EXPECT_EQ(SelectObject(dc_, font), HostGetFont(1));
    EXPECT_EQ(SelectObject(dc_, pen), green);
    EXPECT_EQ(SetBkColor(dc_, background), RGB(1, 2, 3));
    EXPECT_EQ(SetBkMode(dc_, mode), TRANSPARENT);
    EXPECT_EQ(SetTextAlign(dc_, align), TA_RIGHT);
    EXPECT_EQ(SetTextColor(dc_, text), RGB(4, 5, 6));
    DeleteObject(green);
}

// FIXME: what needs the GDI's text output or a recording device context:
// the grid labels (78K, 156K, 234K ... for a scale basis of 300,000), the
// legend's "150K, 300K/Sec", "150K/Sec" or nothing, the tick labels (1.2,
// 2.4 ... or 100, 200 ...), the end label (1.50 for 1.5 seconds, 10 for 10.9),
// the axis titles, the title on a printer and its absence on the screen, the
// pens' styles, and the background colour the texts are drawn on.

} // namespace

// The renderer's geometry, as the calls a recording device context receives:
// every line with its ends, style and colour, the frame, and every text with
// its place, clipping rectangle and background. Coordinates follow from the
// sample text's extent (W, H) in the host's normal font.

#include "plugin/graph/rate_graph.h"

#include "platform/gdi/gdi.h"
#include "platform/kernel/fault_log.h"
#include "platform/gdi/recording.h"
#include "tests/plugin/graph/graph_fixture.h"
#include "tests/support/memory_movie.h"
#include "tests/support/plugin_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::RecordedCall;
using platform::RecordedKind;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrid = RGB(192, 192, 192);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kKeyframe = RGB(0, 191, 191);
// The background colour the context has before drawing: the screen's texts
// show the system window colour instead, a printer's keep this one.
constexpr COLORREF kCallerBackground = RGB(1, 2, 3);

std::string Rgb(COLORREF c)
{
    return "rgb(" + std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + ","
        + std::to_string(GetBValue(c)) + ")";
}

std::string Rect(int left, int top, int right, int bottom)
{
    return "(" + std::to_string(left) + "," + std::to_string(top) + ")-(" + std::to_string(right) + ","
        + std::to_string(bottom) + ")";
}

std::string Style(int style)
{
    switch (style) {
    case PS_SOLID:
        return "solid";
    case PS_DOT:
        return "dot";
    case PS_DASHDOT:
        return "dashdot";
    default:
        return "style " + std::to_string(style);
    }
}

std::string LineCall(int x1, int y1, int x2, int y2, int style, COLORREF color)
{
    return "line " + Rect(x1, y1, x2, y2) + " " + Style(style) + " " + Rgb(color);
}

// A text drawn clipped at its rectangle's top-left, or at `x` within it.
std::string TextCall(int x, const std::string& text, int left, int top, int right, int bottom, COLORREF background,
                     int weight = FW_NORMAL)
{
    return "text (" + std::to_string(x) + "," + std::to_string(top) + ") \"" + text + "\" " + Rect(left, top, right, bottom)
        + " clipped on " + Rgb(background) + " weight " + std::to_string(weight);
}

std::string Describe(const RecordedCall& c)
{
    switch (c.kind) {
    case RecordedKind::Line:
        return LineCall(c.from.x, c.from.y, c.to.x, c.to.y, c.penStyle, c.color);
    case RecordedKind::Frame:
        return "frame " + Rect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom) + " " + Rgb(c.color);
    case RecordedKind::Text: {
        std::string s = "text (" + std::to_string(c.from.x) + "," + std::to_string(c.from.y) + ") \"" + c.text + "\" ";
        s += c.hasRect ? Rect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom) : "no rect";
        s += (c.options & ETO_CLIPPED) ? " clipped" : " unclipped";
        return s + " on " + Rgb(c.bkColor) + " weight " + std::to_string(c.fontWeight);
    }
    default:
        return "other";
    }
}

std::vector<std::string> Describe(const std::vector<RecordedCall>& calls)
{
    std::vector<std::string> out;
    for (const RecordedCall& c : calls)
        out.push_back(Describe(c));
    return out;
}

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
    SpecGraph(const GraphSpec& spec, MovieRef movie)
        : instance_({}, {}, 0, movie)
    {
        instance_.facts()->movie.duration = spec.duration;
        instance_.facts()->movie.averageDataRate = spec.averageDataRate;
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
    graph_test::TestInstance instance_;
    Handle record_ = nullptr;
};

class RateGraphTest : public PluginModuleTest {
protected:
    void SetUp() override
    {
        PluginModuleTest::SetUp();
        movie_ = std::make_unique<avi::MemoryMovie>(avi::Bytes {}, "movies/clip one.avi");
        screen_ = platform::createRecordingDC(800, 600);
        platform::DeviceDescription printer;
        printer.technology = DT_RASPRINTER;
        printer.width = 2400;
        printer.height = 3300;
        printer.pixelsPerInchX = 300;
        printer.pixelsPerInchY = 300;
        printer_ = platform::createRecordingDC(printer);
        ASSERT_NE(screen_, 0);
        ASSERT_NE(printer_, 0);
        SIZE sample = extent(screen_, "1000K", 0);
        w_ = sample.cx;
        h_ = sample.cy;
        platform::takeFaults();
        objectsBefore_ = platform::liveGdiObjectCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(platform::liveGdiObjectCount(), objectsBefore_) << "a pen was not deleted";
        EXPECT_TRUE(platform::takeFaults().empty());
        DeleteDC(screen_);
        DeleteDC(printer_);
        movie_.reset();
        PluginModuleTest::TearDown();
    }

    // A text's extent in one of the host's fonts.
    static SIZE extent(HDC dc, const std::string& text, std::int16_t font)
    {
        HGDIOBJ previous = SelectObject(dc, HostGetFont(font));
        SIZE size {};
        GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, previous);
        return size;
    }
    int width(const std::string& text) const { return extent(screen_, text, 0).cx; }

    // The given rectangle whose plot is `plotWidth` x `plotHeight`.
    void layOut(int plotWidth, int plotHeight)
    {
        given_ = platform::makeRect(20, 20, 20 + plotWidth + 5 * w_ + 25, 20 + plotHeight + 4 * h_ + 10);
        left_ = given_.left + 2 * w_ + 15;
        top_ = given_.top + h_ + 5;
        right_ = given_.right - 3 * w_ - 10;
        bottom_ = given_.bottom - 3 * h_ - 5;
    }

    std::vector<RecordedCall> draw(const GraphSpec& spec, HDC dc, int plotWidth = 400, int plotHeight = 300)
    {
        layOut(plotWidth, plotHeight);
        SpecGraph graph(spec, movie_->ref());
        platform::clearRecordedCalls(dc);
        SetBkColor(dc, kCallerBackground);
        DrawRateGraph(dc, graph.record(), &given_);
        return platform::recordedCalls(dc);
    }
    std::vector<RecordedCall> draw(const GraphSpec& spec, int plotWidth = 400, int plotHeight = 300)
    {
        return draw(spec, screen_, plotWidth, plotHeight);
    }

    // The lines drawn in one colour and style.
    static std::vector<std::string> linesOf(const std::vector<RecordedCall>& calls, int style, COLORREF color)
    {
        std::vector<std::string> out;
        for (const RecordedCall& c : calls) {
            if (c.kind == RecordedKind::Line && c.penStyle == style && c.color == color)
                out.push_back(Describe(c));
        }
        return out;
    }
    static std::vector<std::string> textsOf(const std::vector<RecordedCall>& calls)
    {
        std::vector<std::string> out;
        for (const RecordedCall& c : calls) {
            if (c.kind == RecordedKind::Text)
                out.push_back(c.text);
        }
        return out;
    }
    // The time ticks: lines of the entry pen from the plot's bottom down.
    std::vector<int> tickColumns(const std::vector<RecordedCall>& calls) const
    {
        std::vector<int> out;
        for (const RecordedCall& c : calls) {
            if (c.kind == RecordedKind::Line && c.color == kBlack && c.from.y == bottom_ && c.to.y == bottom_ + 4
                && c.from.x == c.to.x)
                out.push_back(c.from.x - left_);
        }
        return out;
    }
    // The series: lines of the entry pen inside the plot.
    std::vector<RecordedCall> seriesLines(const std::vector<RecordedCall>& calls) const
    {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : calls) {
            if (c.kind == RecordedKind::Line && c.color == kBlack && c.from.y < bottom_)
                out.push_back(c);
        }
        return out;
    }

    std::unique_ptr<avi::MemoryMovie> movie_;
    HDC screen_ = 0;
    HDC printer_ = 0;
    int w_ = 0;
    int h_ = 0;
    std::size_t objectsBefore_ = 0;
    RECT given_ {};
    int left_ = 0;
    int top_ = 0;
    int right_ = 0;
    int bottom_ = 0;
};

// Everything of one graph on the screen, in order: a 400 x 300 plot with a
// scale basis of 300,000 (scale top 400,000, grid step 80,000), a 6-second
// movie averaging 150,000 bytes per second, and three values.
// The whole drawing of one graph on the screen, pinned as the calls it makes:
// the plot is 400 x 300 at (105,38), the sample text's W x H is 35 x 13 and
// the screen's texts stand on the system window colour, white.
TEST_F(RateGraphTest, DrawsEveryPartInOrder)
{
    auto calls = draw({ { 100000, -200000, 150000 }, 300000, 150000.0, 6.0, 1, 1 });
    ASSERT_EQ(Rect(left_, top_, right_, bottom_), "(105,38)-(505,338)");
    ASSERT_EQ(w_, 35);
    ASSERT_EQ(h_, 13);
    ASSERT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));

    const std::vector<std::string> expected = {
        "frame (105,38)-(505,338) rgb(0,0,0)",
        // The grid every 60 units, while its labels start inside the plot.
        "line (106,278)-(504,278) dot rgb(192,192,192)",
        "text (65,272) \"78K\" (65,272)-(100,284) clipped on rgb(255,255,255) weight 400",
        "line (106,218)-(504,218) dot rgb(192,192,192)",
        "text (65,212) \"156K\" (65,212)-(100,224) clipped on rgb(255,255,255) weight 400",
        "line (106,158)-(504,158) dot rgb(192,192,192)",
        "text (65,152) \"234K\" (65,152)-(100,164) clipped on rgb(255,255,255) weight 400",
        "line (106,98)-(504,98) dot rgb(192,192,192)",
        "text (65,92) \"312K\" (65,92)-(100,104) clipped on rgb(255,255,255) weight 400",
        // 153,600 and 307,200 bytes per second; then the average.
        "line (106,223)-(504,223) dot rgb(0,0,255)",
        "line (106,108)-(504,108) dot rgb(0,0,255)",
        "line (106,226)-(504,226) dashdot rgb(255,0,0)",
        // Ticks every 1.2 seconds, 80 units apart, their labels centred in
        // boxes a ninth wider than the text; the last at the duration.
        "line (185,338)-(185,342) solid rgb(0,0,0)",
        "text (172,343) \"1.20\" (172,343)-(198,356) clipped on rgb(255,255,255) weight 400",
        "line (265,338)-(265,342) solid rgb(0,0,0)",
        "text (252,343) \"2.40\" (252,343)-(278,356) clipped on rgb(255,255,255) weight 400",
        "line (345,338)-(345,342) solid rgb(0,0,0)",
        "text (332,343) \"3.60\" (332,343)-(358,356) clipped on rgb(255,255,255) weight 400",
        "line (425,338)-(425,342) solid rgb(0,0,0)",
        "text (412,343) \"4.80\" (412,343)-(438,356) clipped on rgb(255,255,255) weight 400",
        "line (504,338)-(504,342) solid rgb(0,0,0)",
        "text (498,343) \"6\" (498,343)-(505,356) clipped on rgb(255,255,255) weight 400",
        // "Data" over "Rate", then "Seconds".
        "text (25,175) \"Data\" (25,175)-(54,188) clipped on rgb(255,255,255) weight 400",
        "text (25,188) \"Rate\" (25,188)-(54,201) clipped on rgb(255,255,255) weight 400",
        "text (281,356) \"Seconds\" (281,356)-(328,369) clipped on rgb(255,255,255) weight 400",
        // The legend, each text centred in a box H + 2 high, each sample line
        // below its texts.
        "text (523,38) \"Average Rate\" (515,38)-(610,53) clipped on rgb(255,255,255) weight 400",
        "text (539,53) \"146.48K\" (515,53)-(610,68) clipped on rgb(255,255,255) weight 400",
        "line (530,75)-(595,75) dashdot rgb(255,0,0)",
        "text (539,105) \"CD-Rate\" (515,105)-(610,120) clipped on rgb(255,255,255) weight 400",
        "text (518,120) \"150K, 300K/Sec\" (515,120)-(610,135) clipped on rgb(255,255,255) weight 400",
        "line (530,142)-(595,142) dot rgb(0,0,255)",
        // Three values 133 columns apart (the 16.16 step of 400 / 3), each
        // joined back to the one before; the keyframe gets its mark.
        "line (238,187)-(105,262) solid rgb(0,0,0)",
        "line (238,184)-(238,190) solid rgb(0,191,191)",
        "line (371,225)-(238,187) solid rgb(0,0,0)",
    };
    EXPECT_EQ(Describe(calls), expected);
}

// On a printer the title comes first, in the alternate font, centred over
// the plot three lines above it, with the movie's path as it stands; the
// texts keep the context's own background colour.
TEST_F(RateGraphTest, TitleOnlyOnAPrinter)
{
    auto screenCalls = draw({ {}, 300000, 0.0, 6.0 });
    for (const std::string& text : textsOf(screenCalls))
        EXPECT_EQ(text.find("Data Rate Graph"), std::string::npos);

    auto calls = draw({ {}, 300000, 0.0, 6.0 }, printer_);
    ASSERT_FALSE(calls.empty());
    const std::string title = "Data Rate Graph for movies/clip one.avi";
    SIZE size = extent(printer_, title, 1);
    int x = (left_ + right_) / 2 - size.cx / 2;
    int y = top_ - 3 * size.cy;
    EXPECT_EQ(Describe(calls[0]), TextCall(x, title, x, y, x + size.cx, y + size.cy, kCallerBackground, FW_BOLD));
    EXPECT_EQ(Describe(calls[1]), "frame " + Rect(left_, top_, right_, bottom_) + " " + Rgb(kBlack));
    for (const RecordedCall& c : calls) {
        if (c.kind == RecordedKind::Text) {
            EXPECT_EQ(c.bkColor, kCallerBackground) << c.text;
        }
    }
}

// A title wider than the page (a long path) starts at the page's left edge
// instead of running off both sides, so its words and the path's start are
// printed; the rest is clipped by the page.
TEST_F(RateGraphTest, TitleWiderThanThePageStartsAtItsLeftEdge)
{
    const std::string path = "/a/long/checkout/" + std::string(230, 'd') + "/sample.avi";
    movie_ = std::make_unique<avi::MemoryMovie>(avi::Bytes {}, path);
    auto calls = draw({ {}, 300000, 0.0, 6.0 }, printer_);
    ASSERT_FALSE(calls.empty());
    const std::string title = "Data Rate Graph for " + path;
    SIZE size = extent(printer_, title, 1);
    ASSERT_GT(size.cx, given_.right - given_.left);
    int x = given_.left;
    int y = top_ - 3 * size.cy;
    EXPECT_EQ(Describe(calls[0]), TextCall(x, title, x, y, x + size.cx, y + size.cy, kCallerBackground, FW_BOLD));
}

TEST_F(RateGraphTest, CdRateLinesOnlyWhereTheyFit)
{
    struct {
        std::int32_t scaleBasis;
        int lines; // of the plot, the legend's sample not counted
        std::vector<std::string> legend;
        int average; // 150,000 bytes per second, units above the bottom
    } cases[] = {
        { 300000, 2, { "Average Rate", "146.48K", "CD-Rate", "150K, 300K/Sec" }, 112 },
        // Both lines within the bottom sixth.
        { 2000000, 0, { "Average Rate", "146.48K" }, 16 },
        // The single speed's line exactly on the top edge, the double speed's above it.
        { 115000, 0, { "Average Rate", "146.48K" }, 293 },
        // Only the single speed's.
        { 200000, 1, { "Average Rate", "146.48K", "CD-Rate", "150K/Sec" }, 168 },
        // Only the double speed's.
        { 700000, 1, { "Average Rate", "146.48K", "CD-Rate", "300K/Sec" }, 48 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scaleBasis);
        auto calls = draw({ {}, c.scaleBasis, 150000.0, 0.0 });
        auto blue = linesOf(calls, PS_DOT, kBlue);
        EXPECT_EQ(static_cast<int>(blue.size()), c.lines + (c.lines > 0 ? 1 : 0));
        std::vector<std::string> legend;
        for (const std::string& text : textsOf(calls)) {
            if (text == "Average Rate" || text == "146.48K" || text == "CD-Rate" || text.find("/Sec") != std::string::npos)
                legend.push_back(text);
        }
        EXPECT_EQ(legend, c.legend);
        auto red = linesOf(calls, PS_DASHDOT, kRed);
        ASSERT_FALSE(red.empty());
        EXPECT_EQ(red[0], LineCall(left_ + 1, bottom_ - c.average, right_ - 1, bottom_ - c.average, PS_DASHDOT, kRed));
    }
}

TEST_F(RateGraphTest, TickIntervalsAndEndLabel)
{
    struct {
        double duration;
        std::vector<int> ticks; // units from the plot's left, the end tick left out
        std::vector<std::string> labels;
        std::string end;
    } cases[] = {
        { 6.0, { 80, 160, 240, 320 }, { "1.20", "2.40", "3.60", "4.80" }, "6" },
        { 30.0, { 80, 160, 240, 320 }, { "6", "12", "18", "24" }, "30" },
        { 120.0, { 66, 133, 200, 266, 333 }, { "20", "40", "60", "80", "100" }, "120" },
        { 510.0, { 78, 156, 235, 313, 392 }, { "100", "200", "300", "400", "500" }, "510" },
        { 560.0, { 78, 157, 235, 314, 392 }, { "110", "220", "330", "440", "550" }, "560" },
        { 1.5, { 80, 160, 240, 320 }, { "0.30", "0.60", "0.90", "1.20" }, "1.50" },
        { 10.9, { 73, 146, 220, 293, 366 }, { "2", "4", "6", "8", "10" }, "10" },
        { 0.0, {}, {}, "0" },
        { -3.0, {}, {}, "-3" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        auto calls = draw({ {}, 0, 0.0, c.duration });
        // A tick whose label would reach the plot's right edge is left out.
        std::vector<int> ticks;
        std::vector<std::string> labels;
        for (std::size_t k = 0; k < c.ticks.size(); ++k) {
            if (c.ticks[k] + w_ < 400) {
                ticks.push_back(c.ticks[k]);
                labels.push_back(c.labels[k]);
            }
        }
        ticks.push_back(399);
        labels.push_back(c.end);
        EXPECT_EQ(tickColumns(calls), ticks);
        std::vector<std::string> below;
        for (const RecordedCall& call : calls) {
            if (call.kind == RecordedKind::Text && call.from.y == bottom_ + 5)
                below.push_back(call.text);
        }
        EXPECT_EQ(below, labels);
    }
}

// 1600 values in 400 columns: four a column, and each column's point is the
// mean of their magnitudes, 100,000 everywhere; its mark follows the last.
TEST_F(RateGraphTest, ColumnsShowMeansAndMarkTheirLastKeyframe)
{
    std::vector<std::int32_t> values;
    for (int column = 0; column < 400; ++column) {
        if (column % 50 == 7) {
            values.insert(values.end(), { 0, 0, 0, -400000 });
        } else if (column % 50 == 20) {
            values.insert(values.end(), { -100000, 100000, 100000, 100000 });
        } else {
            values.insert(values.end(), { 0, 200000, 0, 200000 });
        }
    }
    struct {
        std::int16_t hasDeltaFrames;
        std::int16_t showKeyframes;
        bool marked;
    } cases[] = { { 1, 1, true }, { 1, 0, false }, { 0, 1, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hasDeltaFrames << c.showKeyframes);
        // Scale top 300,000 over 300 units: 1,000 bytes per second a unit.
        auto calls = draw({ values, 225000, 0.0, 0.0, c.hasDeltaFrames, c.showKeyframes });
        const int y = bottom_ - 100 - 1;
        auto lines = seriesLines(calls);
        ASSERT_EQ(lines.size(), 399u) << "one point a column";
        for (std::size_t k = 0; k < lines.size(); ++k) {
            int x = left_ + static_cast<int>(k) + 1;
            ASSERT_EQ(Describe(lines[k]), LineCall(x, y, x - 1, y, PS_SOLID, kBlack));
        }
        std::vector<std::string> expected;
        if (c.marked) {
            for (int column = 7; column < 400; column += 50)
                expected.push_back(LineCall(left_ + column, y - 3, left_ + column, y + 3, PS_SOLID, kKeyframe));
        }
        EXPECT_EQ(linesOf(calls, PS_SOLID, kKeyframe), expected);
    }
}

// Fewer values than columns: every value its own point, the step apart.
TEST_F(RateGraphTest, FewerValuesThanColumns)
{
    auto lines = seriesLines(draw({ { 50000, 100000, 100000, 25000 }, 300000, 0.0, 0.0 }));
    // Series scale 150 / 200,000.
    EXPECT_EQ(Describe(lines),
              (std::vector<std::string> {
                  LineCall(left_ + 100, bottom_ - 76, left_, bottom_ - 38, PS_SOLID, kBlack),
                  LineCall(left_ + 200, bottom_ - 76, left_ + 100, bottom_ - 76, PS_SOLID, kBlack),
                  LineCall(left_ + 300, bottom_ - 19, left_ + 200, bottom_ - 76, PS_SOLID, kBlack),
              }));
}

// An empty series, a zero scale and a zero duration: no point, no grid, no CD
// line, only the end tick; the drawing ends.
TEST_F(RateGraphTest, EmptySeriesZeroScaleAndDuration)
{
    auto calls = draw({ {}, 0, 0.0, 0.0 });
    EXPECT_TRUE(seriesLines(calls).empty());
    EXPECT_TRUE(linesOf(calls, PS_DOT, kGrid).empty());
    EXPECT_TRUE(linesOf(calls, PS_DOT, kBlue).empty());
    EXPECT_EQ(tickColumns(calls), std::vector<int> { 399 });
    for (const RecordedCall& c : calls)
        EXPECT_FALSE(c.kind == RecordedKind::Text && c.from.x == left_ - w_ - 5) << "a grid label: " << c.text;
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
    draw({ { 1, 2 }, 100, 50.0, 4.0 }, -50, -50);
}

TEST_F(RateGraphTest, LeavesTheContextAsItWas)
{
    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
    HGDIOBJ pen = SelectObject(screen_, green);
    HGDIOBJ font = SelectObject(screen_, HostGetFont(1));
    int mode = SetBkMode(screen_, TRANSPARENT);
    UINT align = SetTextAlign(screen_, TA_RIGHT);
    COLORREF text = SetTextColor(screen_, RGB(4, 5, 6));

    auto calls = draw({ { 150000, 150000 }, 300000, 0.0, 10.0 });
    // The series and the ticks are drawn with the pen the context came with.
    int greenLines = 0;
    for (const RecordedCall& c : calls)
        greenLines += c.kind == RecordedKind::Line && c.color == RGB(0, 128, 0);
    EXPECT_EQ(greenLines, 1 + 4 + 1); // the series, four ticks, the end tick

    EXPECT_EQ(SelectObject(screen_, font), HostGetFont(1));
    EXPECT_EQ(SelectObject(screen_, pen), green);
    EXPECT_EQ(GetBkColor(screen_), kCallerBackground);
    EXPECT_EQ(SetBkMode(screen_, mode), TRANSPARENT);
    EXPECT_EQ(SetTextAlign(screen_, align), TA_RIGHT);
    EXPECT_EQ(SetTextColor(screen_, text), RGB(4, 5, 6));
    DeleteObject(green);
}

} // namespace

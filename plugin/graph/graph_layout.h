// What the parts of the graph share while one DrawRateGraph call runs: the
// plot's place and scales, the pens' looks, and how a real value becomes a
// coordinate.
#pragma once

#include "plugin/graph/rate_series.h"
#include "plugin/movie/movie_record.h"
#include "plugin/report/movie_facts.h"
#include "platform/gdi/gdi.h"
#include "plugin/report/number_format.h"

#include <cstdint>

namespace graph {

inline constexpr COLORREF kGridColor = RGB(192, 192, 192);
inline constexpr COLORREF kCdRateColor = RGB(0, 0, 255);
inline constexpr COLORREF kAverageColor = RGB(255, 0, 0);
inline constexpr COLORREF kKeyframeColor = RGB(0, 191, 191);

inline constexpr double kSingleSpeedCdRate = 153600.0;
inline constexpr double kDoubleSpeedCdRate = 307200.0;


struct GraphLayout {
    HDC dc = 0;
    GraphRecord graph {}; // a copy: the record is a relocatable block
    const MovieFigures* movie = nullptr; // of the movie's facts
    RECT given {}; // the rectangle the caller passed
    RECT plot {};
    int sampleWidth = 0; // W: width of "1000K"
    int lineHeight = 0; // H: its height
    int plotWidth = 0; // PW
    int plotHeight = 0; // PH
    double scaleTop = 0.0; // yMax, bytes per second
    double seriesScale = 0.0; // units per byte per second, for the average line and the series
};

// A coordinate from bottom-up arithmetic: computed wide, so that no value of
// the record can overflow it, and then taken as the 16-bit coordinate it
// becomes on the device.
inline int Coord(std::int64_t value)
{
    return static_cast<std::int16_t>(value);
}

// bottom − truncate(value × scale), unwrapped, for comparisons against the plot.
inline std::int64_t HeightToY(int bottom, double value, double scale)
{
    return static_cast<std::int64_t>(bottom) - TruncateToLong(value * scale);
}

// A horizontal line across the inside of the plot at y.
void DrawPlotLine(const GraphLayout& layout, int y);

// The parts of the graph, in the order they are drawn.
void DrawScaleLines(const GraphLayout& layout, bool* singleSpeedDrawn, bool* doubleSpeedDrawn);
void DrawTimeAxis(const GraphLayout& layout);
void DrawAxisTitles(const GraphLayout& layout);
void DrawLegend(const GraphLayout& layout, bool singleSpeedDrawn, bool doubleSpeedDrawn);
void DrawSeries(const GraphLayout& layout);

} // namespace graph

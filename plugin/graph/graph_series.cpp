// The series itself: one point per column of the plot at most, each the mean
// of the values that the 16.16 step puts into its column, joined by lines in
// the context's own pen, with keyframe marks when asked for.

#include "plugin/graph/graph_layout.h"

namespace graph {

namespace {

constexpr std::int32_t kOneColumn = 65536;

void DrawKeyframeMark(HDC dc, int x, int y)
{
    HPEN pen = CreatePen(PS_SOLID, 1, kKeyframeColor);
    HGDIOBJ previous = SelectObject(dc, pen);
    MoveTo(dc, x, y - 3);
    LineTo(dc, x, y + 3);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

} // namespace

void DrawSeries(const GraphLayout& layout)
{
    const GraphRecord& graph = layout.graph;
    const std::int32_t count = graph.frameCount;
    if (count <= 0 || !graph.series)
        return;
    HDC dc = layout.dc;
    const RECT& plot = layout.plot;
    const bool marks = graph.hasDeltaFrames && graph.showKeyframes;
    // PW × 65536 fits 32 bits for every 16-bit width.
    const std::int32_t step = layout.plotWidth * kOneColumn / count;

    std::int32_t column = 0;
    std::int32_t accumulator = 0;
    std::int32_t i = 0;
    bool havePrevious = false;
    int previousX = 0;
    int previousY = 0;
    while (column < layout.plotWidth) {
        double sum = 0.0;
        double n = 0.0;
        bool keyframe = false;
        // A column gathers values until the step carries into the next one.
        // With more than 65,536 values per unit of width the step is 0 and the
        // first column takes them all.
        do {
            std::int32_t value = SeriesAt(graph.series, i);
            keyframe = value < 0;
            sum += keyframe ? -static_cast<double>(value) : static_cast<double>(value);
            n += 1.0;
            ++i;
            accumulator += step;
        } while (accumulator < kOneColumn && i < count);
        if (sum != 0.0 && n != 0.0)
            sum = sum / n;

        const int y = Coord(HeightToY(plot.bottom, sum, layout.seriesScale) - 1);
        const int x = Coord(static_cast<std::int64_t>(plot.left) + column);
        if (havePrevious) {
            MoveTo(dc, x, y);
            LineTo(dc, previousX, previousY);
        }
        havePrevious = true;
        previousX = x;
        previousY = y;
        if (keyframe && marks)
            DrawKeyframeMark(dc, x, y);
        if (accumulator >= kOneColumn) {
            column += accumulator >> 16;
            accumulator &= 0xFFFF;
        }
        if (i >= count)
            break;
    }
}

} // namespace graph

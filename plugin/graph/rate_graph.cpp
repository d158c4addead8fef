#include "plugin/graph/rate_graph.h"

#include "plugin/graph/graph_layout.h"
#include "plugin/graph/graph_text.h"
#include "plugin/module/instance.h"
#include "plugin/module/module.h"

#include <cstring>

namespace graph {

void DrawPlotLine(const GraphLayout& layout, int y)
{
    MoveTo(layout.dc, layout.plot.left + 1, y);
    LineTo(layout.dc, layout.plot.right - 1, y);
}

void DrawScaleLines(const GraphLayout& layout, bool* singleSpeedDrawn, bool* doubleSpeedDrawn)
{
    HDC dc = layout.dc;
    const RECT& plot = layout.plot;
    const int h = layout.lineHeight;
    double gridScale = layout.plotHeight / layout.scaleTop;
    auto step = TruncateToLong(layout.scaleTop * 0.00001953125 * 10240);

    // Grid lines at every step, each labelled in K to its left, up to the last
    // one whose label still starts inside the plot. A scale without steps, or
    // a plot without height, has no grid: its walk would never end.
    if (step > 0 && gridScale > 0.0) {
        HPEN pen = CreatePen(PS_DOT, 1, kGridColor);
        HGDIOBJ previous = SelectObject(dc, pen);
        char kilobytes[256];
        GetGraphString(IDS_KILOBYTES, kilobytes);
        const std::int64_t lastY = static_cast<std::int64_t>(plot.top) + h - h / 2;
        for (std::int32_t v = step;; v += step) {
            std::int64_t y = HeightToY(plot.bottom, v, gridScale);
            if (y < lastY)
                break;
            DrawPlotLine(layout, Coord(y));
            char label[256 + 12];
            HostFormatLong(v / 1024, label);
            std::strcat(label, kilobytes);
            RECT box;
            SetRect(&box, plot.left - layout.sampleWidth - 5, Coord(y - h / 2), plot.left - 5, Coord(y + h / 2));
            DrawClippedText(dc, &box, label);
            if (v > INT32_MAX - step)
                break;
        }
        SelectObject(dc, previous);
        DeleteObject(pen);
    }

    // The CD-ROM rates, where they lie inside the plot and above its bottom sixth.
    HPEN pen = CreatePen(PS_DOT, 1, kCdRateColor);
    HGDIOBJ previous = SelectObject(dc, pen);
    const std::int64_t lowest = static_cast<std::int64_t>(plot.bottom) - layout.plotHeight / 6;
    const double rates[2] = { kSingleSpeedCdRate, kDoubleSpeedCdRate };
    bool* drawn[2] = { singleSpeedDrawn, doubleSpeedDrawn };
    for (int k = 0; k < 2; ++k) {
        std::int64_t y = HeightToY(plot.bottom, rates[k], gridScale);
        *drawn[k] = y > plot.top && y < lowest;
        if (*drawn[k])
            DrawPlotLine(layout, Coord(y));
    }
    SelectObject(dc, previous);
    DeleteObject(pen);

    // The movie's average rate, wherever it falls.
    pen = CreatePen(PS_DASHDOT, 1, kAverageColor);
    previous = SelectObject(dc, pen);
    DrawPlotLine(layout, Coord(HeightToY(plot.bottom, layout.graph.averageDataRate, layout.seriesScale)));
    SelectObject(dc, previous);
    DeleteObject(pen);
}

} // namespace graph

using namespace graph;

void DrawRateGraph(HDC dc, Handle record, const RECT* rect)
{
    HostSetResourceModule(moduleInstance);
    HGDIOBJ previousFont = SelectObject(dc, HostGetFont(0));
    const bool screen = HostIsScreenDC(dc) != 0;
    COLORREF previousBackground = 0;
    if (screen)
        previousBackground = SetBkColor(dc, GetSysColor(COLOR_WINDOW));

    GraphLayout layout;
    layout.dc = dc;
    layout.graph = *GraphOf(record);
    const InstanceRecord* instance = layout.graph.instance ? InstanceOf(layout.graph.instance) : nullptr;
    const MovieFigures noMovie {};
    layout.movie = instance && instance->facts ? &instance->facts->movie : &noMovie;
    layout.given = *rect;
    SIZE sample = TextExtent(dc, "1000K");
    layout.sampleWidth = sample.cx;
    layout.lineHeight = sample.cy;
    const int w = layout.sampleWidth;
    const int h = layout.lineHeight;
    SetRect(&layout.plot, rect->left + 2 * w + 15, rect->top + h + 5, rect->right - 3 * w - 10,
            rect->bottom - 3 * h - 5);
    layout.plotWidth = static_cast<std::int16_t>(layout.plot.right - layout.plot.left);
    layout.plotHeight = static_cast<std::int16_t>(layout.plot.bottom - layout.plot.top);
    layout.scaleTop = layout.graph.scaleBasis * (4.0 / 3.0);
    layout.seriesScale = (layout.plotHeight / 2) / (layout.scaleTop * 0.5);

    if (!screen)
        DrawGraphTitle(dc, &layout.given, &layout.plot, instance ? instance->movie : MovieRef { 0 });
    FrameRect(dc, &layout.plot, GetStockObject(BLACK_BRUSH));
    bool singleSpeed = false;
    bool doubleSpeed = false;
    DrawScaleLines(layout, &singleSpeed, &doubleSpeed);
    DrawTimeAxis(layout);
    DrawAxisTitles(layout);
    DrawLegend(layout, singleSpeed, doubleSpeed);
    DrawSeries(layout);

    if (screen)
        SetBkColor(dc, previousBackground);
    SelectObject(dc, previousFont);
}

void DrawGraphTitle(HDC dc, const RECT* page, const RECT* plot, MovieRef movie)
{
    HGDIOBJ previousFont = SelectObject(dc, HostGetFont(1));
    char text[256 + sizeof MovieFileSpec::path];
    char start[256];
    GetGraphString(IDS_GRAPH_TITLE, start);
    MovieFileSpec spec {};
    HostGetMovieFileSpec(movie, &spec);
    spec.path[sizeof spec.path - 1] = '\0';
    std::strcpy(text, start);
    std::strcat(text, spec.path);

    SIZE size = TextExtentPoint(dc, text);
    RECT box;
    SetRect(&box, 0, 0, size.cx, size.cy);
    // Centred over the plot when it fits on the page; a title wider than that
    // (a long path) starts at the page's left edge, so that its words and the
    // start of the path are printed and only the path's end is clipped.
    int left = (plot->left + plot->right) / 2 - size.cx / 2;
    if (left < page->left || left + size.cx > page->right)
        left = page->left;
    OffsetRect(&box, left, plot->top - 3 * size.cy);
    DrawClippedText(dc, &box, text);
    if (previousFont)
        SelectObject(dc, previousFont);
}

// The time axis under the plot, its end label, and the titles of both axes.

#include "plugin/graph/graph_layout.h"
#include "plugin/graph/graph_text.h"

namespace graph {

namespace {

// Seconds between ticks: a fifth of the movie, in whole seconds above 1.5,
// whole fives above 20 and whole tens above 100.
double TickInterval(double duration)
{
    double t = duration * 0.2;
    if (t > 1.5)
        t = TruncateToLong(t);
    if (t > 20)
        t = 5 * (TruncateToLong(t) / 5);
    if (t > 100)
        t = 10 * (TruncateToLong(t) / 10);
    return t;
}

void DrawTick(HDC dc, int x, int bottom)
{
    MoveTo(dc, x, bottom);
    LineTo(dc, x, bottom + 4);
}

} // namespace

void DrawTimeAxis(const GraphLayout& layout)
{
    HDC dc = layout.dc;
    const RECT& plot = layout.plot;
    const int h = layout.lineHeight;
    const double duration = layout.movie->duration;
    const double t = TickInterval(duration);

    // A movie without length has no time scale: t is then not below the
    // duration. Tick times and places are sums of repeated additions.
    if (t < duration) {
        const double timeScale = layout.plotWidth / duration;
        const double positionStep = t * timeScale;
        double x = t;
        double p = t * timeScale;
        // Ticks stand at least one unit apart whenever the interval is what it
        // is meant to be; the cap ends the walk for durations so long that the
        // interval stops growing with them (it is a 32-bit number of seconds).
        for (int ticks = 0; ticks < layout.plotWidth; ++ticks) {
            std::int32_t s = TruncateToLong(p);
            if (static_cast<std::int64_t>(s) + layout.sampleWidth >= layout.plotWidth)
                break;
            const int tickX = Coord(static_cast<std::int64_t>(plot.left) + s);
            DrawTick(dc, tickX, plot.bottom);
            char label[kFormattedNumberSize];
            FormatReal(x, label, 0);
            int k = TextExtent(dc, label).cx * 100 / 90 / 2;
            RECT box;
            SetRect(&box, tickX - k, plot.bottom + 5, tickX + k, plot.bottom + 5 + h);
            DrawClippedText(dc, &box, label);
            p += positionStep;
            x += t;
            if (!(x < duration))
                break;
        }
    }

    // The end of the movie, at the plot's right edge.
    char label[kFormattedNumberSize];
    if (duration <= 2.0)
        FormatReal(duration, label, 0);
    else
        HostFormatLong(TruncateToLong(duration), label);
    DrawTick(dc, plot.right - 1, plot.bottom);
    int w = TextExtent(dc, label).cx;
    RECT box;
    SetRect(&box, plot.right - w, plot.bottom + 5, plot.right, plot.bottom + 5 + h);
    DrawClippedText(dc, &box, label);
}

void DrawAxisTitles(const GraphLayout& layout)
{
    HDC dc = layout.dc;
    const RECT& plot = layout.plot;
    const int h = layout.lineHeight;

    // "Data" over "Rate", left of the grid labels, centred on the plot's height.
    char text[256];
    GetGraphString(IDS_DATA, text);
    int w = TextExtent(dc, text).cx;
    RECT box;
    SetRect(&box, layout.given.left + 5, 0, layout.given.left + 8 + w, h);
    OffsetRect(&box, 0, plot.top + (layout.plotHeight - 2 * h) / 2);
    DrawClippedText(dc, &box, text);
    OffsetRect(&box, 0, h);
    GetGraphString(IDS_RATE, text);
    DrawClippedText(dc, &box, text);

    // "Seconds", centred under the plot one line below the tick labels.
    GetGraphString(IDS_SECONDS, text);
    w = TextExtent(dc, text).cx;
    SetRect(&box, 0, 0, w, h);
    OffsetRect(&box, plot.left + (layout.plotWidth - w) / 2, plot.bottom + 5 + h);
    DrawClippedText(dc, &box, text);
}

} // namespace graph

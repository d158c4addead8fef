// The legend to the right of the plot: the average rate and, when one of
// their lines is drawn, the CD-ROM rates, each with a sample of its line.

#include "plugin/graph/graph_layout.h"
#include "plugin/graph/graph_text.h"

#include <cstring>

namespace graph {

namespace {

constexpr std::int16_t kCentred = 1;

void DrawLegendText(HDC dc, const RECT* box, const char* text)
{
    HostDrawTextBox(dc, text, static_cast<std::int32_t>(std::strlen(text)), box, kCentred);
}

// A sample of a line along the bottom of the box, 15 units in from each side.
void DrawSampleLine(HDC dc, const RECT& box, int style, COLORREF color)
{
    HPEN pen = CreatePen(style, 1, color);
    HGDIOBJ previous = SelectObject(dc, pen);
    MoveTo(dc, box.left + 15, box.bottom);
    LineTo(dc, box.right - 15, box.bottom);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

} // namespace

void DrawLegend(const GraphLayout& layout, bool singleSpeedDrawn, bool doubleSpeedDrawn)
{
    HDC dc = layout.dc;
    const RECT& plot = layout.plot;
    const int h = layout.lineHeight + 2;
    RECT box;
    SetRect(&box, plot.right + 10, plot.top, layout.given.right - 10, plot.top + h);

    char line[256];
    GetGraphString(IDS_AVERAGE_RATE, line);
    DrawLegendText(dc, &box, line);
    OffsetRect(&box, 0, h);
    char rate[kFormattedNumberSize];
    FormatReal(layout.movie->averageDataRate, rate, 1);
    DrawLegendText(dc, &box, rate);
    OffsetRect(&box, 0, h / 2);
    DrawSampleLine(dc, box, PS_DASHDOT, kAverageColor);

    if (!singleSpeedDrawn && !doubleSpeedDrawn)
        return;
    OffsetRect(&box, 0, 3 * h);
    GetGraphString(IDS_CD_RATE, line);
    DrawLegendText(dc, &box, line);
    OffsetRect(&box, 0, h);
    // "150K, 300K/Sec", "150K/Sec" or "300K/Sec".
    char text[2 * 12 + 4 + 256] = "";
    if (singleSpeedDrawn)
        HostFormatLong(150, text);
    if (singleSpeedDrawn && doubleSpeedDrawn)
        std::strcat(text, "K, ");
    if (doubleSpeedDrawn)
        HostFormatLong(300, text + std::strlen(text));
    GetGraphString(IDS_KILOBYTES_PER_SECOND, line);
    std::strcat(text, line);
    DrawLegendText(dc, &box, text);
    OffsetRect(&box, 0, h / 2);
    DrawSampleLine(dc, box, PS_DOT, kCdRateColor);
}

} // namespace graph

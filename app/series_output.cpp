/*
 * Writes the data rate of a movie's video as CSV or JSON rows, JSON when the path ends in ".json".
 * writeSeries reaches the movie through the window, has the series built into a temporary record
 * and hands that to render. render puts the head, has writeRanges call putRows for blocks of rows,
 * and adds the JSON tail.
 */
#include "app/series_output.h"

#include "app/output_buffer.h"
#include "app/output_targets.h"
#include "app/row_ranges.h"
#include "plugin/graph/rate_series.h"
#include "host/zelminfo.h"
#include "plugin/module/instance.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Room for one row: two numbers, the punctuation and the keyframe's flag.
constexpr std::size_t kRowRoom = 2 * kNumberBytes + 8;
// Rounded down, so a full range never needs more than kPieceBytes, the most writeRanges allows.
constexpr std::size_t kRangeRows = OutputBuffer::kPieceBytes / kRowRoom;

// The rows of values `first` to `end` - 1 from `at`; returns their end.
char* putRows(const GraphRecord& graph, bool json, std::int32_t first, std::int32_t end, char* at)
{
    const bool timed = graph.frameRate != 0.0;
    int likelyDecimals = 1;
    for (std::int32_t i = first; i < end; ++i) {
        // A stored -5000 comes out as 5000 with flag 1. Converting to double before negating lets
        // even the lowest 32-bit value change sign without overflow.
        const std::int32_t value = SeriesAt(graph.series, i);
        const bool keyframe = value < 0;
        // The graph plots the magnitude; a keyframe's value carries the sign.
        const double bytes = keyframe ? -static_cast<double>(value) : static_cast<double>(value);
        if (json) {
            // Tests the index in the whole series, not in the range: ranges are formatted apart,
            // and each but the first must begin with the comma that joins it to the one before.
            if (i)
                *at++ = ',';
            *at++ = '[';
        }
        if (timed)
            at = putShortest(at, i / graph.frameRate, likelyDecimals);
        else if (json)
            at = std::copy_n("null", 4, at);
        *at++ = ',';
        at = putShortest(at, bytes, likelyDecimals);
        at = std::copy_n(keyframe ? ",1" : ",0", 2, at);
        *at++ = json ? ']' : '\n';
    }
    return at;
}

void render(const GraphRecord& graph, bool json, OutputBuffer& out)
{
    if (json) {
        out.put("{\"schema\":1,\"frame_rate\":");
        if (graph.frameRate != 0.0)
            out.putNumber(graph.frameRate);
        else
            out.put("null");
        out.put(",\"values\":[");
    } else {
        out.put("second,bytes_per_second,keyframe\n");
    }
    const auto rows = static_cast<std::size_t>(std::max(graph.frameCount, 0));
    // Rounds up to count a short last range: were kRangeRows 1000, 2500 rows would make 3 ranges,
    // the last ending at 2500.
    writeRanges(out, (rows + kRangeRows - 1) / kRangeRows, kRangeRows * kRowRoom, rowThreads(rows),
                [&](std::size_t range, char* at) {
                    const auto first = static_cast<std::int32_t>(range * kRangeRows);
                    const auto end = static_cast<std::int32_t>(std::min(rows, (range + 1) * kRangeRows));
                    return putRows(graph, json, first, end, at);
                });
    if (json)
        out.put("]}\n");
}

} // namespace

std::string writeSeries(HWND window, const std::string& path)
{
    Handle windowRecord = HostGetWindowRecord(window);
    Handle instance = windowRecord ? reinterpret_cast<WindowRecord*>(*windowRecord)->pluginData : nullptr;
    if (!instance)
        return "the analysis window holds no movie";
    Handle record = HostNewClearHandle(sizeof(GraphRecord));
    if (!record)
        return "out of memory";
    GraphOf(record)->instance = instance;
    BuildRateSeries(record);
    OutputBuffer out(path);
    if (out.good())
        render(*GraphOf(record), path.ends_with(".json"), out);
    // The pointer to the series lies in the record, so the series is disposed of first.
    HostDisposePtr(GraphOf(record)->series);
    HostDisposeHandle(record);
    if (out.finish())
        return {};
    if (out.toStandardOutput())
        return "cannot write the series to standard output";
    return "cannot write the series: " + whyNotWritten(out.error());
}

#include "app/series_output.h"

#include "app/output_buffer.h"
#include "app/output_targets.h"
#include "plugin/graph/rate_series.h"
#include "host/zelminfo.h"
#include "plugin/module/instance.h"

#include <cstdint>

namespace {

void render(const GraphRecord& graph, bool json, OutputBuffer& out)
{
    const bool timed = graph.frameRate != 0.0;
    if (json) {
        out.put("{\"schema\":1,\"frame_rate\":");
        if (timed)
            out.putNumber(graph.frameRate);
        else
            out.put("null");
        out.put(",\"values\":[");
    } else {
        out.put("second,bytes_per_second,keyframe\n");
    }
    for (std::int32_t i = 0; i < graph.frameCount; ++i) {
        const std::int32_t value = SeriesAt(graph.series, i);
        const bool keyframe = value < 0;
        // The graph plots the magnitude; a keyframe's value carries the sign.
        const double bytes = keyframe ? -static_cast<double>(value) : static_cast<double>(value);
        if (json)
            out.put(i ? ",[" : "[");
        if (timed)
            out.putNumber(i / graph.frameRate);
        else if (json)
            out.put("null");
        out.put(',');
        out.putNumber(bytes);
        out.put(keyframe ? ",1" : ",0");
        out.put(json ? ']' : '\n');
    }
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
    HostDisposePtr(GraphOf(record)->series);
    HostDisposeHandle(record);
    if (out.finish())
        return {};
    if (out.toStandardOutput())
        return "cannot write the series to standard output";
    return "cannot write the series: " + whyNotWritten(out.error());
}

#include "app/series_output.h"

#include "app/messages.h"
#include "app/output_targets.h"
#include "plugin/graph/rate_series.h"
#include "host/zelminfo.h"
#include "platform/kernel/atomic_file.h"
#include "plugin/module/instance.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

std::string formatNumber(double value)
{
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

std::string render(const GraphRecord& graph, bool json)
{
    std::string out = json ? "{\"schema\":1,\"frame_rate\":" + (graph.frameRate == 0.0 ? std::string("null") : formatNumber(graph.frameRate)) + ",\"values\":["
                           : std::string("second,bytes_per_second,keyframe\n");
    for (std::int32_t i = 0; i < graph.frameCount; ++i) {
        const std::int32_t value = SeriesAt(graph.series, i);
        const bool keyframe = value < 0;
        // The graph plots the magnitude; a keyframe's value carries the sign.
        const double bytes = keyframe ? -static_cast<double>(value) : static_cast<double>(value);
        const std::string second = graph.frameRate == 0.0 ? (json ? "null" : "") : formatNumber(i / graph.frameRate);
        if (json)
            out += (i ? ",[" : "[") + second + "," + formatNumber(bytes) + "," + (keyframe ? "1" : "0") + "]";
        else
            out += second + "," + formatNumber(bytes) + "," + (keyframe ? "1" : "0") + "\n";
    }
    if (json)
        out += "]}\n";
    return out;
}

std::string writeFile(const std::string& path, const std::string& bytes)
{
    platform::AtomicFile file;
    if (file.open(path) && file.write(bytes.data(), bytes.size()) && file.commit())
        return {};
    return "cannot write the series: " + whyNotWritten(file.error());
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
    std::string bytes = render(*GraphOf(record), path.ends_with(".json"));
    HostDisposePtr(GraphOf(record)->series);
    HostDisposeHandle(record);
    if (path == "-")
        return writeOut(bytes) ? std::string() : std::string("cannot write the series to standard output");
    return writeFile(path, bytes);
}

// One run of the data-rate series and the graph renderer over arbitrary
// bytes: the body of the fuzz target and of the test that replays its corpus.
// The input is a movie's figures and a run of chunks, not a file, so that the
// fuzzer reaches every rate, length, size and value the reader could hand over
// without first having to build a valid index: the series is grown chunk by
// chunk and the graph is drawn into a recording context (a screen and a
// printer) and into a real cairo bitmap, in a rectangle the input chooses. The
// plug-in's module must be the host's resource module (the legend's strings).
//
// Layout: rate u32, scale u32, length i32, riffSize u32, audioRate u32,
// width u16, height u16, left i8, top i8, flags u8, then chunks of 5 bytes
// (byte count i32, keyframe u8) to the end; a short field reads as zeros.
#pragma once

#include "fuzz/census.h"
#include "plugin/graph/rate_graph.h"
#include "plugin/graph/rate_series.h"
#include "host/testing.h"
#include "host/zelminfo.h"
#include "plugin/movie/movie_record.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/recording.h"
#include "plugin/module/instance.h"
#include "plugin/report/movie_facts.h"
#include "plugin/report/report_sections.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace fuzz {

class GraphInput {
public:
    GraphInput(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
    {
    }

    template<typename T>
    T take()
    {
        T value {};
        std::size_t n = size_ - used_ < sizeof value ? size_ - used_ : sizeof value;
        std::memcpy(&value, data_ + used_, n);
        used_ += n;
        return value;
    }

    bool empty() const { return used_ == size_; }
    std::size_t left() const { return size_ - used_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// Bitmaps stay small: every pixel of one is drawn through the platform's
// raster code, and the fuzzer wants many runs a second.
inline constexpr int kMaxBitmapWidth = 400;
inline constexpr int kMaxBitmapHeight = 300;

inline void DrawEverywhere(Handle graph, int width, int height, int left, int top)
{
    RECT area { static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                static_cast<std::int16_t>(width - left), static_cast<std::int16_t>(height - top) };

    HDC screen = platform::createRecordingDC(width, height);
    DrawRateGraph(screen, graph, &area);
    DeleteDC(screen);

    platform::DeviceDescription printer;
    printer.technology = DT_RASPRINTER;
    printer.width = width;
    printer.height = height;
    printer.pixelsPerInchX = printer.pixelsPerInchY = 300;
    HDC page = platform::createRecordingDC(printer);
    DrawRateGraph(page, graph, &area);
    DeleteDC(page);

    HDC bitmap = platform::createBitmapDC(width < kMaxBitmapWidth ? width : kMaxBitmapWidth,
                                          height < kMaxBitmapHeight ? height : kMaxBitmapHeight);
    if (bitmap) {
        DrawRateGraph(bitmap, graph, &area);
        DeleteDC(bitmap);
    }
}

// 0 when the run gave back everything it took; otherwise says what on
// standard error and returns 1.
inline int RunGraph(const std::uint8_t* data, std::size_t size)
{
    GraphInput input(data, size);
    const auto rate = input.take<std::uint32_t>();
    const auto scale = input.take<std::uint32_t>();
    const auto length = input.take<std::int32_t>();
    const auto riffSize = input.take<std::uint32_t>();
    const auto audioRate = input.take<std::uint32_t>();
    const int width = input.take<std::uint16_t>() % 2000 + 1;
    const int height = input.take<std::uint16_t>() % 1500 + 1;
    const int left = input.take<std::int8_t>();
    const int top = input.take<std::int8_t>();
    const auto flags = input.take<std::uint8_t>();

    const Census before;

    // The record as the reader would have left it, and the facts worked out of it.
    auto* record = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
    record->riffSize = riffSize;
    auto* facts = reinterpret_cast<MovieFacts*>(HostNewPtr(sizeof(MovieFacts)));
    *facts = MovieFacts {};
    facts->movie.duration = DivideOrZero(scale, rate) * length;
    facts->movie.averageDataRate = DivideOrZero(static_cast<std::int32_t>(riffSize), facts->movie.duration);
    Handle instance = HostNewClearHandle(sizeof(InstanceRecord));
    InstanceOf(instance)->movieRecord = record;
    InstanceOf(instance)->facts = facts;

    Handle graph = HostNewClearHandle(sizeof(GraphRecord));
    GraphRecord* g = GraphOf(graph);
    g->instance = instance;
    g->frameRate = scale == 0 ? 0.0 : static_cast<double>(rate) / static_cast<double>(scale);
    g->averageDataRate = facts->movie.averageDataRate;
    g->audioDataRate = static_cast<std::int32_t>(audioRate);
    g->showKeyframes = flags & 1;

    // Five bytes a value, the last one perhaps short; the block is made once
    // for all of them, as the series' builder makes it.
    const std::size_t valueCount = (input.left() + 4) / 5;
    Ptr series = valueCount <= INT32_MAX / 4 ? HostNewPtr(static_cast<std::uint32_t>(valueCount * 4 + 1)) : nullptr;
    RateWindow window;
    StartRateWindow(&window, GraphOf(graph)->frameRate);
    std::int32_t maximum = 0;
    std::int32_t frames = 0;
    while (series && !input.empty()) {
        const auto bytes = input.take<std::int32_t>();
        const auto keyframe = static_cast<std::int16_t>(input.take<std::uint8_t>() & 1);
        AddFrameBytes(&series, frames, &window, bytes, &maximum, keyframe);
        if (!keyframe && bytes != 0)
            GraphOf(graph)->hasDeltaFrames = 1;
        ++frames;
    }
    g = GraphOf(graph);
    g->series = series;
    g->frameCount = frames;
    g->scaleBasis = static_cast<std::int32_t>(static_cast<std::uint32_t>(maximum) + audioRate);

    DrawEverywhere(graph, width, height, left, top);

    HostDisposePtr(GraphOf(graph)->series);
    HostDisposeHandle(graph);
    HostDisposeHandle(instance);
    HostDisposePtr(reinterpret_cast<Ptr>(record));
    DisposeMovieFacts(facts);
    return CheckGivenBack(before, "graph");
}

} // namespace fuzz

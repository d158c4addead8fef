// The data-rate graph: building the series from an index, and drawing a long
// series into a 600 x 300 rectangle. Drawing makes at most one point per
// column, so its time beyond one pass over the series must not grow with it.

#include "plugin/graph/rate_graph.h"
#include "plugin/graph/rate_series.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/module.h"
#include "plugin/module/module.h"
#include "tests/plugin/graph/graph_fixture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// A movie of `frames` video chunks, each followed by an audio chunk, with a
// keyframe every 15.
std::unique_ptr<graph_test::TestInstance> MovieOf(std::int64_t frames)
{
    std::vector<IndexEntry> entries;
    entries.reserve(static_cast<std::size_t>(frames) * 2);
    std::uint32_t offset = 4;
    for (std::int64_t k = 0; k < frames; ++k) {
        std::uint32_t length = 2000 + static_cast<std::uint32_t>(k % 97) * 13;
        entries.push_back({ graph_test::Id("00dc"), k % 15 == 0 ? AVIIF_KEYFRAME : 0u, offset, length });
        offset += length + 8;
        entries.push_back({ graph_test::Id("01wb"), 0, offset, 1470 });
        offset += 1470 + 8;
    }
    return std::make_unique<graph_test::TestInstance>(
        std::vector<graph_test::StreamSpec> { graph_test::Video(2997, 100), graph_test::Audio(44100) }, entries);
}

void BM_BuildRateSeries(benchmark::State& state)
{
    // Index entries: half of them video.
    auto instance = MovieOf(state.range(0) / 2);
    for (auto _ : state) {
        graph_test::TestGraph graph(instance->handle());
        benchmark::DoNotOptimize(graph.graph().scaleBasis);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildRateSeries)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

void BM_DrawRateGraph(benchmark::State& state)
{
    const auto count = static_cast<std::int32_t>(state.range(0));
    graph_test::TestInstance instance({}, {});
    instance.facts()->movie.duration = count / 29.97;
    instance.facts()->movie.averageDataRate = 70000.0;
    Handle record = HostNewClearHandle(sizeof(GraphRecord));
    GraphRecord* graph = GraphOf(record);
    graph->instance = instance.handle();
    graph->frameCount = count;
    graph->scaleBasis = 150000;
    graph->averageDataRate = 70000.0;
    graph->hasDeltaFrames = 1;
    graph->showKeyframes = 1;
    graph->series = HostNewPtr(static_cast<std::uint32_t>(count) * 4);
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t value = 60000 + (i % 211) * 200;
        if (i % 15 == 0)
            value = -value;
        std::memcpy(graph->series + static_cast<std::size_t>(i) * 4, &value, 4);
    }

    HDC dc = platform::createBitmapDC(620, 320);
    RECT rect = platform::makeRect(10, 10, 610, 310);
    for (auto _ : state)
        DrawRateGraph(dc, record, &rect);
    state.SetItemsProcessed(state.iterations() * count);
    DeleteDC(dc);
    HostDisposePtr(GraphOf(record)->series);
    HostDisposeHandle(record);
}
BENCHMARK(BM_DrawRateGraph)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The graph's strings come from the built module beside the benchmark.
    auto module = std::filesystem::absolute(argv[0]).parent_path() / "analysis.zlx";
    moduleInstance = LoadLibrary(module.c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// libFuzzer target: the whole analysis of an in-memory movie — the reader, the
// report composed into a real edit control, the data-rate series and the graph
// drawn into a recording device context. Every input must end without a crash,
// a hang, a leak or undefined behaviour, and give back everything it took.

#include "graph/rate_graph.h"
#include "graph/rate_series.h"
#include "host/testing.h"
#include "host/zelminfo.h"
#include "movie/read_movie.h"
#include "platform/edit.h"
#include "platform/module.h"
#include "platform/recording.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "plugin/instance.h"
#include "plugin/module.h"
#include "report/compose_report.h"

#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

HWND reportWindow = 0;

LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The plug-in's strings come from the built module; FUZZ_PLUGIN names it.
    const char* module = std::getenv("FUZZ_PLUGIN");
    HINSTANCE instance = LoadLibrary(module ? module : "build/bin/analysis.zlx");
    if (instance < 32) {
        std::fprintf(stderr, "cannot load the plug-in module: set FUZZ_PLUGIN to analysis.zlx\n");
        std::abort();
    }
    moduleInstance = instance;
    HostSetResourceModule(instance);
    platform::createScreen(640, 480);
    WNDCLASS parentClass {};
    parentClass.lpfnWndProc = ParentProc;
    parentClass.lpszClassName = "FuzzParent";
    RegisterClass(&parentClass);
    reportWindow = CreateWindow("FuzzParent", "", WS_OVERLAPPED, 0, 0, 400, 300, 0, 0, 0, nullptr);
    CreateWindow("edit", "", WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 400, 300, reportWindow, kReportControlId,
                 0, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto before = host::testing::liveCounts();
    MovieRef movie = host::testing::openMemoryMovie("fuzz.avi", std::span(data, size));
    auto* record = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
    ReadMovie(movie, record);

    Handle table = nullptr;
    std::int32_t count = HostGetChunkTable(movie, &table);
    ComposeReport(reportWindow, record, movie, table, count);
    HostDisposeHandle(table);

    Handle instance = HostNewClearHandle(sizeof(InstanceRecord));
    InstanceOf(instance)->movie = movie;
    InstanceOf(instance)->movieRecord = record;
    Handle graph = HostNewClearHandle(sizeof(GraphRecord));
    GraphOf(graph)->instance = instance;
    BuildRateSeries(graph);
    GraphOf(graph)->showKeyframes = 1;
    HDC dc = platform::createRecordingDC(600, 300);
    RECT area { 0, 0, 600, 300 };
    DrawRateGraph(dc, graph, &area);
    DeleteDC(dc);

    HostDisposePtr(GraphOf(graph)->series);
    HostDisposeHandle(graph);
    HostDisposeHandle(instance);
    ReleaseMovie(record);
    HostDisposePtr(reinterpret_cast<Ptr>(record));
    HostCloseMovie(movie);
    if (!(host::testing::liveCounts() == before))
        std::abort(); // something of the host was kept
    return 0;
}

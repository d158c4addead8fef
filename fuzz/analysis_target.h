// One run of the whole analysis over arbitrary bytes: the body of the fuzz
// target and of the test that replays its corpus. The reader, the report
// composed into a real edit control, the data-rate series and the graph drawn
// into a recording device context; afterwards nothing of the host or the platform
// may be left allocated or open. The plug-in's module must be loaded and be the host's
// resource module (its strings are the report's).
#pragma once

#include "fuzz/census.h"
#include "plugin/graph/rate_graph.h"
#include "plugin/graph/rate_series.h"
#include "host/testing.h"
#include "host/zelminfo.h"
#include "plugin/movie/read_movie.h"
#include "platform/controls/edit.h"
#include "platform/gdi/recording.h"
#include "platform/user/window.h"
#include "plugin/module/instance.h"
#include "plugin/module/resource_ids.h"
#include "plugin/report/compose_report.h"
#include "plugin/report/movie_facts.h"
#include "plugin/window/analysis_window.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace fuzz {

inline LRESULT AnalysisParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// 0 when the run gave back everything it took; otherwise says what on
// standard error and returns 1. With `report`, it receives what the text
// control held.
inline int RunAnalysis(const std::uint8_t* data, std::size_t size, std::string* report = nullptr)
{
    static const bool registered = [] {
        WNDCLASS parentClass {};
        parentClass.lpfnWndProc = AnalysisParentProc;
        parentClass.lpszClassName = "FuzzAnalysisParent";
        return RegisterClass(&parentClass) != 0;
    }();
    if (!registered)
        return 1;

    const Census before;
    HWND reportWindow = CreateWindow("FuzzAnalysisParent", "", WS_OVERLAPPED, 0, 0, 400, 300, 0, 0, 0, nullptr);
    CreateWindow("edit", "", WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 400, 300, reportWindow, IDC_ANALYSIS_TEXT,
                 0, nullptr);

    MovieRef movie = host::testing::openMemoryMovie("fuzz.avi", std::span(data, size));
    auto* record = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
    ReadMovie(movie, record);

    Handle table = nullptr;
    std::int32_t count = HostGetChunkTable(movie, &table);
    MovieFacts* facts = NewMovieFacts(record);
    if (facts) {
        TextHandle text = ComposeReport(*facts, movie, table, count);
        if (text.handle) {
            ShowReport(reportWindow, &text);
            HostDisposeHandle(text.handle);
        }
    }
    HostDisposeHandle(table);
    if (report) {
        HWND text = GetDlgItem(reportWindow, IDC_ANALYSIS_TEXT);
        report->assign(static_cast<std::size_t>(GetWindowTextLength(text)) + 1, '\0');
        report->resize(static_cast<std::size_t>(GetWindowText(text, report->data(), static_cast<int>(report->size()))));
    }

    Handle instance = HostNewClearHandle(sizeof(InstanceRecord));
    InstanceOf(instance)->movie = movie;
    InstanceOf(instance)->movieRecord = record;
    InstanceOf(instance)->facts = facts;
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
    DisposeMovieFacts(facts);
    HostCloseMovie(movie);
    DestroyWindow(reportWindow);
    return CheckGivenBack(before, "analysis");
}

} // namespace fuzz

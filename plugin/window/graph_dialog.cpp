/*
 * Runs a modal dialog that plots an instance's data rate, keeping its state in a GraphRecord
 * handle stored as window data. OpenGraphDialog passes the instance as the creation parameter;
 * WM_INITDIALOG puts it into a new record and builds the series, and the paint and command
 * handlers then fetch that record from the window. The Done and Cancel commands release the series
 * and post WM_CLOSE, and OnClose frees the record and ends the dialog.
 */
#include "plugin/window/graph_dialog.h"

#include "plugin/graph/graph_layout.h"
#include "plugin/graph/graph_text.h"
#include "plugin/graph/rate_graph.h"
#include "plugin/graph/rate_series.h"
#include "platform/dialogs/dialog.h"
#include "platform/user/message_pointer.h"
#include "plugin/module/instance.h"
#include "plugin/module/module.h"
#include "plugin/module/resource_ids.h"
#include "plugin/module/string_ids.h"
#include "plugin/print/print_graph.h"

#include <cstring>

namespace {

constexpr std::int16_t kMovieNameSize = 126;

void SetCaption(HWND dialog, Handle instance)
{
    // Holds both parts at their longest: 255 characters of title, 125 of name and one NUL take 381
    // of the 382 bytes.
    char caption[256 + kMovieNameSize];
    char start[256];
    graph::GetGraphString(IDS_GRAPH_TITLE, start);
    MovieFileSpec spec {};
    HostGetMovieFileSpec(instance ? InstanceOf(instance)->movie : MovieRef { 0 }, &spec);
    spec.path[sizeof spec.path - 1] = '\0';
    char name[kMovieNameSize];
    HostCopyNameText(HostPrepareNameText(spec.path), name, kMovieNameSize);
    name[kMovieNameSize - 1] = '\0';
    std::strcpy(caption, start);
    std::strcat(caption, name);
    SetWindowText(dialog, caption);
}

void OnInitDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    HostDialogOpening(dialog, message, wParam, lParam, kGraphHelpContext);
    Handle record = HostNewClearHandle(sizeof(GraphRecord));
    if (!record) {
        // Without its record the dialog has nothing to show.
        EndDialog(dialog, 0);
        return;
    }
    Handle instance = platform::lParamTo<char*>(lParam);
    // BuildRateSeries receives only the record, so the instance must be in it before that call.
    GraphOf(record)->instance = instance;
    HostSetWindowData(dialog, record);
    HostSetResourceModule(moduleInstance);
    SetCaption(dialog, instance);
    HostSetCursor(HOST_CURSOR_BUSY);
    BuildRateSeries(record);
    GraphOf(record)->showKeyframes = 0;
    if (!GraphOf(record)->hasDeltaFrames)
        EnableWindow(GetDlgItem(dialog, IDC_GRAPH_KEYFRAMES), FALSE);
    HostDialogReady(dialog);
}

void OnPaint(HWND dialog)
{
    RECT frame;
    HostGetItemRect(dialog, IDC_GRAPH_FRAME, &frame);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    FrameRect(dc, &frame, GetStockObject(BLACK_BRUSH));
    // There is no record if its allocation failed in OnInitDialog; EndPaint must still run then,
    // to match BeginPaint.
    if (Handle record = HostGetWindowData(dialog))
        DrawRateGraph(dc, record, &frame);
    EndPaint(dialog, &paint);
}

// Clearing the pointer makes a second call harmless: Done or Cancel releases the series here, and
// the WM_CLOSE it posts brings OnClose here again with the same record.
void ReleaseSeries(Handle record)
{
    GraphRecord* graph = GraphOf(record);
    if (graph->series) {
        HostDisposePtr(graph->series);
        graph->series = nullptr;
    }
}

void OnCommand(HWND dialog, WPARAM id)
{
    Handle record = HostGetWindowData(dialog);
    switch (id) {
    case IDC_GRAPH_KEYFRAMES: {
        // The box is flipped by hand and then read back, so the record follows what the control
        // really holds.
        HostSetControlValue(dialog, IDC_GRAPH_KEYFRAMES, !HostGetControlValue(dialog, IDC_GRAPH_KEYFRAMES));
        if (record)
            GraphOf(record)->showKeyframes = HostGetControlValue(dialog, IDC_GRAPH_KEYFRAMES);
        // Only the inside of the frame changes.
        RECT frame;
        HostGetItemRect(dialog, IDC_GRAPH_FRAME, &frame);
        // Spares the one-pixel border that FrameRect draws: edges at 10 and 110 become 11 and 109.
        InflateRect(&frame, -1, -1);
        InvalidateRect(dialog, &frame, TRUE);
        break;
    }
    case IDC_GRAPH_DONE:
    case IDC_GRAPH_CANCEL:
        if (record)
            ReleaseSeries(record);
        // Posting lets this command finish before the dialog is torn down; lParam carries the
        // result that OnClose hands to EndDialog.
        PostMessage(dialog, WM_CLOSE, id, id == IDC_GRAPH_DONE ? 1 : 0);
        break;
    case IDC_GRAPH_PRINT:
        PrintGraph(dialog, record);
        break;
    default:
        break;
    }
}

void OnClose(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Handle record = HostGetWindowData(dialog)) {
        // The pointer to the series lives in the record, so the series must go before the handle
        // does.
        ReleaseSeries(record);
        HostDisposeHandle(record);
    }
    HostDialogClosing(dialog, message, wParam, lParam);
    HostRemoveWindowData(dialog);
    // 1 after "&Done"; 0 after Esc or the system menu's Close.
    EndDialog(dialog, LOWORD(static_cast<DWORD>(lParam)));
}

} // namespace

BOOL GraphDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog, message, wParam, lParam);
        return 1; // the dialog manager sets the first focus
    case WM_PAINT:
        OnPaint(dialog);
        return 1;
    case WM_COMMAND:
        OnCommand(dialog, wParam);
        return 1;
    case WM_CLOSE:
        OnClose(dialog, message, wParam, lParam);
        return 1;
    case WM_DESTROY:
        HostDialogClosing(dialog, message, wParam, lParam);
        return 1;
    default:
        return 0;
    }
}

void OpenGraphDialog(Handle instance)
{
    HostDialogToken token = HostPrepareDialog(GraphDialogProc, platform::pointerToLParam(instance), moduleInstance);
    HostRunDialog(IDD_GRAPH, token);
}

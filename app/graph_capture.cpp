/*
 * Drives the data-rate graph dialog without a user and saves what it shows as a screenshot, an SVG
 * or PNG picture, a print, or several of these. captureGraph clicks the button that opens the
 * dialog, and an input source installed beforehand supplies each further click, one step per call.
 * The first error is kept and skips the outputs after it, but the dialog's Done button is still
 * clicked.
 */
#include "app/graph_capture.h"

#include "app/output_targets.h"
#include "host/zelminfo.h"
#include "platform/gdi/mapping.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/screen.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window.h"
#include "platform/user/window_input.h"
#include "plugin/module/resource_ids.h"

#include <cerrno>
#include <cstring>

namespace {

// Has the dialog paint itself into a context of the graph frame's size whose
// origin is the frame's top-left corner, so what lands there is exactly the
// frame's contents. The context stands for the screen: the graph is drawn as
// the dialog draws it, without the printed title.
CaptureProblem writeGraph(HWND dialog, const GraphCapture& capture)
{
    RECT frame;
    HostGetItemRect(dialog, IDC_GRAPH_FRAME, &frame);
    if (capture.width > 0 && capture.height > 0) {
        // Moved without a repaint, since the whole dialog is painted below; the rectangle is then
        // read again because the picture's size and origin come from it.
        MoveWindow(GetDlgItem(dialog, IDC_GRAPH_FRAME), frame.left, frame.top, capture.width, capture.height, FALSE);
        HostGetItemRect(dialog, IDC_GRAPH_FRAME, &frame);
    }
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    bool svg = capture.graphPath.ends_with(".svg");
    HDC dc = svg ? platform::createSvgDC(capture.graphPath.c_str(), width, height)
                 : platform::createBitmapDC(width, height);
    if (!dc && svg)
        return { capture.graphPath, "cannot write the graph: " + whyNotWritten(errno) };
    if (!dc)
        return { capture.graphPath,
                 "cannot write the graph: cannot make a picture of " + std::to_string(width) + " x "
                     + std::to_string(height) };
    platform::setStandsForScreen(dc, true);
    // With the frame at (12, 40), the dialog's point (12, 40) lands on the picture's (0, 0).
    SetViewportOrg(dc, -frame.left, -frame.top);
    platform::setPaintRedirect(dialog, dc);
    InvalidateRect(dialog, nullptr, TRUE);
    UpdateWindow(dialog);
    platform::setPaintRedirect(dialog, 0);
    // The error is taken before DeleteDC, which could change errno.
    int error = svg ? platform::finishSvgDC(dc) : platform::writeDcPng(dc, capture.graphPath.c_str()) ? 0 : errno;
    DeleteDC(dc);
    if (error != 0)
        return { capture.graphPath, "cannot write the graph: " + whyNotWritten(error) };
    return {};
}

} // namespace

int writeScreenshot(const std::string& path)
{
    platform::paintAll();
    return platform::writeScreenPng(path.c_str()) ? 0 : errno;
}

GraphCaptureResult captureGraph(HWND analysisWindow, const GraphCapture& capture)
{
    HWND button = GetDlgItem(analysisWindow, IDC_DATA_RATE_BUTTON);
    if (!button || !IsWindowEnabled(button))
        return { "", "no video track: there is no data-rate graph to draw", "" };

    CaptureProblem error;
    std::string note;
    enum class Step { Options, Capture, Print, Done } step = Step::Options;
    // The lambda holds this function's locals by reference, so it must be replaced before they go
    // out of scope.
    auto previous = platform::setInputSource([&]() -> bool {
        HWND dialog = GetActiveWindow();
        // False means no input: the work is done, or the active window is not the graph dialog.
        if (step == Step::Done || !GetDlgItem(dialog, IDC_GRAPH_FRAME))
            return false;
        if (step == Step::Print) {
            step = Step::Done;
            return platform::postClick(GetDlgItem(dialog, IDC_GRAPH_DONE));
        }
        if (step == Step::Options) {
            // The step moves on before the click, so the next call captures the marked graph;
            // without a click, this same call goes on to capture.
            step = Step::Capture;
            HWND keyframes = GetDlgItem(dialog, IDC_GRAPH_KEYFRAMES);
            if (capture.keyframes && !IsWindowEnabled(keyframes))
                note = "no delta frames: the movie has only keyframes, so there are none to mark";
            else if (capture.keyframes)
                return platform::postClick(keyframes);
        }
        step = capture.printPath.empty() ? Step::Done : Step::Print;
        // Comes before writeGraph, which may resize the frame.
        if (!capture.screenshotPath.empty()) {
            if (int failed = writeScreenshot(capture.screenshotPath))
                error = { capture.screenshotPath, "cannot write the screenshot: " + whyNotWritten(failed) };
        }
        if (error.empty() && !capture.graphPath.empty())
            error = writeGraph(dialog, capture);
        if (step == Step::Print && error.empty())
            return platform::postClick(GetDlgItem(dialog, IDC_GRAPH_PRINT));
        step = Step::Done;
        return platform::postClick(GetDlgItem(dialog, IDC_GRAPH_DONE));
    });
    platform::clickButton(button);
    platform::setInputSource(previous);
    // A step short of Done means the sequence never ran to its end.
    if (error.empty() && step != Step::Done)
        error = { "", "the data-rate graph did not open" };
    return { error.subject, error.message, note };
}

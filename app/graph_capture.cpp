#include "app/graph_capture.h"

#include "host/zelminfo.h"
#include "platform/gdi/mapping.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/screen.h"
#include "platform/user/screen_frame.h"
#include "platform/user/window.h"
#include "platform/user/window_input.h"

namespace {

constexpr int kDataRateButtonId = 50;
constexpr int kDoneButtonId = 1;
constexpr int kGraphFrameId = 10;
constexpr int kKeyframesBoxId = 12;
constexpr int kPrintButtonId = 11;

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Has the dialog paint itself into a context of the graph frame's size whose
// origin is the frame's top-left corner, so what lands there is exactly the
// frame's contents. The context stands for the screen: the graph is drawn as
// the dialog draws it, without the printed title.
std::string WriteGraph(HWND dialog, const GraphCapture& capture)
{
    RECT frame;
    HostGetItemRect(dialog, kGraphFrameId, &frame);
    if (capture.width > 0 && capture.height > 0) {
        MoveWindow(GetDlgItem(dialog, kGraphFrameId), frame.left, frame.top, capture.width, capture.height, FALSE);
        HostGetItemRect(dialog, kGraphFrameId, &frame);
    }
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    bool svg = EndsWith(capture.graphPath, ".svg");
    HDC dc = svg ? platform::createSvgDC(capture.graphPath.c_str(), width, height)
                 : platform::createBitmapDC(width, height);
    if (!dc)
        return "cannot make a picture of " + std::to_string(width) + " x " + std::to_string(height);
    platform::setStandsForScreen(dc, true);
    SetViewportOrg(dc, -frame.left, -frame.top);
    platform::setPaintRedirect(dialog, dc);
    InvalidateRect(dialog, nullptr, TRUE);
    UpdateWindow(dialog);
    platform::setPaintRedirect(dialog, 0);
    bool written = svg || platform::writeDcPng(dc, capture.graphPath.c_str());
    DeleteDC(dc); // an SVG file is finished here
    return written ? std::string() : "cannot write the picture";
}

} // namespace

bool WriteScreenshot(const std::string& path)
{
    platform::paintAll();
    return platform::writeScreenPng(path.c_str());
}

GraphCaptureResult CaptureGraph(HWND analysisWindow, const GraphCapture& capture)
{
    HWND button = GetDlgItem(analysisWindow, kDataRateButtonId);
    if (!button || !IsWindowEnabled(button))
        return { "", "no video track: there is no data-rate graph to draw", "" };

    std::string subject; // the file a problem is about; none for the movie
    std::string error;
    std::string note;
    enum class Step { Options, Capture, Print, Done } step = Step::Options;
    auto previous = platform::setInputSource([&]() -> bool {
        HWND dialog = GetActiveWindow();
        if (step == Step::Done || !GetDlgItem(dialog, kGraphFrameId))
            return false;
        if (step == Step::Print) {
            step = Step::Done;
            return platform::postClick(GetDlgItem(dialog, kDoneButtonId));
        }
        if (step == Step::Options) {
            step = Step::Capture;
            HWND keyframes = GetDlgItem(dialog, kKeyframesBoxId);
            if (capture.keyframes && !IsWindowEnabled(keyframes))
                note = "no delta frames: the movie has only keyframes, so there are none to mark";
            else if (capture.keyframes)
                return platform::postClick(keyframes);
        }
        step = capture.printPath.empty() ? Step::Done : Step::Print;
        if (!capture.screenshotPath.empty() && !WriteScreenshot(capture.screenshotPath)) {
            subject = capture.screenshotPath;
            error = "cannot write the screenshot";
        }
        if (error.empty() && !capture.graphPath.empty()) {
            std::string problem = WriteGraph(dialog, capture);
            if (!problem.empty()) {
                subject = capture.graphPath;
                error = problem;
            }
        }
        if (step == Step::Print && error.empty())
            return platform::postClick(GetDlgItem(dialog, kPrintButtonId));
        step = Step::Done;
        return platform::postClick(GetDlgItem(dialog, kDoneButtonId));
    });
    platform::clickButton(button);
    platform::setInputSource(previous);
    if (error.empty() && step != Step::Done)
        error = "the data-rate graph did not open";
    return { subject, error, note };
}

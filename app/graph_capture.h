// Pictures of what the plug-in shows: the data-rate graph as its dialog draws
// it, and the whole screen.
#pragma once

#include "platform/types.h"

#include <string>

struct GraphCapture {
    std::string graphPath; // .png or .svg; empty for none
    int width = 0;         // with height: lay the graph out at this size
    int height = 0;
    bool keyframes = false; // tick "Show Keyframes" first
    std::string screenshotPath; // the screen while the dialog is up
    std::string printPath; // press "Print..." (the print dialog's answer is the caller's)
};

// What went wrong, and with what: a file, or "" for the movie.
struct CaptureProblem {
    std::string subject;
    std::string message;
    bool empty() const { return message.empty(); }
};

struct GraphCaptureResult {
    std::string subject; // the file the problem is about; empty for the movie
    std::string problem; // what went wrong; empty when everything was written
    std::string note; // something to tell that did not stop the work
};

// Presses the analysis window's "Data Rate..." button and, while the graph
// dialog is up, writes what `capture` asks for; then closes the dialog with
// "Done". Keyframes asked for in a movie of keyframes only cannot be marked:
// the graph is drawn without marks and the note says so.
GraphCaptureResult captureGraph(HWND analysisWindow, const GraphCapture& capture);

// Paints every window and writes the screen as PNG: 0, or the errno value of
// why the file could not be written.
int writeScreenshot(const std::string& path);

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

// Presses the analysis window's "Data Rate..." button and, while the graph
// dialog is up, writes what `capture` asks for; then closes the dialog with
// "Done". Returns no problem, or what went wrong.
CaptureProblem CaptureGraph(HWND analysisWindow, const GraphCapture& capture);

// Paints every window and writes the screen as PNG: 0, or the errno value of
// why the file could not be written.
int WriteScreenshot(const std::string& path);

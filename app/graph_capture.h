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

// Presses the analysis window's "Data Rate..." button and, while the graph
// dialog is up, writes what `capture` asks for; then closes the dialog with
// "Done". Returns an empty string, or what went wrong.
std::string CaptureGraph(HWND analysisWindow, const GraphCapture& capture);

// Paints every window and writes the screen as PNG.
bool WriteScreenshot(const std::string& path);

// What the platform has made and not yet been given back, in one record, for
// leak checks: a test (or a program run for one) takes it before some work and
// again after it, and every count must be back where it was. Stock objects and
// the system colour brushes are not counted: they live as long as the process.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

struct LiveObjects {
    std::size_t windows = 0; // dialogs and controls included, the desktop not
    // Device contexts by what they draw on.
    std::size_t displayDcs = 0; // GetDC, GetWindowDC, BeginPaint: the screen
    std::size_t bitmapDcs = 0; // createBitmapDC: the bitmap is the context's own
    std::size_t recordingDcs = 0; // createRecordingDC, recording printers included
    std::size_t surfaceDcs = 0; // SVG files, PDF printers, other cairo surfaces
    std::size_t printerJobs = 0; // what a printer context keeps of its document
    // Objects made by the Create calls.
    std::size_t pens = 0;
    std::size_t brushes = 0;
    std::size_t fonts = 0;
    std::size_t regions = 0;
    std::size_t globalBlocks = 0;
    std::size_t files = 0; // _lopen handles, of files and of bytes in memory
    std::size_t mmio = 0;
    std::size_t modules = 0; // LoadLibrary
    std::size_t compressors = 0; // ICOpen
    std::size_t acmStreams = 0;
    std::size_t menus = 0; // menu bars, pop-ups and system menus
    std::size_t acceleratorTables = 0;
    bool operator==(const LiveObjects&) const = default;
};

LiveObjects liveObjects();

// "windows=1 displayDcs=0 ..." in the order of the record, for messages and
// for a program's report of its counts.
std::string toString(const LiveObjects& objects);

} // namespace platform

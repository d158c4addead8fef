// Printing the data-rate graph on one page of the chosen printer, band by
// band, under a system-modal "Printing" dialog that shows the progress and
// offers Cancel.
#pragma once

#include "host/zelminfo.h"
#include "platform/gdi/types.h"
#include "platform/types.h"

#include <cstdint>

// Sent to the Printing dialog with the percentage done in wParam.
inline constexpr UINT MSG_PRINT_PROGRESS = 2024;

// The open Printing dialog, and nonzero once the user cancelled or the
// spooler reported an error. One print job at a time.
extern HWND printingDialog;
extern std::int16_t printAborted;

// Prints the graph of the GraphRecord `record` for the graph dialog `dialog`.
void PrintGraph(HWND dialog, Handle record);
// The rectangle, in points, that the graph is printed in: as wide as the page
// allows, in steps of 10 points narrower until its height at the client
// area's proportions fits (at most 100 widths), centred on the page.
void FitGraphOnPage(std::int16_t pageWidth, std::int16_t pageHeight, std::int32_t clientWidth,
                    std::int32_t clientHeight, RECT* pageFit);
// Draws the graph in `pageFit` (points) on every band the printer delivers;
// bit 0 of the result is set when some step failed.
std::int32_t PrintGraphBands(HDC dc, const RECT* pageFit, Handle record);
// One band: the graph laid out in `pageFit`, clipped to the band (device
// units), and the progress sent. Returns 0.
std::int32_t PrintGraphBand(HDC dc, const RECT* pageFit, const RECT* band, BOOL text, BOOL graphics, Handle record);
// Nonzero when the printer supports the escape.
std::int16_t EscapeSupported(HDC dc, std::int16_t escape);
BOOL PrintingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PrintAbortProc(HDC dc, int code);

// The print dialog as the system draws it: the printer, the file it prints
// to, the print quality (dots per inch), the paper and orientation chosen, OK,
// Cancel and Setup..., which opens the printer's set-up: paper (A4, Letter,
// Legal), orientation and the bands a page is printed in.
#pragma once

#include "platform/print/printer.h"

namespace platform {

inline constexpr int kPrintFileField = 1152;
inline constexpr int kPrintQualityField = 1153;
inline constexpr int kPrintPaperLabel = 1088;
inline constexpr int kPrintSetupButton = 1024;
inline constexpr int kSetupA4 = 1100;
inline constexpr int kSetupLetter = 1101;
inline constexpr int kSetupLegal = 1102;
inline constexpr int kSetupPortrait = 1110;
inline constexpr int kSetupLandscape = 1111;
inline constexpr int kSetupBandsField = 1120;

// True to print with `setup` as the user left it. What Setup... changed stays
// in `setup` after Cancel too. OK refuses (with a message) an empty file name,
// a quality outside kMinPrinterDotsPerInch..kMaxPrinterDotsPerInch, and an
// existing file the user does not want replaced.
bool runPrintDialog(HWND owner, PrinterSetup& setup);
// The printer set-up alone; true for OK.
bool runPrintSetupDialog(HWND owner, PrinterSetup& setup);

// How the dialog names a paper and orientation ("A4, Portrait").
std::string describePaper(const PrinterSetup& setup);

} // namespace platform

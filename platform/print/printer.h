// Printing: printer device contexts, the printing escapes, the abort
// procedure, documents, and the device mode and device names that describe a
// printer's set-up.
//
// A printer here writes each document as a PDF file: the output named in the
// device names (the port, "FILE:"-like, holds the file's path). Like the
// banding drivers of the 16-bit system it hands a page to the program in
// horizontal bands through NEXTBAND, clips drawing to the current band, and
// calls the abort procedure between bands. The document is kept in memory
// and written beside its target only at EndDoc, then renamed into place, so
// a job that never reaches EndDoc leaves no file.
#pragma once

#include "platform/gdi/types.h"
#include "platform/types.h"

#include <memory>
#include <optional>
#include <string>

using ABORTPROC = BOOL (*)(HDC dc, int code);

inline constexpr int CCHDEVICENAME = 32;

inline constexpr DWORD DM_ORIENTATION = 0x00000001;
inline constexpr DWORD DM_PAPERSIZE = 0x00000002;
inline constexpr DWORD DM_PRINTQUALITY = 0x00000400;
inline constexpr DWORD DM_YRESOLUTION = 0x00002000;

inline constexpr std::int16_t DMORIENT_PORTRAIT = 1;
inline constexpr std::int16_t DMORIENT_LANDSCAPE = 2;
inline constexpr std::int16_t DMPAPER_LETTER = 1;
inline constexpr std::int16_t DMPAPER_LEGAL = 5;
inline constexpr std::int16_t DMPAPER_A4 = 9;

// The device mode as the 16-bit system laid it out (68 bytes, no driver
// extra bytes here).
#pragma pack(push, 1)
struct DEVMODE {
    char dmDeviceName[CCHDEVICENAME];
    UINT dmSpecVersion;
    UINT dmDriverVersion;
    UINT dmSize;
    UINT dmDriverExtra;
    DWORD dmFields;
    std::int16_t dmOrientation;
    std::int16_t dmPaperSize;
    std::int16_t dmPaperLength;
    std::int16_t dmPaperWidth;
    std::int16_t dmScale;
    std::int16_t dmCopies;
    std::int16_t dmDefaultSource;
    std::int16_t dmPrintQuality; // dots per inch across, when positive
    std::int16_t dmColor;
    std::int16_t dmDuplex;
    std::int16_t dmYResolution; // dots per inch down
    std::int16_t dmTTOption;
};

// Offsets, from the start of the block, of the driver's, the device's and the
// output's NUL-terminated names, which follow in the same block.
struct DEVNAMES {
    UINT wDriverOffset;
    UINT wDeviceOffset;
    UINT wOutputOffset;
    UINT wDefault;
};
#pragma pack(pop)

static_assert(sizeof(DEVMODE) == 68);
static_assert(sizeof(DEVNAMES) == 8);

// Escapes.
inline constexpr int NEWFRAME = 1;
inline constexpr int ABORTDOC = 2;
inline constexpr int NEXTBAND = 3;
inline constexpr int QUERYESCSUPPORT = 8;
inline constexpr int BANDINFO = 24;

// Spooler errors, as escapes and the document calls return them.
inline constexpr int SP_ERROR = -1;
inline constexpr int SP_APPABORT = -2;
inline constexpr int SP_USERABORT = -3;
inline constexpr int SP_OUTOFDISK = -4;

struct BANDINFOSTRUCT {
    BOOL fGraphics;
    BOOL fText;
    RECT rcGraphics;
};

struct DOCINFO {
    std::int16_t cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
};

// QUERYESCSUPPORT: the input is the 16-bit escape number; nonzero when
// supported. NEXTBAND: the output is the RECT of the next band in device
// pixels, an empty one once the page is complete; the abort procedure is
// called before each band after the first. BANDINFO: 12 bytes of
// BANDINFOSTRUCT in and out; the printer asks for graphics and text in every
// band. 0 for escapes the device does not know, and for every escape on a
// device that is no printer.
int Escape(HDC dc, int escape, int inputSize, LPCSTR input, void* output);
int SetAbortProc(HDC dc, ABORTPROC procedure);
// A positive job number, or SP_ERROR (not a printer, a document already
// started or already ended on this context).
int StartDoc(HDC dc, const DOCINFO* info);
// Ends the page in progress and writes the document. SP_ERROR without a
// document, after an abandoned job, or when the file cannot be written
// (SP_OUTOFDISK when the disk is full); an old file of that name then stands
// as it was.
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
// A page drawn whole instead of in bands: StartPage opens it with the whole
// page drawable, EndPage puts it out and then asks the abort procedure, as
// between bands, whether to go on. Positive on success; SP_ERROR outside a
// started document, for StartPage with a page or a band in progress and for
// EndPage without a page; SP_APPABORT when the abort procedure stops the job.
int StartPage(HDC dc);
int EndPage(HDC dc);

namespace platform {

enum class PaperSize { A4, Letter, Legal };
enum class PaperOrientation { Portrait, Landscape };

// A printer and its set-up, as the dialog's responder and the device names
// and device mode tell it.
struct PrinterSetup {
    std::string printerName = "PDF Printer";
    // The PDF file that documents go to.
    std::string outputPath;
    PaperSize paper = PaperSize::Letter;
    PaperOrientation orientation = PaperOrientation::Portrait;
    int dotsPerInch = 300;
    // How many horizontal bands a page is delivered in.
    int bandCount = 4;
    bool operator==(const PrinterSetup&) const = default;
};

// The paper's hardware margin on every side, in points.
inline constexpr int kPrinterMarginPoints = 18;
inline constexpr int kMaxPrinterBands = 256;
inline constexpr int kMinPrinterDotsPerInch = 36;
inline constexpr int kMaxPrinterDotsPerInch = 1200;

// A printer device context for the set-up: a PDF document, or a recording
// context (platform/gdi/recording.h) that behaves as the same printer, for tests
// that look at what was drawn. 0 when the set-up is unusable.
enum class PrinterOutput { Pdf, Recording };

// The set-up that device mode and device names handles describe (the default
// one for handles that are 0 or do not hold one).
PrinterSetup printerSetupFromHandles(HGLOBAL devMode, HGLOBAL devNames);

HDC createPrinterDC(const PrinterSetup& setup, PrinterOutput output = PrinterOutput::Pdf);

// Whether a printer can be made for the set-up (resolution and band count in
// range).
bool printerSetupUsable(const PrinterSetup& setup);

// Write the set-up into a device mode or device names block: the handle given
// is reused (resized as needed), a new one allocated when it is 0. 0 when the
// block could not be allocated.
HGLOBAL writeDevMode(HGLOBAL given, const PrinterSetup& setup);
HGLOBAL writeDevNames(HGLOBAL given, const PrinterSetup& setup);

// The bands NEXTBAND has delivered on this context so far (-1 for a context
// that is no printer).
int printerBandsDelivered(HDC dc);

// What became of the last document EndDoc wrote: its file and 0, or the
// errno value of why it could not be written. A program whose plug-in does not
// look at EndDoc's result learns it here. nullopt before any, or after
// forgetLastDocumentOutcome.
struct DocumentOutcome {
    std::string path;
    int error = 0;
};
std::optional<DocumentOutcome> lastDocumentOutcome();
void forgetLastDocumentOutcome();

// Printer device contexts alive, with the record each keeps of its job; for
// leak checks.
std::size_t livePrinterJobCount();

} // namespace platform

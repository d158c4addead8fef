// Printing: the common print dialog, printer device contexts, the printing
// escapes, the abort procedure and documents.
//
// A printer here writes each document as a PDF file: the output named in the
// device names (the port, "FILE:"-like, holds the file's path). Like the
// banding drivers of the 16-bit system it hands a page to the program in
// horizontal bands through NEXTBAND, clips drawing to the current band, and
// calls the abort procedure between bands. The document is kept in memory
// and written beside its target only at EndDoc, then renamed into place, so
// a job that never reaches EndDoc leaves no file.
//
// The print dialog applies its own rules (structure size, reuse of the
// handles it is given) and asks a responder for what the user answers: the
// front end installs one that asks the user, tests install their own.
// Without a responder the dialog fails (CDERR_DIALOGFAILURE).
#pragma once

#include "platform/gdi/types.h"
#include "platform/types.h"

#include <memory>
#include <optional>
#include <string>

using ABORTPROC = BOOL (*)(HDC dc, int code);

inline constexpr DWORD PD_ALLPAGES = 0x00000000;
inline constexpr DWORD PD_SELECTION = 0x00000001;
inline constexpr DWORD PD_PAGENUMS = 0x00000002;
inline constexpr DWORD PD_NOSELECTION = 0x00000004;
inline constexpr DWORD PD_NOPAGENUMS = 0x00000008;
inline constexpr DWORD PD_COLLATE = 0x00000010;
inline constexpr DWORD PD_PRINTTOFILE = 0x00000020;
inline constexpr DWORD PD_PRINTSETUP = 0x00000040;
inline constexpr DWORD PD_NOWARNING = 0x00000080;
inline constexpr DWORD PD_RETURNDC = 0x00000100;
inline constexpr DWORD PD_RETURNIC = 0x00000200;
inline constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
inline constexpr DWORD PD_SHOWHELP = 0x00000800;
inline constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
inline constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
inline constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

inline constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
inline constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;

using LPPRINTHOOKPROC = UINT (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct PRINTDLG {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    UINT nFromPage;
    UINT nToPage;
    UINT nMinPage;
    UINT nMaxPage;
    UINT nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPRINTHOOKPROC lpfnPrintHook;
    LPPRINTHOOKPROC lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
};

// lStructSize is the structure's size on the 16-bit system.
inline constexpr DWORD kPrintDlgSize16 = 52;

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

// Shows the print dialog. The device mode and device names it is given are
// the set-up the dialog starts from, and are reused for the answer (resized
// as needed), so a set-up chosen once stays with the caller's handles; new
// handles are allocated when none were given. With PD_RETURNDC hDC receives
// the printer's device context. TRUE when the user chose to print; FALSE for
// Cancel (CommDlgExtendedError 0, the handles still updated to what the user
// set up before cancelling; a DC asked for is not made), lStructSize not kPrintDlgSize16
// (CDERR_STRUCTSIZE), no responder (CDERR_DIALOGFAILURE) or a device
// context that could not be made (PDERR_NODEFAULTPRN).
BOOL PrintDlg(PRINTDLG* parameters);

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
// context (platform/recording.h) that behaves as the same printer, for tests
// that look at what was drawn. 0 when the set-up is unusable.
enum class PrinterOutput { Pdf, Recording };

class PrintDialogResponder {
public:
    virtual ~PrintDialogResponder() = default;
    // `setup` holds the set-up the dialog starts from and receives what the
    // user set up, which the caller's handles keep even after Cancel; true to
    // print, false for Cancel.
    virtual bool choosePrinter(PrinterSetup& setup) = 0;
    // What the device context that PD_RETURNDC asks for draws on.
    virtual PrinterOutput output() const { return PrinterOutput::Pdf; }
};

std::shared_ptr<PrintDialogResponder> setPrintDialogResponder(std::shared_ptr<PrintDialogResponder> responder);

// The set-up that device mode and device names handles describe (the default
// one for handles that are 0 or do not hold one).
PrinterSetup printerSetupFromHandles(HGLOBAL devMode, HGLOBAL devNames);

HDC createPrinterDC(const PrinterSetup& setup, PrinterOutput output = PrinterOutput::Pdf);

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

// The common print dialog. It applies the dialog's own rules (structure
// size, reuse of the handles it is given) and asks a responder for what the
// user answers: the front end installs one that asks the user, tests install
// their own. Without a responder the dialog fails (CDERR_DIALOGFAILURE).
#pragma once

#include "platform/dialogs/common_dialogs.h"
#include "platform/print/printer.h"

#include <memory>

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

namespace platform {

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

// Returns the responder installed before.
std::shared_ptr<PrintDialogResponder> setPrintDialogResponder(std::shared_ptr<PrintDialogResponder> responder);

} // namespace platform

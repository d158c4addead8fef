/*
 * Carries a printer set-up from the caller's handles to an installed responder and back. PrintDlg
 * reads the handles, lets the responder edit the set-up, writes it back even after Cancel, and
 * only then makes a device context if one is asked for.
 */
#include "platform/dialogs/print_dialog.h"

#include <utility>

namespace {

std::shared_ptr<platform::PrintDialogResponder>& responderSlot()
{
    static std::shared_ptr<platform::PrintDialogResponder> responder;
    return responder;
}

} // namespace

namespace platform {

// The swap leaves the former responder in the parameter, which is returned; passing null
// uninstalls.
std::shared_ptr<PrintDialogResponder> setPrintDialogResponder(std::shared_ptr<PrintDialogResponder> responder)
{
    std::swap(responderSlot(), responder);
    return responder;
}

} // namespace platform

BOOL PrintDlg(PRINTDLG* parameters)
{
    if (!parameters || parameters->lStructSize != kPrintDlgSize16) {
        platform::setCommDlgExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    // This copy keeps the responder alive even if another is installed while it is asking the
    // user.
    std::shared_ptr<platform::PrintDialogResponder> responder = responderSlot();
    if (!responder) {
        platform::setCommDlgExtendedError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    platform::PrinterSetup setup = platform::printerSetupFromHandles(parameters->hDevMode, parameters->hDevNames);
    bool print = responder->choosePrinter(setup);
    // The handles are still unwritten here, so an unusable answer falls back to the starting
    // set-up.
    if (!platform::printerSetupUsable(setup))
        setup = platform::printerSetupFromHandles(parameters->hDevMode, parameters->hDevNames);
    HGLOBAL devMode = platform::writeDevMode(parameters->hDevMode, setup);
    HGLOBAL devNames = platform::writeDevNames(parameters->hDevNames, setup);
    // A failed write leaves the caller's own handle in place.
    if (devMode)
        parameters->hDevMode = devMode;
    if (devNames)
        parameters->hDevNames = devNames;
    if (!devMode || !devNames) {
        platform::setCommDlgExtendedError(CDERR_MEMALLOCFAILURE);
        return FALSE;
    }
    if (!print) {
        // Error 0 is what tells Cancel from a failure.
        platform::setCommDlgExtendedError(0);
        return FALSE;
    }
    parameters->hDC = 0;
    if (parameters->Flags & PD_RETURNDC) {
        parameters->hDC = platform::createPrinterDC(setup, responder->output());
        if (!parameters->hDC) {
            platform::setCommDlgExtendedError(PDERR_NODEFAULTPRN);
            return FALSE;
        }
    }
    platform::setCommDlgExtendedError(0);
    return TRUE;
}

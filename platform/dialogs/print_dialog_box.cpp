/*
 * Shows the print dialog and, from its Setup button, the print set-up dialog, and stores the
 * answers in a PrinterSetup. Each run function pushes a pointer to the set-up being edited on its
 * own stack, and the matching dialog procedure works on the newest entry until the modal run ends.
 * Fields are checked on OK, and a refused value shows a message and leaves the dialog open. The
 * set-up dialog edits a copy that is taken over on OK, while the print dialog writes to the
 * caller's object.
 */
#include "platform/dialogs/print_dialog_box.h"

#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/static_control.h"
#include "platform/dialogs/file_dialog_box.h"
#include "platform/dialogs/message_box.h"
#include "platform/dialogs/system_dialog.h"

#include <charconv>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

namespace {

using detail::dialogItem;

// The set-up each dialog up now works on, the newest last.
std::vector<PrinterSetup*>& printSetups()
{
    static std::vector<PrinterSetup*> list;
    return list;
}
// Kept apart from printSetups because this dialog opens on top of the print dialog, whose
// procedure must go on finding its own entry.
std::vector<PrinterSetup*>& setupSetups()
{
    static std::vector<PrinterSetup*> list;
    return list;
}

// A whole number in the field within [low, high]; nullopt otherwise.
std::optional<int> numberIn(HWND dialog, int id, int low, int high)
{
    std::string text = detail::dialogItemText(dialog, id);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "300dpi", "300 " and " 300" are refused, as are an empty
    // field and a value too large for int.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// The focus is set after the message box closes, since the box takes it while it is up. Callers
// must then leave the dialog open.
void refuse(HWND dialog, const std::string& text, int field)
{
    MessageBox(dialog, text.c_str(), "Print", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, field));
}

BOOL setupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // This is the working copy made by runPrintSetupDialog, not the caller's set-up.
    PrinterSetup* setup = setupSetups().empty() ? nullptr : setupSetups().back();
    if (!setup)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        detail::centreDialog(dialog);
        int paper = setup->paper == PaperSize::A4 ? kSetupA4 : setup->paper == PaperSize::Legal ? kSetupLegal : kSetupLetter;
        // CheckRadioButton clears every id in the range before it checks one, so kSetupLetter must
        // lie between kSetupA4 and kSetupLegal.
        CheckRadioButton(dialog, kSetupA4, kSetupLegal, paper);
        CheckRadioButton(dialog, kSetupPortrait, kSetupLandscape,
            setup->orientation == PaperOrientation::Landscape ? kSetupLandscape : kSetupPortrait);
        SetDlgItemText(dialog, kSetupBandsField, std::to_string(setup->bandCount).c_str());
        return TRUE;
    }
    case WM_COMMAND:
        switch (wParam) {
        case kSetupA4:
        case kSetupLetter:
        case kSetupLegal:
            // These are plain radio buttons, not automatic ones, so the check mark moves only
            // because of this call.
            CheckRadioButton(dialog, kSetupA4, kSetupLegal, static_cast<int>(wParam));
            return TRUE;
        case kSetupPortrait:
        case kSetupLandscape:
            CheckRadioButton(dialog, kSetupPortrait, kSetupLandscape, static_cast<int>(wParam));
            return TRUE;
        case IDOK: {
            // Checked before anything is stored, so a refusal leaves the whole set-up as it was.
            std::optional<int> bands = numberIn(dialog, kSetupBandsField, 1, kMaxPrinterBands);
            if (!bands) {
                refuse(dialog, "The bands per page must be a number from 1 to " + std::to_string(kMaxPrinterBands) + ".",
                    kSetupBandsField);
                return TRUE;
            }
            // Until OK the choice lives only in the buttons; with neither A4 nor Legal checked it
            // is Letter.
            setup->paper = IsDlgButtonChecked(dialog, kSetupA4) ? PaperSize::A4
                : IsDlgButtonChecked(dialog, kSetupLegal)       ? PaperSize::Legal
                                                                : PaperSize::Letter;
            setup->orientation = IsDlgButtonChecked(dialog, kSetupLandscape) ? PaperOrientation::Landscape
                                                                             : PaperOrientation::Portrait;
            setup->bandCount = *bands;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// Checks the file name, the quality and the path in that order, then asks about replacing, and
// writes to the set-up only when all have passed. False means the dialog must stay open.
bool acceptPrint(HWND dialog, PrinterSetup& setup)
{
    std::string file = detail::dialogItemText(dialog, kPrintFileField);
    // Catches an empty field as well as one of spaces only. Other text is used as typed, spaces
    // included.
    if (file.find_first_not_of(' ') == std::string::npos) {
        refuse(dialog, "Type the name of the file to print to.", kPrintFileField);
        return false;
    }
    std::optional<int> dpi = numberIn(dialog, kPrintQualityField, kMinPrinterDotsPerInch, kMaxPrinterDotsPerInch);
    if (!dpi) {
        refuse(dialog,
            "The print quality must be from " + std::to_string(kMinPrinterDotsPerInch) + " to "
                + std::to_string(kMaxPrinterDotsPerInch) + " dots per inch.",
            kPrintQualityField);
        return false;
    }
    std::error_code error;
    // A relative name is taken from the current folder and tidied: "out/../a.ps" typed in /work
    // becomes /work/a.ps.
    std::filesystem::path path = std::filesystem::absolute(file, error).lexically_normal();
    // A path that doesn't exist yet is no directory and passes, so a new file can be named.
    if (error || std::filesystem::is_directory(path, error)) {
        refuse(dialog, file + "\nis not a file name.", kPrintFileField);
        return false;
    }
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing and brings up the question.
    bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, error));
    if (exists && !confirmReplace(dialog, path.string(), "Print"))
        return false;
    setup.outputPath = path.string();
    setup.dotsPerInch = *dpi;
    return true;
}

BOOL printProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    PrinterSetup* setup = printSetups().empty() ? nullptr : printSetups().back();
    if (!setup)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        detail::centreDialog(dialog);
        // Later edits to the file and quality fields stay in the controls until acceptPrint reads
        // them.
        SetDlgItemText(dialog, kPrintFileField, setup->outputPath.c_str());
        SetDlgItemText(dialog, kPrintQualityField, std::to_string(setup->dotsPerInch).c_str());
        SetDlgItemText(dialog, kPrintPaperLabel, describePaper(*setup).c_str());
        SendDlgItemMessage(dialog, kPrintFileField, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
        return TRUE;
    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            if (acceptPrint(dialog, *setup))
                EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case kPrintSetupButton:
            // An accepted set-up goes into the caller's object at once, so it remains even if the
            // print dialog is then cancelled. Only the paper label needs refreshing, as the set-up
            // dialog changes neither the file nor the quality.
            runPrintSetupDialog(dialog, *setup);
            SetDlgItemText(dialog, kPrintPaperLabel, describePaper(*setup).c_str());
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

} // namespace

// Gives text such as "A4, Landscape"; a paper that is neither A4 nor Legal is named Letter.
std::string describePaper(const PrinterSetup& setup)
{
    const char* paper = setup.paper == PaperSize::A4 ? "A4" : setup.paper == PaperSize::Legal ? "Legal" : "Letter";
    return std::string(paper) + (setup.orientation == PaperOrientation::Landscape ? ", Landscape" : ", Portrait");
}

// True when OK was accepted; otherwise the caller's set-up is untouched.
bool runPrintSetupDialog(HWND owner, PrinterSetup& setup)
{
    DialogTemplate t = detail::systemDialogTemplate("Print Setup", 200, 104);
    // WS_GROUP on the first radio button of each set keeps the arrow keys within paper or within
    // orientation. The group boxes and the label have id 0xFFFF, as nothing looks them up.
    t.items = {
        dialogItem(6, 4, 90, 54, 0xFFFF, BS_GROUPBOX, "button", "Paper"),
        dialogItem(12, 16, 76, 10, kSetupA4, BS_RADIOBUTTON | WS_TABSTOP | WS_GROUP, "button", "&A4"),
        dialogItem(12, 28, 76, 10, kSetupLetter, BS_RADIOBUTTON, "button", "L&etter"),
        dialogItem(12, 40, 76, 10, kSetupLegal, BS_RADIOBUTTON, "button", "Le&gal"),
        dialogItem(102, 4, 92, 42, 0xFFFF, BS_GROUPBOX, "button", "Orientation"),
        dialogItem(108, 16, 80, 10, kSetupPortrait, BS_RADIOBUTTON | WS_TABSTOP | WS_GROUP, "button", "&Portrait"),
        dialogItem(108, 28, 80, 10, kSetupLandscape, BS_RADIOBUTTON, "button", "&Landscape"),
        dialogItem(6, 66, 70, 9, 0xFFFF, SS_LEFT, "static", "&Bands per page:"),
        dialogItem(78, 64, 30, 12, kSetupBandsField, ES_LEFT | WS_BORDER | WS_TABSTOP | WS_GROUP, "edit"),
        dialogItem(96, 84, 44, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "button", "OK"),
        dialogItem(150, 84, 44, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, "button", "Cancel"),
    };
    PrinterSetup working = setup;
    // Pushed before the run because WM_INITDIALOG already reads it; working must outlive the run,
    // as only its address is kept.
    setupSetups().push_back(&working);
    int result = detail::runSystemDialog(owner, t, setupProc);
    setupSetups().pop_back();
    if (result != IDOK)
        return false;
    setup = working;
    return true;
}

// True when OK was accepted. After false the file and quality are unchanged, but paper,
// orientation and bands may hold what the Setup button brought in.
bool runPrintDialog(HWND owner, PrinterSetup& setup)
{
    DialogTemplate t = detail::systemDialogTemplate("Print", 220, 92);
    // SS_NOPREFIX on the printer and paper lines shows an '&' in the text as it is instead of
    // making it a mnemonic.
    t.items = {
        dialogItem(6, 6, 150, 9, 0xFFFF, SS_LEFT | SS_NOPREFIX, "static", "Printer: " + setup.printerName),
        dialogItem(6, 20, 60, 9, 0xFFFF, SS_LEFT, "static", "Print to &file:"),
        dialogItem(6, 30, 156, 12, kPrintFileField, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, "edit"),
        dialogItem(6, 50, 80, 9, 0xFFFF, SS_LEFT, "static", "Print &quality (dpi):"),
        dialogItem(88, 48, 30, 12, kPrintQualityField, ES_LEFT | WS_BORDER | WS_TABSTOP | WS_GROUP, "edit"),
        dialogItem(6, 68, 26, 9, 0xFFFF, SS_LEFT, "static", "Paper:"),
        dialogItem(34, 68, 120, 9, kPrintPaperLabel, SS_LEFT | SS_NOPREFIX, "static"),
        dialogItem(170, 6, 44, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "button", "OK"),
        dialogItem(170, 24, 44, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, "button", "Cancel"),
        dialogItem(170, 48, 44, 14, kPrintSetupButton, BS_PUSHBUTTON | WS_TABSTOP, "button", "&Setup..."),
    };
    printSetups().push_back(&setup);
    int result = detail::runSystemDialog(owner, t, printProc);
    // Dialogs opened from this one have removed their own entries by now, so the last entry is
    // this call's.
    printSetups().pop_back();
    return result == IDOK;
}

} // namespace platform

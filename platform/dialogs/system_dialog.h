// The dialogs the system lays out itself (the message box, the file and print
// dialogs): their templates in the system's look, and their running.
#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/dialogs/dialog_template.h"

#include <string>

namespace platform::detail {

// A modal dialog frame with caption and system menu in the dialog font, of
// cx x cy dialog units.
DialogTemplate systemDialogTemplate(const std::string& caption, int cx, int cy);
DialogItemTemplate dialogItem(
    int x, int y, int cx, int cy, WORD id, DWORD style, const char* className, const std::string& text = {});

// Runs the dialog modally, centred on the screen; the result given to
// EndDialog, -1 when it could not be made.
int runSystemDialog(HWND owner, const DialogTemplate& dialog, DLGPROC procedure);
// Centres the dialog on the screen; for WM_INITDIALOG.
void centreDialog(HWND dialog);

// A control's text, at most kMaxSystemDialogText bytes.
inline constexpr int kMaxSystemDialogText = 1024;
std::string dialogItemText(HWND dialog, int id);

} // namespace platform::detail

// The dialog manager: dialogs made from templates, modeless and modal, the
// default dialog procedure, and the keyboard interface of dialogs.
//
// Dialog units are a quarter of the dialog font's average character width and
// an eighth of its height. The base units (the width and height of that
// average character) are 8 x 16 for the system font of a VGA display and
// 6 x 13 for "MS Sans Serif" 8 point; for other fonts they are scaled from the
// latter by the point size (see platform::dialogBaseUnits).
#pragma once

#include "platform/dialogs/dialog_items.h"
#include "platform/dialogs/dialog_navigation.h"
#include "platform/user/window.h"

#include <span>

using DLGPROC = BOOL (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr DWORD DS_ABSALIGN = 0x01;
inline constexpr DWORD DS_SYSMODAL = 0x02;
inline constexpr DWORD DS_LOCALEDIT = 0x20;
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_NOIDLEMSG = 0x100;

inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr WORD DC_HASDEFID = 0x534B;

// The dialog class's window bytes: the message result, the dialog procedure's
// place, and a long for the program.
inline constexpr int DWL_MSGRESULT = 0;
inline constexpr int DWL_DLGPROC = 4;
inline constexpr int DWL_USER = 8;
inline constexpr int DLGWINDOWEXTRA = 30;

inline constexpr WPARAM MSGF_DIALOGBOX = 0;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// A modeless dialog from the template resource (RT_DIALOG) of the instance.
// The dialog procedure gets WM_INITDIALOG with `param` as lParam and the first
// control that Tab reaches as wParam; answering TRUE gives that control the
// focus. 0 when the template is missing or damaged or a control cannot be made.
HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure);
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM param);
// A modal dialog: the owner is disabled and the dialog's own message loop runs
// until EndDialog; returns the value given to EndDialog, -1 when the dialog
// could not be made (or was destroyed before its loop began), 0 when it was
// destroyed without EndDialog.
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure);
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM param);
// The template in a global memory block.
int DialogBoxIndirect(HINSTANCE instance, HGLOBAL dialogTemplate, HWND owner, DLGPROC procedure);
int DialogBoxIndirectParam(HINSTANCE instance, HGLOBAL dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param);
// Ends a modal dialog's loop with the result, enabling its owner again, and
// hides the dialog. A modeless dialog is hidden; it goes with DestroyWindow.
void EndDialog(HWND dialog, int result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Converts dialog units to pixels with the dialog's base units.
void MapDialogRect(HWND dialog, RECT* rect);
// The base units of the system font: width in the low word, height in the high.
DWORD GetDialogBaseUnits();

namespace platform {

struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};
// The base units of a dialog font: the table of the header's comment.
DialogBaseUnits dialogBaseUnits(const char* faceName, int pointSize);

// Dialogs from template bytes (the layout of platform/dialog_template.h).
HWND createDialogIndirect(
    HINSTANCE instance, std::span<const BYTE> dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param);
int dialogBoxIndirect(
    HINSTANCE instance, std::span<const BYTE> dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param);

// Dialogs alive; for leak checks.
std::size_t liveDialogCount();
// What the last modal dialog's loop returned, -1 before any ended; the
// plug-in does not look at its dialogs' results, so tests look here.
int lastModalResult();

} // namespace platform

// The modal "Data Rate Graph" dialog of an analysis window.
#pragma once

#include "host/zelminfo.h"
#include "platform/types.h"

#include <cstdint>

// The host's help context of the dialog.
inline constexpr std::int16_t kGraphHelpContext = 1206;

// Runs the dialog for the analysis window whose InstanceRecord is `instance`
// and returns when it has closed. The handle is a 64-bit address and the
// dialog's creation parameter a 32-bit LPARAM, so it travels as the pointer
// token of platform::pointerToLParam, which WM_INITDIALOG turns back at once.
void OpenGraphDialog(Handle instance);

// The dialog's procedure: 1 for the messages it handles, 0 for the others.
BOOL GraphDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The modal "Data Rate Graph" dialog of an analysis window.
#pragma once

#include "host/zelminfo.h"
#include "platform/types.h"

#include <cstdint>

inline constexpr std::int16_t kGraphDialogResource = 1000;
inline constexpr std::int16_t kGraphHelpContext = 1206;

// Controls of the dialog's template.
inline constexpr std::int16_t kGraphDoneId = 1;
inline constexpr std::int16_t kGraphCancelId = 2; // the dialog manager's Esc
inline constexpr std::int16_t kGraphFrameId = 10;
inline constexpr std::int16_t kGraphPrintId = 11;
inline constexpr std::int16_t kGraphKeyframesId = 12;

// Runs the dialog for the analysis window whose InstanceRecord is `instance`
// and returns when it has closed. The handle is a 64-bit address and the
// dialog's creation parameter a 32-bit LPARAM, so it travels as the pointer
// token of platform::pointerToLParam, which WM_INITDIALOG turns back at once.
void OpenGraphDialog(Handle instance);

// The dialog's procedure: 1 for the messages it handles, 0 for the others.
BOOL GraphDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

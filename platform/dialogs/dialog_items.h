// Calls on the controls of a dialog (or of any window) by their ids.
#pragma once

#include "platform/types.h"

void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and unchecks the other buttons with ids from first to last.
void CheckRadioButton(HWND dialog, int first, int last, int check);
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// The item's text as a number: leading spaces skipped, a minus sign when
// signed, digits to the end. 0, and FALSE in *translated, for anything else or
// a number that does not fit 16 bits.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);

// The keyboard interface of dialogs: Tab, the arrow keys, Enter and Esc.
#pragma once

#include "platform/user/message.h"

// Handles the message if it is for the dialog or one of its controls: Esc
// sends the dialog WM_COMMAND IDCANCEL; Enter sends WM_COMMAND for the focused
// default push button, else for the default id (when its control is enabled),
// else IDOK; Tab and the arrows move the focus. Every other message for the
// dialog is dispatched. FALSE for messages of other windows.
BOOL IsDialogMessage(HWND dialog, MSG* message);
// The next (previous) visible, enabled control with WS_TABSTOP after the
// control, going round the end; control 0: the first (last).
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (previous) visible, enabled control of the control's group, the
// controls from one with WS_GROUP to the next, going round; the control itself
// when its group has no other.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

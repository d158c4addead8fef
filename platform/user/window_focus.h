// The keyboard focus, the active window, the system-modal window, and enabling
// windows for input.
#pragma once

#include "platform/types.h"

// Sends WM_KILLFOCUS to the window that had the focus and WM_SETFOCUS to the new
// one, activating its top-level window first. Returns the window that had the
// focus; 0 and nothing changes when the window or one of its parents is
// disabled or minimised. SetFocus(0) takes the focus away.
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
// While a system-modal window exists, mouse and keyboard input reach only it
// and its children. Returns the previous one.
HWND SetSysModalWindow(HWND window);
HWND GetSysModalWindow();
// Returns nonzero when the window was disabled before. Disabling the window
// with the focus takes the focus away.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

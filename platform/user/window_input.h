// Mouse and keyboard input, for front ends and tests. Input reaches a window as
// the real system let it: only when the window and all its parents are visible
// and enabled, and, while a system-modal window is up, only inside that window.
// A mouse click first asks the window with WM_MOUSEACTIVATE (unless it is the
// active window) and activates its top-level window; then WM_LBUTTONDOWN and
// WM_LBUTTONUP follow. Keys go to the window with the focus.
#pragma once

#include "platform/gdi/types.h"
#include "platform/types.h"

#include <functional>

namespace platform {

// Whether input can reach the window now.
bool acceptsInput(HWND window);

// A click at a point of the window's client area, delivered at once as a
// message loop would dispatch it. False when the click could not reach the
// window (nothing is sent then).
bool clickWindow(HWND window, POINT clientPoint);
// A click in the middle of a control: a button sends its parent WM_COMMAND
// with its id in wParam and itself and BN_CLICKED in lParam.
bool clickButton(HWND button);

// The same input put in the queue, for a message loop (a modal dialog's, say)
// to take. False when it could not reach the window.
bool postClick(HWND window);
// WM_KEYDOWN and WM_KEYUP for the window with the focus (or the active window
// when none has it).
bool postKey(WPARAM virtualKey);

// Called when a message loop waits and the queue is empty: it should post
// input (postClick, postKey, PostMessage) and return true, or return false when
// it has none left. Without a source, or when it has none left, the wait is a
// fault: GetMessage then returns FALSE as for WM_QUIT rather than hang.
using InputSource = std::function<bool()>;
// Returns the source installed before.
InputSource setInputSource(InputSource source);

// Called when PeekMessage finds the queue empty: it should post the input that
// is waiting now (without waiting for more), so that a loop that only peeks,
// such as a printing abort procedure, still sees the user's clicks and keys.
using InputPoll = std::function<void()>;
// Returns the poll installed before.
InputPoll setInputPoll(InputPoll poll);

} // namespace platform

// The system's place among the desktop's other programs: when the window that
// shows this system's screen loses the keyboard to another program, the
// active window is deactivated as when another task's window was activated;
// when it comes back, that window is activated again.
#pragma once

#include "platform/types.h"

namespace platform {

enum class AppActivation { Activated, Deactivated };

// Deactivated: WM_ACTIVATEAPP (FALSE) to the top-level windows, the active
// window gets WM_NCACTIVATE and WM_ACTIVATE with WA_INACTIVE, and nothing has
// the focus. Activated: WM_ACTIVATEAPP (TRUE), and the window that was
// active, if it still can be, is activated (its WM_ACTIVATE gives it the
// focus). Nothing happens when the state does not change.
void setAppActivation(AppActivation activation);

} // namespace platform

// Moving and sizing a window from the keyboard, as the system menu's Move and
// Size do: each arrow key moves the window (for Size, its right or bottom
// edge) a few pixels, Enter or a mouse click keeps the place, Esc puts the
// window back. Like a menu, it runs its own message loop until then.
#pragma once

#include "platform/types.h"

namespace platform {

enum class KeyTracking { Move, Size };
void trackWithKeys(HWND window, KeyTracking what);

} // namespace platform

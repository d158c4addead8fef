// Mnemonics in dialogs: a letter marked with "&" in a control's text.
#pragma once

#include "platform/user/message.h"

namespace platform::detail {

// Alt and a letter (WM_SYSCHAR), or the letter alone when the control with the
// focus takes no characters (WM_CHAR), presses the dialog's visible, enabled
// control whose text marks that letter: a button (push button, check box,
// radio button) is clicked; any other control (a static label) gives the
// focus to the next control the Tab key would reach. True when a control
// answered.
bool pressMnemonic(HWND dialog, const MSG& message);

} // namespace platform::detail

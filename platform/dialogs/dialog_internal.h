// The dialog manager's record of each dialog, shared by its source files.
#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/user/window_internal.h"

#include <vector>

namespace platform::detail {

struct DialogInfo : WindowClassState {
    DLGPROC procedure = nullptr;
    HFONT font = 0; // made from the template, deleted with the dialog
    DialogBaseUnits baseUnits {};
    // The default button's id. With no default push button it is IDOK, as the
    // real dialogs answered DM_GETDEFID.
    WORD defaultId = 1;
    bool ended = false;
    int result = 0;
    HWND focusToRestore = 0;
    HWND disabledOwner = 0;
    // Data segments the dialog manager gave its edit controls.
    std::vector<HGLOBAL> editSegments;
};

DialogInfo* findDialog(HWND dialog);
// Gives the control the focus as the dialog manager does: a control with a
// selection gets all its text selected, and a push button taking the focus
// shows as the default one meanwhile.
void setDialogFocus(HWND dialog, HWND control);

} // namespace platform::detail

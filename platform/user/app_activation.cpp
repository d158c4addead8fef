/*
 * Remembers whether the system is deactivated and which window was active when that happened. A
 * change is first told to the desktop's children and then applied to the active window. The saved
 * handle is looked up again on return, since its window may have gone meanwhile.
 */
#include "platform/user/app_activation.h"

#include "platform/user/window_internal.h"

#include <vector>

using namespace platform::detail;

namespace {

struct AppState {
    bool deactivated = false;
    HWND wasActive = 0;
};

AppState& app()
{
    static AppState state;
    return state;
}

void tellTopLevelWindows(bool active)
{
    Window* desktop = findWindow(desktopWindow());
    if (!desktop)
        return;
    std::vector<HWND> tops = desktop->children; // a window may go while it is told
    for (HWND top : tops) {
        if (findWindow(top))
            SendMessage(top, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
    }
}

} // namespace

namespace platform {

void setAppActivation(AppActivation activation)
{
    AppState& state = app();
    bool deactivate = activation == AppActivation::Deactivated;
    if (deactivate == state.deactivated)
        return;
    // Set before any message is sent, so a handler that reports the same state again returns at
    // once.
    state.deactivated = deactivate;
    tellTopLevelWindows(!deactivate);
    if (deactivate) {
        // Read after the broadcast, so a change of active window made by a handler counts.
        state.wasActive = windowSystem().active;
        if (state.wasActive)
            activate(0, WA_INACTIVE);
        return;
    }
    HWND back = state.wasActive;
    state.wasActive = 0;
    Window* w = findWindow(back);
    // A window that became active during the broadcast keeps its place.
    if (w && windowSystem().active == 0 && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
        activate(back, WA_ACTIVE);
}

} // namespace platform

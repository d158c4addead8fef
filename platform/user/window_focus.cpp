/*
 * Keeps track of which window is active, which has the focus, which is system-modal and which are
 * enabled, mostly in the shared WindowSystem record. Activation and focus lead to each other:
 * SetFocus activates the top-level window first, and the default answer to WM_ACTIVATE calls
 * SetFocus again. For this reason the new state is stored before the messages about it go out, and
 * compared afterwards: if a handler has moved it on, the outer call stops. Handles are looked up
 * again after messages, as handlers may destroy windows.
 */
#include "platform/user/window_focus.h"

#include "platform/user/screen_frame.h"
#include "platform/user/window_internal.h"

#include <algorithm>
#include <vector>

using namespace platform::detail;

namespace {

// The child windows with a caption that hold the window: a child's caption
// looks active while the focus is inside it.
std::vector<HWND> captionedChildrenHolding(HWND handle)
{
    std::vector<HWND> holders;
    // Starts with the window itself and ends at the first that is not a child, whose caption
    // follows activation instead. Handle 0 gives an empty list.
    for (Window* w = findWindow(handle); w && isChild(*w); w = findWindow(w->parent)) {
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            holders.push_back(w->handle);
    }
    return holders;
}

// Draws just the captions that change. When the focus goes from a control in child A to one in
// child B, both inside child C, the lists are {A, C} and {B, C}: A and B are drawn, C is not.
void redrawCaptionsOfFocusChange(HWND previous, HWND now)
{
    std::vector<HWND> before = captionedChildrenHolding(previous);
    std::vector<HWND> after = captionedChildrenHolding(now);
    auto changes = [](const std::vector<HWND>& from, const std::vector<HWND>& to) {
        for (HWND w : from) {
            if (std::find(to.begin(), to.end(), w) == to.end())
                platform::paintWindowFrame(w);
        }
    };
    changes(before, after);
    changes(after, before);
}

} // namespace

namespace platform::detail {

void activate(HWND handle, WPARAM how)
{
    WindowSystem& ws = windowSystem();
    HWND previous = ws.active;
    // Also ends the recursion when a handler activates the window that is already becoming active.
    if (previous == handle)
        return;
    if (handle != 0) {
        Window* w = findWindow(handle);
        if (!w || isChild(*w) || handle == ws.desktop)
            return;
    }
    // Stored before any message, so that handlers already see the new active window and the check
    // below can tell whether one of them chose another.
    ws.active = handle;
    if (previous != 0 && findWindow(previous)) {
        SendMessage(previous, WM_NCACTIVATE, FALSE, 0);
        // The low word names the other window of the change, the high word tells whether the
        // window receiving the message is minimised.
        SendMessage(previous, WM_ACTIVATE, WA_INACTIVE, MAKELONG(handle, IsIconic(previous) ? 1 : 0));
    }
    // A handler of the window losing activation has activated something else; going on would
    // announce a window that is no longer the active one.
    if (ws.active != handle)
        return;
    if (handle == 0) {
        SetFocus(0);
        return;
    }
    // The active window comes to the top of the windows on the desktop, and
    // what of it was covered shows.
    if (Window* w = findWindow(handle); w && w->parent == ws.desktop) {
        Window* desktop = findWindow(ws.desktop);
        // A window already on top is neither moved nor repainted.
        if (desktop && !desktop->children.empty() && desktop->children.front() != handle) {
            linkWindow(*w, HWND_TOP);
            invalidateClient(handle, nullptr, Erase::Yes);
        }
    }
    // The caption changes first; WM_ACTIVATE follows, and its default handling sets the focus.
    SendMessage(handle, WM_NCACTIVATE, TRUE, 0);
    SendMessage(handle, WM_ACTIVATE, how, MAKELONG(previous, IsIconic(handle) ? 1 : 0));
}

// Tries the owner first, so that closing a dialog returns to the window it belongs to, then the
// top-level windows from the top down. With no candidate, activate(0) leaves no window active and
// takes the focus away.
void activateOtherWindow(HWND leaving)
{
    // An owner of 0 fails the lookup and so is no candidate. The leaving window is ruled out by
    // handle, since it may still be listed and visible.
    auto candidate = [leaving](HWND handle) {
        Window* w = findWindow(handle);
        return w && handle != leaving && !isChild(*w) && w->phase != WindowPhase::Destroying
            && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
    };
    HWND next = 0;
    if (Window* w = findWindow(leaving); w && candidate(w->owner))
        next = w->owner;
    if (next == 0) {
        if (Window* desktop = findWindow(desktopWindow())) {
            for (HWND top : desktop->children) {
                if (candidate(top)) {
                    next = top;
                    break;
                }
            }
        }
    }
    activate(next, WA_ACTIVE);
}

void moveFocusFrom(HWND handle)
{
    // Nothing to do unless the focus is on this window or somewhere inside it.
    HWND focus = windowSystem().focus;
    if (focus == 0 || (focus != handle && !IsChild(handle, focus)))
        return;
    Window* w = findWindow(handle);
    HWND parent = w && isChild(*w) ? w->parent : 0;
    // The desktop is not given the focus; 0 takes it away instead.
    if (parent == desktopWindow())
        parent = 0;
    SetFocus(parent);
    // A parent that cannot take the focus leaves it nowhere rather than with a
    // window that goes.
    if (windowSystem().focus == focus)
        SetFocus(0);
}

} // namespace platform::detail

HWND SetFocus(HWND handle)
{
    WindowSystem& ws = windowSystem();
    HWND previous = ws.focus;
    if (handle != 0) {
        if (handle == previous)
            return previous;
        HWND top = handle;
        // Climbs to the first window that is not a child, which becomes top. A minimised or
        // disabled window on the way refuses the focus before anything has changed.
        for (Window* w = findWindow(handle); w; w = findWindow(w->parent)) {
            if (w->style & (WS_MINIMIZE | WS_DISABLED))
                return 0;
            top = w->handle;
            if (!isChild(*w))
                break;
        }
        // An unknown handle never enters the loop, so top is still that handle and is refused
        // here.
        if (!findWindow(top))
            return 0;
        if (top != ws.active) {
            activate(top, WA_ACTIVE);
            // Handlers run by the activation may have destroyed the window or activated another
            // one.
            if (!findWindow(handle) || ws.active != top)
                return 0;
            // Activating may have put the focus where it was asked for.
            if (ws.focus == handle)
                return previous;
        }
    }
    // Read again because the activation may have moved the focus. If the default WM_ACTIVATE
    // handling gave it to the top-level window, that window is now the one to get WM_KILLFOCUS and
    // to be returned.
    previous = ws.focus;
    ws.focus = handle;
    redrawCaptionsOfFocusChange(previous, handle);
    if (previous != 0 && findWindow(previous)) {
        SendMessage(previous, WM_KILLFOCUS, handle, 0);
        // The WM_KILLFOCUS handler has set the focus elsewhere, so a WM_SETFOCUS for this window
        // would be out of date.
        if (ws.focus != handle)
            return previous;
    }
    if (handle != 0 && findWindow(handle))
        SendMessage(handle, WM_SETFOCUS, previous, 0);
    return previous;
}

HWND GetFocus()
{
    return windowSystem().focus;
}

HWND SetActiveWindow(HWND window)
{
    HWND previous = windowSystem().active;
    Window* w = findWindow(window);
    // 0, an unknown handle and a child all change nothing and return 0.
    if (!w || isChild(*w))
        return 0;
    activate(window, WA_ACTIVE);
    return previous;
}

HWND GetActiveWindow()
{
    return windowSystem().active;
}

HWND SetSysModalWindow(HWND window)
{
    WindowSystem& ws = windowSystem();
    HWND previous = ws.sysModal;
    // 0 ends the system-modal state; an unknown handle leaves it as it was. Both return the
    // current window.
    if (window == 0 || findWindow(window))
        ws.sysModal = window;
    return previous;
}

HWND GetSysModalWindow()
{
    return windowSystem().sysModal;
}

// Sends nothing when the window is already in the state asked for. The style bit changes before
// WM_ENABLE, so the handler sees the new state.
BOOL EnableWindow(HWND window, BOOL enable)
{
    Window* w = findWindow(window);
    if (!w)
        return FALSE;
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessage(window, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        // Sent while the window is still enabled, so that it can end what it has under way, such
        // as a mouse capture. The handler may destroy the window, hence the new lookup.
        SendMessage(window, WM_CANCELMODE, 0, 0);
        if (!(w = findWindow(window)))
            return FALSE;
        w->style |= WS_DISABLED;
        // A disabled window can't have the focus. A control of it keeps it
        // until another window is activated, which is how a dialog disabled
        // under a modal one remembers the control to give it back to.
        if (GetFocus() == window)
            SetFocus(0);
        SendMessage(window, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

// Looks at the window's own style alone: a child of a disabled parent still counts as enabled
// here, while SetFocus checks the parents itself.
BOOL IsWindowEnabled(HWND window)
{
    Window* w = findWindow(window);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

/*
 * Turns key messages into dialog actions and works out where the focus goes next. IsDialogMessage
 * offers a key press to handleKeyDown first, then to pressMnemonic, and dispatches what neither
 * takes. Focus is moved by sending the dialog WM_NEXTDLGCTL, with a direction for Tab or a control
 * for the arrows. The two search functions rebuild the list of direct children on each call, so
 * they follow changes of style or order.
 */
#include "platform/dialogs/dialog_navigation.h"

#include "platform/controls/button.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/dialog_internal.h"
#include "platform/dialogs/dialog_mnemonics.h"
#include "platform/user/keyboard_input.h"
#include "platform/user/window.h"

#include <vector>

namespace {

std::vector<HWND> controlsOf(HWND dialog)
{
    std::vector<HWND> list;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        list.push_back(child);
    return list;
}

DWORD styleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
}

bool reachable(HWND window)
{
    DWORD style = styleOf(window);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

int indexOf(const std::vector<HWND>& list, HWND window)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == window)
            return static_cast<int>(i);
    }
    return -1;
}

// Groups run from a control with WS_GROUP to the next one, round the end of
// the list: the controls after the last WS_GROUP belong with the first ones.
int groupStart(const std::vector<HWND>& list, int index)
{
    int n = static_cast<int>(list.size());
    // The walk starts at index itself, so a control with WS_GROUP is its own start. With no
    // WS_GROUP in the list, the whole list is one group beginning at 0.
    for (int step = 0, i = index; step < n; ++step, i = (i - 1 + n) % n) {
        if (styleOf(list[static_cast<std::size_t>(i)]) & WS_GROUP)
            return i;
    }
    return 0;
}

int groupEnd(const std::vector<HWND>& list, int index)
{
    int n = static_cast<int>(list.size());
    int i = index;
    for (int step = 0; step < n; ++step) {
        int next = (i + 1) % n;
        // Coming round to index also ends the walk: with five controls and WS_GROUP on the third
        // alone, the end for index 2 is 1.
        if (next == index || (styleOf(list[static_cast<std::size_t>(next)]) & WS_GROUP))
            break;
        i = next;
    }
    return i;
}

bool isKeyFor(HWND dialog, const MSG& message)
{
    return message.hwnd == dialog || IsChild(dialog, message.hwnd);
}

void sendCommand(HWND dialog, int id, HWND control)
{
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELONG(control, BN_CLICKED));
}

void pressEnter(HWND dialog)
{
    HWND focus = GetFocus();
    if (focus && IsChild(dialog, focus) && (SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) {
        sendCommand(dialog, GetDlgCtrlID(focus), focus);
        return;
    }
    DWORD defaultId = static_cast<DWORD>(SendMessage(dialog, DM_GETDEFID, 0, 0));
    // The high word tells that the low word holds an id. An id without a control still sends the
    // command, with 0 as the handle.
    if (HIWORD(defaultId) == DC_HASDEFID) {
        HWND button = GetDlgItem(dialog, LOWORD(defaultId));
        // A disabled default button is not pressed.
        if (!button || IsWindowEnabled(button))
            sendCommand(dialog, LOWORD(defaultId), button);
        // Returning here keeps a disabled default button from falling through to IDOK.
        return;
    }
    sendCommand(dialog, IDOK, GetDlgItem(dialog, IDOK));
}

// TRUE when the key was the dialog's to handle.
bool handleKeyDown(HWND dialog, MSG& message)
{
    // The control is asked with the key and the message itself, so it can claim one key and leave
    // others. DLGC_WANTMESSAGE outranks the cases below, Esc and Enter included.
    LRESULT code = SendMessage(message.hwnd, WM_GETDLGCODE, message.wParam, platform::pointerToLParam(&message));
    if (code & DLGC_WANTMESSAGE)
        return false;
    switch (message.wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB)
            return false;
        // Shift+Tab goes backwards.
        SendMessage(dialog, WM_NEXTDLGCTL, GetKeyState(static_cast<int>(VK_SHIFT)) < 0 ? 1 : 0, 0);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (code & DLGC_WANTARROWS)
            return false;
        bool back = message.wParam == VK_LEFT || message.wParam == VK_UP;
        HWND next = GetNextDlgGroupItem(dialog, message.hwnd, back ? TRUE : FALSE);
        if (next && next != message.hwnd)
            SendMessage(dialog, WM_NEXTDLGCTL, next, TRUE);
        return true;
    }
    case VK_ESCAPE:
    case VK_CANCEL:
        SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(IDCANCEL), MAKELONG(GetDlgItem(dialog, IDCANCEL), 0));
        return true;
    case VK_RETURN:
    case VK_EXECUTE:
        pressEnter(dialog);
        return true;
    default:
        return false;
    }
}

} // namespace

BOOL IsDialogMessage(HWND dialog, MSG* message)
{
    if (!message || !IsWindow(dialog) || dialog == GetDesktopWindow() || !isKeyFor(dialog, *message))
        return FALSE;
    // A handled key returns before TranslateMessage, so it yields no character message for
    // pressMnemonic to see later.
    if (message->message == WM_KEYDOWN && handleKeyDown(dialog, *message))
        return TRUE;
    if (platform::detail::pressMnemonic(dialog, *message))
        return TRUE;
    TranslateMessage(message);
    DispatchMessage(message);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    if (control == dialog)
        return previous ? 0 : GetNextDlgTabItem(dialog, 0, FALSE);
    std::vector<HWND> list = controlsOf(dialog);
    int n = static_cast<int>(list.size());
    if (n == 0)
        return 0;
    int start = control ? indexOf(list, control) : -1;
    for (int step = 1; step <= n; ++step) {
        // Without a start, step 1 gives 0 forwards and n - 1 backwards. Otherwise the scan wraps,
        // and step n comes back to the start, so a lone tab stop finds itself.
        int i = start < 0 ? (previous ? n - step : step - 1) : (previous ? (start - step + n) % n : (start + step) % n);
        HWND candidate = list[static_cast<std::size_t>(i)];
        if (reachable(candidate) && (styleOf(candidate) & WS_TABSTOP))
            return candidate;
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> list = controlsOf(dialog);
    if (control == dialog || control == 0) {
        if (previous)
            return 0;
        for (HWND candidate : list) {
            if (reachable(candidate))
                return candidate;
        }
        return 0;
    }
    int start = indexOf(list, control);
    if (start < 0)
        return 0;
    int n = static_cast<int>(list.size());
    int i = start;
    for (int step = 0; step < 2 * n; ++step) {
        if (previous) {
            // Backwards, the test is on the control being left: a group's first member wraps to
            // its last.
            if (styleOf(list[static_cast<std::size_t>(i)]) & WS_GROUP)
                i = groupEnd(list, i);
            else
                i = (i - 1 + n) % n;
        } else {
            i = (i + 1) % n;
            // The control reached opens a group, so turn back to the first of the start's own
            // group. With WS_GROUP at 0 and 3, going forwards from 2 reaches 3 and turns to 0.
            if (styleOf(list[static_cast<std::size_t>(i)]) & WS_GROUP)
                i = groupStart(list, start);
        }
        if (i == start)
            break;
        if (reachable(list[static_cast<std::size_t>(i)]))
            return list[static_cast<std::size_t>(i)];
    }
    return control;
}

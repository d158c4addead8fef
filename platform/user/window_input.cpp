/*
 * Feeds mouse and keyboard input to windows, either at once or through the message queue.
 * clickWindow checks, activates and dispatches in one go, while postClick and postKey only check
 * and queue. For queued input, prepareInput repeats the check and does the mouse activation when
 * the message is taken. Two replaceable callbacks supply more input: the source when a loop waits,
 * the poll when it only looks.
 */
#include "platform/user/window_input.h"

#include "platform/user/window_internal.h"

#include <utility>

using namespace platform::detail;

namespace {

// Made on first use and returned by reference, so setInputSource can swap it in place.
platform::InputSource& inputSource()
{
    static platform::InputSource source;
    return source;
}

platform::InputPoll& inputPoll()
{
    static platform::InputPoll poll;
    return poll;
}

LPARAM centreOf(HWND window)
{
    RECT client {};
    GetClientRect(window, &client);
    // Client coordinates start at 0, so half the right and bottom edges is the middle: an area of
    // 81 by 21 gives 40, 10.
    return MAKELONG(static_cast<WORD>(client.right / 2), static_cast<WORD>(client.bottom / 2));
}

// Asks the window whether the click activates its top-level window; false when
// the click is to be eaten.
bool mouseActivate(HWND window)
{
    WindowSystem& ws = windowSystem();
    // Only the active window itself skips the question; a child is asked even when its top-level
    // window is already active.
    if (window == ws.active)
        return true;
    HWND top = topLevelOf(window);
    LRESULT answer = SendMessage(window, WM_MOUSEACTIVATE, top, MAKELONG(HTCLIENT, WM_LBUTTONDOWN));
    // Activating and eating are separate: MA_ACTIVATEANDEAT activates yet drops the click, and
    // MA_NOACTIVATE passes it on without activating.
    if ((answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) && top != ws.active && findWindow(top))
        activate(top, WA_CLICKACTIVE);
    return answer != MA_ACTIVATEANDEAT && answer != MA_NOACTIVATEANDEAT;
}

} // namespace

namespace platform::detail {

bool waitForInput()
{
    InputSource& source = inputSource();
    if (!source)
        return false;
    // The source may replace itself; keep the one being called alive.
    InputSource current = source;
    return current();
}

void pollInput()
{
    // The poll may replace itself; keep the one being called alive.
    InputPoll current = inputPoll();
    if (current)
        current();
}

bool prepareInput(MSG& message)
{
    // Checked again because the window may have been hidden, disabled or destroyed since the
    // message was queued.
    if (!platform::acceptsInput(message.hwnd))
        return false;
    // Only a button press can activate. The window is looked up afterwards because its handlers
    // may have destroyed it.
    if (message.message == WM_LBUTTONDOWN || message.message == WM_RBUTTONDOWN)
        return mouseActivate(message.hwnd) && findWindow(message.hwnd);
    return true;
}

} // namespace platform::detail

namespace platform {

bool acceptsInput(HWND window)
{
    Window* w = findWindow(window);
    if (!w || window == desktopWindow())
        return false;
    // One hidden or disabled window anywhere up to the desktop blocks the input.
    for (Window* x = w; x && x->handle != desktopWindow(); x = findWindow(x->parent)) {
        if (!(x->style & WS_VISIBLE) || (x->style & WS_DISABLED))
            return false;
    }
    HWND sysModal = windowSystem().sysModal;
    return sysModal == 0 || window == sysModal || IsChild(sysModal, window);
}

bool clickWindow(HWND window, POINT clientPoint)
{
    if (!acceptsInput(window))
        return false;
    // An eaten click still counts as having reached the window, so the answer is true though no
    // button message is sent.
    if (!mouseActivate(window) || !findWindow(window))
        return true;
    LPARAM where = MAKELONG(static_cast<WORD>(clientPoint.x), static_cast<WORD>(clientPoint.y));
    MSG down { window, WM_LBUTTONDOWN, MK_LBUTTON, where, GetTickCount(), {} };
    DispatchMessage(&down);
    // The press may have destroyed the window, and then there is nothing to release the button
    // over.
    if (findWindow(window)) {
        MSG up { window, WM_LBUTTONUP, 0, where, GetTickCount(), {} };
        DispatchMessage(&up);
    }
    return true;
}

bool clickButton(HWND button)
{
    return clickWindow(button, MAKEPOINT(centreOf(button)));
}

bool postClick(HWND window)
{
    if (!acceptsInput(window))
        return false;
    LPARAM where = centreOf(window);
    // If the press cannot be queued, the release is not tried, so no release stands alone.
    return postInput(MSG { window, WM_LBUTTONDOWN, MK_LBUTTON, where, 0, {} })
        && postInput(MSG { window, WM_LBUTTONUP, 0, where, 0, {} });
}

bool postKey(WPARAM virtualKey)
{
    WindowSystem& ws = windowSystem();
    // With neither a focus nor an active window the target is 0, which acceptsInput turns down.
    HWND target = ws.focus != 0 ? ws.focus : ws.active;
    if (!acceptsInput(target))
        return false;
    // A single press: repeat count 1; the release has the previous-state and
    // transition bits set.
    return postInput(MSG { target, WM_KEYDOWN, virtualKey, 0x00000001, 0, {} })
        && postInput(MSG { target, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u), 0, {} });
}

InputPoll setInputPoll(InputPoll poll)
{
    // The old poll is handed back, so a caller can install its own for a while and then restore
    // it.
    return std::exchange(inputPoll(), std::move(poll));
}

InputSource setInputSource(InputSource source)
{
    return std::exchange(inputSource(), std::move(source));
}

} // namespace platform

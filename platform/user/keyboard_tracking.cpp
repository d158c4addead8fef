/*
 * Runs a message loop of its own in which the arrow keys move or size a window until Enter, Esc or
 * a button press ends it. trackWithKeys takes messages off the queue, turns an arrow into a new
 * rectangle and has place apply it as a position or as a size. Other messages are dispatched as
 * usual, so windows go on painting meanwhile. The rectangle from the start is kept for Esc.
 */
#include "platform/user/keyboard_tracking.h"

#include "platform/user/message.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

using namespace platform::detail;

namespace {

constexpr int kStep = 8;

void place(HWND window, platform::KeyTracking what, const RECT& r)
{
    if (what == platform::KeyTracking::Move)
        SetWindowPos(window, 0, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        SetWindowPos(window, 0, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

namespace platform {

void trackWithKeys(HWND window, KeyTracking what)
{
    // Shared by all calls: a message dispatched from the loop may ask for tracking again, and that
    // inner call then returns at once.
    static bool tracking = false;
    Window* w = findWindow(window);
    if (!w || tracking || (w->style & WS_MAXIMIZE))
        return;
    tracking = true;
    const RECT start = w->rect; // in the parent's client coordinates, as SetWindowPos takes it
    bool done = false;
    while (!done && IsWindow(window)) {
        MSG message {};
        if (!GetMessage(&message, 0, 0, 0)) {
            // GetMessage has taken the quit message off the queue, so it is posted again for the
            // loop outside this one.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) {
            if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
                continue;
            // Looked up again for the key at hand, since a message dispatched earlier may have
            // destroyed the window.
            Window* now = findWindow(window);
            if (!now)
                break;
            RECT r = now->rect;
            int dx = message.wParam == VK_LEFT ? -kStep : message.wParam == VK_RIGHT ? kStep : 0;
            int dy = message.wParam == VK_UP ? -kStep : message.wParam == VK_DOWN ? kStep : 0;
            if (dx || dy) {
                if (what == KeyTracking::Move)
                    r = platform::makeRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
                else
                    r = platform::makeRect(r.left, r.top, r.right + dx, r.bottom + dy);
                place(window, what, r);
            } else if (message.wParam == VK_RETURN) {
                done = true;
            } else if (message.wParam == VK_ESCAPE) {
                place(window, what, start);
                done = true;
            }
            continue;
        }
        if (message.message == WM_LBUTTONDOWN || message.message == WM_RBUTTONDOWN) {
            done = true;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
    tracking = false;
}

} // namespace platform

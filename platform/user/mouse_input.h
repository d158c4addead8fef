// The mouse as a front end's pointing device feeds it: moves, buttons and the
// wheel at points of the screen, routed as the real system routed them. The
// window under the pointer is asked what part of it the pointer is on
// (WM_NCHITTEST) and sets the cursor (WM_SETCURSOR); in the client area the
// window gets WM_MOUSEMOVE and the button messages in client coordinates,
// double clicks when its class has CS_DBLCLKS, all of them through the queue.
// The window a button went down in captures the mouse until the button comes
// up. On the frame, the system acts itself: a caption drag moves the window, a
// border drag sizes it live (its WM_SIZE runs at every step), the minimise and
// maximise boxes and a caption's double click post WM_SYSCOMMAND, a double
// click on the system-menu box closes the window, and on a scroll bar that the
// window draws itself the arrows scroll a line, the track a page and the thumb
// scrolls live as it is dragged (WM_VSCROLL, WM_HSCROLL). A click activates the
// window's top-level window and brings a child window with a caption to the
// top of its siblings.
#pragma once

#include "platform/gdi/types.h"
#include "platform/types.h"

inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;

// WM_VSCROLL and WM_HSCROLL codes.
inline constexpr WPARAM SB_LINEUP = 0;
inline constexpr WPARAM SB_LINEDOWN = 1;
inline constexpr WPARAM SB_PAGEUP = 2;
inline constexpr WPARAM SB_PAGEDOWN = 3;
inline constexpr WPARAM SB_THUMBPOSITION = 4;
inline constexpr WPARAM SB_THUMBTRACK = 5;
inline constexpr WPARAM SB_TOP = 6;
inline constexpr WPARAM SB_BOTTOM = 7;
inline constexpr WPARAM SB_ENDSCROLL = 8;

// Every mouse message goes to the window until ReleaseCapture, in its client
// coordinates, wherever the pointer is. Returns the window that had it.
HWND SetCapture(HWND window);
void ReleaseCapture();
HWND GetCapture();
// Two presses closer in time than this (milliseconds) and in place than 4
// pixels make a double click.
UINT GetDoubleClickTime();

namespace platform {

enum class MouseButton { Left, Right };
enum class ButtonAction { Press, Release };

// The pointer is now at `point` on the screen.
void mouseMoved(POINT point);
void mouseButton(MouseButton button, ButtonAction action, POINT point);
// Notches of the wheel, positive away from the user: the window under the
// pointer that has a vertical scroll bar (or its nearest parent that has one)
// scrolls three lines a notch.
void mouseWheel(int notches, POINT point);
// The pointer left the screen or the front end lost it: a drag ends where it
// is and the capture goes.
void cancelMouse();

} // namespace platform

// The window manager: windows, their tree of parents and children, their text
// and words, and the default window procedure. Including this header gives the
// whole interface a window program uses, drawing included.
#pragma once

#include "platform/user/class.h"
#include "platform/user/cursor.h"
#include "platform/gdi/gdi.h"
#include "platform/user/message.h"
#include "platform/user/window_defproc.h"
#include "platform/user/window_focus.h"
#include "platform/user/window_paint.h"
#include "platform/user/window_pos.h"

#include <cstddef>
#include <functional>

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_CHILDWINDOW = WS_CHILD;
inline constexpr DWORD WS_ICONIC = WS_MINIMIZE;
inline constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
inline constexpr DWORD WS_OVERLAPPEDWINDOW
    = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;

// A position or size that the system chooses; 0x8000 as a 16-bit int.
inline constexpr int CW_USEDEFAULT = -32768;

inline constexpr HWND HWND_DESKTOP = 0;

// GetWindow relations.
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

// Window word and long indexes; indexes from 0 up are the window's extra bytes.
inline constexpr int GWW_HINSTANCE = -6;
inline constexpr int GWW_HWNDPARENT = -8;
inline constexpr int GWW_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;

struct CREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    std::int16_t cy;
    std::int16_t cx;
    std::int16_t y;
    std::int16_t x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// `parent` is the parent of a WS_CHILD window and the owner of any other; for a
// child, `menu` is its id. The window procedure sees WM_GETMINMAXINFO (for a
// window with a thick frame or an overlapped one), WM_NCCREATE, WM_NCCALCSIZE,
// WM_CREATE, WM_SIZE and WM_MOVE (an overlapped window gets these two at its
// first ShowWindow), and the parent WM_PARENTNOTIFY; then WS_VISIBLE shows it.
// 0 when the class is not found, a child has no valid parent, WM_NCCREATE
// answers 0 or WM_CREATE answers -1.
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
    HMENU menu, HINSTANCE instance, void* createParam);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
    HWND parent, HMENU menu, HINSTANCE instance, void* createParam);
// Hides the window, destroys the windows it owns, sends WM_DESTROY to it and
// then to its children, and WM_NCDESTROY to the children (deepest first) and
// then to it. The desktop cannot be destroyed.
BOOL DestroyWindow(HWND window);

BOOL IsWindow(HWND window);
BOOL IsChild(HWND parent, HWND window);
// A child's parent, a popup's owner; 0 for other windows.
HWND GetParent(HWND window);
HWND SetParent(HWND window, HWND newParent);
HWND GetWindow(HWND window, UINT relation);
HWND GetTopWindow(HWND window);
HWND GetDesktopWindow();

// The first child (in Z order) with that id; only direct children count.
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND window);
LRESULT SendDlgItemMessage(HWND parent, int id, UINT message, WPARAM wParam, LPARAM lParam);
void SetDlgItemText(HWND parent, int id, LPCSTR text);
// Copies at most size - 1 characters and a NUL; returns the number copied. An
// empty string when there is no such item.
int GetDlgItemText(HWND parent, int id, LPSTR buffer, int size);

void SetWindowText(HWND window, LPCSTR text);
int GetWindowText(HWND window, LPSTR buffer, int size);
int GetWindowTextLength(HWND window);

WORD GetWindowWord(HWND window, int index);
WORD SetWindowWord(HWND window, int index, WORD value);
LONG GetWindowLong(HWND window, int index);
// GWL_STYLE takes the new style as it is, without messages, as the real call.
LONG SetWindowLong(HWND window, int index, LONG value);

namespace platform {

// Called after SetWindowText or SetDlgItemText gave a window a new text, so a
// front end can follow what a dialog shows (the progress of printing, say).
using WindowTextObserver = std::function<void(HWND window, LPCSTR text)>;
// Returns the observer installed before.
WindowTextObserver setWindowTextObserver(WindowTextObserver observer);

// The window procedure the window has now.
WNDPROC windowProc(HWND window);
// Subclassing: gives the window a new procedure and returns the old one, which
// the new one passes messages on to with CallWindowProc.
WNDPROC setWindowProc(HWND window, WNDPROC procedure);

} // namespace platform

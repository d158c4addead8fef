// Window classes. A program's class belongs to the instance that registered it
// and is found for windows created with that instance; a class with
// CS_GLOBALCLASS is found for any instance; the system's classes ("button",
// "edit", "static", the dialog class "#32770", the desktop "#32769") for all.
// Class names are compared without regard to case. A program's local class may
// take a system class's name and then stands in for it for that instance.
#pragma once

#include "platform/gdi/types.h"
#include "platform/user/message.h"

using ATOM = WORD;
using HICON = HANDLE;
using HCURSOR = HANDLE;
using HMENU = HANDLE;

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_KEYCVTWINDOW = 0x0004;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr UINT CS_PARENTDC = 0x0080;
inline constexpr UINT CS_NOCLOSE = 0x0200;
inline constexpr UINT CS_SAVEBITS = 0x0800;
inline constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
inline constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;

// GetClassWord and SetClassWord indexes.
inline constexpr int GCW_HBRBACKGROUND = -10;
inline constexpr int GCW_HCURSOR = -12;
inline constexpr int GCW_HICON = -14;
inline constexpr int GCW_HMODULE = -16;
inline constexpr int GCW_CBWNDEXTRA = -18;
inline constexpr int GCW_CBCLSEXTRA = -20;
inline constexpr int GCW_STYLE = -26;
inline constexpr int GCW_ATOM = -32;

// The system dialog class "#32770", by its atom.
inline const LPCSTR WC_DIALOG = MAKEINTRESOURCE(0x8002);

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// The class's atom; 0 when the class is there already (for that instance, or as
// a global class), or for a class without a name or a window procedure.
ATOM RegisterClass(const WNDCLASS* windowClass);
// FALSE while windows of the class exist, and for system classes.
BOOL UnregisterClass(LPCSTR name, HINSTANCE instance);
// Instance 0 finds only global and system classes. The names returned point
// into the class and stay valid while it is registered.
BOOL GetClassInfo(HINSTANCE instance, LPCSTR name, WNDCLASS* windowClass);
int GetClassName(HWND window, LPSTR buffer, int size);
WORD GetClassWord(HWND window, int index);
WORD SetClassWord(HWND window, int index, WORD value);
LONG GetClassLong(HWND window, int index);
LONG SetClassLong(HWND window, int index, LONG value);

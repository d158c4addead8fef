// The library module: its instance handle, its load and unload hooks and the
// signatures of everything it exports.
#pragma once

#include "host/zelminfo.h"
#include "platform/types.h"

// The library's own instance handle, set once when the library is loaded. Every
// lookup of the library's resources goes through it.
extern HINSTANCE moduleInstance;

extern "C" {

// Called by the system when the library is loaded; returns 1.
int LibMain(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine);
// Called by the system when the library is unloaded; returns 1.
int WEP(int exitType);

BYTE XNEW(LPCSTR path, WORD movieObject, DWORD unused, HWND* outWindow);
BYTE XDISPOSE(HWND window);
WORD XMESSAGE(HWND window, HostMessage* message);
LRESULT ALYZWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // extern "C"

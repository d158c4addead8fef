// The library's exports through which the host creates, drives and ends
// analysis instances, and the analysis window's procedure.
#pragma once

#include "host/zelminfo.h"
#include "platform/types.h"

extern "C" {

BYTE XNEW(LPCSTR path, WORD movieObject, DWORD unused, HWND* outWindow);
BYTE XDISPOSE(HWND window);
WORD XMESSAGE(HWND window, HostMessage* message);
LRESULT ALYZWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // extern "C"

#include "plugin/module.h"

BYTE XNEW(LPCSTR /*path*/, WORD /*movieObject*/, DWORD /*unused*/, HWND* /*outWindow*/)
{
    // FIXME: the analysis window is not built yet, so there is never a movie to show.
    return 2;
}

BYTE XDISPOSE(HWND /*window*/)
{
    // FIXME: the analysis window is not built yet, so there is nothing to dispose of.
    return 0;
}

WORD XMESSAGE(HWND /*window*/, HostMessage* /*message*/)
{
    // FIXME: the analysis window is not built yet, so no message has anything to act on.
    return 0;
}

LRESULT ALYZWNDPROC(HWND /*window*/, UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    // FIXME: the analysis window is not built yet, so its window procedure does nothing.
    return 0;
}

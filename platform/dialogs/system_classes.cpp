// The classes the system itself registers, as the real USER did when it
// started: the controls, the dialog class and the desktop.
#include "platform/controls/button.h"
#include "platform/user/class_internal.h"
#include "platform/user/cursor.h"
#include "platform/dialogs/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/gdi/gdi.h"
#include "platform/controls/static_control.h"
#include "platform/user/window.h"

namespace {

// The desktop class is registered without a background brush, so this procedure paints the
// background itself and leaves other messages to DefWindowProc. For WM_ERASEBKGND, wParam carries
// the device context.
LRESULT desktopWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) {
        RECT box {};
        GetClipBox(wParam, &box);
        // The brush belongs to the display, so it is used here without being deleted.
        FillRect(wParam, &box, platform::sysColorBrush(COLOR_BACKGROUND));
        // A nonzero result tells the sender that the background has been erased.
        return 1;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// The class name is stored as a bare pointer, so it must outlive the returned structure; the
// callers pass string literals. Fields not set here stay zero.
WNDCLASS systemClass(const char* name, UINT style, WNDPROC proc, int extraBytes, LPCSTR cursor, HBRUSH background)
{
    WNDCLASS wc {};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extraBytes;
    wc.hCursor = LoadCursor(0, cursor);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return wc;
}

} // namespace

namespace platform::detail {

void registerSystemClasses()
{
    registerSystemClass(systemClass("Button", CS_PARENTDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, buttonWindowProc,
        kButtonExtraBytes, IDC_ARROW, 0));
    registerSystemClass(systemClass("Edit", CS_PARENTDC | CS_DBLCLKS, editWindowProc, 0, IDC_IBEAM, 0));
    registerSystemClass(
        systemClass("Static", CS_PARENTDC | CS_DBLCLKS, staticWindowProc, kStaticExtraBytes, IDC_ARROW, 0));
    registerSystemClass(systemClass("ListBox", CS_PARENTDC | CS_DBLCLKS, listBoxWindowProc, 0, IDC_ARROW, 0));
    // DefDlgProc keeps its own state in the window's extra bytes, so the dialog class must reserve
    // DLGWINDOWEXTRA of them.
    registerSystemClass(systemClass("#32770", CS_SAVEBITS | CS_DBLCLKS, DefDlgProc, DLGWINDOWEXTRA, IDC_ARROW, 0));
    registerSystemClass(systemClass("#32769", CS_DBLCLKS, desktopWindowProc, 0, IDC_ARROW, 0));
}

} // namespace platform::detail

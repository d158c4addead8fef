// The analysis window: its procedure, its layout and printing its text.

#include "plugin/window/analysis_window.h"

#include "platform/controls/edit.h"
#include "platform/user/window.h"
#include "plugin/module/resource_ids.h"
#include "plugin/module/string_ids.h"
#include "plugin/window/entry_points.h"
#include "plugin/window/graph_dialog.h"

extern "C" LRESULT ALYZWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (HostPreDispatch(window, message, wParam, lParam, &result))
        return result;

    switch (message) {
    case WM_SIZE:
        // During CreateWindow the window has no record yet; XNEW lays it out
        // itself once it has.
        if (!IsIconic(window) && HostGetWindowRecord(window)) {
            InvalidateRect(window, nullptr, TRUE);
            LayoutAnalysisWindow(window);
        }
        break;
    case WM_PAINT: {
        RECT text;
        HostGetItemRect(window, IDC_ANALYSIS_TEXT, &text);
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // The separator between the text and the button row.
        MoveTo(dc, text.left, text.bottom);
        LineTo(dc, text.right, text.bottom);
        EndPaint(window, &paint);
        break;
    }
    case WM_CLOSE:
        HostCloseWindow(window);
        return 0;
    case WM_MOUSEACTIVATE:
        HostActivateWindow(window);
        return 0;
    case WM_COMMAND:
        // The notification code is not looked at: any command 50 opens the
        // graph, which is modal, so this returns when it has closed.
        if (wParam == IDC_DATA_RATE_BUTTON) {
            if (Handle record = HostGetWindowRecord(window))
                OpenGraphDialog(reinterpret_cast<WindowRecord*>(*record)->pluginData);
        }
        break;
    case WM_PALETTECHANGED:
        InvalidateRect(window, nullptr, TRUE);
        break;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void LayoutAnalysisWindow(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    RECT button;
    HostGetItemRect(window, IDC_DATA_RATE_BUTTON, &button);
    int buttonHeight = button.bottom - button.top;
    // The text control reaches one pixel past the client area on the right, and
    // the button row starts on the row below the text control's last one.
    HostSizeWindow(GetDlgItem(window, IDC_ANALYSIS_TEXT), static_cast<std::int16_t>(client.right + 1),
                   static_cast<std::int16_t>(client.bottom - buttonHeight + 1));
    SetWindowPos(GetDlgItem(window, IDC_DATA_RATE_BUTTON), 0, 0, (client.bottom - client.top) - buttonHeight + 1, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

void PrintAnalysisText(HWND window)
{
    char title[128];
    GetWindowText(window, title, sizeof title);
    HostPrintText(GetDlgItem(window, IDC_ANALYSIS_TEXT), title);
}

namespace {

// The edit control holds at most this much; a longer report is cut just below
// it and closed with a line end.
inline constexpr std::int32_t kMaxControlText = 32767;
inline constexpr std::int32_t kCutReportLength = 32760;

} // namespace

void ShowReport(HWND window, TextHandle* text)
{
    if (text->length > kMaxControlText) {
        text->length = kCutReportLength;
        HostSetHandleSize(text->handle, kCutReportLength);
        AppendIndexedString(text, IDS_LINE_END);
    }
    // An empty text has no terminator in its block; hand over an empty string.
    const char* report = text->length > 0 ? *text->handle : "";
    SendDlgItemMessage(window, IDC_ANALYSIS_TEXT, EM_SETSEL, 0, MAKELONG(0, kMaxControlText));
    SendDlgItemMessage(window, IDC_ANALYSIS_TEXT, EM_REPLACESEL, 0, platform::pointerToLParam(report));
}

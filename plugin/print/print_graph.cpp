/*
 * Runs one print job from the printer dialog to the last band. PrintGraph maps the printer's
 * device context to points, has the graph's rectangle fitted on the page, puts up the progress
 * dialog and starts the document; PrintGraphBands then fetches the bands and PrintGraphBand draws
 * the graph clipped to each. Cancel travels through shared state: the abort procedure pumps
 * messages, the dialog procedure sets printAborted, and the abort procedure then returns 0 to stop
 * the job. The dialog must exist before the abort procedure is installed, because the pump hands
 * it the messages.
 */
#include "plugin/print/print_graph.h"

#include "plugin/graph/rate_graph.h"
#include "platform/dialogs/dialog.h"
#include "platform/gdi/gdi.h"
#include "platform/user/message.h"
#include "platform/dialogs/print_dialog.h"
#include "platform/print/printer.h"
#include "platform/user/window.h"
#include "platform/user/window_focus.h"
#include "platform/user/window_pos.h"
#include "platform/kernel/wsprintf.h"
#include "plugin/module/module.h"
#include "plugin/module/resource_ids.h"

HWND printingDialog = 0;
std::int16_t printAborted = 0;

namespace {

constexpr DWORD kPrintFlags
    = PD_NOSELECTION | PD_NOPAGENUMS | PD_RETURNDC | PD_DISABLEPRINTTOFILE | PD_HIDEPRINTTOFILE;
constexpr int kPointsPerInch = 72;
constexpr std::int16_t kMaxMargin = 1000;
constexpr std::int16_t kMarginStep = 10;
constexpr std::int16_t kDocInfoSize = 10;
constexpr int kTitleSize = 128;
constexpr int kProgressSize = 20;
constexpr std::int16_t kTitleFont = 1;
constexpr int kTitleLines = 3;

// One logical unit is a point, whatever the printer's resolution.
void SetPointMapping(HDC dc)
{
    SetMapMode(dc, MM_ISOTROPIC);
    // In isotropic mode the window extent has to be set before the viewport extent, which Windows
    // adjusts to keep both axes at one scale. At 300 dpi, 72 units cover 300 pixels.
    SetWindowExt(dc, kPointsPerInch, kPointsPerInch);
    SetViewportExt(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
}

// The height of a line of the printed title, in the host's alternate font.
int TitleHeight(HDC dc)
{
    HGDIOBJ previous = SelectObject(dc, HostGetFont(kTitleFont));
    SIZE size {};
    GetTextExtentPoint(dc, "Data", 4, &size);
    if (previous)
        SelectObject(dc, previous);
    return size.cy;
}

} // namespace

void PrintGraph(HWND dialog, Handle record)
{
    HostGlobalRecord* globals = HostGlobals();
    PRINTDLG print {};
    print.lStructSize = kPrintDlgSize16;
    print.hwndOwner = dialog;
    print.hDevMode = globals->printerDevMode;
    print.hDevNames = globals->printerDevNames;
    print.Flags = kPrintFlags;

    if (PrintDlg(&print)) {
        HostSetCursor(HOST_CURSOR_BUSY);
        HDC dc = print.hDC;
        int pixelsX = GetDeviceCaps(dc, LOGPIXELSX);
        int pixelsY = GetDeviceCaps(dc, LOGPIXELSY);
        POINT page {};
        page.x = static_cast<std::int16_t>(GetDeviceCaps(dc, HORZRES));
        page.y = static_cast<std::int16_t>(GetDeviceCaps(dc, VERTRES));
        SetMapMode(dc, MM_ISOTROPIC);

        RECT client {};
        GetClientRect(dialog, &client);
        std::int32_t clientWidth = client.right - client.left;
        std::int32_t clientHeight = client.bottom;

        SetWindowOrg(dc, 0, 0);
        SetViewportOrg(dc, 0, 0);
        SetWindowExt(dc, kPointsPerInch, kPointsPerInch);
        SetViewportExt(dc, pixelsX, pixelsY);
        // Needs the mapping and origins set above: 2400 pixels at 300 dpi become 576 points.
        DPtoLP(dc, &page, 1);
        auto pageWidth = static_cast<std::int16_t>(page.x);
        auto pageHeight = static_cast<std::int16_t>(page.y);

        RECT pageFit {};
        FitGraphOnPage(pageWidth, pageHeight, clientWidth, clientHeight, &pageFit);

        // Modeless, so this function goes on printing while the dialog shows.
        printingDialog = CreateDialog(moduleInstance, MAKEINTRESOURCE(IDD_PRINTING), dialog, PrintingDialogProc);
        SetSysModalWindow(printingDialog);
        SendMessage(printingDialog, MSG_PRINT_PROGRESS, 0, 0);
        HostDialogReady(printingDialog);
        // Clears what a cancelled earlier job left, or the abort procedure would stop this one at
        // once.
        printAborted = 0;

        if (SetAbortProc(dc, PrintAbortProc) >= 0) {
            char title[kTitleSize] = {};
            GetWindowText(dialog, title, kTitleSize);
            DOCINFO info { kDocInfoSize, title, nullptr };
            if (StartDoc(dc, &info) >= 0) {
                PrintGraphBands(dc, &pageFit, record);
                if (printAborted == 0)
                    EndDoc(dc);
            }
        }
        DestroyWindow(printingDialog);
        DeleteDC(dc);
    }
    // The print dialog may have changed or replaced the set-up, also when
    // it was cancelled.
    globals = HostGlobals();
    // Handed back to the host's record, so that the next print dialog opens with this set-up.
    globals->printerDevMode = print.hDevMode;
    globals->printerDevNames = print.hDevNames;
}

// On a page of 576 by 720 points, a client area of 400 by 600 gives a height of 864 at full width.
// The width shrinks by 10 a pass until 476 gives 714, which fits, and the rectangle is then moved
// by (50, 3) to centre it.
void FitGraphOnPage(std::int16_t pageWidth, std::int16_t pageHeight, std::int32_t clientWidth,
                    std::int32_t clientHeight, RECT* pageFit)
{
    // As wide as the page allows, narrowing in steps until the height fits.
    std::int16_t margin = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    do {
        width = static_cast<std::int16_t>(pageWidth - margin);
        // Raised after the width is taken, so the first pass tries the full page width.
        margin = static_cast<std::int16_t>(margin + kMarginStep);
        std::int32_t product = clientHeight * width;
        // A client area of no width gives height 0, which ends the loop on its first pass instead
        // of dividing by zero.
        height = static_cast<std::int16_t>(clientWidth != 0 ? product / clientWidth : 0);
    } while (height > pageHeight && margin < kMaxMargin);
    SetRect(pageFit, 0, 0, width, height);
    OffsetRect(pageFit, (pageWidth - width) / 2, (pageHeight - height) / 2);
}

std::int32_t PrintGraphBands(HDC dc, const RECT* pageFit, Handle record)
{
    if (!EscapeSupported(dc, NEXTBAND))
        return 1;
    bool hasBandInfo = EscapeSupported(dc, BANDINFO) != 0;
    BANDINFOSTRUCT bandInfo {};
    // These starting values stand when the driver has no BANDINFO escape, so every band is then
    // drawn.
    bandInfo.fGraphics = TRUE;
    bandInfo.fText = TRUE;
    bandInfo.rcGraphics = *pageFit;

    std::int32_t flags = 0;
    RECT band {};
    // An empty rectangle marks the end of the page; a result of zero or less is an error or an
    // abort, and sets bit 0 after the loop.
    int result = Escape(dc, NEXTBAND, 0, nullptr, &band);
    while (result > 0 && !IsRectEmpty(&band)) {
        // Set anew for each band, so the drawing doesn't depend on what NEXTBAND leaves in the
        // device context.
        SetPointMapping(dc);
        if (hasBandInfo
            && Escape(dc, BANDINFO, sizeof(BANDINFOSTRUCT), reinterpret_cast<LPCSTR>(&bandInfo), &bandInfo) == 0)
            flags |= 1;
        flags |= PrintGraphBand(dc, pageFit, &band, bandInfo.fText, bandInfo.fGraphics, record);
        result = Escape(dc, NEXTBAND, 0, nullptr, &band);
    }
    if (result <= 0)
        flags |= 1;
    return flags;
}

std::int32_t PrintGraphBand(HDC dc, const RECT* pageFit, const RECT* band, BOOL /*text*/, BOOL graphics, Handle record)
{
    if (!graphics)
        return 0;
    // The band comes in device pixels; in points it is taken outward, so that
    // no row between two bands is left out when the conversion rounds. The
    // printer clips to the band itself.
    POINT corners[2] = { { band->left, band->top }, { band->right, band->bottom } };
    DPtoLP(dc, corners, 2);
    // Converting back shows which way the rounding went. At 300 dpi a band top at row 1003 is
    // 240.72 points, rounded to 241, which is row 1004; it is lowered to 240 so that row 1003
    // stays covered. The bottom edge is treated the same way, downward.
    POINT back[2] = { corners[0], corners[1] };
    LPtoDP(dc, back, 2);
    if (back[0].y > band->top)
        --corners[0].y;
    if (back[1].y < band->bottom)
        ++corners[1].y;
    RECT bandPoints {};
    SetRect(&bandPoints, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    // The renderer puts the title above its rectangle, three title heights
    // above the plot; a band that holds only the title is drawn as well.
    RECT reach = *pageFit;
    reach.top = static_cast<std::int16_t>(reach.top - kTitleLines * TitleHeight(dc));
    RECT drawn {};
    if (!IntersectRect(&drawn, &reach, &bandPoints))
        return 0;

    // The whole graph is laid out on the page and only this band of it drawn;
    // the band, not its meeting with the page-fit rectangle, is the clip, so
    // the title above the rectangle is printed too.
    int saved = SaveDC(dc);
    // Takes logical units, hence the band in points. Clip rectangles intersect with the one in
    // force, so without the restore below the next band would be clipped to this one as well.
    IntersectClipRect(dc, bandPoints.left, bandPoints.top, bandPoints.right, bandPoints.bottom);
    DrawRateGraph(dc, record, pageFit);
    if (saved > 0)
        RestoreDC(dc, saved);

    RECT r {};
    if (IntersectRect(&r, pageFit, &bandPoints)) {
        // Both bottoms are measured from the top of the page, and the intersection can't reach
        // below the rectangle, so the result is at most 100. With the rectangle ending at 717, a
        // band ending at 360 reports 50.
        int percent = MulDiv(r.bottom, 100, pageFit->bottom);
        SendMessage(printingDialog, MSG_PRINT_PROGRESS, static_cast<WPARAM>(percent), 0);
    }
    return 0;
}

std::int16_t EscapeSupported(HDC dc, std::int16_t escape)
{
    // QUERYESCSUPPORT takes the number of the escape asked about as its input data, so the size
    // passed is that of the 16-bit parameter.
    return static_cast<std::int16_t>(Escape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), nullptr));
}

BOOL PrintingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG:
        SetFocus(dialog);
        HostDialogReady(dialog);
        return TRUE;
    case WM_COMMAND:
        // Any command counts as Cancel, whichever control sent it. Only the flag is set here;
        // PrintGraph destroys the dialog once the bands have ended.
        printAborted = 1;
        return TRUE;
    case MSG_PRINT_PROGRESS: {
        char format[kProgressSize] = {};
        char text[kProgressSize] = {};
        // The wording is a pattern held in a control of the dialog itself, so it can change with
        // the resource.
        GetDlgItemText(dialog, IDC_PROGRESS_FORMAT, format, kProgressSize);
        wsprintf(text, format, static_cast<std::int16_t>(wParam));
        SetDlgItemText(dialog, IDC_PROGRESS, text);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL PrintAbortProc(HDC /*dc*/, int code)
{
    if (code != 0)
        printAborted = static_cast<std::int16_t>(printAborted | 1);
    if (printAborted == 0) {
        MSG message {};
        // The modeless dialog has no message loop of its own, so without this one a click on
        // Cancel would not be handled during printing. The flag is tested before each message, so
        // the loop ends as soon as Cancel was dispatched.
        while (printAborted == 0 && PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessage(printingDialog, &message)) {
                TranslateMessage(&message);
                DispatchMessage(&message);
            }
        }
    }
    return printAborted == 0 ? 1 : 0;
}

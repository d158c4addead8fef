// The host's printing of a text control's contents: the user picks the printer
// in the print dialog, and the text goes onto as many pages as it needs, in a
// fixed-pitch font, under its title, the lines as the text control breaks them
// (CR LF), long lines folded at the right margin. It is drawn on the printer's
// device context a whole page at a time.

#include "host/application.h"
#include "host/internal.h"
#include "host/zelminfo.h"

#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/print_dialog.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/code_page.h"
#include "platform/print/printer.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kMarginPoints = 54; // three quarters of an inch from the paper's edge
constexpr int kFontPoints = 9;
constexpr double kLinePoints = 11.5;
constexpr int kTitleRows = 2;
constexpr std::size_t kMinColumns = 10;
// An em this many device pixels high puts the font's characters on its own
// design grid, so that their advance, which the device rounds to whole pixels,
// is exact there.
constexpr int kMeasuringEmPixels = 2048;
constexpr std::int16_t kDocInfoSize = 10;

// The text's lines as the text control shows them: CR LF ends a line; any other
// control character, a tab too, is shown as a space, since text on a printer
// has no tab stops and the font no glyph for them.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            lines.emplace_back();
        } else if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Every line cut into pieces of at most `columns` characters; a character of
// several bytes is never cut.
std::vector<std::string> foldedLines(const std::vector<std::string>& lines, std::size_t columns)
{
    std::vector<std::string> folded;
    for (const std::string& line : lines) {
        std::vector<platform::TextCharacter> characters = platform::decodeText(line);
        std::size_t start = 0;
        do {
            std::size_t end = start + columns < characters.size() ? characters[start + columns].byte : line.size();
            std::size_t from = start < characters.size() ? characters[start].byte : line.size();
            folded.push_back(line.substr(from, end - from));
            start += columns;
        } while (start < characters.size());
    }
    return folded;
}

HFONT fixedFont(int emPixels)
{
    return CreateFont(-emPixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier");
}

// The width of one character of the fixed-pitch font at kFontPoints, in points,
// as the font itself has it rather than as a printer's pixels round it: the
// fold then falls at the same column at every resolution.
double cellPoints(HDC dc)
{
    HFONT measuring = fixedFont(kMeasuringEmPixels);
    HGDIOBJ previous = SelectObject(dc, measuring);
    SIZE size {};
    GetTextExtentPoint(dc, "M", 1, &size);
    SelectObject(dc, previous);
    DeleteObject(measuring);
    return size.cx > 0 ? size.cx * static_cast<double>(kFontPoints) / kMeasuringEmPixels : kFontPoints * 0.6;
}

struct PageLayout {
    double pixelsPerPointX = 1;
    double pixelsPerPointY = 1;
    double textLeft = 0; // points from the printable area's corner
    double textTop = 0;
    std::size_t columns = kMinColumns;
    std::size_t rows = 1; // of text, below the title
};

// The page as the printer gives it: its printable area starts at the paper's
// hardware margin, and the text keeps kMarginPoints from the paper's edges.
PageLayout layOutPage(HDC dc)
{
    PageLayout page;
    int dotsX = GetDeviceCaps(dc, LOGPIXELSX);
    int dotsY = GetDeviceCaps(dc, LOGPIXELSY);
    if (dotsX > 0)
        page.pixelsPerPointX = dotsX / kPointsPerInch;
    if (dotsY > 0)
        page.pixelsPerPointY = dotsY / kPointsPerInch;
    double inset = kMarginPoints - platform::kPrinterMarginPoints;
    page.textLeft = inset;
    page.textTop = inset;
    double width = GetDeviceCaps(dc, HORZRES) / page.pixelsPerPointX - 2 * inset;
    double height = GetDeviceCaps(dc, VERTRES) / page.pixelsPerPointY - 2 * inset;
    double columns = width / cellPoints(dc);
    page.columns = columns > kMinColumns ? static_cast<std::size_t>(columns) : kMinColumns;
    double rows = std::floor(height / kLinePoints) - kTitleRows;
    page.rows = rows > 1 ? static_cast<std::size_t>(rows) : 1;
    return page;
}

void drawLine(HDC dc, const PageLayout& page, double baselinePoints, const std::string& text)
{
    TextOut(dc, static_cast<int>(std::lround(page.textLeft * page.pixelsPerPointX)),
            static_cast<int>(std::lround(baselinePoints * page.pixelsPerPointY)), text.data(),
            static_cast<int>(text.size()));
}

// Every page of the document, from StartDoc to EndDoc; false when the printer
// failed at any step.
bool printPages(HDC dc, const std::string& title, const std::string& text)
{
    PageLayout page = layOutPage(dc);
    std::vector<std::string> folded = foldedLines(linesOf(text), page.columns);
    std::size_t pages = (folded.size() + page.rows - 1) / page.rows;

    DOCINFO info { kDocInfoSize, title.c_str(), nullptr };
    if (StartDoc(dc, &info) <= 0)
        return false;
    HFONT font = fixedFont(MulDiv(kFontPoints, GetDeviceCaps(dc, LOGPIXELSY), static_cast<int>(kPointsPerInch)));
    bool printed = true;
    for (std::size_t p = 0; p < pages && printed; ++p) {
        if (StartPage(dc) <= 0) {
            printed = false;
            break;
        }
        HGDIOBJ previous = SelectObject(dc, font);
        SetTextAlign(dc, TA_LEFT | TA_BASELINE);
        std::string header = title;
        if (pages > 1)
            header += "  (" + std::to_string(p + 1) + "/" + std::to_string(pages) + ")";
        drawLine(dc, page, page.textTop, header);
        for (std::size_t r = 0; r < page.rows && p * page.rows + r < folded.size(); ++r)
            drawLine(dc, page, page.textTop + static_cast<double>(r + kTitleRows) * kLinePoints,
                     folded[p * page.rows + r]);
        SelectObject(dc, previous);
        printed = EndPage(dc) > 0;
    }
    DeleteObject(font);
    if (!printed) {
        AbortDoc(dc);
        return false;
    }
    return EndDoc(dc) > 0;
}

} // namespace

namespace host::detail {

void printTextDocument(const std::string& title, const std::string& text)
{
    HostGlobalRecord* globals = HostGlobals();
    PRINTDLG dialog {};
    dialog.lStructSize = kPrintDlgSize16;
    dialog.hwndOwner = globals->frameWindow;
    dialog.hDevMode = globals->printerDevMode;
    dialog.hDevNames = globals->printerDevNames;
    dialog.Flags = PD_NOSELECTION | PD_NOPAGENUMS | PD_RETURNDC;
    BOOL chosen = PrintDlg(&dialog);
    // The set-up stays the host's whatever the answer.
    globals->printerDevMode = dialog.hDevMode;
    globals->printerDevNames = dialog.hDevNames;
    platform::PrinterSetup setup = platform::printerSetupFromHandles(dialog.hDevMode, dialog.hDevNames);
    // Cancel is no failure; a printer chosen that gives no device context is.
    bool failed = !chosen && CommDlgExtendedError() == PDERR_NODEFAULTPRN && !setup.outputPath.empty();
    if (chosen && !setup.outputPath.empty())
        failed = !printPages(dialog.hDC, title, text);
    if (dialog.hDC)
        DeleteDC(dialog.hDC);
    if (failed) {
        if (Responder* r = responder())
            r->alert("Error printing.", setup.outputPath);
    }
}

} // namespace host::detail

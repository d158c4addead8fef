// The host's printing of a text control's contents: the user picks the printer
// in the print dialog, and the text goes onto as many pages as it needs, in a
// fixed-pitch font, under its title, the lines as the text control breaks them
// (CR LF), long lines folded at the right margin.

#include "host/application.h"
#include "host/internal.h"
#include "host/zelminfo.h"

#include "platform/dialogs/print_dialog.h"
#include "platform/print/printer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kMarginPoints = 54; // three quarters of an inch
constexpr double kFontPoints = 9;
constexpr double kLinePoints = 11.5;
// The font by path, so that the page does not depend on the machine's font
// configuration.
constexpr const char* kMonoFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The page's font as a cairo face over FreeType. cairo may keep a face in its
// caches after the last document is done with it, so the FreeType face is
// given back by cairo itself when the face goes, and the library lives as long
// as the process.
cairo_font_face_t* createMonoFace()
{
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, kMonoFontPath, 0, &face) != 0)
        return nullptr;
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    static cairo_user_data_key_t faceKey;
    if (cairo_font_face_set_user_data(cairoFace, &faceKey, face,
                                      [](void* owned) { FT_Done_Face(static_cast<FT_Face>(owned)); })
        != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairoFace);
        FT_Done_Face(face);
        return nullptr;
    }
    return cairoFace;
}

struct PageSize {
    double width;
    double height;
};

PageSize pageSizeOf(const platform::PrinterSetup& setup)
{
    PageSize size { 612, 792 };
    if (setup.paper == platform::PaperSize::A4)
        size = { 595.28, 841.89 };
    else if (setup.paper == platform::PaperSize::Legal)
        size = { 612, 1008 };
    if (setup.orientation == platform::PaperOrientation::Landscape)
        size = { size.height, size.width };
    return size;
}

// The text's lines as the text control shows them: CR LF ends a line; any other
// control character but a tab is shown as a space.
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
            lines.back() += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? ' ' : c;
        }
    }
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Latin-1 and Windows-1252 bytes become UTF-8 for cairo; valid UTF-8 is kept.
std::string toUtf8(const std::string& line)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        std::size_t n = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        bool valid = n != 0 && i + n <= line.size();
        for (std::size_t k = 1; valid && k < n; ++k)
            valid = (static_cast<unsigned char>(line[i + k]) & 0xC0) == 0x80;
        if (valid) {
            out.append(line, i, n);
            i += n - 1;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool writePdf(const std::string& path, const platform::PrinterSetup& setup, const std::string& title,
              const std::vector<std::string>& lines)
{
    PageSize page = pageSizeOf(setup);
    cairo_font_face_t* font = createMonoFace();
    if (!font)
        return false;
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), page.width, page.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, font);
    cairo_font_face_destroy(font); // the context holds it now
    cairo_set_font_size(cr, kFontPoints);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, "M", &extents);
    double charWidth = extents.x_advance > 0 ? extents.x_advance : kFontPoints * 0.6;
    auto columns = static_cast<std::size_t>((page.width - 2 * kMarginPoints) / charWidth);
    if (columns < 10)
        columns = 10;
    auto rows = static_cast<int>((page.height - 2 * kMarginPoints) / kLinePoints) - 2; // two for the title
    if (rows < 1)
        rows = 1;

    std::vector<std::string> folded;
    for (const std::string& line : lines) {
        std::string rest = line;
        do {
            folded.push_back(rest.substr(0, columns));
            rest = rest.size() > columns ? rest.substr(columns) : std::string();
        } while (!rest.empty());
    }
    int pages = static_cast<int>((folded.size() + static_cast<std::size_t>(rows) - 1) / static_cast<std::size_t>(rows));
    for (int p = 0; p < pages; ++p) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, kMarginPoints, kMarginPoints);
        std::string header = toUtf8(title);
        if (pages > 1)
            header += "  (" + std::to_string(p + 1) + "/" + std::to_string(pages) + ")";
        cairo_show_text(cr, header.c_str());
        for (int r = 0; r < rows; ++r) {
            std::size_t index = static_cast<std::size_t>(p) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(r);
            if (index >= folded.size())
                break;
            cairo_move_to(cr, kMarginPoints, kMarginPoints + (r + 2) * kLinePoints);
            cairo_show_text(cr, toUtf8(folded[index]).c_str());
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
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
    dialog.Flags = PD_NOSELECTION | PD_NOPAGENUMS;
    BOOL chosen = PrintDlg(&dialog);
    // The set-up stays the host's whatever the answer.
    globals->printerDevMode = dialog.hDevMode;
    globals->printerDevNames = dialog.hDevNames;
    if (!chosen)
        return;
    platform::PrinterSetup setup = platform::printerSetupFromHandles(dialog.hDevMode, dialog.hDevNames);
    if (setup.outputPath.empty())
        return;
    // Written beside the target and moved into place when complete, so a job
    // that fails leaves no half document under the chosen name.
    std::string partial = setup.outputPath + ".part";
    bool written = writePdf(partial, setup, title, linesOf(text));
    if (!written || std::rename(partial.c_str(), setup.outputPath.c_str()) != 0) {
        std::remove(partial.c_str());
        if (Responder* r = responder())
            r->alert("Error printing.", setup.outputPath);
    }
}

} // namespace host::detail

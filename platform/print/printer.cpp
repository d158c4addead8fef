/*
 * Turns drawing on a printer device context into a PDF file, or into a recording with no file. A
 * printer setup is packed into and read from two global memory blocks, and createPrinterDC makes a
 * context from it with a PrinterJob attached, which the spooler calls look up by handle. A
 * document runs from StartDoc to EndDoc, and its pages are either drawn in bands through Escape
 * with NEXTBAND or whole between StartPage and EndPage. The PDF bytes gather in the job's memory
 * and reach the output path in EndDoc, so an abandoned document writes nothing there.
 */
#include "platform/print/printer.h"

#include <sys/stat.h>

#include "platform/gdi/internal.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/code_page.h"
#include "platform/kernel/global_memory.h"
#include "platform/gdi/recording.h"
#include "platform/kernel/atomic_file.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kDriverName = "PDF";
constexpr UINT kDevModeSpecVersion = 0x030A;
constexpr UINT kDriverExtraBytes = 2; // the band count, after the DEVMODE

struct PaperPoints {
    double width;
    double height;
};

// The full sheet in points (1/72 inch), margins included. Letter is the fallback for a paper that
// is neither A4 nor Legal.
PaperPoints paperPoints(const PrinterSetup& setup)
{
    PaperPoints p { 612.0, 792.0 };
    if (setup.paper == PaperSize::A4)
        p = { 595.276, 841.89 };
    else if (setup.paper == PaperSize::Legal)
        p = { 612.0, 1008.0 };
    // The sizes above are upright, so landscape just swaps them: A4 becomes 841.89 wide and
    // 595.276 high.
    if (setup.orientation == PaperOrientation::Landscape)
        std::swap(p.width, p.height);
    return p;
}

// Describes the printable area, not the sheet: the margin comes off both sides before points
// become pixels. At 300 dots per inch, 72 printable points give 300 pixels; a fraction of a pixel
// is cut off.
DeviceDescription printerDevice(const PrinterSetup& setup)
{
    PaperPoints paper = paperPoints(setup);
    DeviceDescription device;
    device.technology = DT_RASPRINTER;
    device.width = static_cast<int>((paper.width - 2.0 * kPrinterMarginPoints) * setup.dotsPerInch / 72.0);
    device.height = static_cast<int>((paper.height - 2.0 * kPrinterMarginPoints) * setup.dotsPerInch / 72.0);
    device.pixelsPerInchX = setup.dotsPerInch;
    device.pixelsPerInchY = setup.dotsPerInch;
    device.bitsPerPixel = 1;
    device.banding = true;
    return device;
}

} // namespace

namespace detail {

// A job moves from None to Started and then to Ended or Abandoned, and never back, so a context
// prints one document at most.
enum class DocState { None, Started, Ended, Abandoned };

// A printer context's own record, kept by the context and gone with it.
struct PrinterJob {
    HDC dc = 0;
    PrinterSetup setup;
    DeviceDescription device;
    PrinterOutput output = PrinterOutput::Pdf;
    cairo_surface_t* surface = nullptr; // PDF only; the context holds it
    std::string document; // the PDF as cairo writes it
    ABORTPROC abortProc = nullptr;
    DocState state = DocState::None;
    // Also the number of bands already handed out on this page, so a value above 0 means a banded
    // page is open.
    int nextBand = 0; // within the page; 0: no page begun
    bool wholePage = false; // between StartPage and EndPage
    // Runs on across pages; endPage does not reset it.
    int bandsDelivered = 0;
};

} // namespace detail

namespace {

using detail::PrinterJob;

// Null both for an unknown handle and for a context that is not a printer's, so callers refuse the
// two alike.
PrinterJob* findJob(HDC handle)
{
    detail::DeviceContext* dc = detail::findDc(handle);
    return dc ? dc->printerJob.get() : nullptr;
}

// cairo calls this whenever it has PDF bytes ready. The closure is the job itself, so the job must
// stay at one address for as long as the surface can still write.
cairo_status_t appendToDocument(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<PrinterJob*>(closure)->document.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Limits drawing to one band. The intersection keeps the band within the surface's bounds.
void setBandClip(HDC handle, const DeviceRect& band)
{
    if (detail::DeviceContext* dc = detail::findDc(handle))
        dc->visible = band.intersect(dc->backend->bounds());
}

// Closes a page of either kind. The band clip has to be lifted here, or a following page drawn
// whole would show only inside the last band.
void endPage(PrinterJob& job)
{
    if (job.surface)
        cairo_surface_show_page(job.surface);
    job.nextBand = 0;
    job.wholePage = false;
    if (detail::DeviceContext* dc = detail::findDc(job.dc))
        dc->visible = dc->backend->bounds();
}

// One record for the whole process: each PDF document that reaches writeDocument replaces the one
// before, while recordings leave it as it was.
std::optional<DocumentOutcome>& lastOutcome()
{
    static std::optional<DocumentOutcome> outcome;
    return outcome;
}

// The document goes to its file through AtomicFile: an old file of that name
// stands until the whole document is on the disk.
bool writeDocument(PrinterJob& job)
{
    if (!job.surface)
        return true;
    // Finishing makes cairo send its remaining bytes to appendToDocument. Until then the document
    // is incomplete, so this comes before both the status check and the write.
    cairo_surface_finish(job.surface);
    DocumentOutcome outcome { job.setup.outputPath, 0 };
    AtomicFile file;
    // Any cairo failure is reported as ENOMEM, and the file is then not opened at all. Otherwise
    // the chain stops at the first file step that fails, and its error is kept.
    if (cairo_surface_status(job.surface) != CAIRO_STATUS_SUCCESS)
        outcome.error = ENOMEM;
    else if (!file.open(job.setup.outputPath) || !file.write(job.document.data(), job.document.size())
             || !file.commit())
        outcome.error = file.error();
    lastOutcome() = outcome;
    return outcome.error == 0;
}

// A NUL-terminated string at `offset` within the block, or nullopt.
std::optional<std::string> nameAt(const char* block, DWORD size, UINT offset)
{
    if (offset >= size)
        return std::nullopt;
    // The search stops at the block's end, so a name without a terminator is rejected instead of
    // being read past the block. An empty name is still a name.
    const void* end = std::memchr(block + offset, 0, size - offset);
    if (!end)
        return std::nullopt;
    return std::string(block + offset);
}

// Reuses the caller's block when it already has the right size, resizes it when not, and allocates
// a new one when there is none or its size is 0. The handle returned may differ from the one
// given, so callers must go on with the result.
HGLOBAL sizedBlock(HGLOBAL given, DWORD size)
{
    if (given && GlobalSize(given) > 0) {
        if (GlobalSize(given) == size)
            return given;
        return GlobalReAlloc(given, size, GHND);
    }
    return GlobalAlloc(GHND, size);
}

} // namespace

// The lower limit on bands matters as much as the upper: NEXTBAND divides by the band count.
bool printerSetupUsable(const PrinterSetup& setup)
{
    return setup.dotsPerInch >= kMinPrinterDotsPerInch && setup.dotsPerInch <= kMaxPrinterDotsPerInch
        && setup.bandCount >= 1 && setup.bandCount <= kMaxPrinterBands;
}

HGLOBAL writeDevMode(HGLOBAL given, const PrinterSetup& setup)
{
    HGLOBAL block = sizedBlock(given, sizeof(DEVMODE) + kDriverExtraBytes);
    auto* bytes = static_cast<char*>(block ? GlobalLock(block) : nullptr);
    if (!bytes)
        return 0;
    DEVMODE mode {};
    // A name too long for the field is cut and still terminated. The full name travels in the
    // DEVNAMES block.
    std::snprintf(mode.dmDeviceName, sizeof mode.dmDeviceName, "%s", setup.printerName.c_str());
    mode.dmSpecVersion = kDevModeSpecVersion;
    mode.dmSize = sizeof(DEVMODE);
    mode.dmDriverExtra = kDriverExtraBytes;
    // Names the fields a reader should heed. Scale and copies are filled in below but not flagged.
    mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION;
    mode.dmOrientation = setup.orientation == PaperOrientation::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode.dmPaperSize = setup.paper == PaperSize::A4 ? DMPAPER_A4
        : setup.paper == PaperSize::Legal         ? DMPAPER_LEGAL
                                                  : DMPAPER_LETTER;
    mode.dmScale = 100;
    mode.dmCopies = 1;
    mode.dmPrintQuality = static_cast<std::int16_t>(setup.dotsPerInch);
    mode.dmYResolution = static_cast<std::int16_t>(setup.dotsPerInch);
    std::memcpy(bytes, &mode, sizeof mode);
    // The band count has no DEVMODE field, so it follows the record as two bytes of driver data,
    // where printerSetupFromHandles looks for it.
    auto bands = static_cast<std::uint16_t>(setup.bandCount);
    std::memcpy(bytes + sizeof mode, &bands, sizeof bands);
    GlobalUnlock(block);
    return block;
}

HGLOBAL writeDevNames(HGLOBAL given, const PrinterSetup& setup)
{
    std::string driver = kDriverName;
    // The 3 counts the terminators of the three strings. Refusing a size above 0xFFFF keeps every
    // offset within 16 bits, and it happens before the given block is touched.
    DWORD size = static_cast<DWORD>(sizeof(DEVNAMES) + driver.size() + setup.printerName.size()
        + setup.outputPath.size() + 3);
    if (size > 0xFFFF)
        return 0;
    HGLOBAL block = sizedBlock(given, size);
    auto* bytes = static_cast<char*>(block ? GlobalLock(block) : nullptr);
    if (!bytes)
        return 0;
    DEVNAMES names {};
    names.wDriverOffset = static_cast<UINT>(sizeof(DEVNAMES));
    // Each offset skips the string before it and its terminator: "PDF" takes 4 bytes, so the
    // device name starts 4 bytes after the driver name.
    names.wDeviceOffset = static_cast<UINT>(names.wDriverOffset + driver.size() + 1);
    names.wOutputOffset = static_cast<UINT>(names.wDeviceOffset + setup.printerName.size() + 1);
    std::memcpy(bytes, &names, sizeof names);
    std::memcpy(bytes + names.wDriverOffset, driver.c_str(), driver.size() + 1);
    std::memcpy(bytes + names.wDeviceOffset, setup.printerName.c_str(), setup.printerName.size() + 1);
    std::memcpy(bytes + names.wOutputOffset, setup.outputPath.c_str(), setup.outputPath.size() + 1);
    GlobalUnlock(block);
    return block;
}

// Starts from the default setup and replaces only what the blocks validly supply, so a missing,
// short or unlockable block leaves its defaults standing. The driver name is not read.
PrinterSetup printerSetupFromHandles(HGLOBAL devMode, HGLOBAL devNames)
{
    PrinterSetup setup;
    DWORD modeSize = devMode ? GlobalSize(devMode) : 0;
    if (const auto* bytes = static_cast<const char*>(modeSize >= sizeof(DEVMODE) ? GlobalLock(devMode) : nullptr)) {
        DEVMODE mode;
        std::memcpy(&mode, bytes, sizeof mode);
        if (mode.dmFields & DM_ORIENTATION)
            setup.orientation
                = mode.dmOrientation == DMORIENT_LANDSCAPE ? PaperOrientation::Landscape : PaperOrientation::Portrait;
        if (mode.dmFields & DM_PAPERSIZE)
            setup.paper = mode.dmPaperSize == DMPAPER_A4 ? PaperSize::A4
                : mode.dmPaperSize == DMPAPER_LEGAL      ? PaperSize::Legal
                                                         : PaperSize::Letter;
        // A quality outside the range, such as the negative codes for draft or high, leaves the
        // default resolution.
        if ((mode.dmFields & DM_PRINTQUALITY) && mode.dmPrintQuality >= kMinPrinterDotsPerInch
            && mode.dmPrintQuality <= kMaxPrinterDotsPerInch)
            setup.dotsPerInch = mode.dmPrintQuality;
        // The record must claim the extra bytes and the block must really hold them. The
        // subtraction cannot wrap, since the size was found to be at least that of a DEVMODE.
        if (mode.dmDriverExtra >= kDriverExtraBytes && modeSize - kDriverExtraBytes >= sizeof(DEVMODE)) {
            std::uint16_t bands = 0;
            std::memcpy(&bands, bytes + sizeof mode, sizeof bands);
            if (bands >= 1 && bands <= kMaxPrinterBands)
                setup.bandCount = bands;
        }
        GlobalUnlock(devMode);
    }
    DWORD namesSize = devNames ? GlobalSize(devNames) : 0;
    if (const auto* bytes = static_cast<const char*>(namesSize >= sizeof(DEVNAMES) ? GlobalLock(devNames) : nullptr)) {
        DEVNAMES names;
        std::memcpy(&names, bytes, sizeof names);
        if (auto device = nameAt(bytes, namesSize, names.wDeviceOffset))
            setup.printerName = *device;
        if (auto output = nameAt(bytes, namesSize, names.wOutputOffset))
            setup.outputPath = *output;
        GlobalUnlock(devNames);
    }
    return setup;
}

HDC createPrinterDC(const PrinterSetup& setup, PrinterOutput output)
{
    if (!printerSetupUsable(setup))
        return 0;
    // Both outputs get the same description, so a program sees the same page size and resolution
    // whether it prints or is recorded.
    DeviceDescription device = printerDevice(setup);
    auto job = std::make_shared<PrinterJob>();
    HDC dc = 0;
    if (output == PrinterOutput::Recording) {
        dc = createRecordingDC(device);
    } else {
        PaperPoints paper = paperPoints(setup);
        cairo_surface_t* surface
            = cairo_pdf_surface_create_for_stream(appendToDocument, job.get(), paper.width, paper.height);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return 0;
        }
        // The printable area starts inside the paper's margins.
        cairo_surface_set_device_offset(surface, kPrinterMarginPoints, kPrinterMarginPoints);
        // The scale turns printer pixels into PDF points: at 300 dots per inch a pixel is 0.24
        // points.
        dc = createSurfaceDC(surface, device, 72.0 / setup.dotsPerInch);
        if (dc)
            job->surface = surface;
        // Gives up this function's own reference. The pointer in the job holds none, so it is good
        // only while the context keeps the surface.
        cairo_surface_destroy(surface);
    }
    detail::DeviceContext* context = detail::findDc(dc);
    if (!context)
        return 0;
    job->dc = dc;
    job->setup = setup;
    job->device = device;
    job->output = output;
    // Moving the shared pointer leaves the job where it is, so the address cairo was given stays
    // right.
    context->printerJob = std::move(job);
    return dc;
}

int printerBandsDelivered(HDC dc)
{
    PrinterJob* job = findJob(dc);
    return job ? job->bandsDelivered : -1;
}

std::size_t livePrinterJobCount()
{
    std::size_t count = 0;
    for (const auto& [handle, dc] : detail::gdiHeap().contexts)
        count += dc.printerJob ? 1 : 0;
    return count;
}

} // namespace platform

using platform::detail::DocState;
using platform::detail::PrinterJob;

int Escape(HDC dc, int escape, int inputSize, LPCSTR input, void* output)
{
    PrinterJob* job = platform::findJob(dc);
    if (!job)
        return 0;
    switch (escape) {
    case QUERYESCSUPPORT: {
        if (inputSize < 2 || !input)
            return 0;
        std::int16_t asked = 0;
        // The number asked about is 16 bits wide and is copied out, as the input may not be
        // aligned.
        std::memcpy(&asked, input, sizeof asked);
        return asked == QUERYESCSUPPORT || asked == NEXTBAND || asked == BANDINFO || asked == ABORTDOC;
    }
    // Each call hands out the next band. After the last one, a further call ends the page and
    // returns an empty rectangle, and the call after that starts a new page. With 4 bands, the
    // fifth call gives the empty one.
    case NEXTBAND: {
        if (!output || job->state != DocState::Started || job->wholePage)
            return SP_ERROR;
        // Between bands the spooler lets the program look at its messages
        // and ask whether to go on.
        if (job->nextBand > 0 && job->abortProc && !job->abortProc(dc, 0)) {
            job->state = DocState::Abandoned;
            return SP_APPABORT;
        }
        RECT band {};
        if (job->nextBand < job->setup.bandCount) {
            int height = job->device.height;
            // Multiplying before dividing makes neighbouring bands share an edge and the last end
            // exactly at the bottom: 1000 rows in 3 bands give 0-333, 333-666 and 666-1000.
            int top = job->nextBand * height / job->setup.bandCount;
            int bottom = (job->nextBand + 1) * height / job->setup.bandCount;
            band = platform::makeRect(0, top, job->device.width, bottom);
            platform::setBandClip(dc, { 0, top, job->device.width, bottom });
            ++job->nextBand;
            ++job->bandsDelivered;
        } else {
            platform::endPage(*job);
        }
        std::memcpy(output, &band, sizeof band);
        return 1;
    }
    case BANDINFO: {
        // The input may be left out, but one that is given must be large enough. Its contents are
        // not used.
        if (inputSize < static_cast<int>(sizeof(BANDINFOSTRUCT)) && input)
            return 0;
        if (output) {
            BANDINFOSTRUCT info {};
            info.fGraphics = TRUE;
            info.fText = TRUE;
            // The whole printable area, whichever band is current.
            info.rcGraphics = platform::makeRect(0, 0, job->device.width, job->device.height);
            std::memcpy(output, &info, sizeof info);
        }
        return 1;
    }
    case ABORTDOC:
        return AbortDoc(dc);
    default:
        return 0;
    }
}

int SetAbortProc(HDC dc, ABORTPROC procedure)
{
    PrinterJob* job = platform::findJob(dc);
    if (!job)
        return SP_ERROR;
    job->abortProc = procedure;
    return 1;
}

int StartDoc(HDC dc, const DOCINFO* info)
{
    PrinterJob* job = platform::findJob(dc);
    if (!job || !info || job->state != DocState::None)
        return SP_ERROR;
    // Refused at the start, before the program draws pages that would have no file to go to.
    if (job->output == platform::PrinterOutput::Pdf && job->setup.outputPath.empty())
        return SP_ERROR;
    // The name is in the system's code page; the document's metadata is UTF-8,
    // and cairo fails the whole document on a title that is not.
    if (job->surface && info->lpszDocName)
        cairo_pdf_surface_set_metadata(job->surface, CAIRO_PDF_METADATA_TITLE,
                                       platform::textAsUtf8(std::string_view(info->lpszDocName)).c_str());
    job->state = DocState::Started;
    return 1;
}

int EndDoc(HDC dc)
{
    PrinterJob* job = platform::findJob(dc);
    if (!job || job->state != DocState::Started)
        return SP_ERROR;
    // Closes a page left open. After the empty band that ends a banded page, nextBand is 0 again,
    // so no blank page is added.
    if (job->nextBand > 0 || job->wholePage)
        platform::endPage(*job);
    // Set before the write, so a document whose write fails cannot be ended a second time.
    job->state = DocState::Ended;
    if (platform::writeDocument(*job))
        return 1;
    int error = platform::lastOutcome() ? platform::lastOutcome()->error : 0;
    // A full disk and an exhausted quota both count as out of disk; other errors give the general
    // code.
    return error == ENOSPC || error == EDQUOT ? SP_OUTOFDISK : SP_ERROR;
}

int StartPage(HDC dc)
{
    PrinterJob* job = platform::findJob(dc);
    // A banded page must be finished before a whole one can start, just as NEXTBAND refuses to run
    // inside a whole page.
    if (!job || job->state != DocState::Started || job->wholePage || job->nextBand > 0)
        return SP_ERROR;
    job->wholePage = true;
    return 1;
}

int EndPage(HDC dc)
{
    PrinterJob* job = platform::findJob(dc);
    if (!job || job->state != DocState::Started || !job->wholePage)
        return SP_ERROR;
    platform::endPage(*job);
    // The page has already gone to cairo, but abandoning still drops it with the rest, because
    // EndDoc then refuses to write the document.
    if (job->abortProc && !job->abortProc(dc, 0)) {
        job->state = DocState::Abandoned;
        return SP_APPABORT;
    }
    return 1;
}

int AbortDoc(HDC dc)
{
    PrinterJob* job = platform::findJob(dc);
    if (!job || job->state != DocState::Started)
        return SP_ERROR;
    // Only the state changes. Later page calls and EndDoc fail on it, and the bytes gathered so
    // far stay with the job until the context goes.
    job->state = DocState::Abandoned;
    return 1;
}

namespace platform {

std::optional<DocumentOutcome> lastDocumentOutcome()
{
    return lastOutcome();
}

// Lets a caller tell a new outcome from an older one: after this, lastDocumentOutcome is empty
// until another PDF document is written or fails.
void forgetLastDocumentOutcome()
{
    lastOutcome().reset();
}

} // namespace platform

/*
 * Drives a print job from the dialog to the finished PDF and checks what is drawn, returned and
 * left on disk at each stage. A test makes a printer context from a set-up, starts a document,
 * then either asks for bands with NEXTBAND until an empty one comes, or brackets whole pages with
 * StartPage and EndPage. EndDoc makes the file appear; a job that is stopped or deleted before it
 * leaves none. The fixture supplies a scratch folder and a scripted dialog, and the tests that
 * count abort calls share two globals, which they set anew before use.
 */
#include "platform/dialogs/print_dialog.h"
#include "platform/print/printer.h"

#include "platform/dialogs/common_dialogs.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/global_memory.h"
#include "platform/gdi/recording.h"

#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
protected:
    // PD_RETURNDC asks PrintDlg for a printer context in hDC; the two handles start as 0, so there
    // is no earlier set-up.
    static PRINTDLG parameters()
    {
        PRINTDLG p {};
        p.lStructSize = kPrintDlgSize16;
        p.Flags = PD_RETURNDC;
        return p;
    }
    platform::PrinterSetup setup(const char* file) const { return scripted::pdfPrinterWriting(folder_.file(file)); }
    std::vector<std::string> filesInDir() const { return folder_.fileNames(); }

    scratch::ScratchFolder folder_ { "printer_test" };
    // Stands in for the user: `answer` is the set-up chosen in the dialog, `print` tells whether
    // it is confirmed or cancelled, and `shown` keeps the set-ups the dialog was opened with.
    scripted::InstalledPrinter printer_;
};

TEST_F(PrinterTest, PrintDialogRefusesWrongSizeAndMissingResponder)
{
    PRINTDLG p = parameters();
    p.lStructSize = 66;
    EXPECT_FALSE(PrintDlg(&p));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    // The call returns the responder it replaces, which is put back at the end of the test.
    auto mine = platform::setPrintDialogResponder(nullptr);
    p = parameters();
    EXPECT_FALSE(PrintDlg(&p));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_DIALOGFAILURE);
    EXPECT_EQ(p.hDC, 0);
    platform::setPrintDialogResponder(mine);
}

TEST_F(PrinterTest, SetUpChosenOnceStaysInTheCallersHandles)
{
    platform::PrinterSetup chosen = setup("out.pdf");
    chosen.printerName = "Office Laser";
    chosen.paper = platform::PaperSize::A4;
    chosen.orientation = platform::PaperOrientation::Landscape;
    chosen.dotsPerInch = 150;
    chosen.bandCount = 3;
    printer_->answer = chosen;
    printer_->print = false; // chosen, then cancelled

    PRINTDLG p = parameters();
    // FALSE with an extended error of 0 means the user cancelled; a failure would leave a code
    // there. The choice is still written to the handles, which lets a program offer a set-up
    // command without printing.
    EXPECT_FALSE(PrintDlg(&p));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(p.hDC, 0);
    ASSERT_NE(p.hDevMode, 0);
    ASSERT_NE(p.hDevNames, 0);
    EXPECT_EQ(platform::printerSetupFromHandles(p.hDevMode, p.hDevNames), chosen);
    const auto* mode = static_cast<const DEVMODE*>(GlobalLock(p.hDevMode));
    EXPECT_STREQ(mode->dmDeviceName, "Office Laser");
    EXPECT_EQ(mode->dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
    GlobalUnlock(p.hDevMode);

    // The next time the dialog starts from it and hands back the same handles.
    HGLOBAL devMode = p.hDevMode;
    HGLOBAL devNames = p.hDevNames;
    // Without an answer of its own the dialog confirms the set-up it was opened with, so shown[1]
    // proves that the handles were read.
    printer_->answer.reset();
    printer_->print = true;
    EXPECT_TRUE(PrintDlg(&p));
    ASSERT_EQ(printer_->shown.size(), 2u);
    EXPECT_EQ(printer_->shown[1], chosen);
    EXPECT_EQ(p.hDevMode, devMode);
    EXPECT_EQ(p.hDevNames, devNames);
    ASSERT_NE(p.hDC, 0);
    EXPECT_EQ(GetDeviceCaps(p.hDC, LOGPIXELSX), 150);
    // The context and both memory blocks belong to the caller, after a cancelled dialog as after a
    // confirmed one.
    DeleteDC(p.hDC);
    GlobalFree(p.hDevMode);
    GlobalFree(p.hDevNames);
}

TEST_F(PrinterTest, HostileHandlesGiveTheDefaultSetUp)
{
    // Offsets 8 and 11 lie inside the 12 bytes, but bytes 8 to 11 are all 'x', so a text starting
    // at either runs off the end without a NUL. Offset 60000 is outside the block altogether.
    HGLOBAL names = GlobalAlloc(GHND, 12);
    auto* bytes = static_cast<UINT*>(GlobalLock(names));
    bytes[0] = 8;
    bytes[1] = 11; // past nothing NUL-terminated
    bytes[2] = 60000;
    std::memset(reinterpret_cast<char*>(bytes) + 8, 'x', 4);
    GlobalUnlock(names);
    // Ten bytes are too few for a DEVMODE, so its fields must not be read.
    HGLOBAL mode = GlobalAlloc(GHND, 10);
    EXPECT_EQ(platform::printerSetupFromHandles(mode, names), platform::PrinterSetup {});
    EXPECT_EQ(platform::printerSetupFromHandles(0, 0), platform::PrinterSetup {});
    GlobalFree(names);
    GlobalFree(mode);
}

TEST_F(PrinterTest, PrintableAreaFollowsPaperOrientationAndResolution)
{
    struct Case {
        platform::PaperSize paper;
        platform::PaperOrientation orientation;
        int dpi;
        int width;
        int height;
    };
    // Half an inch is lost in each direction. Letter at 300 dots per inch gives (8.5 - 0.5) * 300
    // = 2400 by (11 - 0.5) * 300 = 3150. Fractions are dropped: A4 is about 11.693 inches long,
    // and 11.193 * 300 = 3357.9 gives 3357. Landscape swaps the two results.
    const Case cases[] = {
        { platform::PaperSize::Letter, platform::PaperOrientation::Portrait, 300, 2400, 3150 },
        { platform::PaperSize::Letter, platform::PaperOrientation::Landscape, 300, 3150, 2400 },
        { platform::PaperSize::A4, platform::PaperOrientation::Portrait, 300, 2330, 3357 },
        { platform::PaperSize::A4, platform::PaperOrientation::Landscape, 72, 805, 559 },
        { platform::PaperSize::Legal, platform::PaperOrientation::Portrait, 600, 4800, 8100 },
    };
    for (const Case& c : cases) {
        platform::PrinterSetup s = setup("x.pdf");
        s.paper = c.paper;
        s.orientation = c.orientation;
        s.dotsPerInch = c.dpi;
        HDC dc = platform::createPrinterDC(s);
        ASSERT_NE(dc, 0);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.width) << c.dpi;
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.height) << c.dpi;
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.dpi);
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
        DeleteDC(dc);
    }
    platform::PrinterSetup bad = setup("x.pdf");
    // A page in no bands could never be delivered, so no context is made.
    bad.bandCount = 0;
    EXPECT_EQ(platform::createPrinterDC(bad), 0);
    // Contexts were created and deleted for x.pdf, yet without a document no file was written.
    EXPECT_TRUE(filesInDir().empty());
}

// Globals, because an abort procedure is a plain function and gets no data of the test's own. A
// test sets both before its job, or counts from an earlier one would carry over.
int abortCalls = 0;
int abortAfter = 1000;
// Says go on for the first abortAfter calls and stop from then on. With 1, the first call returns
// TRUE and the second FALSE.
BOOL CountingAbort(HDC, int code)
{
    EXPECT_EQ(code, 0);
    return ++abortCalls <= abortAfter;
}

TEST_F(PrinterTest, PageComesInBandsClippedToEachWithAbortCallsBetween)
{
    platform::PrinterSetup s = setup("bands.pdf");
    // A recording context keeps the drawing calls with their clip, so the test can read them back.
    HDC dc = platform::createPrinterDC(s, platform::PrinterOutput::Recording);
    ASSERT_NE(dc, 0);
    const int width = GetDeviceCaps(dc, HORZRES);
    const int height = GetDeviceCaps(dc, VERTRES);
    // QUERYESCSUPPORT reads the number of an escape from its 2 bytes of input and answers 0 for
    // one it does not know.
    std::int16_t asked = NEXTBAND;
    EXPECT_NE(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&asked), nullptr), 0);
    asked = 4711;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&asked), nullptr), 0);

    abortCalls = 0;
    abortAfter = 1000;
    EXPECT_GT(SetAbortProc(dc, CountingAbort), 0);
    RECT band {};
    EXPECT_LT(Escape(dc, NEXTBAND, 0, nullptr, &band), 0) << "no document yet";
    DOCINFO info { 10, "bands", nullptr };
    EXPECT_GT(StartDoc(dc, &info), 0);
    std::vector<RECT> bands;
    // An empty rectangle, not an error, marks the end of the page. The limit of 10 ends the loop
    // if that never comes.
    while (Escape(dc, NEXTBAND, 0, nullptr, &band) > 0 && !IsRectEmpty(&band) && bands.size() < 10) {
        bands.push_back(band);
        BANDINFOSTRUCT bandInfo { TRUE, TRUE, band };
        EXPECT_EQ(Escape(dc, BANDINFO, sizeof bandInfo, reinterpret_cast<LPCSTR>(&bandInfo), &bandInfo), 1);
        EXPECT_TRUE(bandInfo.fGraphics);
        // Cleared for each band, so the one call found afterwards is this band's line. The line
        // runs across the whole page; the clip is what confines it to the band.
        platform::clearRecordedCalls(dc);
        MoveTo(dc, 0, 0);
        LineTo(dc, width, height);
        auto calls = platform::recordedCalls(dc);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].clip, (platform::DeviceRect { 0, band.top, width, band.bottom }));
    }
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands[0].top, 0);
    EXPECT_EQ(bands[3].bottom, height);
    // Each band begins where the one before ended, so nothing is left out or printed twice.
    for (std::size_t k = 1; k < bands.size(); ++k)
        EXPECT_EQ(bands[k].top, bands[k - 1].bottom);
    EXPECT_EQ(abortCalls, 4); // before bands 2, 3, 4 and before the end of the page
    EXPECT_EQ(platform::printerBandsDelivered(dc), 4);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
}

TEST_F(PrinterTest, DocumentAppearsOnlyAtEndDoc)
{
    HDC dc = platform::createPrinterDC(setup("graph.pdf"));
    ASSERT_NE(dc, 0);
    DOCINFO info { 10, "a graph", nullptr };
    ASSERT_GT(StartDoc(dc, &info), 0);
    RECT band {};
    // A banded page is drawn once per band with the same calls, each pass keeping the part inside
    // its band.
    while (Escape(dc, NEXTBAND, 0, nullptr, &band) > 0 && !IsRectEmpty(&band)) {
        MoveTo(dc, 0, 0);
        LineTo(dc, 500, 500);
    }
    EXPECT_TRUE(filesInDir().empty());
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_EQ(filesInDir(), std::vector<std::string> { "graph.pdf" });
    std::ifstream in(folder_.file("graph.pdf"), std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_LT(StartDoc(dc, &info), 0) << "one document per context";
    DeleteDC(dc);
}

TEST_F(PrinterTest, AbandonedJobLeavesNoFile)
{
    struct Case {
        // With abortAfter at 1, band 1 comes without a call, the call before band 2 says go on and
        // the one before band 3 says stop: two bands are delivered. With -1 no procedure is set;
        // the bands run to the end and the context is deleted without EndDoc.
        const char* name;
        int abortAfter; // -1: the job just stops without EndDoc
    };
    for (Case c : { Case { "abort procedure says stop", 1 }, Case { "deleted before EndDoc", -1 } }) {
        HDC dc = platform::createPrinterDC(setup("gone.pdf"));
        ASSERT_NE(dc, 0);
        abortCalls = 0;
        abortAfter = c.abortAfter;
        if (c.abortAfter >= 0)
            SetAbortProc(dc, CountingAbort);
        DOCINFO info { 10, "gone", nullptr };
        ASSERT_GT(StartDoc(dc, &info), 0);
        RECT band {};
        int result = 0;
        int guard = 0;
        // The loop draws nothing; it keeps the last result, which tells a stop from a normal end
        // of the page.
        while ((result = Escape(dc, NEXTBAND, 0, nullptr, &band)) > 0 && !IsRectEmpty(&band) && ++guard < 10) {
        }
        if (c.abortAfter >= 0) {
            EXPECT_EQ(result, SP_APPABORT) << c.name;
            EXPECT_EQ(platform::printerBandsDelivered(dc), 2) << c.name;
            EXPECT_LT(EndDoc(dc), 0) << c.name;
        }
        DeleteDC(dc);
        EXPECT_TRUE(filesInDir().empty()) << c.name;
    }
}

// Pages drawn whole: each StartPage opens one with the whole page drawable,
// each EndPage puts it out; the name, in the system's code page, becomes the
// document's title.
TEST_F(PrinterTest, WholePagesBetweenStartPageAndEndPage)
{
    HDC dc = platform::createPrinterDC(setup("pages.pdf"));
    ASSERT_NE(dc, 0);
    // A hexadecimal escape takes in all the hex digits that follow, so it ends here because 's' is
    // not one; a letter from a to f would be swallowed.
    DOCINFO info { 10, "Jo\x92s report", nullptr };
    EXPECT_LT(StartPage(dc), 0) << "no document yet";
    ASSERT_GT(StartDoc(dc, &info), 0);
    EXPECT_LT(EndPage(dc), 0) << "no page yet";
    for (int page = 0; page < 3; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        // The refused call leaves the open page as it was: the text and EndPage after it still
        // succeed.
        EXPECT_LT(StartPage(dc), 0) << "a page is open";
        RECT band {};
        EXPECT_LT(Escape(dc, NEXTBAND, 0, nullptr, &band), 0) << "no bands in a whole page";
        TextOut(dc, 100, 100, "page", 4);
        EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_TRUE(filesInDir().empty());
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::ifstream in(folder_.file("pages.pdf"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pages = 0;
    // The search text also matches the page tree's "/Type /Pages". Comparing 12 characters, one
    // more than the search text, adds 0 for that and 1 for a real page.
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        pages += bytes.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pages, 3u);
    // "Jo’s report" in UTF-16, as the document's information holds it.
    EXPECT_NE(bytes.find("/Title <FEFF004A006F201900730020007200650070006F00720074>"), std::string::npos);
}

TEST_F(PrinterTest, WholePageIsDrawableWholeAndBandsStayApart)
{
    HDC dc = platform::createPrinterDC(setup("x.pdf"), platform::PrinterOutput::Recording);
    ASSERT_NE(dc, 0);
    const int width = GetDeviceCaps(dc, HORZRES);
    const int height = GetDeviceCaps(dc, VERTRES);
    DOCINFO info { 10, "x", nullptr };
    ASSERT_GT(StartDoc(dc, &info), 0);
    RECT band {};
    // Taking the first band opens a banded page, and StartPage is refused until the empty band has
    // closed it.
    ASSERT_GT(Escape(dc, NEXTBAND, 0, nullptr, &band), 0);
    EXPECT_LT(StartPage(dc), 0) << "a banded page is in progress";
    while (Escape(dc, NEXTBAND, 0, nullptr, &band) > 0 && !IsRectEmpty(&band)) {
    }
    ASSERT_GT(StartPage(dc), 0);
    platform::clearRecordedCalls(dc);
    MoveTo(dc, 0, 0);
    LineTo(dc, width, height);
    auto calls = platform::recordedCalls(dc);
    ASSERT_EQ(calls.size(), 1u);
    // The clip is the whole page, so no band of the page before is left in force.
    EXPECT_EQ(calls[0].clip, (platform::DeviceRect { 0, 0, width, height }));
    EXPECT_GT(EndDoc(dc), 0) << "EndDoc ends the open page";
    DeleteDC(dc);
}

TEST_F(PrinterTest, AbortProcedureAfterAPageStopsTheJob)
{
    HDC dc = platform::createPrinterDC(setup("stopped.pdf"));
    ASSERT_NE(dc, 0);
    abortCalls = 0;
    // The procedure is asked once as each page ends: the first EndPage passes, the second gets the
    // stop. From then on the job is dead, and StartPage and EndDoc fail as well.
    abortAfter = 1;
    SetAbortProc(dc, CountingAbort);
    DOCINFO info { 10, "stopped", nullptr };
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(EndPage(dc), SP_APPABORT);
    EXPECT_EQ(abortCalls, 2);
    EXPECT_LT(StartPage(dc), 0);
    EXPECT_LT(EndDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_TRUE(filesInDir().empty());
}

TEST_F(PrinterTest, EscapesOnOtherContextsAreUnsupported)
{
    // A context that records but is no printer: the query answers 0, the document calls give
    // negative results, and the band count is -1, which sets it apart from a printer with 0 bands
    // delivered.
    HDC dc = platform::createRecordingDC(100, 100);
    std::int16_t asked = NEXTBAND;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&asked), nullptr), 0);
    EXPECT_LT(SetAbortProc(dc, CountingAbort), 0);
    DOCINFO info { 10, "x", nullptr };
    EXPECT_LT(StartDoc(dc, &info), 0);
    EXPECT_EQ(platform::printerBandsDelivered(dc), -1);
    DeleteDC(dc);
}

} // namespace

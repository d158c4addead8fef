#include "plugin/print/print_graph.h"

#include "plugin/graph/rate_series.h"
#include "host/application.h"
#include "host/testing.h"
#include "platform/dialogs/dialog.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/message.h"
#include "platform/dialogs/print_dialog.h"
#include "platform/print/printer.h"
#include "platform/gdi/recording.h"
#include "platform/user/window.h"
#include "platform/user/window_focus.h"
#include "platform/user/window_input.h"
#include "platform/user/window_pos.h"
#include "plugin/module/module.h"
#include "plugin/module/resource_ids.h"
#include "tests/plugin/graph/graph_fixture.h"
#include "tests/support/memory_movie.h"
#include "tests/support/plugin_module.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr UINT kPressCancel = WM_USER + 7;

// Stands for the graph dialog: its template's size and a title; told to, it
// presses the Printing dialog's Cancel as a user would.
BOOL OwnerProc(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == kPressCancel) {
        platform::postClick(GetDlgItem(printingDialog, IDCANCEL));
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

// The graph of a movie in the host with its frame window, a printer that
// answers as the test says, and a check that each test gives back all it made
// (the printer set-up is the frame window's and goes with it).
class PrintGraphTest : public PluginModuleTest {
protected:
    void SetUp() override
    {
        PluginModuleTest::SetUp();
        platform::discardPendingMessages();
        before_ = TakeCensus();
        savedDevMode_ = HostGlobals()->printerDevMode;
        savedDevNames_ = HostGlobals()->printerDevNames;
        HostGlobals()->printerDevMode = 0;
        HostGlobals()->printerDevNames = 0;
        ASSERT_NE(host::createFrameWindow(640, 480), 0);

        movie_ = std::make_unique<avi::MemoryMovie>(avi::Bytes {}, "movies/clip.avi");
        std::vector<IndexEntry> entries;
        std::uint32_t offset = 4;
        std::vector<std::uint32_t> counts;
        for (int i = 0; i < 150; ++i)
            counts.push_back(2000 + 97u * static_cast<std::uint32_t>(i % 13));
        graph_test::AppendChunks(entries, "00dc", counts, 15, &offset);
        instance_ = std::make_unique<graph_test::TestInstance>(
            std::vector<graph_test::StreamSpec> { graph_test::Video(15) }, entries, 0, movie_->ref());
        instance_->movie()->mainHeader.dwTotalFrames = 150;
        instance_->facts()->movie.duration = 10.0;
        instance_->facts()->movie.averageDataRate = 35000.0;
        graph_ = std::make_unique<graph_test::TestGraph>(instance_->handle());

        owner_ = CreateDialog(moduleInstance, MAKEINTRESOURCE(IDD_GRAPH), 0, OwnerProc);
        ASSERT_NE(owner_, 0);
        SetWindowText(owner_, "Data Rate Graph for clip.avi");
    }
    void TearDown() override
    {
        DestroyWindow(owner_);
        graph_.reset();
        instance_.reset();
        movie_.reset();
        host::destroyFrameWindow();
        HostGlobals()->printerDevMode = savedDevMode_;
        HostGlobals()->printerDevNames = savedDevNames_;
        platform::discardPendingMessages();
        EXPECT_EQ(TakeCensus(), before_) << "the test left something behind";
        PluginModuleTest::TearDown();
    }

    platform::PrinterSetup setup(const char* file) const { return scripted::pdfPrinterWriting(folder_.file(file)); }
    std::vector<std::string> filesInDir() const { return folder_.fileNames(); }

    scratch::ScratchFolder folder_ { "print_graph_test" };
    scripted::InstalledPrinter printer_;
    HGLOBAL savedDevMode_ = 0;
    HGLOBAL savedDevNames_ = 0;
    std::unique_ptr<avi::MemoryMovie> movie_;
    std::unique_ptr<graph_test::TestInstance> instance_;
    std::unique_ptr<graph_test::TestGraph> graph_;
    HWND owner_ = 0;
    Census before_;
};

// The page in points as the printer's printable area gives it.
POINT PagePoints(const platform::PrinterSetup& setup)
{
    HDC dc = platform::createPrinterDC(setup, platform::PrinterOutput::Recording);
    POINT page {};
    page.x = static_cast<std::int16_t>(GetDeviceCaps(dc, HORZRES));
    page.y = static_cast<std::int16_t>(GetDeviceCaps(dc, VERTRES));
    SetMapMode(dc, MM_ISOTROPIC);
    SetWindowExt(dc, 72, 72);
    SetViewportExt(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
    DPtoLP(dc, &page, 1);
    DeleteDC(dc);
    return page;
}

TEST(FitGraphOnPageTest, WidestThatFitsCentredOnThePage)
{
    using platform::PaperOrientation;
    using platform::PaperSize;
    struct Case {
        const char* name;
        PaperSize paper;
        PaperOrientation orientation;
        POINT page;
        int clientWidth;
        int clientHeight;
        RECT expected;
    };
    const Case cases[] = {
        { "A4 portrait", PaperSize::A4, PaperOrientation::Portrait, { 559, 806 }, 600, 400, { 0, 217, 559, 589 } },
        { "A4 landscape", PaperSize::A4, PaperOrientation::Landscape, { 806, 559 }, 600, 400, { 0, 11, 806, 548 } },
        { "Letter portrait", PaperSize::Letter, PaperOrientation::Portrait, { 576, 756 }, 600, 400,
            { 0, 186, 576, 570 } },
        { "Letter landscape", PaperSize::Letter, PaperOrientation::Landscape, { 756, 576 }, 600, 400,
            { 0, 36, 756, 540 } },
        // Too tall at full width: 47 steps of 10 points narrower.
        { "Letter landscape, tall graph", PaperSize::Letter, PaperOrientation::Landscape, { 756, 576 }, 600, 1200,
            { 235, 2, 521, 574 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::PrinterSetup s;
        s.paper = c.paper;
        s.orientation = c.orientation;
        POINT page = PagePoints(s);
        EXPECT_EQ(page.x, c.page.x);
        EXPECT_EQ(page.y, c.page.y);
        RECT fit {};
        FitGraphOnPage(page.x, page.y, c.clientWidth, c.clientHeight, &fit);
        EXPECT_EQ(fit, c.expected);
    }
    // So wide and short that even the hundredth width is too tall: that one
    // is taken, reaching beyond the top and bottom of the page.
    RECT fit {};
    FitGraphOnPage(2000, 100, 100, 100, &fit);
    EXPECT_EQ(fit, (RECT { 495, -455, 1505, 555 }));
}

std::vector<std::string> progressSeen;
std::vector<std::vector<platform::RecordedCall>> bandCalls;

// Notes what the Printing dialog shows and what the band drew, then goes on
// as the plug-in's own abort procedure does.
BOOL WatchingAbortProc(HDC dc, int code)
{
    char text[32] = {};
    GetDlgItemText(printingDialog, 1000, text, sizeof text);
    progressSeen.push_back(text);
    bandCalls.push_back(platform::recordedCalls(dc));
    platform::clearRecordedCalls(dc);
    return PrintAbortProc(dc, code);
}

// Prints the graph in `pageFit` on a recording printer as PrintGraph does
// from the Printing dialog on, noting the progress and the drawing of every
// band; returns PrintGraphBands' flags.
std::int32_t PrintBands(const platform::PrinterSetup& setup, const RECT& pageFit, HWND owner, Handle record)
{
    progressSeen.clear();
    bandCalls.clear();
    HDC dc = platform::createPrinterDC(setup, platform::PrinterOutput::Recording);
    EXPECT_NE(dc, 0);
    SetMapMode(dc, MM_ISOTROPIC);
    SetWindowExt(dc, 72, 72);
    SetViewportExt(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
    printingDialog = CreateDialog(moduleInstance, MAKEINTRESOURCE(IDD_PRINTING), owner, PrintingDialogProc);
    EXPECT_NE(printingDialog, 0);
    SendMessage(printingDialog, MSG_PRINT_PROGRESS, 0, 0);
    char first[32] = {};
    GetDlgItemText(printingDialog, 1000, first, sizeof first);
    EXPECT_STREQ(first, "  0% done");
    printAborted = 0;
    SetAbortProc(dc, WatchingAbortProc);
    DOCINFO info { 10, "bands", nullptr };
    EXPECT_GT(StartDoc(dc, &info), 0);
    std::int32_t flags = PrintGraphBands(dc, &pageFit, record);
    EXPECT_GT(EndDoc(dc), 0);
    DestroyWindow(printingDialog);
    DeleteDC(dc);
    return flags;
}

bool DrewText(const std::vector<platform::RecordedCall>& calls, const std::string& start)
{
    for (const auto& call : calls)
        if (call.kind == platform::RecordedKind::Text && !call.clip.empty() && call.text.rfind(start, 0) == 0)
            return true;
    return false;
}

TEST_F(PrintGraphTest, OneBandGetsTheGraphOnce)
{
    platform::PrinterSetup s = setup("one.pdf");
    s.bandCount = 1;
    EXPECT_EQ(PrintBands(s, { 0, 186, 576, 570 }, owner_, graph_->record()), 0);
    // The abort procedure runs once, before the end of the page.
    EXPECT_EQ(progressSeen, std::vector<std::string> { "100% done" });
    ASSERT_EQ(bandCalls.size(), 1u);
    EXPECT_TRUE(DrewText(bandCalls[0], "Data Rate Graph for "));
}

TEST_F(PrintGraphTest, BandHoldingOnlyTheTitleIsDrawn)
{
    // A4: 3357 pixels in bands of 839 or 840, the first ending at 201 points,
    // above the page-fit rectangle but across the title.
    platform::PrinterSetup s = setup("title.pdf");
    s.paper = platform::PaperSize::A4;
    EXPECT_EQ(PrintBands(s, { 0, 217, 559, 589 }, owner_, graph_->record()), 0);
    ASSERT_EQ(bandCalls.size(), 4u);
    EXPECT_TRUE(DrewText(bandCalls[0], "Data Rate Graph for "));
    EXPECT_TRUE(DrewText(bandCalls[1], "Data Rate Graph for "));
    EXPECT_EQ(progressSeen.front(), "  0% done") << "no progress before the graph itself";
    EXPECT_EQ(progressSeen.back(), "100% done");
}

TEST_F(PrintGraphTest, EveryBandGetsTheWholeGraphClippedToItWithProgress)
{
    RECT pageFit { 0, 186, 576, 570 }; // Letter portrait, as above
    EXPECT_EQ(PrintBands(setup("bands.pdf"), pageFit, owner_, graph_->record()), 0);

    // Letter is 3150 pixels high in four bands of 787 or 788; the graph runs
    // from 775 to 2375 pixels (186 to 570 points), into the last band. The
    // progress is the bottom printed so far over the graph's bottom.
    EXPECT_EQ(progressSeen, (std::vector<std::string> { " 33% done", " 66% done", " 99% done", "100% done" }));
    ASSERT_EQ(bandCalls.size(), 4u);
    const platform::DeviceRect bands[]
        = { { 0, 0, 2400, 787 }, { 0, 787, 2400, 1575 }, { 0, 1575, 2400, 2362 }, { 0, 2362, 2400, 3150 } };
    auto frame = [](const std::vector<platform::RecordedCall>& calls) {
        for (const auto& call : calls)
            if (call.kind == platform::RecordedKind::Frame)
                return call.rect;
        return RECT {};
    };
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        std::size_t drawn = 0;
        for (const platform::RecordedCall& call : bandCalls[k]) {
            if (call.clip.empty())
                continue;
            ++drawn;
            EXPECT_GE(call.clip.top, bands[k].top) << toString(call);
            EXPECT_LE(call.clip.bottom, bands[k].bottom) << toString(call);
        }
        EXPECT_GT(drawn, 0u);
        // The same layout in every band: the whole graph on the page, each
        // band getting only its part of it.
        EXPECT_EQ(frame(bandCalls[k]), frame(bandCalls[0]));
    }
    RECT plot = frame(bandCalls[0]);
    EXPECT_GT(plot.left, pageFit.left);
    EXPECT_LT(plot.right, pageFit.right);
    EXPECT_GT(plot.top, pageFit.top);
    EXPECT_LT(plot.bottom, pageFit.bottom);
}

TEST_F(PrintGraphTest, PrinterWithoutBandsDrawsNothing)
{
    HDC dc = platform::createRecordingDC(100, 100);
    RECT pageFit { 0, 0, 50, 50 };
    EXPECT_EQ(PrintGraphBands(dc, &pageFit, graph_->record()), 1);
    EXPECT_TRUE(platform::recordedCalls(dc).empty());
    DeleteDC(dc);
}

TEST_F(PrintGraphTest, PrintsOnePageAndKeepsTheSetUp)
{
    platform::PrinterSetup chosen = setup("graph.pdf");
    chosen.paper = platform::PaperSize::A4;
    printer_->answer = chosen;
    PrintGraph(owner_, graph_->record());
    EXPECT_EQ(filesInDir(), std::vector<std::string> { "graph.pdf" });
    EXPECT_EQ(printAborted, 0);
    EXPECT_FALSE(IsWindow(printingDialog));
    EXPECT_EQ(GetSysModalWindow(), 0);
    HGLOBAL devMode = HostGlobals()->printerDevMode;
    HGLOBAL devNames = HostGlobals()->printerDevNames;
    ASSERT_NE(devMode, 0);
    EXPECT_EQ(platform::printerSetupFromHandles(devMode, devNames), chosen);

    // Next time the dialog starts from it, in the same handles, also when it
    // is cancelled.
    printer_->answer.reset();
    printer_->print = false;
    PrintGraph(owner_, graph_->record());
    EXPECT_EQ(printer_->shown.size(), 2u);
    EXPECT_EQ(HostGlobals()->printerDevMode, devMode);
    EXPECT_EQ(HostGlobals()->printerDevNames, devNames);
    EXPECT_EQ(platform::printerSetupFromHandles(devMode, devNames), chosen);

    // A picture of the page, when the tools for one are there.
    std::string pdf = folder_.file("graph.pdf").string();
    std::string png = folder_.file("page").string();
    if (std::system("command -v pdftoppm >/dev/null 2>&1") == 0) {
        std::string command = "pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + png + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_TRUE(fs::file_size(png + ".png") > 1000);
        if (const char* keep = std::getenv("MA_KEEP_PRINTED_PAGE"))
            fs::copy_file(png + ".png", keep, fs::copy_options::overwrite_existing);
    }
}

TEST_F(PrintGraphTest, CancelInThePrintingDialogEndsTheJobWithoutADocument)
{
    printer_->answer = setup("cancelled.pdf");
    // Taken by the abort procedure after the first band.
    PostMessage(owner_, kPressCancel, 0, 0);
    PrintGraph(owner_, graph_->record());
    EXPECT_EQ(printAborted, 1);
    EXPECT_TRUE(filesInDir().empty());
    EXPECT_FALSE(IsWindow(printingDialog));
    EXPECT_NE(HostGlobals()->printerDevMode, 0);
}

TEST_F(PrintGraphTest, SpoolerErrorStopsAsCancelDoes)
{
    printingDialog = 0;
    printAborted = 0;
    EXPECT_EQ(PrintAbortProc(0, SP_OUTOFDISK), 0);
    EXPECT_EQ(printAborted, 1);
    EXPECT_EQ(PrintAbortProc(0, 0), 0) << "a set flag stays set";
}

} // namespace

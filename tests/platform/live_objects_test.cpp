// The platform's live counts must see every object a leak could leave: each
// kind made raises its own count and no other, and giving it back lowers it.

#include "platform/live_objects.h"

#include "platform/kernel/file.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/global_memory.h"
#include "platform/mmsystem/mmio.h"
#include "platform/print/printer.h"
#include "platform/gdi/recording.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace window_test;

using Count = std::size_t platform::LiveObjects::*;

// What a case made, for giving it back.
struct Made {
    // The loop takes 0 here as a failed creation and stops the test, so a case's main handle goes
    // in this field.
    HANDLE first = 0;
    // Stays 0 unless a case makes two handles; only the window case does, for its device context.
    HANDLE second = 0;
};

// One row of the table: how to make an object, how to give it back, and which counts it must move
// in between.
struct Case {
    const char* what;
    std::function<Made()> make;
    std::function<void(const Made&)> giveBack;
    // Pointers to members of LiveObjects, so the loop can raise the expected counts without
    // knowing their names. An empty list means that no count may move, as for a stock object.
    std::vector<Count> raised; // each by one
};

class LiveObjectsTest : public WindowSystemTest {
protected:
    std::string scratchFile(const char* name) const
    {
        // The process id keeps test processes that run at the same time from sharing a file.
        return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
    }
};

TEST_F(LiveObjectsTest, EveryKindIsCountedUntilItIsGivenBack)
{
    using platform::LiveObjects;
    // Being static, the array can be used by lambdas that capture nothing, and it outlives the
    // memory files opened over it.
    static const std::uint8_t kBytes[16] = {};
    const std::string svg = scratchFile("live_objects.svg");
    platform::PrinterSetup printer;
    printer.outputPath = scratchFile("live_objects.pdf");
    // The two shared release functions look only at the first handle; cases with a second handle
    // or another release call bring their own.
    auto deleteObject = [](const Made& m) { EXPECT_TRUE(DeleteObject(m.first)); };
    auto deleteDc = [](const Made& m) { EXPECT_TRUE(DeleteDC(m.first)); };
    const Case cases[] = {
        { "a pen", [] { return Made { CreatePen(PS_DOT, 1, 0) }; }, deleteObject, { &LiveObjects::pens } },
        { "a brush", [] { return Made { CreateSolidBrush(RGB(1, 2, 3)) }; }, deleteObject, { &LiveObjects::brushes } },
        { "a font",
            [] { return Made { CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans") }; },
            deleteObject, { &LiveObjects::fonts } },
        { "a region", [] { return Made { CreateRectRgn(0, 0, 10, 10) }; }, deleteObject, { &LiveObjects::regions } },
        { "a stock object", [] { return Made { GetStockObject(BLACK_PEN) }; }, deleteObject, {} },
        { "the screen's device context", [] { return Made { GetDC(0) }; },
            [](const Made& m) { EXPECT_EQ(ReleaseDC(0, m.first), 1); }, { &LiveObjects::displayDcs } },
        { "a window with a device context of its own",
            [this] {
                HWND window = makeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
                return Made { window, GetDC(window) };
            },
            [](const Made& m) {
                // The context is released while its window still exists, the reverse of the order
                // in which they were made.
                EXPECT_EQ(ReleaseDC(m.first, m.second), 1);
                EXPECT_TRUE(DestroyWindow(m.first));
            },
            { &LiveObjects::windows, &LiveObjects::displayDcs } },
        { "a bitmap", [] { return Made { platform::createBitmapDC(20, 10) }; }, deleteDc,
            { &LiveObjects::bitmapDcs } },
        { "a recording", [] { return Made { platform::createRecordingDC(20, 10) }; }, deleteDc,
            { &LiveObjects::recordingDcs } },
        { "an SVG file", [&] { return Made { platform::createSvgDC(svg.c_str(), 20, 10) }; }, deleteDc,
            { &LiveObjects::surfaceDcs } },
        { "a PDF printer", [&] { return Made { platform::createPrinterDC(printer) }; }, deleteDc,
            { &LiveObjects::surfaceDcs, &LiveObjects::printerJobs } },
        { "a recording printer",
            [&] { return Made { platform::createPrinterDC(printer, platform::PrinterOutput::Recording) }; }, deleteDc,
            { &LiveObjects::recordingDcs, &LiveObjects::printerJobs } },
        { "a global memory block", [] { return Made { GlobalAlloc(GHND, 64) }; },
            [](const Made& m) { EXPECT_EQ(GlobalFree(m.first), 0); }, { &LiveObjects::globalBlocks } },
        { "a file", [] { return Made { static_cast<HANDLE>(platform::openMemoryFile(kBytes)) }; },
            [](const Made& m) { EXPECT_EQ(_lclose(static_cast<HFILE>(m.first)), 0); }, { &LiveObjects::files } },
        { "a RIFF reader over its own file",
            [] {
                MMIOINFO info {};
                // With no file name given, the reader works on the handle passed in adwInfo[0].
                // Closing it with flags 0 closes that file too, so this case expects both counts
                // to rise and both to fall.
                info.adwInfo[0] = static_cast<DWORD>(platform::openMemoryFile(kBytes));
                return Made { mmioOpen(nullptr, &info, 0) };
            },
            [](const Made& m) { EXPECT_EQ(mmioClose(m.first, 0), 0u); },
            { &LiveObjects::files, &LiveObjects::mmio } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case takes its own baseline, so objects that the fixture or an earlier case left
        // alive do not disturb the comparison.
        LiveObjects before = platform::liveObjects();
        Made made = c.make();
        ASSERT_NE(made.first, 0);
        LiveObjects expected = before;
        for (Count count : c.raised)
            ++(expected.*count);
        LiveObjects during = platform::liveObjects();
        // Comparing whole records as text also catches a count that rose without being listed, and
        // a failure prints the counts.
        EXPECT_EQ(platform::toString(during), platform::toString(expected));
        // A count missing from toString would make the comparison above pass unnoticed. This check
        // requires the text itself to change whenever a case lists a count.
        if (!c.raised.empty()) {
            EXPECT_NE(platform::toString(during), platform::toString(before)) << "the count has a name of its own";
        }
        c.giveBack(made);
        EXPECT_EQ(platform::toString(platform::liveObjects()), platform::toString(before));
    }
    std::filesystem::remove(svg);
    // Both printer cases only create and delete a context. Without StartDoc the output path must
    // stay unused.
    EXPECT_FALSE(std::filesystem::exists(printer.outputPath)) << "no document was started";
}

// A PDF printer's record goes with its context also in the middle of a job:
// the surface finishes into the record as it goes, and no file appears.
TEST_F(LiveObjectsTest, APrintersJobGoesWithItsContextInTheMiddleOfAPage)
{
    platform::PrinterSetup printer;
    printer.outputPath = scratchFile("abandoned.pdf");
    // Taken before the context exists, so the final comparison covers the context as well as its
    // printer job.
    platform::LiveObjects before = platform::liveObjects();
    HDC dc = platform::createPrinterDC(printer);
    DOCINFO info { 10, "job", nullptr };
    ASSERT_GT(StartDoc(dc, &info), 0);
    RECT band {};
    // StartDoc and the first band put the job inside a page, and the text gives that page content.
    // The context is then deleted with neither a further band nor EndDoc, so DeleteDC alone has to
    // clean up.
    ASSERT_EQ(Escape(dc, NEXTBAND, 0, nullptr, &band), 1);
    EXPECT_TRUE(TextOut(dc, 10, 10, "text", 4));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(platform::toString(platform::liveObjects()), platform::toString(before));
    // The number of the deleted context is used again on purpose: the printer lookup must fail for
    // it, which shows that the job record went too.
    EXPECT_EQ(SetAbortProc(dc, nullptr), SP_ERROR) << "the handle names no printer any more";
    EXPECT_FALSE(std::filesystem::exists(printer.outputPath));
}

} // namespace

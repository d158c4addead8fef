// The host's printing of a text: what the user answers in the print dialog
// decides whether a document is written, a printer that fails is an alert,
// and the set-up stays the host's.

#include "host/application.h"
#include "host/zelminfo.h"
#include "platform/kernel/global_memory.h"
#include "platform/live_objects.h"
#include "platform/print/printer.h"
#include "platform/user/window.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_printer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Alert {
    std::string message;
    std::string subject;
    bool operator==(const Alert&) const = default;
};

class AlertLog final : public host::Responder {
public:
    void alert(const std::string& message, const std::string& subject) override { alerts.push_back({ message, subject }); }
    std::optional<std::string> chooseMovie(const std::string&) override { return std::nullopt; }
    void printText(const std::string&, const std::string&) override { ++printRequests; }
    std::vector<Alert> alerts;
    int printRequests = 0;
};

class PrintTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::setResponder(&log_);
        control_ = host::createFrameWindow(200, 100);
        SetWindowText(control_, "Movie: Jo\x92s.avi\r\n\r\nFile size is 5\x80\r\n");
    }
    void TearDown() override
    {
        host::destroyFrameWindow(); // its fonts and the printer set-up with it
        host::setResponder(nullptr);
    }

    scratch::ScratchFolder folder_ { "print_text_test" };
    const fs::path& dir_ = folder_.path();
    AlertLog log_;
    scripted::InstalledPrinter printer_;
    HWND control_ = 0;
};

TEST_F(PrintTextTest, TheAnswerDecidesTheDocument)
{
    struct Case {
        const char* what;
        const char* output; // under the test's folder; "" for none
        bool print;
        std::vector<std::string> files;
        std::vector<Alert> alerts;
    };
    const std::string missing = "no such folder/report.pdf";
    const Case cases[] = {
        { "printed", "report.pdf", true, { "report.pdf" }, {} },
        { "cancelled", "report.pdf", false, {}, {} },
        { "a printer without an output", "", true, {}, {} },
        { "a document that cannot be written", "no such folder/report.pdf", true, {},
          { { "Error printing.", (dir_ / missing).string() } } },
    };
    auto forgetSetUp = [](HostGlobalRecord* globals) {
        GlobalFree(globals->printerDevMode);
        GlobalFree(globals->printerDevNames);
        globals->printerDevMode = 0;
        globals->printerDevNames = 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        log_.alerts.clear();
        printer_->answer = scripted::pdfPrinterWriting(*c.output ? dir_ / c.output : fs::path());
        printer_->print = c.print;
        HostGlobalRecord* globals = HostGlobals();
        forgetSetUp(globals);
        platform::LiveObjects expected = platform::liveObjects();
        expected.globalBlocks += 2; // the set-up's device mode and names, the host's from now on
        HostPrintText(control_, "Jo\x92s report");
        EXPECT_EQ(platform::liveObjects(), expected) << "the printer's context and font are given back";
        EXPECT_EQ(folder_.fileNames(), c.files);
        EXPECT_EQ(log_.alerts, c.alerts);
        // The set-up the dialog left is the host's, also after Cancel.
        EXPECT_NE(globals->printerDevMode, 0);
        EXPECT_EQ(platform::printerSetupFromHandles(globals->printerDevMode, globals->printerDevNames).outputPath,
                  printer_->answer->outputPath);
    }
}

} // namespace

// A print dialog answered by the test: the responder says what the user set
// up and whether to print, and notes every set-up the dialog started from.
#pragma once

#include "platform/dialogs/print_dialog.h"
#include "platform/print/printer.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace scripted {

// Answers with a set-up of its own (or keeps what the dialog shows, when it
// has none).
class ScriptedPrinter : public platform::PrintDialogResponder {
public:
    bool choosePrinter(platform::PrinterSetup& setup) override
    {
        shown.push_back(setup);
        if (answer)
            setup = *answer;
        return print;
    }
    platform::PrinterOutput output() const override { return kind; }

    std::optional<platform::PrinterSetup> answer;
    bool print = true;
    platform::PrinterOutput kind = platform::PrinterOutput::Pdf;
    std::vector<platform::PrinterSetup> shown;
};

// Installs a ScriptedPrinter as the print dialog's responder for its lifetime
// and puts back the one installed before.
class InstalledPrinter {
public:
    InstalledPrinter()
        : printer_(std::make_shared<ScriptedPrinter>())
        , previous_(platform::setPrintDialogResponder(printer_))
    {
    }
    ~InstalledPrinter() { platform::setPrintDialogResponder(previous_); }
    InstalledPrinter(const InstalledPrinter&) = delete;
    InstalledPrinter& operator=(const InstalledPrinter&) = delete;

    ScriptedPrinter* operator->() const { return printer_.get(); }
    ScriptedPrinter& operator*() const { return *printer_; }

private:
    std::shared_ptr<ScriptedPrinter> printer_;
    std::shared_ptr<platform::PrintDialogResponder> previous_;
};

// The default set-up of a printer writing `file`.
inline platform::PrinterSetup pdfPrinterWriting(const std::filesystem::path& file)
{
    platform::PrinterSetup setup;
    setup.outputPath = file.string();
    return setup;
}

} // namespace scripted

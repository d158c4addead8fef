// Answers the host's, the save dialog's and the print dialog's questions from
// the command line, and installs itself for as long as a ResponderScope lives.
#pragma once

#include "app/cli_options.h"
#include "host/application.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/print_dialog.h"
#include "platform/print/printer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CommandLineResponder final : public host::Responder,
                                   public platform::FileDialogResponder,
                                   public platform::PrintDialogResponder {
public:
    explicit CommandLineResponder(const Options& options);

    // The movie about to be analysed, as the user gave it; a new movie starts
    // with no alerts and no refusals.
    void startMovie(const std::string& movie);

    // The plug-in names a movie by its file name only; the user knows it by
    // the path given. A save alert names the file saved to.
    void alert(const std::string& message, const std::string& subject) override;
    std::optional<std::string> chooseMovie(const std::string& prompt) override;
    void printText(const std::string&, const std::string&) override { }

    std::optional<std::string> chooseSaveName(const std::string&, const std::vector<platform::FileFilter>&,
                                              const std::string&) override;
    bool confirmOverwrite(const std::string& path) override;
    void nameRejected(const std::string& path, platform::FileNameProblem problem) override;

    // The print dialog: the printer writes the file asked for next, on the
    // paper and at the resolution the options give. An existing file is kept
    // without --force.
    bool choosePrinter(platform::PrinterSetup& setup) override;
    // The file the next print job writes; "" when no job is expected. A new
    // job starts with no refusal.
    void printTo(const std::string& path);
    bool printRefused() const { return printRefused_; }

    // The file the next save writes, and how messages about it name it: as
    // the user typed it, not as the save dialog made it absolute.
    void saveTo(const std::string& path, const std::string& shownAs)
    {
        saveTo_ = path;
        saveShownAs_ = shownAs;
    }
    void startSaving() { saving_ = true; }
    int alerts() const { return alerts_; }
    // The first alert's text about the movie, for the facts of scripts.
    const std::string& firstAlert() const { return firstAlert_; }
    bool saveRefused() const { return saveRefused_; }
    const std::string& movie() const { return movie_; }

private:
    void refuseSave(const std::string& why);

    const Options& options_;
    std::string movie_; // the path as the user gave it, on the command line or when asked
    int alerts_ = 0;
    std::string firstAlert_;
    bool saving_ = false;
    bool askedForName_ = false;
    std::string saveTo_;
    std::string saveShownAs_;
    std::string printTo_;
    bool printRefused_ = false;
    bool saveRefused_ = false;
};

// Installs the responder with the host and the platform's dialogs, and takes
// it away again when it goes.
class ResponderScope {
public:
    explicit ResponderScope(std::shared_ptr<CommandLineResponder> responder);
    ~ResponderScope();
    ResponderScope(const ResponderScope&) = delete;
    ResponderScope& operator=(const ResponderScope&) = delete;

private:
    std::shared_ptr<CommandLineResponder> responder_;
};

/*
 * Stands in for the user where the host or a dialog asks something, taking the answers from the
 * options and, for a movie's name, from the terminal. startMovie clears the state of the previous
 * movie; printTo and saveTo set the output files; the callbacks then run while a ResponderScope is
 * alive. Refusals and alerts are kept as flags and a count that the caller reads afterwards. The
 * options are held by reference, so they must outlive the responder.
 */
#include "app/cli_responder.h"

#include "app/messages.h"
#include "app/output_targets.h"
#include "host/zelminfo.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace {

namespace fs = std::filesystem;

// The longest path the plug-in keeps for a movie (its file spec holds 260
// bytes with the terminator); a longer one would be cut and name another file.
constexpr std::size_t kMaxMoviePath = sizeof(MovieFileSpec::path) - 1;

} // namespace

CommandLineResponder::CommandLineResponder(const Options& options)
    : options_(options)
    , saveTo_(options.saveTo)
    , saveShownAs_(saveDialogName(options.saveTo))
{
}

// saveTo_ and saveShownAs_ are left as they are and carry over to the next movie until saveTo
// changes them.
void CommandLineResponder::startMovie(const std::string& movie)
{
    movie_ = movie;
    alerts_ = 0;
    firstAlert_.clear();
    saving_ = false;
    askedForName_ = false;
    printTo_.clear();
    printRefused_ = false;
    saveRefused_ = false;
}

void CommandLineResponder::alert(const std::string& message, const std::string& subject)
{
    // Saving and printing name the file they could not write; the save names
    // it as typed.
    if (saving_ && !subject.empty())
        complain(saveShownAs_, message);
    else
        complain(!printTo_.empty() && !subject.empty() ? subject : movie_, message);
    // Only an alert raised before startSaving can become the movie's first; a failure while saving
    // still counts in alerts_.
    if (alerts_ == 0 && !saving_)
        firstAlert_ = message;
    ++alerts_;
}

std::optional<std::string> CommandLineResponder::chooseMovie(const std::string& prompt)
{
    // Without a terminal nobody can answer, so standard input stays unread and the question counts
    // as cancelled.
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::fprintf(stderr, "%s: ", prompt.c_str());
    std::fflush(stderr);
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        return std::nullopt;
    // Set before the length check, so that later alerts name the typed path even when it is
    // refused.
    movie_ = line;
    // The host's dialog would cut a longer path to another file's name.
    if (line.size() > kMaxMoviePath)
        return std::nullopt;
    host::setMovieSettings(line, options_.settings);
    return line;
}

std::optional<std::string> CommandLineResponder::chooseSaveName(const std::string&,
                                                                const std::vector<platform::FileFilter>&,
                                                                const std::string&)
{
    if (askedForName_)
        return std::nullopt; // the name was refused once: the user gives up
    // Only startMovie clears this, so a movie gets one name; a second question ends the save
    // instead of repeating the same refusal.
    askedForName_ = true;
    return saveTo_;
}

bool CommandLineResponder::confirmOverwrite(const std::string&)
{
    if (!options_.force)
        refuseSave("File exists; use --force to replace it");
    return options_.force;
}

void CommandLineResponder::nameRejected(const std::string&, platform::FileNameProblem problem)
{
    refuseSave(problem == platform::FileNameProblem::FolderMissing ? "No such folder" : "Not a valid file name");
}

bool CommandLineResponder::choosePrinter(platform::PrinterSetup& setup)
{
    if (printTo_.empty())
        return false;
    std::error_code error;
    // The link itself is examined, not its target, so a dangling symbolic link also counts as an
    // existing file.
    if (fs::exists(fs::symlink_status(printTo_, error)) && !options_.force) {
        complain(printTo_, "cannot print: File exists; use --force to replace it");
        printRefused_ = true;
        return false;
    }
    setup.outputPath = printTo_;
    setup.paper = options_.paper == "letter" ? platform::PaperSize::Letter
        : options_.paper == "legal"          ? platform::PaperSize::Legal
                                             : platform::PaperSize::A4;
    setup.orientation = options_.landscape ? platform::PaperOrientation::Landscape
                                           : platform::PaperOrientation::Portrait;
    setup.dotsPerInch = options_.printerDpi;
    setup.bandCount = options_.printerBands;
    return true;
}

void CommandLineResponder::printTo(const std::string& path)
{
    // An empty path ends the job but keeps printRefused_, which can still be read afterwards.
    printTo_ = path;
    if (!path.empty())
        printRefused_ = false;
}

void CommandLineResponder::refuseSave(const std::string& why)
{
    complain(saveShownAs_, "cannot save: " + why);
    saveRefused_ = true;
}

ResponderScope::ResponderScope(std::shared_ptr<CommandLineResponder> responder)
    : responder_(std::move(responder))
{
    // The host gets a bare pointer; responder_ keeps the object alive until the destructor has
    // withdrawn it.
    host::setResponder(responder_.get());
    platform::setFileDialogResponder(responder_);
    platform::setPrintDialogResponder(responder_);
}

ResponderScope::~ResponderScope()
{
    host::setResponder(nullptr);
    platform::setFileDialogResponder(nullptr);
    platform::setPrintDialogResponder(nullptr);
}

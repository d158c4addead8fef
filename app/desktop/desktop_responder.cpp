/*
 * Puts the host's, the file dialog's and the print dialog's questions to the user in windows on
 * the desktop. The dialogs share two pieces of memory: folder_, the folder last chosen from, and
 * failedFolders_, those where a file went wrong. alert adds to the second, and startFolder uses
 * both to decide where the next dialog opens. A DesktopResponderScope puts the responder in place
 * and restores its predecessors when it ends.
 */
#include "app/desktop/desktop_responder.h"

#include "app/desktop/frame_session.h"
#include "app/movie_problem.h"
#include "host/zelminfo.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/file_dialog_box.h"
#include "platform/dialogs/message_box.h"
#include "platform/dialogs/print_dialog_box.h"
#include "platform/print/printer.h"
#include "platform/user/window.h"
#include "platform/user/window_focus.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace desktop {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCaption = "Movie Analysis";
// The longest path the plug-in keeps for a movie (its file spec holds 260
// bytes with the terminator).
constexpr std::size_t kMaxMoviePath = sizeof(MovieFileSpec::path) - 1;
constexpr const char* kDefaultPrintFile = "print.pdf";

// Asked anew for each dialog, so that a box belongs to the window active at that moment.
HWND owner()
{
    return GetActiveWindow();
}

} // namespace

namespace {

// Why the file call or the printed document behind an alert failed, in the
// system's words; empty when neither did.
std::string whyItFailed()
{
    // A failed print job takes precedence over a file error and is forgotten once reported, so
    // that a later alert does not blame it again.
    int error = host::takeFileError();
    if (std::optional<platform::DocumentOutcome> printed = platform::lastDocumentOutcome(); printed && printed->error) {
        error = printed->error;
        platform::forgetLastDocumentOutcome();
    }
    return error != 0 ? std::strerror(error) : std::string();
}

} // namespace

void DesktopResponder::alert(const std::string& message, const std::string& subject)
{
    // Fetched once and kept, because a second call could no longer find the print failure.
    std::string why = whyItFailed();
    // The next dialog does not offer the folder of the file that failed.
    if (!why.empty() && !subject.empty())
        failedFolders_.insert(fs::path(subject).parent_path().string());
    complain(subject, why.empty() ? message : message + " " + why);
    // With a subject and a reason the box shows three lines: the file, the message and the reason.
    std::string text = subject.empty() ? message : subject + "\n" + message;
    if (!why.empty())
        text += "\n" + why + ".";
    MessageBox(owner(), text.c_str(), kCaption, MB_OK | MB_ICONEXCLAMATION);
}

void DesktopResponder::movieNotOpened(const std::string& path)
{
    // The complaint carries the full path, while the box shows just the file name.
    std::string why = whyNoMovie(path);
    complain(path, "not an AVI movie the analysis can read: " + why);
    std::string text = fs::path(path).filename().string() + " is not an AVI movie the analysis can read.\n" + why + ".";
    MessageBox(owner(), text.c_str(), kCaption, MB_OK | MB_ICONEXCLAMATION);
}

// The preferred folder comes first, then the last one used; an empty or failed one is passed over.
// With /a preferred but failed and /b used last, the result is /b. An empty result means there is
// no folder to suggest.
std::string DesktopResponder::startFolder(const std::string& preferred) const
{
    for (const std::string& folder : { preferred, folder_ }) {
        if (!folder.empty() && !failedFolders_.count(folder))
            return folder;
    }
    return {};
}

std::optional<std::string> DesktopResponder::chooseMovie(const std::string& prompt)
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = prompt.empty() ? "Open Movie" : prompt;
    request.filters = { { "Movies (*.avi)", "*.avi" }, { "All files (*.*)", "*" } };
    request.folder = startFolder();
    std::optional<std::string> path = platform::runFileDialog(owner(), request);
    if (!path)
        return std::nullopt;
    // Remembered before the length check, so that after a refusal the next dialog still opens
    // where the user was looking.
    folder_ = fs::path(*path).parent_path().string();
    // A path over 259 bytes would not fit the plug-in's file spec with its terminator, so it is
    // refused here with an explanation.
    if (path->size() > kMaxMoviePath) {
        std::string text = *path + "\nThe path is too long to open.";
        MessageBox(owner(), text.c_str(), kCaption, MB_OK | MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> DesktopResponder::chooseSaveName(
    const std::string& title, const std::vector<platform::FileFilter>& filters, const std::string& defaultExtension)
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = title;
    request.filters = filters;
    // The movie's own name and folder are proposed.
    fs::path movie = host::pluginWindowMovie(host::activePluginWindow());
    std::error_code error;
    // A relative movie path is made absolute first, since clip.avi alone has no parent folder to
    // propose. The error code overload keeps a failure from throwing.
    fs::path movieFolder = movie.empty() ? fs::path() : fs::absolute(movie, error).parent_path();
    request.folder = startFolder(movieFolder.string());
    // For clip.avi this proposes clip.csv when the extension is csv, and clip.txt when none is
    // given.
    if (!movie.empty())
        request.name = movie.stem().string() + "." + (defaultExtension.empty() ? "txt" : defaultExtension);
    std::optional<std::string> path = platform::runFileDialog(owner(), request);
    // A cancelled dialog leaves the remembered folder unchanged.
    if (path)
        folder_ = fs::path(*path).parent_path().string();
    return path;
}

bool DesktopResponder::confirmOverwrite(const std::string& path)
{
    return platform::confirmReplace(owner(), path, "Save As");
}

void DesktopResponder::nameRejected(const std::string& path, platform::FileNameProblem problem)
{
    std::string text = path
        + (problem == platform::FileNameProblem::FolderMissing ? "\nThe folder does not exist."
                                                               : "\nThis is not a valid file name.");
    MessageBox(owner(), text.c_str(), "Save As", MB_OK | MB_ICONEXCLAMATION);
}

bool DesktopResponder::choosePrinter(platform::PrinterSetup& setup)
{
    // A path already in the setup is kept unless its folder has failed; then print.pdf is proposed
    // in the start folder, or in the current folder when startFolder has none.
    if (setup.outputPath.empty() || failedFolders_.count(fs::path(setup.outputPath).parent_path().string())) {
        std::error_code error;
        std::string start = startFolder();
        fs::path folder = start.empty() ? fs::current_path(error) : fs::path(start);
        setup.outputPath = (folder / kDefaultPrintFile).string();
    }
    return platform::runPrintDialog(owner(), setup);
}

DesktopResponderScope::DesktopResponderScope()
    : responder_(std::make_shared<DesktopResponder>())
{
    // The host's responder must be read before it is replaced, whereas the two dialog setters hand
    // back the one they replace.
    previousHost_ = host::responder();
    host::setResponder(responder_.get());
    previousFile_ = platform::setFileDialogResponder(responder_);
    previousPrint_ = platform::setPrintDialogResponder(responder_);
}

// Each predecessor goes back in place, so scopes can nest if they end in reverse order. This runs
// before responder_ is released, so the host is not left with a pointer to a destroyed object.
DesktopResponderScope::~DesktopResponderScope()
{
    host::setResponder(previousHost_);
    platform::setFileDialogResponder(std::move(previousFile_));
    platform::setPrintDialogResponder(std::move(previousPrint_));
}

} // namespace desktop

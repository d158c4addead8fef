// Answers the host's, the save dialog's and the print dialog's questions in
// the desktop program by showing the system's own dialogs to the person, and
// installs itself for as long as a DesktopResponderScope lives.
#pragma once

#include "host/application.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/print_dialog.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace desktop {

class DesktopResponder final : public host::Responder,
                               public platform::FileDialogResponder,
                               public platform::PrintDialogResponder {
public:
    void alert(const std::string& message, const std::string& subject) override;
    // The open dialog for movies; a path longer than the plug-in keeps is
    // refused with a message, as it would name another file.
    std::optional<std::string> chooseMovie(const std::string& prompt) override;
    void printText(const std::string&, const std::string&) override { }
    // A message box naming the file and why it is no movie, as the command
    // line words it.
    void movieNotOpened(const std::string& path) override;

    std::optional<std::string> chooseSaveName(
        const std::string& title, const std::vector<platform::FileFilter>& filters, const std::string&) override;
    bool confirmOverwrite(const std::string& path) override;
    void nameRejected(const std::string& path, platform::FileNameProblem problem) override;

    // The print dialog, starting from the set-up the caller kept and, the
    // first time, a file in the current folder.
    bool choosePrinter(platform::PrinterSetup& setup) override;

    // Where the last file was chosen, kept between sessions.
    const std::string& folder() const { return folder_; }
    void setFolder(const std::string& folder) { folder_ = folder; }

private:
    // The folder a dialog starts in: `preferred` unless a file could not be
    // written there, else where the last file was chosen, else the current one.
    std::string startFolder(const std::string& preferred = {}) const;

    std::string folder_; // where the last file was chosen; empty: the current folder
    std::set<std::string> failedFolders_; // where a file could not be written
};

class DesktopResponderScope {
public:
    DesktopResponderScope();
    DesktopResponder& responder() { return *responder_; }
    ~DesktopResponderScope();
    DesktopResponderScope(const DesktopResponderScope&) = delete;
    DesktopResponderScope& operator=(const DesktopResponderScope&) = delete;

private:
    std::shared_ptr<DesktopResponder> responder_;
    host::Responder* previousHost_ = nullptr;
    std::shared_ptr<platform::FileDialogResponder> previousFile_;
    std::shared_ptr<platform::PrintDialogResponder> previousPrint_;
};

} // namespace desktop

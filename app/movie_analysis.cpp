// movie-analysis: the command-line front end. It runs the host application
// without a screen of its own: loads the analysis plug-in, asks it for an
// analysis of one movie as the user's menu choice would, and prints the report
// the analysis window holds. Saving goes through the plug-in's save command,
// with the save dialog answered from the command line.

#include "app/text_output.h"
#include "host/application.h"
#include "host/settings.h"
#include "host/zelminfo.h"
#include "platform/common_dialogs.h"
#include "platform/screen.h"
#include "platform/window.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kExitDone = 0;
constexpr int kExitFailure = 1;
constexpr int kExitNoMovie = 2;
constexpr int kExitDamaged = 3;

constexpr const char* kProgram = "movie-analysis";
constexpr const char* kVersion = "0.1";
constexpr int kAnalysisTextId = 100;
constexpr std::uint32_t kHostMessageCommand = 13;
constexpr std::uint32_t kCommandSave = 541;

struct Options {
    std::string movie;
    std::string saveTo;
    bool force = false;
    std::string decimalSeparator;
    host::MovieSettings settings;
    std::string pluginDir;
};

void complain(const std::string& subject, const std::string& message)
{
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, subject.c_str(), message.c_str());
}

// Answers the host's and the save dialog's questions from the command line.
class CommandLineResponder final : public host::Responder, public platform::FileDialogResponder {
public:
    explicit CommandLineResponder(const Options& options)
        : options_(options)
    {
    }

    void alert(const std::string& message, const std::string& subject) override
    {
        complain(subject.empty() ? options_.movie : subject, message);
        ++alerts_;
    }

    std::optional<std::string> chooseMovie(const std::string& prompt) override
    {
        if (!isatty(STDIN_FILENO))
            return std::nullopt;
        std::fprintf(stderr, "%s: ", prompt.c_str());
        std::string line;
        if (!std::getline(std::cin, line) || line.empty())
            return std::nullopt;
        chosenMovie_ = line;
        return line;
    }

    void printText(const std::string&, const std::string&) override {}

    std::optional<std::string> chooseSaveName(const std::string&, const std::vector<platform::FileFilter>&,
                                              const std::string&) override
    {
        if (askedForName_)
            return std::nullopt; // the name was refused once: the user gives up
        askedForName_ = true;
        return options_.saveTo;
    }

    bool confirmOverwrite(const std::string&) override
    {
        overwriteRefused_ = !options_.force;
        return options_.force;
    }

    int alerts() const { return alerts_; }
    bool overwriteRefused() const { return overwriteRefused_; }
    const std::string& chosenMovie() const { return chosenMovie_; }

private:
    const Options& options_;
    int alerts_ = 0;
    bool askedForName_ = false;
    bool overwriteRefused_ = false;
    std::string chosenMovie_;
};

std::string defaultPluginDir()
{
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

char localeDecimalSeparator()
{
    std::setlocale(LC_ALL, "");
    const char* point = std::localeconv()->decimal_point;
    char separator = point && point[0] && !point[1] ? point[0] : '.';
    std::setlocale(LC_ALL, "C");
    return separator;
}

// Why the host would not take a movie, in words.
std::string whyNoMovie(const std::string& path)
{
    MovieRef movie = HostOpenMovie(path.c_str(), 0, 0, kMovieFileTypeAvi);
    char info[22];
    std::int16_t status = movie ? HostCheckMovie(movie, info, 1) : kMovieCheckBadReference;
    HostCloseMovie(movie);
    switch (status) {
    case kMovieCheckNoSuchFile:
        return "no such file";
    case kMovieCheckNotAvi:
        return "not an AVI movie";
    case kMovieCheckOk:
    case kMovieCheckWarning:
        return "the movie could not be opened";
    default:
        return "cannot read the file";
    }
}

void pumpMessages()
{
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
}

std::string reportText(HWND window)
{
    HWND text = GetDlgItem(window, kAnalysisTextId);
    std::string bytes(static_cast<std::size_t>(GetWindowTextLength(text)) + 1, '\0');
    bytes.resize(static_cast<std::size_t>(GetWindowText(text, bytes.data(), static_cast<int>(bytes.size()))));
    return bytes;
}

int run(Options& options)
{
    auto shared = std::make_shared<CommandLineResponder>(options);
    CommandLineResponder& responder = *shared;
    host::setResponder(&responder);
    platform::setFileDialogResponder(shared);
    HostGlobals()->decimalSeparator = options.decimalSeparator.empty() ? localeDecimalSeparator()
                                                                       : options.decimalSeparator[0];
    platform::createScreen(1024, 768);
    host::createFrameWindow(1024, 768);

    int status = kExitDone;
    std::string error;
    std::string pluginPath = (fs::path(options.pluginDir) / "analysis.zlx").string();
    std::optional<host::Plugin> plugin = host::loadPlugin(pluginPath, &error);
    if (!plugin) {
        complain(pluginPath, "cannot load the analysis plug-in: " + error);
        status = kExitFailure;
    } else {
        if (!options.movie.empty())
            host::setMovieSettings(options.movie, options.settings);
        HWND window = 0;
        BYTE result = host::newPluginWindow(*plugin, options.movie.empty() ? nullptr : options.movie.c_str(), 0,
                                            &window);
        pumpMessages();
        std::string movie = options.movie.empty() ? responder.chosenMovie() : options.movie;
        if (result == 2) {
            if (!movie.empty())
                complain(movie, whyNoMovie(movie));
            status = kExitNoMovie;
        } else if (result != 0) {
            complain(movie, "the analysis window could not be made");
            status = kExitFailure;
        } else {
            std::string text = toTerminalText(reportText(window));
            std::fwrite(text.data(), 1, text.size(), stdout);
            if (std::fflush(stdout) != 0) {
                complain("standard output", "cannot write");
                status = kExitFailure;
            }
            if (responder.alerts() > 0)
                status = kExitDamaged;
            if (!options.saveTo.empty()) {
                int alertsBefore = responder.alerts();
                HostMessage save { kHostMessageCommand, kCommandSave };
                plugin->xmessage(window, &save);
                pumpMessages();
                if (responder.overwriteRefused()) {
                    complain(options.saveTo, "file exists; use --force to replace it");
                    status = kExitFailure;
                } else if (responder.alerts() > alertsBefore) {
                    status = kExitFailure;
                }
            }
            host::closePluginWindow(window);
            pumpMessages();
        }
        host::unloadPlugin(*plugin);
    }
    host::destroyFrameWindow();
    host::setResponder(nullptr);
    platform::setFileDialogResponder(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    options.pluginDir = defaultPluginDir();
    CLI::App app { "Analyse an AVI movie: its headers, tracks, frames and index, without reading the media data.",
                   kProgram };
    app.add_option("MOVIE", options.movie, "the AVI movie to analyse (asked for on a terminal when left out)");
    app.add_option("--save", options.saveTo, "save the report to FILE as the plug-in's save command does")
        ->type_name("FILE");
    app.add_flag("--force", options.force, "let --save replace an existing FILE");
    app.add_option("--decimal-separator", options.decimalSeparator, "decimal separator (default: the locale's)")
        ->type_name("C")
        ->check([](const std::string& value) { return value.size() == 1 ? "" : "must be one character"; });
    app.add_option("--timecode", options.settings.timecode, "timecode to report instead of the file's");
    app.add_option("--user-timecode", options.settings.userTimecode, "user timecode to report");
    app.add_option("--reel-name", options.settings.reelName, "reel name to report");
    app.add_option("--user-reel-name", options.settings.userReelName, "user reel name to report");
    app.add_option("--plugin-dir", options.pluginDir, "folder holding analysis.zlx (default: beside this program)")
        ->type_name("DIR");
    app.set_version_flag("--version", std::string(kProgram) + " " + kVersion);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? kExitDone : kExitFailure;
    }
    if (options.movie.empty() && !isatty(STDIN_FILENO)) {
        std::fputs(app.help().c_str(), stderr);
        return kExitNoMovie;
    }
    return run(options);
}

// movie-analysis: the command-line front end. It runs the host application
// without a screen of its own: loads the analysis plug-in, asks it for an
// analysis of one movie as the user's menu choice would, and prints the report
// the analysis window holds. Saving goes through the plug-in's save command,
// with the save dialog answered from the command line.
//
// A testing aid, not part of the program's interface: when the environment
// variable MA_LIVE_COUNTS names a file, the program writes into it one line of
// every count of live objects that the host and the platform keep, taken as it
// starts, before the plug-in is loaded or any window exists ("start ..."), and
// one taken as it returns, after everything has been given back ("end ...").
// The end-to-end tests check that the two lines are the same.

#include "app/graph_capture.h"
#include "app/text_output.h"
#include "host/application.h"
#include "host/settings.h"
#include "host/testing.h"
#include "host/zelminfo.h"
#include "platform/dialogs/common_dialogs.h"
#include "platform/live_objects.h"
#include "platform/print/printer.h"
#include "platform/gdi/screen.h"
#include "platform/user/window.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
constexpr std::uint32_t kCommandPrint = 546;
// The longest path the plug-in keeps for a movie (its file spec holds 260
// bytes with the terminator); a longer one would be cut and name another file.
constexpr std::size_t kMaxMoviePath = sizeof(MovieFileSpec::path) - 1;

constexpr const char* kHelp = R"(Usage: movie-analysis [OPTION]... [MOVIE]
Print the analysis of the AVI movie MOVIE: its file size, data rate, tracks,
frame counts, durations, formats and INFO items, read from its headers and its
index without decoding any media. Without MOVIE, ask for one on a terminal.

      --save FILE            also save the report to FILE, as the analysis
                             window's save command does; a FILE without an
                             extension gets ".txt"
      --force                let --save and the print options replace an
                             existing FILE
      --decimal-separator C  write C between a number's units and decimals
                             (default: the locale's decimal point)
      --timecode TEXT        report TEXT as the movie's timecode instead of
                             the one the file holds (at most 17 characters)
      --user-timecode TEXT   report a user timecode (at most 17 characters)
      --reel-name TEXT       report a reel name (at most 39 characters)
      --user-reel-name TEXT  report a user reel name (at most 39 characters)
      --graph FILE           also draw the data-rate graph as its dialog does
                             and write it to FILE (.png or .svg)
      --graph-size WxH       lay the graph out in W x H pixels instead of the
                             dialog's frame
      --keyframes            tick "Show Keyframes" before drawing the graph
      --screenshot FILE      write the screen as PNG: the analysis window, and
                             with --graph the graph dialog in front of it
      --print-graph FILE     print the data-rate graph as the graph dialog's
                             Print command does, on a PDF printer writing FILE
      --print-report FILE    print the report through the host, as its print
                             command does, on a PDF printer writing FILE
      --paper SIZE           a4, letter or legal (default: a4)
      --landscape            print across the paper's long side
      --printer-dpi N        the printer's resolution (default 300)
      --printer-bands N      bands the printer delivers a page in (default 4)
      --plugin-dir DIR       load analysis.zlx from DIR (default: the folder
                             of this program)
  -h, --help                 display this help and exit
      --version              output version information and exit

The report goes to standard output in UTF-8 with LF line ends. The saved file
holds the plug-in's own bytes: CR LF line ends and one closing zero byte.

Exit status:
  0  the report was made (and saved)
  1  bad options, or the report could not be written or saved
  2  no movie: missing, unreadable, not an AVI movie, or none chosen
  3  the report was made from a damaged movie; a message says what is wrong
)";

struct Options {
    std::string movie;
    std::string saveTo;
    bool force = false;
    std::string decimalSeparator;
    host::MovieSettings settings;
    std::string pluginDir;
    GraphCapture capture;
    std::string graphSize;
    std::string printReportTo;
    std::string paper;
    bool landscape = false;
    int printerDpi = 300;
    int printerBands = 4;
};

void complain(const std::string& subject, const std::string& message)
{
    if (subject.empty())
        std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    else
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, subject.c_str(), message.c_str());
}

// Answers the host's and the save dialog's questions from the command line.
// Every answer that stops the work is told on standard error as it happens.
class CommandLineResponder final : public host::Responder,
                                   public platform::FileDialogResponder,
                                   public platform::PrintDialogResponder {
public:
    explicit CommandLineResponder(const Options& options)
        : options_(options)
        , movie_(options.movie)
    {
    }

    // The plug-in names a movie by its file name only; the user knows it by
    // the path given. A save alert names the file saved to.
    void alert(const std::string& message, const std::string& subject) override
    {
        complain(saving_ ? subject : movie_, message);
        ++alerts_;
    }

    std::optional<std::string> chooseMovie(const std::string& prompt) override
    {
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
        movie_ = line;
        // The host's dialog would cut a longer path to another file's name.
        if (line.size() > kMaxMoviePath)
            return std::nullopt;
        host::setMovieSettings(line, options_.settings);
        return line;
    }

    void printText(const std::string&, const std::string&) override { }

    std::optional<std::string> chooseSaveName(const std::string&, const std::vector<platform::FileFilter>&,
                                              const std::string&) override
    {
        if (askedForName_)
            return std::nullopt; // the name was refused once: the user gives up
        askedForName_ = true;
        return options_.saveTo;
    }

    bool confirmOverwrite(const std::string& path) override
    {
        if (!options_.force)
            refuseSave(path, "File exists; use --force to replace it");
        return options_.force;
    }

    void nameRejected(const std::string& path, platform::FileNameProblem problem) override
    {
        refuseSave(path, problem == platform::FileNameProblem::FolderMissing ? "No such folder"
                                                                              : "Not a valid file name");
    }

    // The print dialog: the printer writes the file asked for next, on the
    // paper and at the resolution the options give. An existing file is kept
    // without --force.
    bool choosePrinter(platform::PrinterSetup& setup) override
    {
        if (printTo_.empty())
            return false;
        if (fs::exists(printTo_) && !options_.force) {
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
    // The file the next print job writes; "" when no job is expected. A new
    // job starts with no refusal.
    void printTo(const std::string& path)
    {
        printTo_ = path;
        if (!path.empty())
            printRefused_ = false;
    }
    bool printRefused() const { return printRefused_; }

    void startSaving() { saving_ = true; }
    int alerts() const { return alerts_; }
    bool saveRefused() const { return saveRefused_; }
    const std::string& movie() const { return movie_; }

private:
    void refuseSave(const std::string& path, const std::string& why)
    {
        complain(path, "cannot save: " + why);
        saveRefused_ = true;
    }

    const Options& options_;
    std::string movie_; // the path as the user gave it, on the command line or when asked
    int alerts_ = 0;
    bool saving_ = false;
    bool askedForName_ = false;
    std::string printTo_;
    bool printRefused_ = false;
    bool saveRefused_ = false;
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

// Why the host would not take a movie, in words: what the system says about
// the file first, then what the host found in it.
std::string whyNoMovie(const std::string& path)
{
    if (path.size() > kMaxMoviePath)
        return "File name too long (at most " + std::to_string(kMaxMoviePath) + " bytes)";
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return std::strerror(errno);
    if (S_ISDIR(status.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(status.st_mode))
        return "Not a regular file"; // a FIFO, a socket, a device
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a FIFO must not hold us up
    if (fd < 0)
        return std::strerror(errno);
    close(fd);

    MovieRef movie = HostOpenMovie(path.c_str(), 0, 0, kMovieFileTypeAvi);
    char info[22];
    std::int16_t check = movie ? HostCheckMovie(movie, info, 1) : kMovieCheckBadReference;
    HostCloseMovie(movie);
    switch (check) {
    case kMovieCheckNotAvi:
        return "Not an AVI movie";
    case kMovieCheckNoSuchFile:
        return std::strerror(ENOENT);
    default:
        return "Cannot read the movie";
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

bool writeReport(const std::string& report)
{
    std::string text = toTerminalText(report);
    std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    if (written == text.size() && std::fflush(stdout) == 0)
        return true;
    complain("standard output", std::strerror(errno));
    return false;
}

// The plug-in's save command, the save dialog answered with --save's FILE.
bool saveReport(const host::Plugin& plugin, HWND window, CommandLineResponder& responder, const Options& options)
{
    responder.startSaving();
    int alertsBefore = responder.alerts();
    HostMessage save { kHostMessageCommand, kCommandSave };
    plugin.xmessage(window, &save);
    pumpMessages();
    if (responder.saveRefused() || responder.alerts() > alertsBefore)
        return false;
    // The plug-in says nothing when the dialog itself fails.
    switch (DWORD error = CommDlgExtendedError()) {
    case 0:
        return true;
    case FNERR_BUFFERTOOSMALL:
        complain(options.saveTo, "cannot save: File name too long (at most 259 bytes)");
        return false;
    default:
        complain(options.saveTo, "cannot save: the save dialog failed with error " + std::to_string(error));
        return false;
    }
}

// The host's print command for the report (host message 13, command 546), the
// print dialog answered with --print-report's FILE.
bool printReport(const host::Plugin& plugin, HWND window, CommandLineResponder& responder, const Options& options)
{
    responder.printTo(options.printReportTo);
    int alertsBefore = responder.alerts();
    HostMessage print { kHostMessageCommand, kCommandPrint };
    plugin.xmessage(window, &print);
    pumpMessages();
    responder.printTo("");
    if (responder.printRefused() || responder.alerts() > alertsBefore)
        return false;
    if (!fs::exists(options.printReportTo)) {
        complain(options.printReportTo, "cannot print: no document was written");
        return false;
    }
    return true;
}

// While printing, the Printing dialog's progress line ("  0% done" …) is
// echoed on standard error when that is a terminal.
class PrintProgressEcho {
public:
    PrintProgressEcho()
    {
        if (!isatty(STDERR_FILENO))
            return;
        active_ = true;
        previous_ = platform::setWindowTextObserver([this](HWND window, LPCSTR text) {
            std::string line = text;
            if (GetDlgCtrlID(window) != kPrintingProgressId || line.size() < 6
                || line.compare(line.size() - 6, 6, "% done") != 0)
                return;
            std::fprintf(stderr, "\r%s", line.c_str());
            echoed_ = true;
        });
    }
    ~PrintProgressEcho()
    {
        if (!active_)
            return;
        platform::setWindowTextObserver(previous_);
        if (echoed_)
            std::fputc('\n', stderr);
    }
    PrintProgressEcho(const PrintProgressEcho&) = delete;
    PrintProgressEcho& operator=(const PrintProgressEcho&) = delete;

private:
    static constexpr int kPrintingProgressId = 1000;
    bool active_ = false;
    bool echoed_ = false;
    platform::WindowTextObserver previous_;
};

int run(Options& options)
{
    auto shared = std::make_shared<CommandLineResponder>(options);
    CommandLineResponder& responder = *shared;
    host::setResponder(&responder);
    platform::setFileDialogResponder(shared);
    platform::setPrintDialogResponder(shared);
    HostGlobals()->decimalSeparator = options.decimalSeparator.empty() ? localeDecimalSeparator()
                                                                       : options.decimalSeparator[0];
    // Only a screenshot looks at the screen.
    if (options.capture.screenshotPath.empty())
        platform::setScreenWatch(platform::ScreenWatch::Unwatched);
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
        if (result == 2) {
            if (responder.movie().empty())
                complain("", "No movie chosen");
            else
                complain(responder.movie(), whyNoMovie(responder.movie()));
            status = kExitNoMovie;
        } else if (result != 0) {
            complain(responder.movie(), "the analysis window could not be made");
            status = kExitFailure;
        } else {
            if (responder.alerts() > 0)
                status = kExitDamaged;
            if (!writeReport(reportText(window)))
                status = kExitFailure;
            if (!options.saveTo.empty() && !saveReport(*plugin, window, responder, options))
                status = kExitFailure;
            if (!options.printReportTo.empty() && !printReport(*plugin, window, responder, options))
                status = kExitFailure;
            if (!options.capture.graphPath.empty() || !options.capture.printPath.empty()) {
                const std::string& printPath = options.capture.printPath;
                responder.printTo(printPath);
                std::string problem;
                {
                    PrintProgressEcho echo;
                    problem = CaptureGraph(window, options.capture);
                }
                responder.printTo("");
                if (!problem.empty()) {
                    complain(responder.movie(), problem);
                    status = kExitFailure;
                } else if (responder.printRefused()) {
                    status = kExitFailure; // already told
                } else if (!printPath.empty() && !fs::exists(printPath)) {
                    complain(printPath, "cannot print: no document was written");
                    status = kExitFailure;
                }
            } else if (!options.capture.screenshotPath.empty() && !WriteScreenshot(options.capture.screenshotPath)) {
                complain(options.capture.screenshotPath, "cannot write the screenshot");
                status = kExitFailure;
            }
            host::closePluginWindow(window);
            pumpMessages();
        }
        host::unloadPlugin(*plugin);
    }
    host::destroyFrameWindow();
    host::setResponder(nullptr);
    platform::setFileDialogResponder(nullptr);
    platform::setPrintDialogResponder(nullptr);
    return status;
}

// A CLI11 check that a text fits a field of the host's timecode record.
CLI::Validator fitsField(std::size_t fieldSize)
{
    std::size_t most = fieldSize - 1;
    return CLI::Validator(
        [most](const std::string& value) {
            return value.size() <= most ? std::string() : "at most " + std::to_string(most) + " characters";
        },
        "");
}

// Appends a line of the live counts, `when` first, to MA_LIVE_COUNTS's file;
// the start line begins the file anew.
void noteLiveCounts(const char* when)
{
    const char* path = std::getenv("MA_LIVE_COUNTS");
    if (!path || !*path)
        return;
    std::string line = std::string(when) + " " + host::testing::toString(host::testing::liveCounts()) + " "
        + platform::toString(platform::liveObjects()) + "\n";
    if (std::FILE* file = std::fopen(path, std::strcmp(when, "start") == 0 ? "w" : "a")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

int commandLine(int argc, char** argv)
{
    Options options;
    options.pluginDir = defaultPluginDir();
    bool help = false;
    CLI::App app { "", kProgram };
    app.set_help_flag();
    app.add_flag("-h,--help", help);
    app.add_option("MOVIE", options.movie);
    app.add_option("--save", options.saveTo);
    app.add_flag("--force", options.force);
    app.add_option("--decimal-separator", options.decimalSeparator)->check([](const std::string& value) {
        return value.size() == 1 ? std::string() : std::string("must be a single character");
    });
    app.add_option("--timecode", options.settings.timecode)->check(fitsField(sizeof(HostTimecodeInfo::timecode)));
    app.add_option("--user-timecode", options.settings.userTimecode)
        ->check(fitsField(sizeof(HostTimecodeInfo::userTimecode)));
    app.add_option("--reel-name", options.settings.reelName)->check(fitsField(sizeof(HostTimecodeInfo::reelName)));
    app.add_option("--user-reel-name", options.settings.userReelName)
        ->check(fitsField(sizeof(HostTimecodeInfo::userReelName)));
    CLI::Option* graph = app.add_option("--graph", options.capture.graphPath)->check([](const std::string& value) {
        auto dot = value.rfind('.');
        std::string extension = dot == std::string::npos ? "" : value.substr(dot);
        return extension == ".png" || extension == ".svg" ? std::string() : std::string("must end in .png or .svg");
    });
    app.add_option("--graph-size", options.graphSize)->needs(graph)->check([](const std::string& value) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        bool ok = std::sscanf(value.c_str(), "%d%c%d%c", &w, &x, &h, &rest) == 3 && (x == 'x' || x == 'X')
            && w >= 200 && h >= 100 && w <= 8000 && h <= 8000;
        return ok ? std::string() : std::string("must be WxH, from 200x100 to 8000x8000");
    });
    app.add_flag("--keyframes", options.capture.keyframes)->needs(graph);
    app.add_option("--screenshot", options.capture.screenshotPath)->check([](const std::string& value) {
        return value.size() > 4 && value.substr(value.size() - 4) == ".png" ? std::string()
                                                                             : std::string("must end in .png");
    });
    auto pdf = [](const std::string& value) {
        return value.size() > 4 && value.substr(value.size() - 4) == ".pdf" ? std::string()
                                                                             : std::string("must end in .pdf");
    };
    app.add_option("--print-graph", options.capture.printPath)->check(pdf);
    app.add_option("--print-report", options.printReportTo)->check(pdf);
    app.add_option("--paper", options.paper)->check(CLI::IsMember({ "a4", "letter", "legal" }));
    app.add_flag("--landscape", options.landscape);
    app.add_option("--printer-dpi", options.printerDpi)->check(CLI::Range(72, 1200));
    app.add_option("--printer-bands", options.printerBands)->check(CLI::Range(1, 64));
    app.add_option("--plugin-dir", options.pluginDir);
    app.set_version_flag("--version", std::string(kProgram) + " " + kVersion);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e) == 0 ? kExitDone : kExitFailure;
    } catch (const CLI::ParseError& e) {
        complain("", e.what());
        std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
        return kExitFailure;
    }
    if (options.force && options.saveTo.empty() && options.capture.printPath.empty() && options.printReportTo.empty()) {
        complain("", "--force requires --save, --print-graph or --print-report");
        std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
        return kExitFailure;
    }
    if (!options.graphSize.empty()) {
        char x = 0;
        std::sscanf(options.graphSize.c_str(), "%d%c%d", &options.capture.width, &x, &options.capture.height);
    }
    if (help) {
        std::fputs(kHelp, stdout);
        return std::fflush(stdout) == 0 ? kExitDone : kExitFailure;
    }
    if (options.movie.empty() && !isatty(STDIN_FILENO)) {
        complain("", "no MOVIE given, and standard input is not a terminal to ask on");
        std::fprintf(stderr, "Usage: %s [OPTION]... [MOVIE]\nTry '%s --help' for more information.\n", kProgram,
                     kProgram);
        return kExitNoMovie;
    }
    if (options.movie.size() > kMaxMoviePath) {
        complain(options.movie, whyNoMovie(options.movie));
        return kExitNoMovie;
    }
    return run(options);
}

} // namespace

int main(int argc, char** argv)
{
    noteLiveCounts("start");
    int status = commandLine(argc, argv);
    noteLiveCounts("end");
    return status;
}

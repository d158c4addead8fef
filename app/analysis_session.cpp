/*
 * Takes a movie through the plug-in inside a host without a real screen and turns what comes back
 * into outputs and an exit status. The constructor sets up the responder, the screen, the frame
 * window and the plug-in. For a movie, analyse opens a plug-in window, analyseWindow draws its
 * outputs from that window, and then the window is closed. The shared responder_ stands in for the
 * user: the save and print methods tell it a file name, send the command, pump messages and then
 * ask it and the platform how things went. Since those answers are kept between commands, they are
 * cleared or counted beforehand.
 */
#include "app/analysis_session.h"

#include "app/check_output.h"
#include "app/csv_output.h"
#include "app/frames_output.h"
#include "app/messages.h"
#include "app/movie_facts.h"
#include "app/movie_problem.h"
#include "app/output_targets.h"
#include "app/series_output.h"
#include "app/startup.h"
#include "app/stats_output.h"
#include "app/text_output.h"
#include "host/zelminfo.h"
#include "platform/gdi/screen.h"
#include "platform/kernel/file.h"
#include "platform/user/window.h"
#include "platform/user/window_focus.h"
#include "platform/print/printer.h"
#include "plugin/module/resource_ids.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The buffer gets one byte more than the text for the closing zero that GetWindowText writes, and
// is then cut to the count returned, which leaves that zero out. A text of 10 bytes takes a buffer
// of 11 and ends as 10; an empty one ends as an empty string.
std::string reportText(HWND window)
{
    HWND text = GetDlgItem(window, IDC_ANALYSIS_TEXT);
    std::string bytes(static_cast<std::size_t>(GetWindowTextLength(text)) + 1, '\0');
    bytes.resize(static_cast<std::size_t>(GetWindowText(text, bytes.data(), static_cast<int>(bytes.size()))));
    return bytes;
}

// While printing, the Printing dialog's progress line ("  0% done" …) is
// echoed on standard error when that is a terminal.
class printProgressEcho {
public:
    // Without a terminal active_ stays false and no observer is set, so the destructor knows that
    // it has nothing to restore.
    printProgressEcho()
    {
        if (!isatty(STDERR_FILENO))
            return;
        active_ = true;
        // The observer holds `this`, so the object must stay where it is until the destructor has
        // put the previous observer back.
        previous_ = platform::setWindowTextObserver([this](HWND window, LPCSTR text) {
            std::string line = text;
            // The size test comes first because size() - 6 would wrap round on a shorter line. For
            // "  0% done", 9 characters long, the comparison starts at 3 and finds "% done".
            if (GetDlgCtrlID(window) != IDC_PROGRESS || line.size() < 6
                || line.compare(line.size() - 6, 6, "% done") != 0)
                return;
            // The carriage return without a line end makes each progress line overwrite the one
            // before it.
            std::fprintf(stderr, "\r%s", line.c_str());
            echoed_ = true;
        });
    }
    ~printProgressEcho()
    {
        if (!active_)
            return;
        // Restored before the object goes, or the platform would go on calling a lambda whose
        // `this` is dead. The line end is written only if progress was shown, so that the next
        // message starts on a line of its own.
        platform::setWindowTextObserver(previous_);
        if (echoed_)
            std::fputc('\n', stderr);
    }
    printProgressEcho(const printProgressEcho&) = delete;
    printProgressEcho& operator=(const printProgressEcho&) = delete;

private:
    bool active_ = false;
    bool echoed_ = false;
    platform::WindowTextObserver previous_;
};

// The report for a terminal: control characters shown as ^X, line ends and
// tabs kept, but not those of the movie's name that heads it, which stays
// one line as in every message.
std::string terminalReport(const std::string& text, const std::string& movie)
{
    // The name is converted just as analyseWindow converted the report, so that the search
    // compares like with like. An empty name would be found at 0, hence the npos for it.
    const std::string name = toTerminalText(fs::path(movie).filename().string());
    const std::size_t at = name.empty() ? std::string::npos : text.find(name);
    // The name is set apart only when it begins before the first line end. In "a.avi\nSize" it is
    // at 0 and the line end at 5, so the text is cut in three and the middle part is shown with
    // its line ends as ^X too.
    if (at == std::string::npos || text.find('\n') < at)
        return visibleControls(text, ControlsKept::LineEndsAndTabs);
    return visibleControls(text.substr(0, at), ControlsKept::LineEndsAndTabs) + visibleControls(name)
        + visibleControls(text.substr(at + name.size()), ControlsKept::LineEndsAndTabs);
}

} // namespace

// Keeps a reference to the options, not a copy: they must outlive the session.
AnalysisSession::AnalysisSession(const Options& options)
    : options_(options)
    , responder_(std::make_shared<CommandLineResponder>(options))
{
    scope_.emplace(responder_);
    // A single byte is kept; the command line's check admits a separator of just that size.
    HostGlobals()->decimalSeparator = options.decimalSeparator.empty() ? localeDecimalSeparator()
                                                                       : options.decimalSeparator[0];
    // Only a screenshot looks at the screen.
    if (options.capture.screenshotPath.empty())
        platform::setScreenWatch(platform::ScreenWatch::Unwatched);
    platform::createScreen(1024, 768);
    host::createFrameWindow(1024, 768);

    std::string error;
    std::string pluginPath = (fs::path(options.pluginDir) / "analysis.zlx").string();
    // On failure plugin_ stays empty and ready() is false. The object still exists with its frame
    // window, which the destructor takes down.
    plugin_ = host::loadPlugin(pluginPath, &error);
    if (!plugin_)
        complain(pluginPath, "cannot load the analysis plug-in: " + error);
}

// Goes backwards through the constructor: the plug-in is unloaded while the host's frame window
// still stands, and the responder's scope ends last, so that it is still in place while the others
// go.
AnalysisSession::~AnalysisSession()
{
    if (plugin_)
        host::unloadPlugin(*plugin_);
    host::destroyFrameWindow();
    scope_.reset();
}

// Requires ready(), since plugin_ is dereferenced without a test. The steps keep their order: the
// responder is told of the movie and the host of its settings before the window is opened.
int AnalysisSession::analyse(const std::string& movie, std::size_t position)
{
    position_ = position;
    responder_->startMovie(movie);
    if (!movie.empty())
        host::setMovieSettings(movie, options_.settings);
    HWND window = 0;
    // An empty name is passed as null. The user may then choose a movie, so from here on the name
    // is taken from responder_->movie() and not from `movie`.
    BYTE result = host::newPluginWindow(*plugin_, movie.empty() ? nullptr : movie.c_str(), 0, &window);
    pumpMessages();
    // This result covers both no choice and a movie that could not be opened; an empty name in the
    // responder tells them apart. JSON and CSV still get a line for it, so the movie does not
    // vanish from the output.
    if (result == 2) {
        const std::string& chosen = responder_->movie();
        std::string why = chosen.empty() ? std::string("No movie chosen") : whyNoMovie(chosen);
        complain(chosen, why);
        if (options_.json)
            writeOut(noMovieFactsLine(chosen, why) + "\n");
        else if (options_.csv)
            writeOut(noMovieCsvRow(chosen, why));
        return kExitNoMovie;
    }
    if (result != 0) {
        complain(responder_->movie(), "the analysis window could not be made");
        return kExitFailure;
    }
    // The window must stay open until analyseWindow is through, as the report, the statistics and
    // the graph are taken from it. Messages are pumped once more after closing, before the next
    // movie starts.
    int status = analyseWindow(window);
    host::closePluginWindow(window);
    pumpMessages();
    return status;
}

// A failed output sets the status to kExitFailure and the remaining outputs are still tried. That
// replaces kExitDamaged: a damaged movie whose report cannot be written ends with 1, not 3.
int AnalysisSession::analyseWindow(HWND window)
{
    int status = responder_->alerts() > 0 ? kExitDamaged : kExitDone;
    // Null without --check or when the window holds no movie, so each use below tests it. Errors
    // alone make the movie count as damaged; warnings and notes leave the status as it is.
    const MovieFacts* checked = options_.check ? checkWindowMovie(window) : nullptr;
    if (checked && CountFindings(&checked->findings, kSeverityError) > 0)
        status = kExitDamaged;
    // The statistics are worked out once, for every form that shows them.
    MovieStats stats;
    if (options_.json || options_.csv || options_.stats)
        stats = movieStats(window, options_.statsWindow);
    if (options_.json) {
        if (!writeOut(movieFactsLine(responder_->movie(), window, responder_->firstAlert(), stats) + "\n"))
            status = kExitFailure;
    } else if (options_.csv) {
        if (!writeOut(movieCsvRow(responder_->movie(), window, responder_->firstAlert(), stats,
                                  checked ? &checked->findings : nullptr)))
            status = kExitFailure;
    } else if (options_.check) {
        if (!options_.quiet && !writeOut(findingsText(responder_->movie(), checked ? checked->findings : FindingList {})))
            status = kExitFailure;
    } else if (!options_.quiet && options_.saveTo != "-" && options_.seriesTo != "-" && options_.framesTo != "-") {
        // Converted for the terminal's text form first; the heading and the statistics are added
        // afterwards, and control characters are replaced last, over the whole text.
        std::string text = toTerminalText(reportText(window));
        // The first movie, at position 0, begins with "==> a.avi <=="; a later one gets an empty
        // line before it.
        if (options_.severalMovies)
            text = std::string(position_ > 0 ? "\n" : "") + "==> " + responder_->movie() + " <==\n" + text;
        if (options_.stats)
            text += statsText(stats);
        if (outputIsTerminal())
            text = terminalReport(text, responder_->movie());
        if (!writeOut(text))
            status = kExitFailure;
    } else if (options_.stats && !writeOut(statsText(stats))) {
        // The condition itself prints the statistics, and this line is reached when that fails. It
        // serves --quiet with --stats, since the command line refuses --stats beside an option
        // that takes standard output.
        status = kExitFailure;
    }
    if (options_.saveTo == "-") {
        if (!saveReportToStandardOutput(window))
            status = kExitFailure;
    } else if (!options_.saveTo.empty() && !saveReport(window)) {
        status = kExitFailure;
    }
    if (!options_.printReportTo.empty() && !printReport(window))
        status = kExitFailure;
    if (!options_.seriesTo.empty()) {
        // Refused without video, as the graph is.
        std::string problem;
        // The text is assigned inside the call, so that `problem` is non-empty after either
        // failure and the one test below sets the status.
        if (!IsWindowEnabled(GetDlgItem(window, IDC_DATA_RATE_BUTTON)))
            complain(responder_->movie(), problem = "no video track: there is no data-rate graph to draw");
        else if (!(problem = writeSeries(window, options_.seriesTo)).empty())
            complain(options_.seriesTo == "-" ? "-" : options_.seriesTo, problem);
        if (!problem.empty())
            status = kExitFailure;
    }
    if (!options_.framesTo.empty()) {
        if (std::string problem = writeFrames(window, options_.framesTo); !problem.empty()) {
            complain(options_.framesTo, problem);
            status = kExitFailure;
        }
    }
    // A failure here outranks the status so far; otherwise that status stands.
    int captured = captureGraph(window);
    return captured != kExitDone ? captured : status;
}

// The plug-in's save command, the save dialog answered with --save's FILE.
bool AnalysisSession::saveReport(HWND window)
{
    responder_->saveTo(options_.saveTo, saveDialogName(options_.saveTo));
    responder_->startSaving();
    // Alerts from opening the movie may already be counted, so only a rise matters: with 1 here, 2
    // afterwards means that saving raised an alert.
    int alertsBefore = responder_->alerts();
    // Cleared so that the error looked up below cannot stem from an earlier file.
    platform::forgetLastCreatedFileError();
    HostMessage save { HOST_MSG_COMMAND, HOST_CMD_SAVE };
    plugin_->xmessage(window, &save);
    pumpMessages();
    if (responder_->saveRefused())
        return false;
    if (responder_->alerts() > alertsBefore) {
        // The plug-in's alert says only that saving failed; the file tells why.
        if (int error = platform::lastCreatedFileError())
            complain(saveDialogName(options_.saveTo), "cannot save: " + whyNotWritten(error));
        return false;
    }
    // The plug-in says nothing when the dialog itself fails.
    switch (DWORD error = CommDlgExtendedError()) {
    case 0:
        return true;
    case FNERR_BUFFERTOOSMALL:
        complain(saveDialogName(options_.saveTo), "cannot save: File name too long (at most 259 bytes)");
        return false;
    default:
        complain(saveDialogName(options_.saveTo), "cannot save: the save dialog failed with error " + std::to_string(error));
        return false;
    }
}

// `--save -`: the plug-in saves into a folder of our own, and its bytes go to
// standard output.
bool AnalysisSession::saveReportToStandardOutput(HWND window)
{
    // mkdtemp writes the real name over the six X's, so it needs the string's own writable bytes,
    // and `folder` holds the finished name afterwards.
    std::string folder = (fs::temp_directory_path() / "movie-analysis.XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        complain("-", std::string("cannot save: ") + std::strerror(errno));
        return false;
    }
    const std::string file = folder + "/report.txt";
    responder_->saveTo(file, "-");
    responder_->startSaving();
    int alertsBefore = responder_->alerts();
    platform::forgetLastCreatedFileError();
    HostMessage save { HOST_MSG_COMMAND, HOST_CMD_SAVE };
    plugin_->xmessage(window, &save);
    pumpMessages();
    // The three ways in which saveReport can fail, folded into one: refused by the responder, an
    // alert from the plug-in, or an error of the dialog itself.
    bool saved = !responder_->saveRefused() && responder_->alerts() == alertsBefore && CommDlgExtendedError() == 0;
    std::ostringstream bytes;
    if (saved) {
        // Read as binary, so the CR LF line ends and the closing zero byte arrive unchanged. A
        // file that does not open leaves the stream failed, and `saved` turns false.
        std::ifstream in(file, std::ios::binary);
        bytes << in.rdbuf();
        saved = in.good() || in.eof();
    }
    // The bytes are in memory by now, so the folder goes before success is looked at, on both ways
    // out. A failed removal does not spoil the report and is passed over.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!saved) {
        int error = platform::lastCreatedFileError();
        complain("-", error ? "cannot save: " + whyNotWritten(error) : std::string("cannot save the report"));
        return false;
    }
    return writeOut(bytes.str());
}

// The host's print command for the report (HOST_CMD_PRINT), the print dialog
// answered with --print-report's FILE.
bool AnalysisSession::printReport(HWND window)
{
    responder_->printTo(options_.printReportTo);
    platform::forgetLastDocumentOutcome();
    int alertsBefore = responder_->alerts();
    HostMessage print { HOST_MSG_COMMAND, HOST_CMD_PRINT };
    plugin_->xmessage(window, &print);
    pumpMessages();
    // Takes the answer back, so that a later print command does not meet this file name.
    responder_->printTo("");
    // The host's alert says that printing failed; the printer tells why.
    std::optional<platform::DocumentOutcome> printed = platform::lastDocumentOutcome();
    // Looked at before the alert, because the printer's error gives a reason to tell. An alert
    // alone ends in a plain false below.
    if (printed && printed->error != 0) {
        complain(options_.printReportTo, "cannot print: " + whyNotWritten(printed->error));
        return false;
    }
    if (responder_->printRefused() || responder_->alerts() > alertsBefore)
        return false;
    // With an error_code, exists reports trouble by its result and does not throw.
    std::error_code error;
    if (!fs::exists(options_.printReportTo, error)) {
        complain(options_.printReportTo, "cannot print: no document was written");
        return false;
    }
    return true;
}

// With neither a graph nor a print wanted, a screenshot is written straight away. Otherwise the
// whole capture goes to the free function of the same name, and this method tells its outcome.
int AnalysisSession::captureGraph(HWND window)
{
    const GraphCapture& capture = options_.capture;
    if (capture.graphPath.empty() && capture.printPath.empty()) {
        if (!capture.screenshotPath.empty()) {
            // writeScreenshot returns 0 on success, else an error number that whyNotWritten puts
            // into words.
            if (int failed = writeScreenshot(capture.screenshotPath)) {
                complain(capture.screenshotPath, "cannot write the screenshot: " + whyNotWritten(failed));
                return kExitFailure;
            }
        }
        return kExitDone;
    }
    responder_->printTo(capture.printPath);
    platform::forgetLastDocumentOutcome();
    GraphCaptureResult result;
    {
        // The braces end the echo before any message below is written, so its closing line end
        // comes first and a message does not run on behind "100% done".
        printProgressEcho echo;
        // The leading :: is needed, as the plain name would find this member function.
        result = ::captureGraph(window, capture);
    }
    responder_->printTo("");
    // A note is told but does not fail the capture; a problem does.
    if (!result.note.empty())
        complain(responder_->movie(), result.note);
    if (!result.problem.empty()) {
        complain(result.subject.empty() ? responder_->movie() : result.subject, result.problem);
        return kExitFailure;
    }
    if (responder_->printRefused())
        return kExitFailure; // already told
    // The plug-in does not look at EndDoc's result; the printer tells what
    // became of the document.
    std::optional<platform::DocumentOutcome> printed = platform::lastDocumentOutcome();
    // Must come before the next test, which dereferences `printed`: a print without an outcome has
    // returned by then.
    if (!capture.printPath.empty() && !printed) {
        complain(capture.printPath, "cannot print: no document was written");
        return kExitFailure;
    }
    if (!capture.printPath.empty() && printed->error != 0) {
        complain(capture.printPath, "cannot print: " + whyNotWritten(printed->error));
        return kExitFailure;
    }
    return kExitDone;
}

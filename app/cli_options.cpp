/*
 * Turns the command line into Options, or into an exit status when there is nothing to analyse.
 * Arguments without any option take a short way straight to the movie list; otherwise a CLI11
 * parser is built, its validators judge each value alone, and checkCombinations then judges the
 * options together. Both ways end in checkMovies. Throughout, -1 means go on, while 0 or more is
 * the status to exit with, its message already written.
 */
#include "app/cli_options.h"

#include "app/messages.h"
#include "app/startup.h"
#include "host/zelminfo.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Printed as it stands by parseCommandLine. The limits and defaults in it are plain text, so a
// change to a validator or a default has to be made here as well.
constexpr const char* kHelp = R"(Usage: movie-analysis [OPTION]... [MOVIE]...
Print the analysis of each AVI movie MOVIE: its file size, data rate, tracks,
frame counts, durations, formats and INFO items, read from its headers and its
index without decoding any media. A MOVIE that is a folder stands for the AVI
movies in it (found by their contents, not their names). Without MOVIE, ask
for one on a terminal. The reports come one after another in the order given.

      --json                 write the facts of each movie as one JSON object
                             a line (JSON Lines) instead of the report
      --check                diagnose each movie instead: what its headers and
                             indexes declare against what the file holds, one
                             line a finding (error, warning or note) with its
                             byte offset, then the count; with --json, the
                             findings join the movie's object
      --csv                  write one CSV row a movie (a header row first)
                             instead of the report; the columns are fixed
      --stats                print the statistics of each track after the
                             report: peak and lowest data rates, keyframe
                             intervals, empty frames, interleaving
      --window SECONDS       the sliding window of the peak data rate in
                             --stats, --json and --csv (default 1)
      --series FILE          write the data-rate graph's values (second, bytes
                             per second, keyframe) to FILE, .csv or .json;
                             - writes CSV to standard output instead of the
                             report
      --frames FILE          write one row for every index entry of the video
                             and audio streams (stream, kind, number, time,
                             offset, size, keyframe, empty) to FILE, .csv or
                             .json; - writes CSV to standard output instead
                             of the report
      --all-files            list a folder's files that are no AVI movies too,
                             each told as no movie
  -q, --quiet                write no report on standard output
  -r, --recursive            look for movies in the folders of folders too
  -j, --jobs N               analyse N movies at a time (default: one per core but one)
      --save FILE            also save the report to FILE, as the analysis
                             window's save command does; a FILE without an
                             extension gets ".txt"; - writes the saved bytes
                             to standard output instead of the report
      --force                let the options that write a FILE replace an
                             existing one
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
      --paper SIZE           a4, letter or legal, in any case (default: a4)
      --landscape            print across the paper's long side
      --printer-dpi N        the printer's resolution (default 300)
      --printer-bands N      bands the printer delivers a page in (default 4)
      --plugin-dir DIR       load analysis.zlx from DIR (default: the folder
                             of this program, else ../lib/movie-analysis
                             beside it, where an installation puts it)
  -h, --help                 display this help and exit
      --version              output version information and exit

The report goes to standard output in UTF-8 with LF line ends; on a terminal,
control characters of the movie's texts are shown as ^X. The saved file holds
the plug-in's own bytes: CR LF line ends and one closing zero byte.
--save, --series, --frames, --graph, --screenshot and the print options take
one movie. With more than one movie, each report is preceded by a line
"==> MOVIE <==" and the reports are set apart by an empty line.

Every FILE is checked before the movie is read: an existing one is replaced
only with --force, two options may not name the same file, and a FILE that
cannot be written (a folder, a missing or read-only folder, a name too long)
is refused. Each FILE is written beside its name and renamed over it only
when it is complete, so an old file stays as it was when writing fails or is
interrupted. A FILE that is a symbolic link is replaced as a link: the link
gives way to the new file, and what it pointed to is left alone. A replaced
file keeps its permissions.

Exit status:
  0  the report was made (and saved)
  1  bad options, or the report or a requested FILE could not be written
  2  no movie: missing, unreadable, not an AVI movie, or none chosen
  3  the report was made from a damaged movie; a message says what is wrong;
     with --check, a check found errors
With several movies, the status is the highest one met.
)";

// The longest path the plug-in keeps for a movie.
constexpr std::size_t kMaxMoviePath = sizeof(MovieFileSpec::path) - 1;

// A CLI11 check that a text fits a field of the host's timecode record.
CLI::Validator fitsField(std::size_t fieldSize)
{
    // One byte of the field is left for the closing zero: a field of 18 bytes takes a text of 17.
    // The size counts bytes, so a UTF-8 letter outside ASCII uses up two or more.
    std::size_t most = fieldSize - 1;
    return CLI::Validator(
        [most](const std::string& value) {
            // CLI11 takes an empty string as approval and any other as the error to tell; the
            // validators below do the same.
            return value.size() <= most ? std::string() : "at most " + std::to_string(most) + " characters";
        },
        "");
}

// Returns the status as well as telling the message, so that a check can end with `return
// refuse(...)`.
int refuse(const std::string& message)
{
    complain("", message);
    printTryHelp();
    return kExitFailure;
}

// Options that only make sense beside another, kept to check after parsing.
struct Dependents {
    // The options belong to the CLI::App, so these pointers are good only while it lives;
    // parseCommandLine keeps both in the same scope.
    CLI::Option* paper = nullptr;
    CLI::Option* landscape = nullptr;
    CLI::Option* dpi = nullptr;
    CLI::Option* bands = nullptr;
};

// Exactly three conversions must succeed, and `rest` is there to catch anything behind the height.
// "640x480" gives 3 and passes, "640x480px" gives 4 and "640x" gives 2, and both are refused. So
// is "800x50", whose height is below 100.
std::string checkGraphSize(const std::string& value)
{
    int w = 0, h = 0;
    char x = 0, rest = 0;
    bool ok = std::sscanf(value.c_str(), "%d%c%d%c", &w, &x, &h, &rest) == 3 && (x == 'x' || x == 'X') && w >= 200
        && h >= 100 && w <= 8000 && h <= 8000;
    return ok ? std::string() : std::string("must be WxH, from 200x100 to 8000x8000");
}

// A CLI11 check that a file name ends in one of the given extensions; "-" too
// where standard output may take it.
CLI::Validator endsIn(std::vector<std::string> extensions, bool dashToo)
{
    std::string expected = "must end in ";
    // Puts " or " before the last extension and ", " before those between: .csv and .json give
    // "must end in .csv or .json", and with dashToo ", or be -" follows.
    for (std::size_t i = 0; i < extensions.size(); ++i)
        expected += (i == 0 ? "" : i + 1 == extensions.size() ? " or " : ", ") + extensions[i];
    if (dashToo)
        expected += ", or be -";
    // Everything is captured by value, as the validator is called during parsing, long after this
    // function has returned.
    return CLI::Validator(
        [extensions, dashToo, expected](const std::string& value) {
            if (dashToo && value == "-")
                return std::string();
            for (const std::string& extension : extensions) {
                // The name must be longer than the extension, so ".csv" by itself is refused. The
                // comparison heeds case: "a.CSV" does not pass for .csv.
                if (value.size() > extension.size() && value.ends_with(extension))
                    return std::string();
            }
            return expected;
        },
        "");
}

// Binds each option to its field in `options`, which CLI11 writes during parse; a field whose
// option is not given keeps the value it had.
void addMovieOptions(CLI::App& app, Options& options)
{
    app.add_option("MOVIE", options.movies);
    app.add_option("--save", options.saveTo);
    app.add_flag("--force", options.force);
    // The size is in bytes, so a separator that takes two bytes in UTF-8 is refused by the first
    // test.
    app.add_option("--decimal-separator", options.decimalSeparator)->check([](const std::string& value) {
        if (value.size() != 1)
            return std::string("must be a single character");
        // A line end or an escape would split the report's lines or drive the terminal.
        auto c = static_cast<unsigned char>(value[0]);
        // Without the cast to unsigned, a byte above 0x7F would be negative where char is signed
        // and would be taken for a control character.
        return c < 0x20 || c == 0x7F ? std::string("must not be a control character") : std::string();
    });
    // The limit comes from the size of the host's field, so it follows when that record changes;
    // the three options below work alike.
    app.add_option("--timecode", options.settings.timecode)->check(fitsField(sizeof(HostTimecodeInfo::timecode)));
    app.add_option("--user-timecode", options.settings.userTimecode)
        ->check(fitsField(sizeof(HostTimecodeInfo::userTimecode)));
    app.add_option("--reel-name", options.settings.reelName)->check(fitsField(sizeof(HostTimecodeInfo::reelName)));
    app.add_option("--user-reel-name", options.settings.userReelName)
        ->check(fitsField(sizeof(HostTimecodeInfo::userReelName)));
    app.add_option("--plugin-dir", options.pluginDir);
    app.add_flag("--json", options.json);
    app.add_flag("--check", options.check);
    app.add_option("--series", options.seriesTo)->check(endsIn({ ".csv", ".json" }, true));
    app.add_option("--frames", options.framesTo)->check(endsIn({ ".csv", ".json" }, true));
    app.add_flag("--csv", options.csv);
    app.add_flag("--stats", options.stats);
    app.add_option("--window", options.statsWindow)->check(CLI::Validator(
        [](const std::string& value) {
            // The window is the seconds of a sliding sum over frames, so a day is
            // more than any movie wants.
            double seconds = 0;
            // Catches trailing text: "0.5" gives 1 conversion and passes, "2s" gives 2 and is
            // refused. "nan" fails the comparison with 0, and "inf" the upper bound.
            char rest = 0;
            return std::sscanf(value.c_str(), "%lf%c", &seconds, &rest) == 1 && seconds > 0 && seconds <= 86400
                ? std::string()
                : std::string("must be more than 0 and at most 86400 seconds");
        },
        ""));
    app.add_flag("--all-files", options.allFiles);
    app.add_flag("-q,--quiet", options.quiet);
    app.add_flag("-r,--recursive", options.recursive);
    // The range starts at 1 because jobCount reads a value of 0 or less as its cue to choose the
    // number by the cores.
    app.add_option("-j,--jobs", options.jobs)->check(CLI::Range(1, 1024));
}

// needs() can tie an option to --graph, but the printer settings go with either of two options,
// and needs() given both would demand both. They are returned instead, for checkCombinations to
// judge.
Dependents addPictureOptions(CLI::App& app, Options& options)
{
    // No "-" here or for the other pictures and prints: they go to a named file.
    CLI::Option* graph = app.add_option("--graph", options.capture.graphPath)->check(endsIn({ ".png", ".svg" }, false));
    // Kept as text, which parseCommandLine splits into width and height after parsing.
    app.add_option("--graph-size", options.graphSize)->needs(graph)->check(checkGraphSize);
    app.add_flag("--keyframes", options.capture.keyframes)->needs(graph);
    app.add_option("--screenshot", options.capture.screenshotPath)->check(endsIn({ ".png" }, false));
    app.add_option("--print-graph", options.capture.printPath)->check(endsIn({ ".pdf" }, false));
    app.add_option("--print-report", options.printReportTo)->check(endsIn({ ".pdf" }, false));
    Dependents printer;
    printer.paper = app.add_option("--paper", options.paper)
                        ->check(CLI::IsMember({ "a4", "letter", "legal" }, CLI::ignore_case));
    printer.landscape = app.add_flag("--landscape", options.landscape);
    printer.dpi = app.add_option("--printer-dpi", options.printerDpi)->check(CLI::Range(72, 1200));
    printer.bands = app.add_option("--printer-bands", options.printerBands)->check(CLI::Range(1, 64));
    return printer;
}

// What the options ask together: -1 when they fit, else the exit status.
int checkCombinations(const Options& options, const Dependents& printer)
{
    // Either print option will do, since the paper, resolution and band settings serve the graph
    // and the report alike.
    const bool printing = !options.capture.printPath.empty() || !options.printReportTo.empty();
    const bool writesFile = !options.saveTo.empty() || !options.seriesTo.empty() || !options.framesTo.empty() || printing
        || !options.capture.graphPath.empty() || !options.capture.screenshotPath.empty();
    // Refused because it would have no effect: there is no file to replace.
    if (options.force && !writesFile)
        return refuse("--force requires an option that writes a FILE");
    // Printer settings without anything to print are as much a mistake as
    // --keyframes without --graph.
    for (CLI::Option* option : { printer.paper, printer.landscape, printer.dpi, printer.bands }) {
        // count() tells whether the option was on the command line, which its value cannot:
        // "--paper a4" equals the default and is still refused when nothing is printed.
        if (option->count() > 0 && !printing)
            return refuse(option->get_name() + " requires --print-graph or --print-report");
    }
    // Standard output takes one of them; the report gives way to each.
    std::vector<std::string> takers;
    // The order of this list, not that of the command line, decides which two names are told:
    // "--json --series -" is refused as "--series - and --json".
    for (const auto& [taken, name] : { std::pair { options.saveTo == "-", "--save -" },
             std::pair { options.seriesTo == "-", "--series -" }, std::pair { options.framesTo == "-", "--frames -" },
             std::pair { options.json, "--json" }, std::pair { options.csv, "--csv" } })
        if (taken)
            takers.push_back(name);
    // Two are enough to refuse, so the message names the first two even when there are more.
    if (takers.size() > 1)
        return refuse(takers[0] + " and " + takers[1] + " cannot both write to standard output");
    // The statistics follow the report; the other forms hold them already.
    if (options.stats && !takers.empty())
        return refuse("--stats and " + takers[0] + " cannot both write to standard output");
    return -1;
}

// The movies named: -1 when there are some to analyse or one is to be asked
// for, else the exit status.
int checkMovies(const Options& options)
{
    // With a terminal an empty list is fine, as the user can be asked there. In a pipe or a script
    // nobody could answer, so the run ends here with the status for no movie.
    if (options.movies.empty() && !isatty(STDIN_FILENO)) {
        complain("", "no MOVIE given, and standard input is not a terminal to ask on");
        std::fprintf(stderr, "Usage: %s [OPTION]... [MOVIE]...\n", kProgram);
        printTryHelp();
        return kExitNoMovie;
    }
    // One name that is too long ends the whole run before any movie is read, even if the others
    // would fit.
    for (const std::string& movie : options.movies) {
        if (movie.size() > kMaxMoviePath) {
            complain(movie, "File name too long (at most " + std::to_string(kMaxMoviePath) + " bytes)");
            return kExitNoMovie;
        }
    }
    return -1;
}

} // namespace

void printTryHelp()
{
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
}

// Returns -1 when `options` is ready for analysis, else the exit status. argc must be at least 1,
// since the arguments are taken from argv + 1 on.
int parseCommandLine(int argc, char** argv, Options& options)
{
    // Set before anything is parsed, so that --plugin-dir can replace it and the short way below
    // has it too.
    options.pluginDir = pluginFolder();
    // Most runs name movies and nothing else: then every argument is a MOVIE,
    // as the parser would take it, and building the parser's table of options
    // would cost a fifth of a start.
    if (std::none_of(argv + 1, argv + argc, [](const char* argument) { return argument[0] == '-'; })) {
        options.movies.assign(argv + 1, argv + argc);
        return checkMovies(options);
    }
    bool help = false;
    CLI::App app { "", kProgram };
    // Called without a name, this removes CLI11's own help option, so that -h sets a plain flag
    // and kHelp is printed instead of a generated text.
    app.set_help_flag();
    app.add_flag("-h,--help", help);
    addMovieOptions(app, options);
    // Must be called before parse, as the parser knows only the options added by then; the counts
    // in `printer` are filled by parse.
    const Dependents printer = addPictureOptions(app, options);
    app.set_version_flag("--version", std::string(kProgram) + " " + kVersion);
    try {
        // Leaves by an exception for a bad value, an unknown option, an unmet needs() and also for
        // --version.
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion& e) {
        // CallForVersion is itself a ParseError, so its handler has to stand first, or --version
        // would be told as an error. app.exit prints the version text and returns 0 for it.
        return app.exit(e) == 0 ? kExitDone : kExitFailure;
    } catch (const CLI::ParseError& e) {
        complain("", e.what());
        printTryHelp();
        return kExitFailure;
    }
    // Runs before the help flag is looked at, so --help together with options that do not fit is
    // refused and prints no help.
    if (const int status = checkCombinations(options, printer); status >= 0)
        return status;
    if (!options.graphSize.empty()) {
        char x = 0;
        // checkGraphSize has already passed this text, so the number of conversions is not tested
        // again: "640x480" sets a width of 640 and a height of 480. Without --graph-size both
        // fields stay as they were.
        std::sscanf(options.graphSize.c_str(), "%d%c%d", &options.capture.width, &x, &options.capture.height);
    }
    if (help) {
        std::fputs(kHelp, stdout);
        // fputs may only fill the buffer, so the flush is what shows whether the text got out; on
        // a full disk it fails and the status is 1.
        return std::fflush(stdout) == 0 ? kExitDone : kExitFailure;
    }
    // Comes after the help, so that --help works without a movie and without a terminal.
    return checkMovies(options);
}

// The command line's newer rules end to end: --series, -q, "-" for standard
// output, keyframes in a movie without delta frames, printer options, and
// control characters kept away from a terminal.

#include "plugin/graph/rate_series.h"
#include "plugin/movie/read_movie.h"
#include "plugin/module/instance.h"
#include "tests/plugin/graph/graph_fixture.h"
#include "tests/support/avi_writer.h"
#include "tests/support/cli_runner.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cli::CliRun;
using cli::ScratchDir;

const fs::path kDataDir = MA_TEST_DATA_DIR;
// This is built from kDataDir, so it must stay below it: constants of one file are initialised in
// the order they are written.
const std::string kSample = (kDataDir / "sample.avi").string();

// A movie's series as the graph dialog builds it, in this process.
std::vector<std::int32_t> SeriesOf(const std::string& path, double* frameRate)
{
    MovieRef movie = HostOpenMovie(path.c_str(), 0, 0, kMovieFileTypeAvi);
    Handle instance = HostNewClearHandle(sizeof(InstanceRecord));
    auto* record = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
    std::vector<std::int32_t> values;
    // When the movie cannot be read, the result stays empty and *frameRate is left as it was.
    // Callers therefore set it to 0 first and assert the number of values before they divide by
    // it.
    if (ReadMovie(movie, record) == kReadMovieOk) {
        // The graph is built from the instance alone, so the movie and its record have to be hung
        // into it first.
        InstanceOf(instance)->movie = movie;
        InstanceOf(instance)->movieRecord = record;
        // The graph lives in this block only, so it is gone before the record and the instance it
        // was built from are released below.
        graph_test::TestGraph graph(instance);
        values = graph.values();
        *frameRate = graph.graph().frameRate;
    }
    // What the record holds is released before the memory of the record itself, and the movie is
    // closed last. This also runs after a failed read.
    ReleaseMovie(record);
    HostDisposePtr(reinterpret_cast<Ptr>(record));
    HostDisposeHandle(instance);
    HostCloseMovie(movie);
    return values;
}

// The values computed in this process are compared with what the program writes, number by number
// for CSV and by a sample for JSON.
TEST(Series, CsvAndJsonHoldTheGraphsValues)
{
    double frameRate = 0;
    const std::vector<std::int32_t> values = SeriesOf(kSample, &frameRate);
    // The loop below would pass without comparing anything if the series were empty, so the length
    // is pinned first.
    ASSERT_EQ(values.size(), 30u);
    ScratchDir scratch;

    CliRun csv = cli::runCli({ kSample, "--series", "-" }, scratch);
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::istringstream lines(csv.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "second,bytes_per_second,keyframe");
    // A negative value marks a keyframe and its size is the rate: -5000 must come out as 5000 with
    // keyframe 1, and 5000 as 5000 with keyframe 0. The time is the index divided by the frame
    // rate, so at 10 frames a second value 5 stands at second 0.5.
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        double second = 0, bytes = 0;
        int keyframe = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%d", &second, &bytes, &keyframe), 3) << line;
        EXPECT_DOUBLE_EQ(second, static_cast<double>(i) / frameRate);
        // The value is widened to double before its sign is turned, because the lowest 32-bit
        // integer has no positive counterpart in its own type.
        EXPECT_EQ(bytes, values[i] < 0 ? -static_cast<double>(values[i]) : values[i]);
        EXPECT_EQ(keyframe, values[i] < 0 ? 1 : 0);
    }
    // No further row may follow the last value.
    EXPECT_FALSE(std::getline(lines, line));

    // The file's ending chooses the format. Since the series goes to a file here, standard output
    // stays free for the usual report.
    CliRun json = cli::runCli({ kSample, "--series", scratch / "s.json" }, scratch);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, cli::runCli({ kSample }, scratch).out); // the report still comes
    auto parsed = nlohmann::json::parse(cli::readFile(scratch.path() / "s.json"));
    EXPECT_EQ(parsed["frame_rate"], frameRate);
    ASSERT_EQ(parsed["values"].size(), values.size());
    // An entry is an array whose third element is the keyframe mark, in the column order of the
    // CSV.
    EXPECT_EQ(parsed["values"][0][2], values[0] < 0 ? 1 : 0);
}

std::string ShortestText(double value)
{
    // Without a precision, to_chars gives the shortest text that reads back as the same double.
    // That is at most 24 characters, so 32 are enough. It writes no closing zero, so the end comes
    // from the returned pointer.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Every number is the shortest text that reads back as the value, exponent
// form included, at frame rates whose seconds are short decimals and at ones
// whose seconds are not.
TEST(Series, NumbersAreTheShortestThatReadBack)
{
    ScratchDir scratch;
    // The frame rate is rate divided by scale: 1/25 gives seconds such as 0.04, while 1001/30000
    // and 3/1 give long fractions. At 25 frames a second, 4000 bytes a frame make 100000 bytes a
    // second, whose shortest text is 1e+05. For 10000, from 1000 bytes at 10 frames, both forms
    // take five characters and to_chars prefers the plain one.
    const struct {
        std::uint32_t scale, rate;
        std::uint32_t chunkBytes;
        bool even; // every chunk alike, so that round rates (1e+05) show
    } cases[] = { { 1, 25, 4000, true }, { 1, 10, 1000, true }, { 1, 25, 4001, false }, { 1001, 30000, 3337, false },
        { 2, 25, 8000, false }, { 3, 1, 1, false }, { 1, 1000, 100, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + "/" + std::to_string(c.rate));
        avi::MoviePlan plan;
        // The main header's stream count is set by hand to agree with the single stream added
        // below.
        plan.header.dwStreams = 1;
        plan.streams.push_back(avi::videoStream(3000));
        plan.streams[0].header->dwScale = c.scale;
        plan.streams[0].header->dwRate = c.rate;
        // Every seventh chunk of an uneven movie is one byte longer, so that the rates do not all
        // fall on one round number. Every 25th frame is a keyframe, which puts both signs into the
        // series.
        for (int i = 0; i < 3000; ++i)
            plan.frames.push_back({ 0, "dc", c.chunkBytes + (!c.even && i % 7 == 0 ? 1u : 0u), i % 25 == 0 });
        const std::string movie = scratch / "rates.avi";
        const avi::Bytes bytes = avi::movieBytes(plan);
        cli::writeFile(movie, std::string(bytes.begin(), bytes.end()));
        double frameRate = 0;
        const std::vector<std::int32_t> values = SeriesOf(movie, &frameRate);
        ASSERT_EQ(values.size(), 3000u);
        // The expected file is put together as text and compared whole, because parsing the
        // numbers would hide a longer spelling of the same value.
        std::string expected = "second,bytes_per_second,keyframe\n";
        for (std::size_t i = 0; i < values.size(); ++i)
            expected += ShortestText(static_cast<double>(i) / frameRate) + ","
                + ShortestText(values[i] < 0 ? -static_cast<double>(values[i]) : values[i]) + ","
                + (values[i] < 0 ? "1" : "0") + "\n";
        // -q keeps the report away, so standard output holds the series and nothing else.
        CliRun csv = cli::runCli({ movie, "-q", "--series", "-" }, scratch);
        ASSERT_EQ(csv.status, 0) << csv.err;
        EXPECT_EQ(csv.out, expected);
    }
}

TEST(Series, RefusedWithoutVideoOrOverAFile)
{
    ScratchDir scratch;
    const std::string audio = (kDataDir / "audio_only.avi").string();
    // The refusal has to come before the output file is made: no empty s.csv may be left behind.
    CliRun run = cli::runCli({ audio, "-q", "--series", scratch / "s.csv" }, scratch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "movie-analysis: " + audio + ": no video track: there is no data-rate graph to draw\n");
    EXPECT_FALSE(fs::exists(scratch.path() / "s.csv"));

    // A file that is already there is kept as it was, unless --force is given. The content is
    // compared because the status alone would not show a file that was emptied before the refusal.
    cli::writeFile(scratch.path() / "old.csv", "keep");
    run = cli::runCli({ kSample, "-q", "--series", scratch / "old.csv" }, scratch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(cli::readFile(scratch.path() / "old.csv"), "keep");
    run = cli::runCli({ kSample, "-q", "--force", "--series", scratch / "old.csv" }, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(cli::readFile(scratch.path() / "old.csv"), "keep");

    run = cli::runCli({ kSample, "--series", scratch / "s.txt" }, scratch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.firstErrorLine(), "movie-analysis: --series: must end in .csv or .json, or be -");
}

// -q leaves standard output to what was asked for; "--save -" puts the saved
// bytes there instead of the report.
TEST(StandardOutput, QuietAndSaveToDash)
{
    ScratchDir scratch;
    CliRun quiet = cli::runCli({ kSample, "-q" }, scratch);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");

    // No -q is given here: the saved bytes take the report's place by themselves.
    CliRun saved = cli::runCli({ kSample, "--save", "-" }, scratch);
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, cli::readFile(kDataDir / "sample.saved.txt"));
    // A save name without an ending gets .txt, as the cases of the Messages test show; the dash
    // must not be treated as such a name.
    EXPECT_FALSE(fs::exists(scratch.path() / "-.txt"));

    // Each row asks for two things on the one standard output, which would mix them. The message
    // names both, so the user knows which to change.
    const struct {
        std::vector<std::string> options;
        const char* firstLine;
    } clashes[] = {
        { { "--save", "-", "--json" }, "movie-analysis: --save - and --json cannot both write to standard output" },
        { { "--save", "-", "--series", "-" },
          "movie-analysis: --save - and --series - cannot both write to standard output" },
        { { "--series", "-", "--json" }, "movie-analysis: --series - and --json cannot both write to standard output" },
    };
    for (const auto& c : clashes) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back(kSample);
        CliRun both = cli::runCli(arguments, scratch);
        EXPECT_EQ(both.status, 1);
        EXPECT_EQ(both.firstErrorLine(), c.firstLine);
    }
}

TEST(Keyframes, WithoutDeltaFramesTheGraphIsDrawnAndTheUserTold)
{
    ScratchDir scratch;
    const std::string keyframesOnly = (kDataDir / "rgb24.avi").string();
    // The missing delta frames are worth a message but are no failure: the status stays 0 and the
    // graph is written. The whole error text is compared, so a second message would fail the test.
    CliRun run = cli::runCli({ keyframesOnly, "-q", "--graph", scratch / "g.png", "--keyframes" }, scratch);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "movie-analysis: " + keyframesOnly
                  + ": no delta frames: the movie has only keyframes, so there are none to mark\n");
    EXPECT_TRUE(fs::exists(scratch.path() / "g.png"));
}

TEST(PrinterOptions, NeedAPrintOptionAndTakeAnyCase)
{
    ScratchDir scratch;
    // Each of these options only shapes a printed page, so without a print option it is refused
    // rather than silently ignored.
    const struct {
        std::vector<std::string> options;
        std::string firstLine;
    } refusals[] = {
        { { "--paper", "a4" }, "movie-analysis: --paper requires --print-graph or --print-report" },
        { { "--landscape" }, "movie-analysis: --landscape requires --print-graph or --print-report" },
        { { "--printer-dpi", "600" }, "movie-analysis: --printer-dpi requires --print-graph or --print-report" },
        { { "--printer-bands", "2" }, "movie-analysis: --printer-bands requires --print-graph or --print-report" },
    };
    for (const auto& c : refusals) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back(kSample);
        CliRun run = cli::runCli(arguments, scratch);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.firstErrorLine(), c.firstLine);
    }
    // The paper name is in capitals here and in small letters above, and it is accepted together
    // with a print option.
    CliRun letter = cli::runCli({ kSample, "-q", "--print-report", scratch / "r.pdf", "--paper", "LETTER" }, scratch);
    EXPECT_EQ(letter.status, 0) << letter.err;
    EXPECT_TRUE(fs::exists(scratch.path() / "r.pdf"));
}

// A file that cannot be written is named as it was typed, relative or not,
// once: "movie-analysis: FILE: what happened".
TEST(Messages, NameTheFileAsTyped)
{
    ScratchDir scratch;
    // A file size limit stands for a full disk, so that a writer fails once it
    // has begun; the save then fails behind the plug-in's own alert, and
    // the reason follows.
    constexpr rlim_t kFull = 300;
    // Going over a file size limit raises SIGXFSZ, which ends a process by default. The messages
    // below can appear only if the program survives that signal and sees the write fail with "File
    // too large". The limit binds regular files, so the "-" row needs captured output that goes to
    // one.
    const struct {
        std::vector<std::string> options;
        std::optional<rlim_t> fileSizeLimit;
        std::string err;
    } cases[] = {
        { { "--graph", "nofolder/g.png" }, {}, "movie-analysis: nofolder/g.png: cannot write the graph: No such file or directory\n" },
        { { "--screenshot", "nofolder/s.png" }, {}, "movie-analysis: nofolder/s.png: cannot write the screenshot: No such file or directory\n" },
        { { "--series", "nofolder/s.csv" }, {}, "movie-analysis: nofolder/s.csv: cannot write the series: No such file or directory\n" },
        { { "--save", "nofolder/x" }, {}, "movie-analysis: nofolder/x.txt: cannot save: No such file or directory\n" },
        { { "--print-graph", "nofolder/g.pdf" }, {}, "movie-analysis: nofolder/g.pdf: cannot print: No such file or directory\n" },
        { { "--print-report", "nofolder/r.pdf" }, {}, "movie-analysis: nofolder/r.pdf: cannot print: No such file or directory\n" },
        { { "--save", "full" }, kFull,
          "movie-analysis: full.txt: Error saving file.\nmovie-analysis: full.txt: cannot save: File too large\n" },
        { { "--save", "./full.txt" }, kFull,
          "movie-analysis: ./full.txt: Error saving file.\nmovie-analysis: ./full.txt: cannot save: File too large\n" },
        { { "--save", "-" }, kFull, "movie-analysis: -: Error saving file.\nmovie-analysis: -: cannot save: File too large\n" },
        { { "--series", "full.csv" }, kFull, "movie-analysis: full.csv: cannot write the series: File too large\n" },
        { { "--graph", "full.svg" }, kFull, "movie-analysis: full.svg: cannot write the graph: File too large\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[0] + " " + c.options[1]);
        cli::CliSetup setup;
        // The relative names are resolved in the scratch folder, where nofolder does not exist and
        // where the cut-off files do no harm.
        setup.workingDir = scratch.path();
        setup.fileSizeLimit = c.fileSizeLimit;
        std::vector<std::string> arguments = c.options;
        arguments.push_back(kSample);
        // The report would also go to standard output and could run into the 300-byte limit
        // itself, adding a message of its own. With "--save -" there is no report to silence.
        if (c.options[1] != "-")
            arguments.push_back("-q");
        CliRun run = cli::runCli(arguments, scratch, setup);
        EXPECT_EQ(run.status, 1);
        // Comparing the complete text also proves that the file is named once per message and that
        // nothing is told twice.
        EXPECT_EQ(run.err, c.err);
    }
}

// Arguments that are all names (none begins with "-") are the movies, in
// the order given, as they are after "--": the program takes them without
// building its parser, and must take them alike.
TEST(Arguments, NamesAloneAreTheMoviesAsAfterDoubleDash)
{
    ScratchDir scratch;
    const std::string tooLong(5000, 'x');
    // These are names a parser could take for something else: none at all, an empty one, one with
    // an equals sign, one with a plus, and blanks only. The name of 5000 characters is longer than
    // Linux accepts for a path, so opening it must fail alike both ways.
    const std::vector<std::vector<std::string>> cases = {
        {},
        { kSample },
        { kSample, kSample },
        { kSample, "nothing-here.avi" },
        { "", kSample },
        { "a=b.avi" },
        { "+x" },
        { "  " },
        { tooLong },
    };
    for (const std::vector<std::string>& names : cases) {
        // back() may not be called on an empty list, so that case has its own label. The long name
        // is shortened to 40 characters for the trace.
        SCOPED_TRACE(names.empty() ? std::string("no name") : names.back().substr(0, 40));
        std::vector<std::string> afterDash { "--" };
        afterDash.insert(afterDash.end(), names.begin(), names.end());
        // The two runs are compared with each other, not with fixed texts, so the test holds for
        // whatever the program says about a name.
        CliRun alone = cli::runCli(names, scratch);
        CliRun parsed = cli::runCli(afterDash, scratch);
        EXPECT_EQ(alone.status, parsed.status);
        EXPECT_EQ(alone.out, parsed.out);
        EXPECT_EQ(alone.err, parsed.err);
    }
}

// A movie whose INFO item and name carry a terminal's escape sequences.
std::string HostileMovie(const ScratchDir& scratch)
{
    avi::MoviePlan plan = avi::normalMovie(3);
    avi::Chunk tree = avi::buildMovie(plan);
    // Besides escape sequences the text has a bell, a carriage return and a backspace, which
    // change a screen on their own.
    std::string text = "\x1b]52;c;ZXZpbA==\x07\x1b[2J\rgone\b";
    avi::Bytes data(text.begin(), text.end());
    // An INFO text ends with a zero byte, which the conversion from a string does not bring along.
    data.push_back(0);
    // The list goes in behind the first child of the movie's tree, ahead of the rest. Sizes are
    // written when the tree is serialized afterwards, so they count the added list.
    tree.children.insert(tree.children.begin() + 1, avi::list("INFO", { avi::chunk("INAM", data) }));
    std::string path = scratch / "evil\x1b[31m.avi";
    avi::Bytes bytes = avi::serialize(tree);
    cli::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

TEST(TerminalSafety, ControlCharactersAreShownOnATerminalAndKeptInAPipe)
{
    ScratchDir scratch;
    const std::string movie = HostileMovie(scratch);

    // A pipe gets the bytes unchanged, since a program reading them needs the real text.
    CliRun piped = cli::runCli({ movie }, scratch);
    EXPECT_NE(piped.out.find("\x1b]52;c;ZXZpbA==\x07\x1b[2J\rgone\b"), std::string::npos) << piped.out;

    cli::PseudoTerminal terminal;
    // Without a pseudo-terminal the rest cannot be tested; the pipe has been checked by then.
    if (terminal.master < 0)
        GTEST_SKIP() << "no pseudo-terminal";
    cli::CliSetup setup;
    setup.stdoutPath = terminal.slave;
    CliRun shown = cli::runCli({ movie }, scratch, setup);
    std::string screen = terminal.drain();
    EXPECT_EQ(shown.status, 0);
    // Escape, bell and backspace may appear nowhere on the screen. The carriage return is not
    // searched for in this way, because the terminal itself puts one before each line feed.
    EXPECT_EQ(screen.find('\x1b'), std::string::npos) << screen;
    EXPECT_EQ(screen.find('\a'), std::string::npos);
    EXPECT_EQ(screen.find('\b'), std::string::npos);
    // A control character is shown as a caret and the character 64 places higher: escape, 0x1B,
    // becomes ^[ (0x5B), the bell, 7, becomes ^G, and the carriage return, 13, becomes ^M.
    EXPECT_NE(screen.find("^[]52;c;ZXZpbA==^G^[[2J^Mgone^H"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Movie: evil^[[31m.avi"), std::string::npos) << screen;

    // A line end in the name is shown too: the name stays on its line.
    const std::string newline = scratch / "new\nline.avi";
    fs::copy_file(movie, newline);
    // Only the screen matters here. The earlier drain has taken the first run's output, so the
    // next one returns this run's.
    cli::runCli({ newline }, scratch, setup);
    screen = terminal.drain();
    // The line feed in the name, 0x0A, becomes ^J, while the one that ends the line reaches the
    // screen as a carriage return and line feed.
    EXPECT_NE(screen.find("Movie: new^Jline.avi\r\n"), std::string::npos) << screen;

    // Messages are shown so wherever they go.
    CliRun missing = cli::runCli({ scratch / "gone\x1b[2J.avi" }, scratch);
    // This run has no terminal set up, yet the escape is written as ^[ in the message, unlike the
    // report sent to a pipe above.
    EXPECT_EQ(missing.err, "movie-analysis: " + (scratch / "gone^[[2J.avi") + ": No such file or directory\n");
}

} // namespace

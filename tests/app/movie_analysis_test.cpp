// The movie-analysis command line, run as a program: its reports against the
// committed golden files, its exit statuses and messages, saving, its options.

#include "tests/support/avi_writer.h"
#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Runs the movie-analysis program as a child process and compares its exit status, standard error,
// standard output and the files it writes with what is expected. A test puts its input into a
// ScratchDir, builds the arguments and, where the child needs other surroundings, a CliSetup;
// runCli then gives back a CliRun to check. Expected reports come from the committed files in
// tests/data through golden(), and some tests edit that text to work out what an option should
// change. Tests that lean on a pseudo-terminal, a comma locale or pdftotext skip themselves, or
// leave those checks out, where these cannot be had.
extern char** environ;

namespace {

using namespace cli;

// The folder is fixed when the tests are built, so the built tests need it to be still in that
// place when they run.
const fs::path kDataDir = MA_TEST_DATA_DIR;

// Swaps the movie's extension for `kind`: "sample.avi" with ".saved.txt" reads
// tests/data/sample.saved.txt. Any folder in `movie` is dropped, so a golden file is found by the
// movie's bare name.
std::string golden(const std::string& movie, const char* kind = ".report.txt")
{
    return readFile(kDataDir / (fs::path(movie).stem().string() + kind));
}

// The folder is listed when the tests are set up, so a movie added to tests/data becomes a case of
// GoldenReport with no change here. It then needs both a .report.txt and a .facts.json file.
// Subfolders are not searched.
std::vector<std::string> sampleMovies()
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(kDataDir)) {
        if (entry.path().extension() == ".avi")
            names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order; sorting gives the cases the same order on
    // every machine.
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest takes only letters, digits and underscores in a parameter's name, so "a-b.avi"
// becomes "a_b". Two movies whose names differ just in such characters would get the same name,
// which GoogleTest refuses.
std::string testName(const std::string& movie)
{
    std::string name = fs::path(movie).stem().string();
    // isalnum is undefined for a negative value, which a plain char above 0x7F may be; hence the
    // cast.
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                    '_');
    return name;
}

// --- Golden reports -----------------------------------------------------------

class GoldenReport : public ::testing::TestWithParam<std::string> {
protected:
    // GoogleTest makes a new fixture object for each test, so no test sees the files another one
    // left.
    ScratchDir scratch_;
};

// Every sample movie has its golden report, checked by hand against ffprobe
// (tests/data/README.md).
TEST_P(GoldenReport, MatchesTheCommittedReportByteForByte)
{
    std::string movie = GetParam();
    // Checked first, so that a movie added without its golden report fails with that reason and
    // not with a long text difference.
    ASSERT_TRUE(fs::exists(kDataDir / (fs::path(movie).stem().string() + ".report.txt")))
        << movie << " has no golden report";
    CliRun run = runCli({ (kDataDir / movie).string() }, scratch_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, golden(movie));
}

// One instantiation serves every TEST_P of the suite, the JSON test defined below it included.
INSTANTIATE_TEST_SUITE_P(SampleMovies, GoldenReport, ::testing::ValuesIn(sampleMovies()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return testName(p.param); });

// The facts of every sample movie as --json writes them, run from tests/data
// so that the path is the movie's name.
TEST_P(GoldenReport, FactsMatchTheCommittedJsonByteForByte)
{
    std::string movie = GetParam();
    CliSetup setup;
    setup.workingDir = kDataDir;
    CliRun run = runCli({ "--json", movie }, scratch_, setup);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, golden(movie, ".facts.json"));
}

// The saved file holds the plug-in's own bytes: CR LF, one closing zero byte,
// and INFO items as the file has them (not converted to UTF-8).
class GoldenSavedFile : public ::testing::TestWithParam<std::string> {
protected:
    ScratchDir scratch_;
};

TEST_P(GoldenSavedFile, MatchesTheCommittedBytesAndTheReport)
{
    std::string movie = GetParam();
    CliRun run = runCli({ "--save", scratch_ / "saved.txt", (kDataDir / movie).string() }, scratch_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::string saved = readFile(scratch_ / "saved.txt");
    EXPECT_EQ(saved, golden(movie, ".saved.txt"));
    // back() and the substr below need at least one character, so an empty file must end the test
    // here.
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), '\0');
    // With the check of the last byte above, a count of one means that no zero byte stands inside
    // the text.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\0'), 1);
    std::string lines = saved.substr(0, saved.size() - 1);
    // A CR as the very last character is caught as well: indexing a std::string at its size gives
    // a zero character, which is not a line feed.
    for (std::size_t cr = lines.find('\r'); cr != std::string::npos; cr = lines.find('\r', cr + 1))
        EXPECT_EQ(lines[cr + 1], '\n') << "a lone CR at " << cr;
    // The saved text and the printed report may differ in encoding and line ends, so what is
    // compared here is their number of lines.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), std::count(run.out.begin(), run.out.end(), '\n'));
}

// The movies are listed by hand, unlike those of GoldenReport: a newly committed .saved.txt file
// is tested once its movie is added here.
INSTANTIATE_TEST_SUITE_P(SampleMovies, GoldenSavedFile, ::testing::Values("sample.avi", "info_tags.avi"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return testName(p.param); });

// --- Exit statuses and messages -----------------------------------------------

enum class Output {
    // Standard output must stay empty.
    None,
    Report, // the report was made
    // What was printed is not checked in this case, only the status and the message.
    DeviceFull, // standard output is /dev/full
};

struct StatusCase {
    const char* name;
    std::vector<std::string> arguments; // "@" stands for the scratch folder, "%" for tests/data
    int status;
    std::string firstErrorLine; // the same substitutions
    Output output;
};

// A row that names no output gets Output::None and so also demands that nothing is printed; a row
// whose movie is analysed has to say Output::Report.
StatusCase statusCase(const char* name, std::vector<std::string> arguments, int status, std::string firstErrorLine,
                      Output output = Output::None)
{
    return { name, std::move(arguments), status, std::move(firstErrorLine), output };
}

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of the raw
// bytes of the struct.
void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

// With a scratch folder /tmp/x, "@/none.avi" becomes "/tmp/x/none.avi". Each search starts again
// at the front of the text, so neither folder's path may contain a marker itself, and a row cannot
// use "@" or "%" as ordinary characters.
std::string substitute(std::string text, const ScratchDir& scratch)
{
    std::string::size_type at;
    while ((at = text.find('@')) != std::string::npos)
        text.replace(at, 1, scratch.path().string());
    while ((at = text.find('%')) != std::string::npos)
        text.replace(at, 1, kDataDir.string());
    return text;
}

class ExitStatus : public ::testing::TestWithParam<StatusCase> {
protected:
    void SetUp() override
    {
        // A folder with a movie's extension: the expected message shows that it is taken for a
        // folder and not opened as a file.
        fs::create_directory(scratch_ / "folder.avi");
        writeFile(scratch_ / "text.avi", "not a movie at all\n");
        std::string sample = readFile(kDataDir / "sample.avi");
        // The same sample gives both damaged movies. Its first 100 bytes end inside the header,
        // while dropping the last 200 bytes leaves the header whole and cuts the index, and the
        // two lead to different messages.
        writeFile(scratch_ / "cut_in_header.avi", sample.substr(0, 100));
        writeFile(scratch_ / "cut_in_index.avi", sample.substr(0, sample.size() - 200));
    }
    ScratchDir scratch_;
};

TEST_P(ExitStatus, AndTheFirstMessageLine)
{
    const StatusCase& c = GetParam();
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(substitute(argument, scratch_));
    CliSetup setup;
    // Every write to /dev/full fails with "No space left on device", which is the text the row
    // expects after the program's own prefix.
    if (c.output == Output::DeviceFull)
        setup.stdoutPath = "/dev/full";
    CliRun run = runCli(arguments, scratch_, setup);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, c.status);
    // The expected line goes through the same substitution as the arguments, so a row can name a
    // path that is known only once the scratch folder exists.
    EXPECT_EQ(run.firstErrorLine(), substitute(c.firstErrorLine, scratch_));
    if (c.output != Output::DeviceFull) {
        // Checks both ways: a report that is due must be there, and a refused run must print
        // nothing.
        EXPECT_EQ(!run.out.empty(), c.output == Output::Report) << run.out;
    }
}

// 260 letters and ".avi" make 264 bytes before the folder is added, so the path is over the limit
// of 259 wherever tests/data lies. The "%" is replaced in the argument and in the message alike.
const std::string kLongPath = "%/" + std::string(260, 'x') + ".avi";

// The rows share a scheme: 2 when there is no movie to analyse, 3 when a movie is damaged, and 1
// for wrong arguments, a missing plug-in or output that cannot be written. One damaged movie among
// several is enough for 3. The length rows go just one over the limit: the timecode has 18
// characters and the reel name 40.
INSTANTIATE_TEST_SUITE_P(Cases, ExitStatus,
    ::testing::Values(
        statusCase("MissingFile", { "@/none.avi" }, 2, "movie-analysis: @/none.avi: No such file or directory"),
        statusCase("FolderWithoutMovies", { "@/folder.avi" }, 2, "movie-analysis: @/folder.avi: no AVI movie in the folder"),
        statusCase("NotAnAvi", { "@/text.avi" }, 2, "movie-analysis: @/text.avi: Not an AVI movie"),
        statusCase("PathTooLong", { kLongPath }, 2,
                   "movie-analysis: " + kLongPath + ": File name too long (at most 259 bytes)"),
        // A damaged movie still gets its report, and the alert says what is wrong.
        statusCase("CutInTheHeader", { "@/cut_in_header.avi" }, 3,
                   "movie-analysis: @/cut_in_header.avi: Bad AVI header in movie.", Output::Report),
        statusCase("CutInTheIndex", { "@/cut_in_index.avi" }, 3,
                   "movie-analysis: @/cut_in_index.avi: Error reading file.", Output::Report),
        statusCase("NoMovieAndNoTerminal", {}, 2,
                   "movie-analysis: no MOVIE given, and standard input is not a terminal to ask on"),
        statusCase("UnknownOption", { "--bogus", "%/sample.avi" }, 1,
                   "movie-analysis: The following argument was not expected: --bogus"),
        statusCase("TwoMoviesOneDamaged", { "%/sample.avi", "@/cut_in_index.avi" }, 3,
                   "movie-analysis: @/cut_in_index.avi: Error reading file.", Output::Report),
        statusCase("SeparatorOfTwoCharacters", { "--decimal-separator", "ab", "%/sample.avi" }, 1,
                   "movie-analysis: --decimal-separator: must be a single character"),
        statusCase("SeparatorALineEnd", { "--decimal-separator", "\n", "%/sample.avi" }, 1,
                   "movie-analysis: --decimal-separator: must not be a control character"),
        statusCase("SeparatorAnEscape", { "--decimal-separator", "\x1b", "%/sample.avi" }, 1,
                   "movie-analysis: --decimal-separator: must not be a control character"),
        statusCase("SaveWithoutFile", { "%/sample.avi", "--save" }, 1,
                   "movie-analysis: --save: 1 required TEXT missing"),
        statusCase("ForceWithoutSave", { "--force", "%/sample.avi" }, 1,
                   "movie-analysis: --force requires an option that writes a FILE"),
        // The host's timecode record holds 17 and 39 characters.
        statusCase("TimecodeTooLong", { "--timecode", "00:00:00:00;123456", "%/sample.avi" }, 1,
                   "movie-analysis: --timecode: at most 17 characters"),
        statusCase("ReelNameTooLong", { "--user-reel-name", std::string(40, 'r'), "%/sample.avi" }, 1,
                   "movie-analysis: --user-reel-name: at most 39 characters"),
        statusCase("StandardOutputFull", { "%/sample.avi" }, 1,
                   "movie-analysis: standard output: No space left on device", Output::DeviceFull),
        statusCase("PluginMissing", { "--plugin-dir", "@", "%/sample.avi" }, 1,
                   "movie-analysis: @/analysis.zlx: cannot load the analysis plug-in: "
                   "no such file")),
    [](const ::testing::TestParamInfo<StatusCase>& p) { return std::string(p.param.name); });

TEST(MovieAnalysisCli, UnreadableFileIsNoMovie)
{
    ScratchDir scratch;
    std::string movie = scratch / "locked.avi";
    writeFile(movie, readFile(kDataDir / "sample.avi"));
    // If the mode could not be taken away, the run would succeed and say nothing about
    // permissions, so the test stops here.
    ASSERT_EQ(chmod(movie.c_str(), 0), 0);
    CliSetup setup;
    setup.permissions = CliSetup::Permissions::Binding; // root too
    CliRun run = runCli({ movie }, scratch, setup);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.firstErrorLine(), "movie-analysis: " + movie + ": Permission denied");
    EXPECT_EQ(run.out, "");
}

// --- Asking for the movie on a terminal ---------------------------------------

// A terminal for the child's standard input, with one line already typed.
class TypedTerminal {
public:
    // `line` must end in a newline, since a terminal in its usual line mode hands nothing to the
    // reader before that. On any failure input() stays at -1, which the caller has to check before
    // it starts the child.
    explicit TypedTerminal(const std::string& line)
    {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // program.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        const char* name = ptsname(master_);
        slave_ = name ? open(name, O_RDWR | O_NOCTTY) : -1;
        // A line written only in part would leave the child waiting for the rest, so a short write
        // counts as having no terminal.
        if (slave_ >= 0 && write(master_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            close(slave_);
            // Resetting the descriptor makes input() report the failure and keeps the destructor
            // from closing it a second time.
            slave_ = -1;
        }
    }
    ~TypedTerminal()
    {
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }
    // The object owns both descriptors; a copy would close them twice.
    TypedTerminal(const TypedTerminal&) = delete;
    TypedTerminal& operator=(const TypedTerminal&) = delete;
    // The descriptor still belongs to this object, which must therefore outlive the child's run.
    int input() const { return slave_; }

private:
    int master_ = -1;
    int slave_ = -1;
};

// What the child writes when it asks for the movie on a terminal and a line
// is typed there; the per-movie settings reach a movie chosen at the prompt too.
TEST(MovieAnalysisCli, AsksForTheMovieOnATerminal)
{
    const std::string rgb24 = (kDataDir / "rgb24.avi").string() + "\n";
    // `err` is the whole of standard error. The prompt is expected there, so that standard output
    // holds the report alone and can be compared with the golden file.
    struct Case {
        const char* what;
        std::string typed;
        std::vector<std::string> arguments;
        int status;
        std::string err;
        std::string out;  // the whole of standard output, or a part of it
        bool wholeOutput;
    } cases[] = {
        { "a movie typed", rgb24, {}, 0, "Analyze Movie: ", golden("rgb24.avi"), true },
        { "an empty answer is no movie", "\n", {}, 2, "Analyze Movie: movie-analysis: No movie chosen\n", "", true },
        { "settings apply to the movie typed", rgb24, { "--reel-name", "Reel 7" }, 0, "Analyze Movie: ",
          "\nFile size is 16.96K\nReel name: 'Reel 7'\nAverage data rate", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        // Made before the run, so the answer is already waiting in the terminal when the child
        // asks for it.
        TypedTerminal terminal(c.typed);
        if (terminal.input() < 0)
            GTEST_SKIP() << "no pseudo-terminal";
        CliSetup setup;
        setup.stdinFd = terminal.input();
        CliRun run = runCli(c.arguments, scratch, setup);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        // With a reel name set, the report no longer equals its golden file, so that case looks
        // for the changed lines together with their neighbours, which also fixes their place.
        if (c.wholeOutput)
            EXPECT_EQ(run.out, c.out);
        else
            EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    }
}

// --- Saving -------------------------------------------------------------------

class Saving : public ::testing::Test {
protected:
    // The movie goes last, after the option and its FILE, so a test passes only the saving
    // arguments. Every test of this suite analyses sample.avi.
    CliRun save(const std::vector<std::string>& saveArguments, const CliSetup& setup = {})
    {
        std::vector<std::string> arguments = saveArguments;
        arguments.push_back((kDataDir / "sample.avi").string());
        return runCli(arguments, scratch_, setup);
    }
    ScratchDir scratch_;
    // The exact bytes a successful save of sample.avi must leave, CR LF line ends and closing zero
    // byte included.
    const std::string saved_ = golden("sample.avi", ".saved.txt");
};

TEST_F(Saving, ANameWithoutExtensionGetsTxt)
{
    CliRun run = save({ "--save", scratch_ / "report" });
    EXPECT_EQ(run.status, 0);
    // The name as typed must not appear beside the one with the extension added.
    EXPECT_FALSE(fs::exists(scratch_ / "report"));
    EXPECT_EQ(readFile(scratch_ / "report.txt"), saved_);
}

TEST_F(Saving, ANameRelativeToTheWorkingFolder)
{
    CliSetup setup;
    setup.workingDir = scratch_.path();
    CliRun run = save({ "--save", "here" }, setup);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(scratch_ / "here.txt"), saved_);
}

TEST_F(Saving, AnExistingFileIsKeptWithoutForce)
{
    writeFile(scratch_ / "old.txt", "old report");
    CliRun run = save({ "--save", scratch_ / "old.txt" });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.firstErrorLine(),
              "movie-analysis: " + scratch_ / "old.txt" + ": cannot save: File exists; use --force to replace it");
    EXPECT_EQ(readFile(scratch_ / "old.txt"), "old report");
    EXPECT_EQ(run.out, "") << "refused before any work";
}

TEST_F(Saving, AnExistingFileIsReplacedWithForce)
{
    // The old content is far longer than the new report, so a file overwritten without being cut
    // to length would keep a tail of "o" and fail the comparison.
    writeFile(scratch_ / "old.txt", std::string(100000, 'o'));
    CliRun run = save({ "--save", scratch_ / "old.txt", "--force" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(scratch_ / "old.txt"), saved_);
}

TEST_F(Saving, IntoAFolderThatDoesNotExist)
{
    CliRun run = save({ "--save", scratch_ / "none/report.txt" });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.firstErrorLine(), "movie-analysis: " + scratch_ / "none/report.txt" + ": cannot save: No such file or directory");
    EXPECT_FALSE(fs::exists(scratch_ / "none"));
}

// The file cannot be made: refused before the plug-in is asked.
TEST_F(Saving, OverAFolderOfThatName)
{
    fs::create_directory(scratch_ / "taken.txt");
    // --force is given to show that it replaces files only: a folder of that name is refused and
    // left in place.
    CliRun run = save({ "--save", scratch_ / "taken.txt", "--force" });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.firstErrorLine(), "movie-analysis: " + scratch_ / "taken.txt" + ": cannot save: Is a directory");
    EXPECT_TRUE(fs::is_directory(scratch_ / "taken.txt"));
}

TEST_F(Saving, APathLongerThanTheDialogsBuffer)
{
    // 304 bytes, above the limit of 259 that movie paths have too.
    std::string name = std::string(300, 's') + ".txt";
    CliRun run = save({ "--save", name });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.firstErrorLine(), "movie-analysis: " + name + ": cannot save: File name too long (at most 259 bytes)");
}

// A write that fails: a file size limit below the report's 480 bytes cuts the
// write short (the messages fit below it; the report itself goes nowhere).
// /dev/full cannot stand in: the dialog gives a name without extension ".txt".
// A write cut short by a full disk must not pass for a saved report.
TEST_F(Saving, AFailedWriteIsReported)
{
    CliSetup setup;
    setup.fileSizeLimit = 300;
    setup.stdoutPath = "/dev/null";
    CliRun run = save({ "--save", scratch_ / "short.txt" }, setup);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(scratch_ / "short.txt"), std::string::npos) << run.err;
}

// --- Options ------------------------------------------------------------------

TEST(MovieAnalysisCli, DecimalSeparatorGoesIntoEveryNumber)
{
    ScratchDir scratch;
    CliRun run = runCli({ "--decimal-separator", ",", (kDataDir / "mpeg4_mp3.avi").string() }, scratch);
    EXPECT_EQ(run.status, 0);
    std::string expected = golden("mpeg4_mp3.avi");
    // The bounds keep both neighbours inside the text. Only a point between two digits is changed:
    // "96.89K" would become "96,89K", while "mpeg4_mp3.avi" keeps its point because an "a" follows
    // it.
    for (std::size_t i = 1; i + 1 < expected.size(); ++i) {
        if (expected[i] == '.' && std::isdigit(static_cast<unsigned char>(expected[i - 1]))
            && std::isdigit(static_cast<unsigned char>(expected[i + 1])))
            expected[i] = ',';
    }
    // Makes sure that the golden report has such a number at all; otherwise the comparison below
    // would also pass with the option ignored.
    EXPECT_NE(expected, golden("mpeg4_mp3.avi"));
    EXPECT_EQ(run.out, expected);
}

// A locale with a decimal comma: one installed, or else one made from the
// system's locale sources (Debian's `locales`) into `folder`, found through
// LOCPATH; "" where neither can be had.
std::string commaLocale(const fs::path& folder, std::vector<std::string>& environment)
{
    // newlocale gives null for a locale that is not installed. Just the numeric category is asked
    // for, as that is where the decimal comma comes from.
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8" }) {
        if (locale_t probe = newlocale(LC_NUMERIC_MASK, name, nullptr)) {
            freelocale(probe);
            return name;
        }
    }
    if (!fs::exists("/usr/share/i18n/locales/de_DE"))
        return "";
    const std::string made = (folder / "de_DE.UTF-8").string();
    // The path stands in single quotes for the shell, so `folder` must not contain one.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
    // The exit status alone is not relied on: the numeric category's file has to be there, since
    // the test depends on it.
    if (std::system(command.c_str()) != 0 || !fs::exists(fs::path(made) / "LC_NUMERIC"))
        return "";
    // The folder under LOCPATH bears the same name as the locale returned, which is how the child
    // finds it. `folder` must last until the last run that uses it. An installed locale needs no
    // variable, and `environment` is then left as it was.
    environment.push_back("LOCPATH=" + folder.string());
    return "de_DE.UTF-8";
}

// The decimal separator is the locale's numeric category's, however the
// environment names it: where another category names a locale that is not
// there, the numeric one still counts.
TEST(MovieAnalysisCli, DecimalSeparatorDefaultsToTheLocales)
{
    ScratchDir scratch;
    std::vector<std::string> found;
    const std::string comma = commaLocale(scratch.path(), found);
    if (comma.empty())
        GTEST_SKIP() << "no locale with a decimal comma is installed, nor can one be made";
    // The second case has a comma from LANG although LC_CTYPE names a missing locale; the third
    // has a point because LC_NUMERIC takes precedence over LANG.
    const struct {
        const char* name;
        std::string all; // LC_ALL, "" for none
        std::vector<std::string> variables;
        const char* fileSize;
    } cases[] = {
        { "LC_ALL", comma, {}, "96,89K" },
        { "LANG, with a missing LC_CTYPE", "", { "LANG=" + comma, "LC_CTYPE=xx_XX.UTF-8" }, "96,89K" },
        { "LANG, with LC_NUMERIC=C", "", { "LANG=" + comma, "LC_NUMERIC=C" }, "96.89K" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliSetup setup;
        setup.locale = c.all;
        setup.environment = found;
        // LOCPATH, where it is needed, goes in ahead of the case's own variables, or a locale made
        // for this test would not be found.
        setup.environment.insert(setup.environment.end(), c.variables.begin(), c.variables.end());
        CliRun run = runCli({ (kDataDir / "sample.avi").string() }, scratch, setup);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(std::string("File size is ") + c.fileSize + "\n"), std::string::npos) << run.out;
    }
}

struct SettingsCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string movie;
    std::string afterFileSize; // the lines between "File size" and "Average data rate"
};

void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class MovieSettings : public ::testing::TestWithParam<SettingsCase> { };

TEST_P(MovieSettings, AddTheirLinesAfterTheFileSize)
{
    const SettingsCase& c = GetParam();
    ScratchDir scratch;
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back((kDataDir / c.movie).string());
    CliRun run = runCli(arguments, scratch);
    EXPECT_EQ(run.status, 0);
    std::string report = golden(c.movie);
    // Works out the expected report from the golden one: everything from the line after "File size
    // is" up to "Average data rate" gives way to the case's lines. A timecode line that the movie
    // brings itself is dropped that way too. Both phrases must be in the golden report.
    std::size_t start = report.find('\n', report.find("File size is")) + 1;
    std::size_t end = report.find("Average data rate");
    report.replace(start, end - start, c.afterFileSize);
    EXPECT_EQ(run.out, report);
}

// "All" passes its options in another order than the expected lines, which shows that the report's
// order is fixed. "LongestFields" uses 17 and 39 characters, the greatest lengths accepted; one
// more of either is refused in the ExitStatus cases.
INSTANTIATE_TEST_SUITE_P(Options, MovieSettings,
    ::testing::Values(
        SettingsCase { "None", {}, "sample.avi", "" },
        SettingsCase { "All", { "--user-reel-name", "Tape B", "--user-timecode", "10:00:00:00", "--reel-name", "Tape A",
                                "--timecode", "01:00:00:00" },
                       "sample.avi",
                       "Timecode: 01:00:00:00\nReel name: 'Tape A'\nUser Timecode: 10:00:00:00\n"
                       "User reel name: 'Tape B'\n" },
        SettingsCase { "ReelNameOnly", { "--reel-name", "R" }, "sample.avi", "Reel name: 'R'\n" },
        SettingsCase { "UserTimecodeOnly", { "--user-timecode", "00:00:01:00" }, "rgb24.avi",
                       "User Timecode: 00:00:01:00\n" },
        // The file's own timecode (an ISMP item) is replaced; the item itself
        // is still listed under the additional information.
        SettingsCase { "TimecodeReplacesTheFilesOwn", { "--timecode", "23:59:59:29" }, "info_tags.avi",
                       "Timecode: 23:59:59:29\n" },
        SettingsCase { "LongestFields", { "--timecode", std::string(17, 't'), "--user-reel-name", std::string(39, 'u') },
                       "rgb24.avi", "Timecode: " + std::string(17, 't') + "\nUser reel name: '" + std::string(39, 'u') + "'\n" }),
    [](const ::testing::TestParamInfo<SettingsCase>& p) { return std::string(p.param.name); });

TEST(MovieAnalysisCli, HelpGoesToStandardOutput)
{
    ScratchDir scratch;
    for (const char* flag : { "--help", "-h" }) {
        CliRun run = runCli({ flag }, scratch);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Usage: movie-analysis [OPTION]... [MOVIE]...");
        EXPECT_NE(run.out.find("\nExit status:\n"), std::string::npos);
    }
}

TEST(MovieAnalysisCli, Version)
{
    ScratchDir scratch;
    CliRun run = runCli({ "--version" }, scratch);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with("movie-analysis ") && run.out.ends_with("\n")) << run.out;
    // One line feed, and that at the end, means a single line. The version itself is left open, so
    // a new one does not break the test.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
}

// --- What reaches the terminal ------------------------------------------------

// The title item is Windows-1252; the artist item is UTF-8 already.
TEST(MovieAnalysisCli, InfoItemsComeOutAsUtf8)
{
    ScratchDir scratch;
    CliRun run = runCli({ (kDataDir / "info_tags.avi").string() }, scratch);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\nCaf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D\n"), std::string::npos) << run.out;
    // Bytes that are UTF-8 already must pass unchanged; converting them as Windows-1252 would turn
    // the two bytes of the last letter into two characters.
    EXPECT_NE(run.out.find("\nZo\xC3\xAB\n"), std::string::npos) << run.out;
    // Ties the two outputs together: the committed saved file keeps 0xE9, 0x93 and 0x94 where the
    // printed report has their UTF-8 forms.
    EXPECT_NE(golden("info_tags.avi", ".saved.txt").find("\r\nCaf\xE9 \x93quoted\x94\r\n"), std::string::npos);
}

// The report's lines are formatted in 256-character buffers: "Movie: " and a
// 255-byte name are cut to 255 characters, the line end with them, so the
// blank line after it ends the first line.
TEST(MovieAnalysisCli, ALongestFileNameIsCutAtTheLineBuffer)
{
    ScratchDir scratch;
    // 251 letters and ".avi" make 255 bytes, the longest file name that common file systems allow.
    std::string name = std::string(251, 'n') + ".avi";
    fs::copy_file(kDataDir / "sample.avi", scratch / name);
    CliSetup setup;
    // Run from the scratch folder, the path given is the bare name of 255 bytes; with the folder
    // in front it could pass the limit of 259.
    setup.workingDir = scratch.path();
    CliRun run = runCli({ name }, scratch, setup);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::string report = golden("sample.avi");
    std::string rest = report.substr(report.find("\n\n") + 2);
    // "Movie: " takes 7 of the 255 characters, so 248 letters of the name remain and the extension
    // is lost.
    EXPECT_EQ(run.out, ("Movie: " + name).substr(0, 255) + "\n" + rest);
}

// Width and height from a PNG file's header, or 0 x 0 when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& bytes)
{
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return { 0, 0 };
    // Reads four bytes with the highest first, so 00 00 04 00 gives 1024. The step through uint8_t
    // keeps a byte above 0x7F from being widened as a negative number.
    auto word = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16)
            | (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
    };
    return { word(16), word(20) };
}

TEST(GraphPictures, TheGraphAndTheScreenAsPictures)
{
    ScratchDir scratch;
    std::string sample = (kDataDir / "sample.avi").string();
    CliRun run = runCli({ sample, "--graph", scratch / "graph.png", "--screenshot", scratch / "screen.png" }, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, golden("sample.avi")) << "the report is printed as ever";
    auto [width, height] = pngSize(readFile(scratch.path() / "graph.png"));
    // Lower bounds only, for without --graph-size the picture takes its size from the dialog; the
    // run with 900x450 below is checked exactly.
    EXPECT_GT(width, 300u) << "the dialog's graph frame";
    EXPECT_GT(height, 150u);
    EXPECT_EQ(pngSize(readFile(scratch.path() / "screen.png")), std::make_pair(1024u, 768u));

    run = runCli({ sample, "--graph", scratch / "big.png", "--graph-size", "900x450", "--keyframes" }, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pngSize(readFile(scratch.path() / "big.png")), std::make_pair(900u, 450u));

    // No option names the format: the file's ending alone asks for SVG here.
    run = runCli({ sample, "--graph", scratch / "graph.svg" }, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string svg = readFile(scratch.path() / "graph.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
}

TEST(GraphPictures, RefusalsSayWhy)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string firstLine;
    };
    ScratchDir scratch;
    std::string audio = (kDataDir / "audio_only.avi").string();
    std::string keyframesOnly = (kDataDir / "rgb24.avi").string();
    const Case cases[] = {
        { { audio, "--graph", scratch / "g.png" }, 1,
          "movie-analysis: " + audio + ": no video track: there is no data-rate graph to draw" },
        { { keyframesOnly, "--graph", scratch / "g.txt" }, 1, "movie-analysis: --graph: must end in .png or .svg" },
        { { keyframesOnly, "--keyframes" }, 1, "movie-analysis: --keyframes requires --graph" },
    };
    for (const auto& c : cases) {
        CliRun run = runCli(c.arguments, scratch);
        EXPECT_EQ(run.status, c.status) << c.firstLine;
        EXPECT_EQ(run.firstErrorLine(), c.firstLine);
    }
    // A refused graph must not leave an empty or partial picture behind.
    EXPECT_FALSE(fs::exists(scratch.path() / "g.png"));
}

// The text of a PDF file as pdftotext (poppler-utils) reads it; nothing when
// the tool is not installed.
std::optional<std::string> pdfText(const std::string& pdf, const ScratchDir& scratch)
{
    // A failing pdftotext gives nothing too, not just a missing one, so a caller cannot tell the
    // two apart. The text file is written over at each call, and the paths stand in single quotes,
    // so neither may contain one.
    std::string out = scratch / "pdf.txt";
    std::string command = "pdftotext -layout '" + pdf + "' '" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    return readFile(out);
}

TEST(Printing, TheGraphOnOnePage)
{
    ScratchDir scratch;
    std::string sample = (kDataDir / "sample.avi").string();
    std::string pdf = scratch / "graph.pdf";
    // Named from its folder, so that the title is the same wherever the
    // checkout is.
    CliSetup inDataDir;
    inDataDir.workingDir = kDataDir;
    CliRun run = runCli({ "sample.avi", "--print-graph", pdf, "--paper", "letter", "--landscape", "--printer-bands", "3" },
                        scratch, inDataDir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string bytes = readFile(pdf);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    // The finished document must not leave a ".part" file beside it.
    EXPECT_FALSE(fs::exists(pdf + ".part"));
    if (auto text = pdfText(pdf, scratch)) {
        EXPECT_NE(text->find("Data Rate Graph for sample.avi"), std::string::npos) << *text;
        EXPECT_NE(text->find("Average Rate"), std::string::npos);
        // pdftotext ends each page with a form feed, so counting them counts the pages.
        EXPECT_EQ(std::count(text->begin(), text->end(), '\f'), 1) << "one page";
    }

    // An existing document is kept without --force, replaced with it.
    writeFile(pdf, "old");
    run = runCli({ sample, "--print-graph", pdf }, scratch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.firstErrorLine(), "movie-analysis: " + pdf + ": cannot print: File exists; use --force to replace it");
    // The refusal must come before the document is touched: the old content has to be intact, not
    // merely the file present.
    EXPECT_EQ(readFile(pdf), "old");
    run = runCli({ sample, "--print-graph", pdf, "--force" }, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(pdf).substr(0, 5), "%PDF-");
}

// A title wider than the page starts at its left margin: the words and the
// start of the movie's name are printed, the rest of the name is clipped.
TEST(Printing, ALongTitleStartsAtTheLeftMargin)
{
    ScratchDir scratch;
    const std::string movie = scratch / (std::string(200, 'n') + ".avi");
    writeFile(movie, readFile(kDataDir / "sample.avi"));
    std::string pdf = scratch / "graph.pdf";
    CliRun run = runCli({ movie, "--print-graph", pdf }, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    if (auto text = pdfText(pdf, scratch)) {
        EXPECT_NE(text->find("Data Rate Graph for " + (scratch / "nnnnnnnnnn")), std::string::npos) << *text;
        EXPECT_EQ(text->find(".avi"), std::string::npos) << "the end of the name is clipped";
    }
}

TEST(Printing, TheReportThroughTheHostAcrossPages)
{
    ScratchDir scratch;
    // A report of some 200 lines: an INFO comment of numbered lines.
    std::string comment;
    for (int i = 0; i < 200; ++i)
        comment += "comment line " + std::to_string(1000 + i) + "\r\n";
    avi::Chunk tree = avi::buildMovie(avi::normalMovie(3));
    // The text goes in as an INFO comment item, which the report lists, so its length decides how
    // many pages are printed.
    tree.add(avi::list("INFO", { avi::chunk("ICMT", avi::Bytes(comment.begin(), comment.end())) }));
    std::string movie = scratch / "long.avi";
    avi::Bytes bytes = avi::serialize(tree);
    writeFile(movie, std::string(bytes.begin(), bytes.end()));

    std::string pdf = scratch / "report.pdf";
    CliRun run = runCli({ movie, "--print-report", pdf }, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(pdf).substr(0, 5), "%PDF-");
    auto text = pdfText(pdf, scratch);
    if (!text)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    EXPECT_GE(std::count(text->begin(), text->end(), '\f'), 3) << "several pages";
    // Every line of the report, in order.
    std::size_t at = 0;
    // The report printed on standard output in the same run serves as the expected text for the
    // paper.
    std::string report = run.out;
    for (std::size_t start = 0; start < report.size();) {
        std::size_t end = report.find('\n', start);
        std::string line = report.substr(start, end - start);
        start = end == std::string::npos ? report.size() : end + 1;
        // An empty line would be found at any position and prove nothing.
        if (line.empty())
            continue;
        // Each search starts where the last match ended, so a line printed too early or left out
        // is noticed.
        std::size_t found = text->find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
        at = found + line.size();
    }
}

// The report's bytes are the system's code page on paper as on the terminal:
// 0x92 is the right single quotation mark and 0x80 the euro sign, in the text
// and in the title (the movie's name). Long lines fold at the same column and
// the report takes the same pages whatever the printer's resolution.
TEST(Printing, TheReportKeepsItsCharactersAndItsLayout)
{
    ScratchDir scratch;
    // A hex escape takes in every hex digit that follows it, so the character after \x92 or \x80
    // must not be one; the "s" and the "\r" here are not.
    std::string comment = "It\x92s 5\x80\r\n" + std::string(200, 'A') + "\r\n";
    for (int i = 0; i < 100; ++i)
        comment += "comment line " + std::to_string(1000 + i) + "\r\n";
    avi::Chunk tree = avi::buildMovie(avi::normalMovie(3));
    tree.add(avi::list("INFO", { avi::chunk("ICMT", avi::Bytes(comment.begin(), comment.end())) }));
    std::string movie = scratch / "Jo\x92s \x80.avi";
    avi::Bytes bytes = avi::serialize(tree);
    writeFile(movie, std::string(bytes.begin(), bytes.end()));

    for (const char* dpi : { "300", "72" }) {
        SCOPED_TRACE(dpi);
        // Each resolution prints to a file of its own, as an existing document would be refused
        // without --force.
        std::string pdf = scratch / (std::string("report-") + dpi + ".pdf");
        CliRun run = runCli({ movie, "--print-report", pdf, "--printer-dpi", dpi }, scratch);
        ASSERT_EQ(run.status, 0) << run.err;
        auto text = pdfText(pdf, scratch);
        if (!text)
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        EXPECT_TRUE(text->starts_with("Analysis of Jo\u2019s \u20AC.avi")) << *text;
        EXPECT_NE(text->find("Movie: Jo\u2019s \u20AC.avi\n"), std::string::npos) << *text;
        EXPECT_NE(text->find("\nIt\u2019s 5\u20AC\n"), std::string::npos) << *text;
        // A4 holds 89 characters across and 61 lines below the title.
        EXPECT_NE(text->find("\n" + std::string(89, 'A') + "\n" + std::string(89, 'A') + "\n" + std::string(22, 'A') + "\n"),
                  std::string::npos) << *text;
        EXPECT_EQ(std::count(text->begin(), text->end(), '\f'), 3) << *text;
        EXPECT_NE(text->find("(3/3)"), std::string::npos);
        // The last of the 100 numbered lines, 1000 + 99: the text is printed to its end and not
        // just the right number of pages.
        EXPECT_NE(text->find("comment line 1099\n"), std::string::npos);
    }
}

} // namespace

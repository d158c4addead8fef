// Running the movie-analysis program as a shell would, for the end-to-end
// tests: a scratch folder, the run's exit and output, and file helpers.
//
// Every run also checks that the program gave back all it made: the program
// writes the host's and the platform's live counts as it starts and as it
// ends (MA_LIVE_COUNTS), and a run that exits with a status whose two lines
// differ, or that wrote none, is reported, naming the counts that differ. In
// the test programs (cli_runner_check.cpp) the report is a test failure;
// elsewhere it goes to standard error.
#pragma once

#include "tests/support/scratch_folder.h"

#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli {

namespace fs = std::filesystem;

// The built program.
extern const fs::path kProgram;

std::string readFile(const fs::path& path);
void writeFile(const fs::path& path, const std::string& bytes);
// A program's output cut at its line ends, without them.
std::vector<std::string> lines(const std::string& text);

// A fresh folder in the temporary directory, removed with its contents.
class ScratchDir : public scratch::ScratchFolder {
public:
    ScratchDir()
        : ScratchFolder("movie_analysis_test")
    {
    }
    std::string operator/(const std::string& name) const { return (path() / name).string(); }
};

struct CliRun {
    int status = -1; // -1 when the child did not exit by itself
    int signal = 0;
    std::string out;
    std::string err;
    // The program's live counts, "blocks=0 movies=0 ...", as it started and as
    // it ended; empty when it wrote none.
    std::string countsAtStart;
    std::string countsAtEnd;
    std::string firstErrorLine() const { return err.substr(0, err.find('\n')); }
};

struct CliSetup {
    fs::path workingDir; // the test's own when empty
    std::string stdinPath = "/dev/null";
    int stdinFd = -1; // used instead of stdinPath when not negative
    std::string stdoutPath; // captured when empty
    std::string locale = "C"; // LC_ALL of the child
    std::optional<rlim_t> fileSizeLimit; // RLIMIT_FSIZE, with SIGXFSZ ignored unless told
    enum class AtSizeLimit { WriteFails, Signal } atSizeLimit = AtSizeLimit::WriteFails; // Signal: SIGXFSZ as a shell leaves it
    // Root runs without its power to pass over permissions (the capabilities
    // dropped from its bounding set), so that tests of permissions hold for
    // root as for anyone.
    enum class Permissions { AsTheUser, Binding } permissions = Permissions::AsTheUser;
    std::vector<std::string> environment; // "NAME=value" for the child, in place of the test's own
    std::optional<std::string> cacheHome; // XDG_CACHE_HOME of the child, else the test's own
    fs::path program; // the built program when empty (an installed copy, say)
};

// Runs the program as a shell would; its output goes through files in
// `scratch`, so neither stream can block the other.
CliRun runCli(const std::vector<std::string>& arguments, const ScratchDir& scratch, const CliSetup& setup = {});

// The variables that preload `library` (one of tests/preload) into a run:
// LD_PRELOAD, and the sanitizers told that their runtime need not come first.
std::vector<std::string> preloading(const std::string& library);

// The loader's log of the files it opened for one run, through LD_DEBUG;
// empty where the loader keeps no log.
std::string loadedFiles(const std::vector<std::string>& arguments, const ScratchDir& scratch,
                        const CliSetup& setup = {});

// Told of every run whose live counts do not balance; without one, the
// message goes to standard error.
using CountsProblemReporter = std::function<void(const std::string& message)>;
void setCountsProblemReporter(CountsProblemReporter report);

// The counts that differ between two lines of live counts, such as
// "fonts 0 -> 2"; a count found in one line only differs too.
std::vector<std::string> differingCounts(const std::string& before, const std::string& after);

} // namespace cli

// Many movies in one call: files and folders, in order, with any number of
// jobs, errors naming their movie, the highest status; the options that write
// one file refused for several movies; workers that end with their parent,
// and one process doing the work when no worker can start.

#include "tests/support/cli_runner.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A setup whose run has `library` (one of tests/preload) preloaded.
cli::CliSetup preloaded(const std::string& library)
{
    cli::CliSetup setup;
    setup.environment = cli::preloading(library);
    return setup;
}
using cli::CliRun;
using cli::ScratchDir;

const fs::path kDataDir = MA_TEST_DATA_DIR;

std::string Report(const fs::path& movie, const ScratchDir& scratch)
{
    return cli::runCli({ movie.string() }, scratch).out;
}

// The reports of several movies as one call prints them: each after a line
// "==> path <==" as head prints it, an empty line before each but the first
// movie's. A movie without a report prints nothing.
std::string Framed(const std::vector<std::string>& movies, const std::vector<std::string>& reports)
{
    std::string out;
    for (std::size_t i = 0; i < movies.size(); ++i)
        if (!reports[i].empty())
            out += (i > 0 ? "\n==> " : "==> ") + movies[i] + " <==\n" + reports[i];
    return out;
}

std::string FramedReports(const std::vector<std::string>& movies, const ScratchDir& scratch)
{
    std::vector<std::string> reports;
    for (const std::string& movie : movies)
        reports.push_back(Report(movie, scratch));
    return Framed(movies, reports);
}

// A folder of movies under names that say nothing (the text file is called
// .avi, a movie .dat), a folder inside it and a link back up to it.
class Folders : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path top = scratch_.path() / "top";
        fs::create_directories(top / "inner");
        fs::copy_file(kDataDir / "sample.avi", top / "b_sample.dat");
        fs::copy_file(kDataDir / "rgb24.avi", top / "a_rgb24.avi");
        cli::writeFile(top / "c_text.avi", "not a movie\n");
        fs::copy_file(kDataDir / "info_tags.avi", top / "inner" / "info.avi");
        fs::create_directory_symlink(top, top / "inner" / "back_up");
        top_ = top.string();
    }
    ScratchDir scratch_;
    std::string top_;
};

TEST_F(Folders, HoldTheirMoviesByContentInNameOrder)
{
    const std::string expected = FramedReports({ top_ + "/a_rgb24.avi", top_ + "/b_sample.dat" }, scratch_);
    CliRun run = cli::runCli({ top_ }, scratch_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
}

// Recursion opens the inner folder once, not again through the link.
TEST_F(Folders, RecursionFollowsNoLinkIntoACycle)
{
    const std::string expected
        = FramedReports({ top_ + "/a_rgb24.avi", top_ + "/b_sample.dat", top_ + "/inner/info.avi" }, scratch_);
    for (const char* jobs : { "1", "3" }) {
        SCOPED_TRACE(jobs);
        CliRun run = cli::runCli({ "-r", "-j", jobs, top_ }, scratch_);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
    }
}

// A folder large enough that its entries are looked at side by side keeps
// the order of their names, and finds the movies among the other files.
TEST(LargeFolders, HoldTheirMoviesInNameOrder)
{
    ScratchDir scratch;
    const fs::path folder = scratch.path() / "many";
    fs::create_directory(folder);
    const std::vector<fs::path> movies { kDataDir / "rgb24.avi", kDataDir / "sample.avi", kDataDir / "rgb24.avi" };
    const int places[] = { 1, 400, 998 };
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.avi", 999 - i); // made in the reverse of their order
        const fs::path path = folder / name;
        const int place = 999 - i;
        const auto at = std::find(std::begin(places), std::end(places), place);
        if (at != std::end(places))
            fs::copy_file(movies[static_cast<std::size_t>(at - std::begin(places))], path);
        else if (place % 100 == 50)
            fs::create_directory(path); // a folder, not opened without -r
        else
            cli::writeFile(path, std::string("RIFF\x04\0\0\0WAVE", 12)); // RIFF, but not AVI
    }
    std::vector<std::string> listed;
    for (std::size_t k = 0; k < movies.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.avi", places[k]);
        listed.push_back((folder / name).string());
    }
    expected = FramedReports(listed, scratch);
    CliRun run = cli::runCli({ "-j", "2", folder.string() }, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
}

TEST_F(Folders, WithoutMoviesAreNoMovie)
{
    fs::create_directory(scratch_.path() / "empty");
    CliRun run = cli::runCli({ scratch_ / "empty", top_ + "/a_rgb24.avi" }, scratch_);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "movie-analysis: " + (scratch_ / "empty") + ": no AVI movie in the folder\n");
    EXPECT_EQ(run.out, Report(top_ + "/a_rgb24.avi", scratch_));
}

// Two movies of one file name are told apart by the line before each report;
// their "Movie:" lines stay the plug-in's.
TEST_F(Folders, SameNamesAreToldApartByTheirPaths)
{
    fs::copy_file(kDataDir / "info_tags.avi", scratch_.path() / "b_sample.dat");
    const std::vector<std::string> movies { top_ + "/b_sample.dat", scratch_ / "b_sample.dat" };
    CliRun run = cli::runCli(movies, scratch_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, FramedReports(movies, scratch_));
    EXPECT_EQ(run.out.find("==> " + movies[0] + " <==\nMovie: b_sample.dat\n"), 0u) << run.out;
}

// --all-files lists a folder's other files too, each told as no movie.
TEST_F(Folders, AllFilesTellsTheFilesThatAreNoMovies)
{
    CliRun run = cli::runCli({ "--all-files", top_ }, scratch_);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "movie-analysis: " + top_ + "/c_text.avi: Not an AVI movie\n");
    EXPECT_EQ(run.out, FramedReports({ top_ + "/a_rgb24.avi", top_ + "/b_sample.dat" }, scratch_));
}

// What cannot be looked at in a folder is told and counted, and the rest is
// analysed: a folder that cannot be read, one that can be listed but not
// entered, a movie that cannot be read. The run has no power to pass over
// permissions, root's included.
TEST_F(Folders, WhatCannotBeReadIsToldAndCounted)
{
    struct Row {
        const char* name;
        const char* folderMode; // "" for none: the movie lies in top itself
        bool movieReadable;
        const char* told; // the message's subject and text, after top/
    };
    const Row rows[] = {
        { "a folder that cannot be read", "000", true, "secret: cannot open the folder: Permission denied" },
        { "a folder that can be listed but not entered", "444", true, "secret/hidden.avi: Permission denied" },
        { "a movie that cannot be read", "", false, "hidden.avi: Permission denied" },
    };
    const std::string expected
        = FramedReports({ top_ + "/a_rgb24.avi", top_ + "/b_sample.dat", top_ + "/inner/info.avi" }, scratch_);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = *row.folderMode ? fs::path(top_) / "secret" : fs::path(top_);
        fs::create_directories(folder);
        const fs::path movie = folder / "hidden.avi";
        fs::copy_file(kDataDir / "sample.avi", movie);
        if (!row.movieReadable)
            fs::permissions(movie, fs::perms::none);
        if (*row.folderMode)
            fs::permissions(folder, static_cast<fs::perms>(std::stoi(row.folderMode, nullptr, 8)));
        cli::CliSetup setup;
        setup.permissions = cli::CliSetup::Permissions::Binding;
        CliRun run = cli::runCli({ "-r", top_ }, scratch_, setup);
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove(movie);
        if (folder != fs::path(top_))
            fs::remove(folder);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "movie-analysis: " + top_ + "/" + row.told + "\n");
        EXPECT_EQ(run.out, expected) << "the other movies are analysed";
    }
}

// Side by side or one after another, the output is the same: the reports in
// argument order, each movie's messages naming it, the highest status.
TEST(ManyMovies, ComeOutInArgumentOrderWithAnyNumberOfJobs)
{
    ScratchDir scratch;
    std::string sample = cli::readFile(kDataDir / "sample.avi");
    cli::writeFile(scratch / "cut.avi", sample.substr(0, sample.size() - 200));
    std::vector<std::string> movies;
    for (int i = 0; i < 4; ++i) {
        movies.push_back((kDataDir / "sample.avi").string());
        movies.push_back(scratch / "cut.avi");
        movies.push_back(scratch / "missing.avi");
        movies.push_back((kDataDir / "mpeg4_mp3.avi").string());
    }
    std::vector<std::string> reports;
    std::string expectedErr;
    for (const std::string& movie : movies) {
        CliRun one = cli::runCli({ movie }, scratch);
        reports.push_back(one.out);
        expectedErr += one.err;
    }
    const std::string expectedOut = Framed(movies, reports);
    for (const char* jobs : { "1", "2", "5" }) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> arguments { "--jobs", jobs };
        arguments.insert(arguments.end(), movies.begin(), movies.end());
        CliRun run = cli::runCli(arguments, scratch);
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.out, expectedOut);
        EXPECT_EQ(run.err, expectedErr);
    }
    std::vector<std::string> defaultJobs = movies;
    CliRun run = cli::runCli(defaultJobs, scratch);
    EXPECT_EQ(run.out, expectedOut);
    EXPECT_EQ(run.err, expectedErr);
    EXPECT_NE(run.err.find("movie-analysis: " + (scratch / "missing.avi") + ": No such file or directory\n"),
              std::string::npos);
}

// Output that cannot be written ends the call with one message, not one a movie.
TEST(ManyMovies, StopAtAFailedStandardOutput)
{
    ScratchDir scratch;
    cli::CliSetup setup;
    setup.stdoutPath = "/dev/full";
    for (const char* jobs : { "1", "3" }) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> arguments { "-j", jobs };
        for (int i = 0; i < 6; ++i)
            arguments.push_back((kDataDir / "sample.avi").string());
        CliRun run = cli::runCli(arguments, scratch, setup);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "movie-analysis: standard output: No space left on device\n");
    }
}

// Every worker fails to start alike; that is told once, as by one job.
TEST(ManyMovies, TellAFailedStartOnce)
{
    ScratchDir scratch;
    fs::create_directory(scratch.path() / "empty");
    for (const char* jobs : { "1", "3" }) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> arguments { "-j", jobs, "--plugin-dir", scratch / "empty" };
        for (int i = 0; i < 5; ++i)
            arguments.push_back((kDataDir / "sample.avi").string());
        CliRun run = cli::runCli(arguments, scratch);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "movie-analysis: " + (scratch / "empty") + "/analysis.zlx: cannot load the analysis plug-in: "
                      "no such file\n");
    }
}

TEST(ManyMovies, RefuseTheOptionsThatWriteOneFile)
{
    ScratchDir scratch;
    const std::string a = (kDataDir / "sample.avi").string();
    const std::string b = (kDataDir / "rgb24.avi").string();
    const struct {
        std::vector<std::string> options;
        const char* option;
    } cases[] = {
        { { "--save", scratch / "r.txt" }, "--save" },
        { { "--save", "-" }, "--save" },
        { { "--series", scratch / "s.csv" }, "--series" },
        { { "--graph", scratch / "g.png" }, "--graph" },
        { { "--screenshot", scratch / "s.png" }, "--screenshot" },
        { { "--print-graph", scratch / "g.pdf" }, "--print-graph" },
        { { "--print-report", scratch / "r.pdf" }, "--print-report" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        std::vector<std::string> arguments = c.options;
        arguments.push_back(a);
        arguments.push_back(b);
        CliRun run = cli::runCli(arguments, scratch);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.firstErrorLine(), std::string("movie-analysis: ") + c.option + " takes one movie; 2 were given");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "r.txt"));
    EXPECT_FALSE(fs::exists(scratch.path() / "g.png"));
}

// Where no worker process can be made (the user's process limit reached),
// the movies are analysed one after another in the one process, after one
// warning; the reports are those of one job.
TEST(ManyMovies, AreAnalysedInOneProcessWhenNoWorkerStarts)
{
    ScratchDir scratch;
    std::vector<std::string> movies;
    for (int i = 0; i < 3; ++i) {
        movies.push_back((kDataDir / "sample.avi").string());
        movies.push_back((kDataDir / "rgb24.avi").string());
    }
    std::vector<std::string> oneJob { "-j", "1" };
    oneJob.insert(oneJob.end(), movies.begin(), movies.end());
    const CliRun expected = cli::runCli(oneJob, scratch);
    std::vector<std::string> manyJobs { "-j", "16" };
    manyJobs.insert(manyJobs.end(), movies.begin(), movies.end());
    CliRun run = cli::runCli(manyJobs, scratch, preloaded(MA_FORK_FAILS));
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.err, "movie-analysis: cannot start worker processes (Resource temporarily unavailable); the "
                       "movies are analysed one after another\n" + expected.err);
}

// A worker that dies in a movie costs that movie only: it is told, and the
// movies the worker held besides are analysed by the others.
TEST(ManyMovies, AWorkerLostCostsOnlyItsMovie)
{
    ScratchDir scratch;
    const std::string crashing = scratch / "crash-here.avi";
    fs::copy_file(kDataDir / "sample.avi", crashing);
    std::vector<std::string> movies;
    for (int i = 0; i < 12; ++i)
        movies.push_back(i == 1 ? crashing : (kDataDir / (i % 2 ? "rgb24.avi" : "sample.avi")).string());
    std::vector<std::string> reports;
    for (const std::string& movie : movies)
        reports.push_back(movie == crashing ? std::string() : Report(movie, scratch));
    const std::string expectedOut = Framed(movies, reports);
    std::vector<std::string> arguments { "-j", "2" };
    arguments.insert(arguments.end(), movies.begin(), movies.end());
    CliRun run = cli::runCli(arguments, scratch, preloaded(MA_CRASH_ON_OPEN));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, expectedOut);
    EXPECT_EQ(run.err, "movie-analysis: " + crashing + ": the analysis ended without a result: Segmentation fault\n");
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: the command may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            children.push_back(std::stoi(name));
    }
    return children;
}

// A process that has ended (gone, or a zombie nobody reaped yet).
bool ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const auto close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

// Workers end with their parent, however it ends, even in the middle of a
// movie (each movie's file here takes five seconds to open).
TEST(ManyMovies, WorkersEndWithTheirParent)
{
    ScratchDir scratch;
    std::vector<std::string> arguments { "-j", "4" };
    for (int i = 0; i < 8; ++i)
        arguments.push_back((kDataDir / "sample.avi").string());
    for (int signal : { SIGKILL, SIGTERM }) {
        SCOPED_TRACE(strsignal(signal));
        std::vector<pid_t> workers;
        // The program is this process's child; once it has its four workers,
        // it is sent the signal.
        std::thread killer([&] {
            for (auto waited = 0ms; waited < 10s; waited += 20ms) {
                std::this_thread::sleep_for(20ms);
                for (pid_t program : childrenOf(getpid())) {
                    workers = childrenOf(program);
                    if (workers.size() == 4) {
                        kill(program, signal);
                        return;
                    }
                }
            }
        });
        CliRun run = cli::runCli(arguments, scratch, preloaded(MA_SLOW_MOVIE_OPEN));
        killer.join();
        EXPECT_EQ(run.signal, signal);
        ASSERT_EQ(workers.size(), 4u);
        const auto killed = std::chrono::steady_clock::now();
        for (pid_t worker : workers)
            while (!ended(worker) && std::chrono::steady_clock::now() - killed < 3s)
                std::this_thread::sleep_for(10ms);
        for (pid_t worker : workers)
            EXPECT_TRUE(ended(worker)) << "worker " << worker << " outlived its parent";
    }
}

} // namespace

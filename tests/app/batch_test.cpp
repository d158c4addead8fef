// Many movies in one call: files and folders, in order, with any number of
// jobs, errors naming their movie, the highest status; the options that write
// one file refused for several movies.

#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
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

} // namespace

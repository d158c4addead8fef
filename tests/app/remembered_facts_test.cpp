// The command line's reports with the codec facts remembered, learnt afresh
// and not kept at all are the same bytes, and remembering spares the run the
// codec libraries.

#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> TestMovies()
{
    std::vector<fs::path> movies;
    for (const fs::path& folder : { fs::path(MA_TEST_DATA_DIR), fs::path(MA_TEST_DATA_DIR) / "corpus" })
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".avi")
                movies.push_back(entry.path());
    std::sort(movies.begin(), movies.end());
    return movies;
}

TEST(RememberedCodecFacts, GiveTheSameReportAsAskingTheLibraries)
{
    cli::ScratchDir scratch;
    cli::writeFile(scratch / "not-a-folder", "");
    cli::CliSetup fresh, unusable;
    fresh.cacheHome = scratch / "cache";
    unusable.cacheHome = scratch / "not-a-folder";
    for (const fs::path& movie : TestMovies()) {
        SCOPED_TRACE(movie.filename().string());
        fs::remove_all(scratch / "cache");
        cli::CliRun learning = cli::runCli({ movie.string() }, scratch, fresh);
        cli::CliRun remembering = cli::runCli({ movie.string() }, scratch, fresh);
        cli::CliRun asking = cli::runCli({ movie.string() }, scratch, unusable);
        EXPECT_EQ(remembering.out, learning.out);
        EXPECT_EQ(remembering.err, learning.err);
        EXPECT_EQ(remembering.status, learning.status);
        EXPECT_EQ(asking.out, learning.out);
        EXPECT_EQ(asking.status, learning.status);
    }
}

// The loader's log of the files it opened for one run, through LD_DEBUG.
std::string LoadedFiles(const std::vector<std::string>& arguments, const cli::ScratchDir& scratch,
                        const cli::CliSetup& setup)
{
    const std::string prefix = scratch / "loader";
    setenv("LD_DEBUG", "files", 1);
    setenv("LD_DEBUG_OUTPUT", prefix.c_str(), 1);
    cli::runCli(arguments, scratch, setup);
    unsetenv("LD_DEBUG");
    unsetenv("LD_DEBUG_OUTPUT");
    std::string log;
    for (const auto& entry : fs::directory_iterator(scratch.path()))
        if (entry.path().filename().string().starts_with("loader")) {
            log += cli::readFile(entry.path());
            fs::remove(entry.path());
        }
    return log;
}

// What makes the remembered facts worth having: a run that asks nothing new
// does not load the codec libraries at all.
TEST(RememberedCodecFacts, SpareARunTheCodecLibraries)
{
    cli::ScratchDir scratch;
    cli::CliSetup setup;
    setup.cacheHome = scratch / "cache";
    const std::string sample = (fs::path(MA_TEST_DATA_DIR) / "sample.avi").string();
    std::string learning = LoadedFiles({ sample }, scratch, setup);
    if (learning.find("libavcodec") == std::string::npos)
        GTEST_SKIP() << "the loader keeps no log here, or there are no codec libraries";
    std::string remembering = LoadedFiles({ sample }, scratch, setup);
    EXPECT_NE(remembering.find("analysis.zlx"), std::string::npos);
    EXPECT_EQ(remembering.find("libavcodec"), std::string::npos);
    EXPECT_EQ(remembering.find("libavformat"), std::string::npos);
}

} // namespace

// The command line's reports with the codec facts remembered, learnt afresh
// and not kept at all are the same bytes.

#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>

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

} // namespace

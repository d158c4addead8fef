// The command line's reports with the codec facts remembered, learnt afresh
// and not kept at all are the same bytes, and remembering spares the run the
// codec libraries; workers learning side by side keep every fact; names read
// from the file reach a terminal as the movie's own texts do.

#include "platform/mmsystem/codec_facts.h"
#include "tests/support/cli_runner.h"
#include "tests/support/pseudo_terminal.h"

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

// What makes the remembered facts worth having: a run that asks nothing new
// does not load the codec libraries at all.
TEST(RememberedCodecFacts, SpareARunTheCodecLibraries)
{
    cli::ScratchDir scratch;
    cli::CliSetup setup;
    setup.cacheHome = scratch / "cache";
    const std::string sample = (fs::path(MA_TEST_DATA_DIR) / "sample.avi").string();
    std::string learning = cli::loadedFiles({ sample }, scratch, setup);
    if (learning.find("libavcodec") == std::string::npos)
        GTEST_SKIP() << "the loader keeps no log here, or there are no codec libraries";
    std::string remembering = cli::loadedFiles({ sample }, scratch, setup);
    EXPECT_NE(remembering.find("analysis.zlx"), std::string::npos);
    EXPECT_EQ(remembering.find("libavcodec"), std::string::npos);
    EXPECT_EQ(remembering.find("libavformat"), std::string::npos);
}

std::string FactsFile(const cli::ScratchDir& scratch)
{
    return cli::readFile(fs::path(scratch / "cache") / "movie-analysis" / "codec-facts");
}

// Workers that each learn facts of their own all keep them: the file is
// merged, not overwritten by the last to write.
TEST(RememberedCodecFacts, KeepWhatEveryWorkerLearnt)
{
    cli::ScratchDir scratch;
    cli::CliSetup setup;
    setup.cacheHome = scratch / "cache";
    const std::string sample = cli::readFile(fs::path(MA_TEST_DATA_DIR) / "sample.avi");
    std::vector<std::string> arguments { "-j", "8" };
    std::vector<std::string> questions;
    for (int i = 0; i < 40; ++i) {
        // The sample under a compressor tag of its own: a question no other movie asks.
        std::string tag = "x" + std::to_string(100 + i);
        std::string movie = sample;
        for (auto at = movie.find("cvid"); at != std::string::npos; at = movie.find("cvid", at))
            movie.replace(at, 4, tag);
        arguments.push_back(scratch / (tag + ".avi"));
        cli::writeFile(arguments.back(), movie);
        const auto code = static_cast<unsigned>(tag[0]) | static_cast<unsigned>(tag[1]) << 8
            | static_cast<unsigned>(tag[2]) << 16 | static_cast<unsigned>(tag[3]) << 24;
        questions.push_back("fact\tvideo " + std::to_string(code) + "\t");
    }
    cli::CliRun run = cli::runCli(arguments, scratch, setup);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string facts = FactsFile(scratch);
    if (facts.find("library\t") == std::string::npos)
        GTEST_SKIP() << "no codec libraries on this machine";
    for (const std::string& question : questions)
        EXPECT_NE(facts.find(question), std::string::npos) << question << " is missing from\n" << facts;
}

// A compressor's name read from the file is movie text like any other: its
// control characters are shown on a terminal, never sent to it.
TEST(RememberedCodecFacts, NamesReachATerminalWithTheirControlsShown)
{
    cli::ScratchDir scratch;
    cli::CliSetup setup;
    setup.cacheHome = scratch / "cache";
    const std::string sample = (fs::path(MA_TEST_DATA_DIR) / "sample.avi").string();
    cli::runCli({ sample }, scratch, setup);
    std::string facts = FactsFile(scratch);
    const auto name = facts.find("\\tCinepak\n");
    const auto checksum = facts.rfind("checksum\t");
    if (name == std::string::npos || checksum == std::string::npos)
        GTEST_SKIP() << "no codec libraries on this machine";
    facts.replace(name, 9, "\\tCine\x1b[2Jpak");
    facts = platform::codecs::sealedFacts(facts.substr(0, facts.rfind("checksum\t")));
    cli::writeFile(fs::path(scratch / "cache") / "movie-analysis" / "codec-facts", facts);

    cli::PseudoTerminal terminal;
    if (terminal.master < 0)
        GTEST_SKIP() << "no pseudo-terminal";
    setup.stdoutPath = terminal.slave;
    cli::CliRun shown = cli::runCli({ sample }, scratch, setup);
    const std::string screen = terminal.drain();
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(screen.find('\x1b'), std::string::npos) << screen;
    EXPECT_NE(screen.find("Compressor: 'cvid', Cine^[[2Jpak"), std::string::npos) << screen;
}

} // namespace

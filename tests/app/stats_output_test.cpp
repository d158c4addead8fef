// --stats end to end: the block after the report on standard output only,
// the same figures as --json's, the window, and what it cannot go with.

#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
// Namespace-scope constants are initialised in the order written, so this one has to stay above
// kSample, which is built from it.
const fs::path kDataDir = MA_TEST_DATA_DIR;
const std::string kSample = (kDataDir / "sample.avi").string();

TEST(StatsOutput, FollowsTheReportAndLeavesTheSavedFileAlone)
{
    cli::ScratchDir scratch;
    const cli::CliRun plain = cli::runCli({ kSample }, scratch);
    // The plain run above is the baseline. This run adds both --stats and --save, so the
    // comparison with sample.saved.txt would fail if the block reached the saved file.
    const cli::CliRun run = cli::runCli({ kSample, "--stats", "--save", scratch / "r.txt" }, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    // This must be fatal: the length of the plain report is used below as the offset of the block,
    // and substr throws when the offset lies past the end of the string.
    ASSERT_TRUE(run.out.starts_with(plain.out));
    EXPECT_EQ(cli::readFile(scratch.path() / "r.txt"), cli::readFile(kDataDir / "sample.saved.txt"));
    // The exact match fixes the blank line before the heading, the order of the lines and the
    // rounding to three decimals. At 15 frames a second, frame 10 starts at 10 / 15 = 0.667 s and
    // frame 16 at 1.067 s.
    EXPECT_EQ(run.out.substr(plain.out.size()),
              "\n"
              "Statistics:\n"
              "Video track 1:\n"
              "Peak data rate is 37078 bytes per second, in second 0\n"
              "Lowest data rate is 28878 bytes per second, in second 1\n"
              "Fewest frames with data in a second: 15, in second 0\n"
              "Peak over 1 s (15 frames) is 37078 bytes per second, from frame 0 (0 s)\n"
              "Largest frame is 5220 bytes: frame 10 (0.667 s), at offset 40902\n"
              "Smallest frame is 1285 bytes: frame 16 (1.067 s), at offset 62250\n"
              "Keyframe interval: shortest 10, longest 10, mean 10, median 10 frames (0.667 s to 0.667 s); the "
              "longest from frame 0 (0 s)\n"
              "Empty frames: 0\n"
              "Audio track 1:\n"
              "Duration is 0 s longer than the video's\n"
              "Interleave: audio up to 0.091 s ahead of the video, video up to 0.067 s ahead of the audio\n");

    // -q leaves the block alone on standard output.
    const cli::CliRun quiet = cli::runCli({ kSample, "--stats", "-q" }, scratch);
    // With the report gone the output is the same tail, its leading blank line included.
    EXPECT_EQ(quiet.out, run.out.substr(plain.out.size()));
}

// The text and the facts are renderings of one record; the window changes
// both alike.
TEST(StatsOutput, WindowIsTheFactsWindow)
{
    cli::ScratchDir scratch;
    const cli::CliRun run = cli::runCli({ kSample, "-q", "--stats", "--window", "0.5" }, scratch);
    const cli::CliRun facts = cli::runCli({ kSample, "--json", "--window", "0.5" }, scratch);
    const nlohmann::json window = nlohmann::json::parse(facts.out)["tracks"][0]["stats"]["window"];
    // Half a second at 15 frames a second is 7.5 frames, and the window holds whole frames, hence
    // 8.
    EXPECT_EQ(window["frames"], 8);
    // The bytes are doubled because the rate divides by the 0.5 s asked for, not by the 8 / 15 s
    // that the frames span. The space after the frame number stops frame 1 from matching frame 10.
    EXPECT_NE(run.out.find("Peak over 0.5 s (8 frames) is "
                  + std::to_string(window["bytes"].get<long>() * 2) + " bytes per second, from frame "
                  + std::to_string(window["start_frame"].get<int>()) + " "),
              std::string::npos)
        << run.out;
}

TEST(StatsOutput, RefusedBesideAnotherFormOnStandardOutput)
{
    cli::ScratchDir scratch;
    // The last row is a range refusal, not a clash of outputs: zero is already outside the
    // accepted window.
    const struct {
        std::vector<std::string> options;
        const char* firstLine;
    } cases[] = {
        { { "--stats", "--json" }, "movie-analysis: --stats and --json cannot both write to standard output" },
        { { "--stats", "--csv" }, "movie-analysis: --stats and --csv cannot both write to standard output" },
        { { "--stats", "--frames", "-" }, "movie-analysis: --stats and --frames - cannot both write to standard output" },
        { { "--window", "0" }, "movie-analysis: --window: must be more than 0 and at most 86400 seconds" },
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.options;
        // The movie goes last so that "-" and "0" stay the values of the options before them.
        arguments.push_back(kSample);
        const cli::CliRun run = cli::runCli(arguments, scratch);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.firstErrorLine(), c.firstLine);
    }
}

} // namespace

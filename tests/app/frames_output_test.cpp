// --frames end to end: the file and standard output, CSV and JSON the same
// rows, one movie only, and what a movie without an index or with other
// streams gives.

#include "tests/support/avi_writer.h"
#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kDataDir = MA_TEST_DATA_DIR;
const std::string kSample = (kDataDir / "sample.avi").string();

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(FramesOutput, CsvAndJsonHoldTheSameRows)
{
    cli::ScratchDir scratch;
    const cli::CliRun toFile = cli::runCli({ kSample, "--frames", scratch / "f.json" }, scratch);
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, cli::runCli({ kSample }, scratch).out); // the report still comes
    const cli::CliRun toOut = cli::runCli({ kSample, "--frames", "-" }, scratch);
    ASSERT_EQ(toOut.status, 0) << toOut.err;
    const cli::CliRun csvFile = cli::runCli({ kSample, "-q", "--frames", scratch / "f.csv" }, scratch);
    EXPECT_EQ(csvFile.out, "");
    EXPECT_EQ(cli::readFile(scratch.path() / "f.csv"), toOut.out);

    const nlohmann::json parsed = nlohmann::json::parse(cli::readFile(scratch.path() / "f.json"));
    EXPECT_EQ(parsed["schema"], 2);
    const std::vector<std::string> rows = lines(toOut.out);
    ASSERT_EQ(rows.size(), parsed["frames"].size() + 1);
    std::string header;
    for (const auto& column : parsed["columns"])
        header += (header.empty() ? "" : ",") + column.get<std::string>();
    EXPECT_EQ(rows[0], header);
    for (std::size_t i = 0; i < parsed["frames"].size(); ++i) {
        std::string row;
        for (const auto& value : parsed["frames"][i])
            row += (row.empty() ? "" : ",") + (value.is_string() ? value.get<std::string>() : value.dump());
        EXPECT_EQ(rows[i + 1], row);
    }
    // 30 video frames and their audio, in file order, the first a keyframe.
    EXPECT_EQ(rows[1], "0,video,0,0,9948,5175,1,0");
    EXPECT_EQ(rows[2], "1,audio,0,0,15132,1024,1,0");
}

// Rows only for video and audio: a stream of another kind is left out, and a
// stream without a rate has no times.
TEST(FramesOutput, LeaveOutOtherStreamsAndGiveNoTimeWithoutARate)
{
    cli::ScratchDir scratch;
    avi::MoviePlan plan = avi::normalMovie(3);
    plan.streams[0].header->dwRate = 0;
    avi::StreamPlan text = avi::audioStream(10);
    text.header->fccType = avi::fourcc("txts");
    plan.streams.push_back(text);
    plan.header.dwStreams = 3;
    plan.frames.push_back({ 2, "tx", 40, true });
    const avi::Bytes bytes = avi::movieBytes(plan);
    cli::writeFile(scratch / "odd.avi", std::string(bytes.begin(), bytes.end()));
    const cli::CliRun run = cli::runCli({ scratch / "odd.avi", "--frames", "-" }, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = lines(run.out);
    ASSERT_EQ(rows.size(), 1u + 3u + 3u) << run.out; // header, 3 frames, 3 audio chunks
    EXPECT_TRUE(rows[1].starts_with("0,video,0,,")) << rows[1];
    EXPECT_EQ(run.out.find("\n2,"), std::string::npos);

    const cli::CliRun facts = cli::runCli({ scratch / "odd.avi", "--json" }, scratch);
    const nlohmann::json other = nlohmann::json::parse(facts.out)["other_streams"];
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0]["kind"], "txts");
    EXPECT_EQ(other[0]["chunks"], 1);
    EXPECT_EQ(other[0]["bytes"], 40);
}

TEST(FramesOutput, TakeOneMovie)
{
    cli::ScratchDir scratch;
    const cli::CliRun run = cli::runCli({ kSample, kSample, "--frames", scratch / "f.csv" }, scratch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.firstErrorLine(), "movie-analysis: --frames takes one movie; 2 were given");
    cli::writeFile(scratch / "old.csv", "old");
    const cli::CliRun exists = cli::runCli({ kSample, "--frames", scratch / "old.csv" }, scratch);
    EXPECT_EQ(exists.status, 1);
    EXPECT_NE(exists.err.find("cannot write the frames: File exists"), std::string::npos) << exists.err;
    EXPECT_EQ(cli::readFile(scratch.path() / "old.csv"), "old");
}

} // namespace

// --frames end to end: the file and standard output, CSV and JSON the same
// rows, one movie only, and what a movie without an index or with other
// streams gives; and the rows of a long index, which are made in parallel,
// as --series's are.

#include "tests/support/avi_writer.h"
#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cli::lines;
namespace fs = std::filesystem;
const fs::path kDataDir = MA_TEST_DATA_DIR;
const std::string kSample = (kDataDir / "sample.avi").string();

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

// A movie whose index holds 370,000 entries, enough for its rows to be made
// in parallel (in ranges that do not fill the last of the writes into a file
// whole): first more than a range's of a stream that has no rows, then
// three video frames (at 30000/1001 frames a second) to one audio chunk (bytes
// of 11025 Hz 8-bit mono, of varying length, some empty). Every entry names
// the first chunk of `movi`.
struct LongIndexMovie {
    std::string path;
    std::vector<IndexEntry> index;
};

LongIndexMovie longIndexMovie(const cli::ScratchDir& scratch)
{
    LongIndexMovie movie { scratch / "long.avi", {} };
    avi::MoviePlan plan = avi::normalMovie(3);
    plan.streams[0].header->dwScale = 1001;
    plan.streams[0].header->dwRate = 30000;
    avi::StreamPlan text = avi::audioStream(10);
    text.header->fccType = avi::fourcc("txts");
    plan.streams.push_back(text);
    plan.header.dwStreams = 3;
    constexpr std::uint32_t kEntries = 370000;
    constexpr std::uint32_t kTextEntries = 9000;
    for (std::uint32_t e = 0; e < kEntries; ++e) {
        if (e < kTextEntries)
            movie.index.push_back(avi::indexEntry("02tx", 0, 4, 10));
        else if (e % 4 == 3)
            movie.index.push_back(avi::indexEntry("01wb", 0x10, 4, (e * 7) % 23 * 40));
        else
            movie.index.push_back(avi::indexEntry("00dc", e % 40 == 0 ? 0x10 : 0, 4, 40 + e % 60));
    }
    plan.index = movie.index;
    const avi::Bytes bytes = avi::movieBytes(plan);
    cli::writeFile(movie.path, std::string(bytes.begin(), bytes.end()));
    return movie;
}

std::vector<std::string> fields(const std::string& row)
{
    std::vector<std::string> out;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, ',');)
        out.push_back(field);
    return out;
}

// The JSON's rows ("[0,\"video\",...],[...]") as the CSV's, for comparing.
std::string jsonRowsAsCsv(std::string json, const std::string& opening, const std::string& header)
{
    EXPECT_TRUE(nlohmann::json::accept(json));
    EXPECT_TRUE(json.starts_with(opening)) << json.substr(0, 200);
    EXPECT_TRUE(json.ends_with("]}\n"));
    std::string rows = header;
    for (std::size_t i = opening.size() + 1; i + 3 < json.size(); ++i) {
        if (json[i] == '[' || json[i] == '"')
            continue;
        rows += json[i] == ']' ? '\n' : json[i];
        if (json[i] == ']')
            ++i; // the comma between rows
    }
    return rows;
}

// Every row of a long index, made in ranges on several threads, against one
// walk of the index here: numbers and clocks go on across the ranges, the
// rows come in order, and the JSON has no comma before its first row, which
// falls in the second range. The series' rows too, by their seconds.
TEST(FramesOutput, RowsOfALongIndexAreThoseOfOneWalk)
{
    cli::ScratchDir scratch;
    const LongIndexMovie movie = longIndexMovie(scratch);
    const cli::CliRun run = cli::runCli({ movie.path, "-q", "--frames", "-", "--series", scratch / "s.csv" }, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = lines(run.out);
    const std::vector<std::string> series = lines(cli::readFile(scratch.path() / "s.csv"));
    std::size_t row = 1;
    std::uint64_t videoFrames = 0, audioChunks = 0, audioBytes = 0;
    for (const IndexEntry& entry : movie.index) {
        const bool video = entry.ckid == avi::fourcc("00dc");
        if (!video && entry.ckid != avi::fourcc("01wb"))
            continue;
        ASSERT_LT(row, rows.size());
        const std::vector<std::string> got = fields(rows[row]);
        ASSERT_EQ(got.size(), 8u) << rows[row];
        const double time = video ? static_cast<double>(videoFrames) * 1001.0 / 30000 : static_cast<double>(audioBytes) / 11025.0;
        const std::vector<std::string> expected = { video ? "0" : "1", video ? "video" : "audio",
            std::to_string(video ? videoFrames : audioChunks), got[3], "424", std::to_string(entry.dwChunkLength),
            entry.dwFlags ? "1" : "0", entry.dwChunkLength ? "0" : "1" };
        ASSERT_EQ(got, expected) << "row " << row;
        ASSERT_NEAR(std::stod(got[3]), time, 1e-9) << rows[row];
        if (video) {
            ASSERT_LT(videoFrames + 1, series.size());
            const std::vector<std::string> value = fields(series[videoFrames + 1]);
            ASSERT_EQ(value.size(), 3u);
            ASSERT_NEAR(std::stod(value[0]), time, 1e-9) << series[videoFrames + 1];
            ++videoFrames;
        } else {
            ++audioChunks;
            audioBytes += entry.dwChunkLength;
        }
        ++row;
    }
    EXPECT_EQ(row, rows.size());
    EXPECT_EQ(videoFrames + 1, series.size());

    const cli::CliRun json = cli::runCli({ movie.path, "-q", "--frames", scratch / "f.json", "--series", scratch / "s.json" }, scratch);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(jsonRowsAsCsv(cli::readFile(scratch.path() / "f.json"),
                            R"({"schema":2,"columns":["stream","kind","number","time","offset","size","keyframe","empty"],"frames":[)",
                            rows[0] + "\n"),
              run.out);
    EXPECT_EQ(jsonRowsAsCsv(cli::readFile(scratch.path() / "s.json"), R"({"schema":1,"frame_rate":29.97002997002997,"values":[)",
                            series[0] + "\n"),
              cli::readFile(scratch.path() / "s.csv"));
}

// A write that fails in the middle of rows made in parallel ends the run with
// the writer's message: nothing left half made, no thread left running.
TEST(FramesOutput, AFailedWriteStopsTheRowsMadeInParallel)
{
    cli::ScratchDir scratch;
    const std::string movie = longIndexMovie(scratch).path;
    constexpr rlim_t kLimit = 3 << 20; // a few of the pieces written
    const struct {
        std::string option;
        std::string target;
        std::string err;
    } cases[] = {
        { "--frames", "f.csv", "movie-analysis: f.csv: cannot write the frames: File too large\n" },
        { "--frames", "f.json", "movie-analysis: f.json: cannot write the frames: File too large\n" },
        { "--frames", "-",
          "movie-analysis: standard output: No space left on device\n"
          "movie-analysis: -: cannot write the frames to standard output\n" },
        { "--series", "s.csv", "movie-analysis: s.csv: cannot write the series: File too large\n" },
        { "--series", "-",
          "movie-analysis: standard output: No space left on device\n"
          "movie-analysis: -: cannot write the series to standard output\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option + " " + c.target);
        cli::CliSetup setup;
        setup.workingDir = scratch.path();
        setup.fileSizeLimit = kLimit;
        if (c.target == "-")
            setup.stdoutPath = "/dev/full";
        const cli::CliRun run = cli::runCli({ movie, "-q", c.option, c.target }, scratch, setup);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(fs::exists(scratch.path() / c.target));
    }
}

} // namespace

// `movie-analysis --check`: the lines, the closing count and the exit status
// as a user sees them, the JSON object's findings, several movies at once,
// and the findings of the real movies beside the repository.

#include "tests/support/avi_writer.h"
#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace cli;
using nlohmann::json;

const fs::path kRealMovies = MA_REAL_MOVIES;

// A movie cut inside its fifth frame, with the index lost.
avi::Bytes cutMovie()
{
    // The movie is built and serialized whole, and only then are its bytes cut. The headers
    // therefore still declare ten frames and the full RIFF size, which is the mismatch the check
    // has to report.
    avi::Chunk movie = avi::buildMovie(avi::normalMovie(10));
    return avi::truncated(avi::serialize(movie), *avi::offsetOf(movie, "00dc", 5) + 20);
}

// One sound movie and one cut movie are checked alone, then together as text, then as JSON. The
// sound one pins what an empty result looks like in each form.
TEST(CheckCommand, LinesCountAndStatus)
{
    ScratchDir scratch;
    const std::string cut = scratch / "cut.avi";
    const std::string sound = scratch / "sound.avi";
    // The lambda keeps the bytes in one named object, so that begin() and end() belong to the same
    // container. Two calls of cutMovie() would give iterators into two different temporaries.
    writeFile(cut, [] { const avi::Bytes b = cutMovie(); return std::string(b.begin(), b.end()); }());
    writeFile(sound, [] { const avi::Bytes b = avi::movieBytes(avi::normalMovie(10)); return std::string(b.begin(), b.end()); }());

    CliRun run = runCli({ "--check", sound }, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, sound + ": 0 errors, 0 warnings, 0 notes\n");

    run = runCli({ "--check", cut }, scratch);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.firstErrorLine(), "movie-analysis: " + cut + ": Error reading file.");
    const std::vector<std::string> got = lines(run.out);
    // The findings stand in rising file offset, with the count last. A RIFF size leaves out the 8
    // bytes of its own id and size field, so 14534 claimed bytes reach byte 14542. The main header
    // lies at 0x18 because 12 bytes of RIFF header and 12 of list header come before it. Six
    // frames ending at second 0.4 mean 15 frames a second. The closing line uses the singular for
    // a count of one.
    const std::vector<std::string> expected = {
        cut + ": error: offset 0x0: The RIFF 'AVI ' form claims 14534 bytes, up to byte 14542; the file ends at byte "
              "7676: it was cut short. [form-past-end]",
        cut + ": warning: offset 0x18: The main header declares 10 frames; 6 of stream 0 are in the file. [avih-frames]",
        cut + ": warning: offset 0x64 (second 0.4): Stream 0 declares 10 frames; 6 are in the file, which ends at "
              "byte 7676, at second 0.4. [stream-length]",
        cut + ": warning: offset 0xE0: Stream 1 declares 7350 samples; the file holds 3675. [stream-length]",
        cut + ": note: offset 0x138: The movie has no index: a player must walk every chunk to find a frame, and "
              "keyframes are not marked. [no-index]",
        cut + ": 1 error, 3 warnings, 1 note",
    };
    EXPECT_EQ(got, expected) << run.out;

    // Several movies: each one's lines in the order given, the highest status.
    run = runCli({ "--check", "-j", "2", sound, cut }, scratch);
    EXPECT_EQ(run.status, 3);
    // Position 0 shows that the first movie given opens the output, although two jobs may finish
    // in another order.
    EXPECT_EQ(run.out.find(sound + ": 0 errors"), 0u) << run.out;
    EXPECT_NE(run.out.find(cut + ": 1 error, 3 warnings, 1 note\n"), std::string::npos) << run.out;

    run = runCli({ "--check", "--json", sound, cut }, scratch);
    EXPECT_EQ(run.status, 3);
    // Each movie's object takes one line, so splitting the output at line ends gives one parsable
    // text a movie.
    const std::vector<std::string> objects = lines(run.out);
    ASSERT_EQ(objects.size(), 2u) << run.out;
    // A checked movie without findings has an empty array; the key is missing only when --check
    // was not given, as the last run here shows.
    EXPECT_EQ(json::parse(objects[0])["findings"], json::array());
    const json findings = json::parse(objects[1])["findings"];
    // The cut movie printed six lines, but the closing count is no finding, so five remain, in the
    // same order as the text.
    ASSERT_EQ(findings.size(), 5u);
    EXPECT_EQ(findings[0], json::parse(R"({"code":"form-past-end","severity":"error","offset":0,"stream":null,"time":null,)"
                                       R"("message":"The RIFF 'AVI ' form claims 14534 bytes, up to byte 14542; the file ends at byte 7676: it was cut short."})"));
    EXPECT_EQ(findings[2]["stream"], 0);
    EXPECT_NEAR(findings[2]["time"].get<double>(), 0.4, 1e-9);
    // Without --check, the facts have no findings.
    run = runCli({ "--json", sound }, scratch);
    EXPECT_FALSE(json::parse(run.out).contains("findings"));
}

// The camera and capture movies of the folder MA_REAL_MOVIES the build names
// (skipped when absent).
TEST(CheckCommand, RealMoviesGiveTheirFindings)
{
    // Each file name leads to its exit status and its lines without the path in front. Warnings
    // and notes alone leave the status at 0; the one movie with an error gives 3.
    const std::map<std::string, std::pair<int, std::vector<std::string>>> expected = {
        { "canon_MVI_4823.avi",
          { 0,
            { "warning: offset 0x1A27E: In the first RIFF form stream 0 has 1 chunk(s) in the idx1 and 78 in its "
              "OpenDML index. [idx1-opendml-count]",
              "warning: offset 0x1103AE: In the first RIFF form stream 1 has 1 chunk(s) in the idx1 and 3 in its "
              "OpenDML index. [idx1-opendml-count]",
              "0 errors, 2 warnings, 0 notes" } } },
        { "kodak_100_0306.avi",
          { 0,
            { "warning: offset 0xE0: Audio stream 1 lasts 2.44 seconds, video stream 0 2.73. [durations-differ]",
              "0 errors, 1 warning, 0 notes" } } },
        { "fs_invalid__JPEG2000_missing_data.avi",
          { 3,
            { "error: offset 0x0: The RIFF 'AVI ' form claims 218562 bytes, up to byte 218570; the file ends at byte "
              "217999: it was cut short. [form-past-end]",
              "note: offset 0x166E: The movie has no index: a player must walk every chunk to find a frame, and "
              "keyframes are not marked. [no-index]",
              "note: offset 0x3194 (second 0.0): 1 empty frame of stream 0 from frame 1: players show the frame "
              "before again. [empty-frames]",
              "1 error, 0 warnings, 2 notes" } } },
    };
    ScratchDir scratch;
    int checked = 0;
    for (const auto& [name, outcome] : expected) {
        const fs::path path = kRealMovies / name;
        // Movies are passed over one at a time, so a folder that holds some of them still tests
        // those. Only when none was found is the whole test skipped.
        if (!fs::exists(path))
            continue;
        ++checked;
        const CliRun run = runCli({ "--check", path.string() }, scratch);
        EXPECT_EQ(run.status, outcome.first) << name << run.err;
        std::vector<std::string> got;
        for (const std::string& line : lines(run.out)) {
            // rfind with start 0 can match at the very beginning only, which makes it a prefix
            // test. The 2 added below steps over the colon and space after the path.
            EXPECT_EQ(line.rfind(path.string() + ": ", 0), 0u) << line;
            got.push_back(line.substr(path.string().size() + 2));
        }
        EXPECT_EQ(got, outcome.second) << name;
    }
    if (checked == 0)
        GTEST_SKIP() << "the real movies are not beside the repository";
}

} // namespace

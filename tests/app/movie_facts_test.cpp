// The command line's --json facts: for every movie of tests/data, each figure
// formatted with the report's own formatter is the report's line, and the
// figures ffprobe also reads agree with it.

#include "host/zelminfo.h"
#include "plugin/report/number_format.h"
#include "tests/support/cli_runner.h"
#include "tests/support/malformed_movies.h"
#include "tests/support/plugin_module.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The tests hand paths built from this folder to the program and then look for the same text in
// the "path" member, so both sides must spell it alike.
const fs::path kDataDir = MA_TEST_DATA_DIR;

// Looks in the data folder and in "corpus" just below it, no deeper. The extension must be ".avi"
// in lower case, and a missing folder throws.
std::vector<fs::path> TestMovies()
{
    std::vector<fs::path> movies;
    for (const fs::path& folder : { kDataDir, kDataDir / "corpus" })
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".avi")
                movies.push_back(entry.path());
    // Directory iteration has no set order; sorting makes the command line, and with it the order
    // of the output, the same on each machine.
    std::sort(movies.begin(), movies.end());
    return movies;
}

// The facts say null where the report prints 0, so null is formatted as 0.0 to get the report's
// text. The callers pass 1 as units for figures in bytes and 0 for seconds, frame rates and
// ratios.
std::string Real(const json& value, std::int16_t units)
{
    char text[kFormattedNumberSize];
    FormatReal(value.is_null() ? 0.0 : value.get<double>(), text, units);
    return text;
}

// The formatter takes a signed 32-bit count, so a size keeps its bits but not its value:
// 3,000,000,000 goes in as -1,294,967,296. A null size makes get throw, which fails the test.
std::string Bytes(const json& value)
{
    char text[kFormattedNumberSize];
    FormatByteCount(static_cast<std::int32_t>(value.get<std::uint32_t>()), text);
    return text;
}

// The lines of the report that the facts say it must hold, in its words.
std::vector<std::string> ExpectedLines(const json& facts)
{
    // The order of these lines is only for reading; the test looks each one up on its own among
    // the report's lines.
    std::vector<std::string> lines {
        "File size is " + Bytes(facts["file_size"]),
        "Average data rate is " + Real(facts["data_rate"], 1) + " per second",
        "Contains " + std::to_string(facts["video_tracks"].get<int>()) + " video track(s) and "
            + std::to_string(facts["audio_tracks"].get<int>()) + " audio track(s).",
    };
    // Without a timecode no line is expected, rather than a line with an empty value.
    if (!facts["timecode"].is_null())
        lines.push_back("Timecode: " + facts["timecode"].get<std::string>());
    // These objects are const, and nlohmann's operator[] must not be given a missing key on a
    // const object. Each key read here therefore has to be in the facts, with null where there is
    // no figure.
    for (const json& track : facts["tracks"]) {
        const std::string number = std::to_string(track["number"].get<int>());
        if (track["kind"] == "video") {
            const json& frames = track["frames"];
            lines.push_back("Video track " + number + ":");
            lines.push_back("Total duration is " + Real(track["duration"], 0) + " seconds");
            lines.push_back("Size is " + Bytes(track["bytes"]) + " bytes (average frame = "
                            + Real(track["average_frame_bytes"], 1) + " bytes)");
            // The delta part appears only when there are such frames: 3 key and 27 delta give
            // "There are 3 keyframes, 27 delta frames.", while 30 and 0 give "There are 30
            // keyframes."
            lines.push_back(frames["delta"] == 0 ? "There are " + std::to_string(frames["key"].get<int>()) + " keyframes."
                                                 : "There are " + std::to_string(frames["key"].get<int>())
                                    + " keyframes, " + std::to_string(frames["delta"].get<int>()) + " delta frames.");
            lines.push_back("Frame rate is " + Real(track["frame_rate"], 0) + " fps");
            // The height keeps its sign here, so a track of height -240 is expected as "320 x
            // -240"; the ffprobe comparison drops the sign instead.
            lines.push_back("Frame size is " + std::to_string(track["width"].get<int>()) + " x "
                            + std::to_string(track["height"].get<int>()));
            lines.push_back("Depth is " + std::to_string(track["depth"].get<int>()) + " bits.");
            // There are three cases: no fourcc expects "none", a fourcc with a description expects
            // both, and a fourcc without a description adds no line, so nothing is checked for it.
            if (track["fourcc"].is_null())
                lines.push_back("Compressor: none.");
            else if (!track["compressor"].is_null() && !track["compressor"]["description"].is_null())
                lines.push_back("Compressor: '" + track["fourcc"].get<std::string>() + "', "
                                + track["compressor"]["description"].get<std::string>());
        } else {
            // When pcm is null, neither the rate nor the sample size line is expected, but the
            // duration and size lines still are.
            const json& pcm = track["pcm"];
            lines.push_back("Audio track " + number + ":");
            lines.push_back("Duration is " + Real(track["duration"], 0) + " seconds");
            lines.push_back("Size is " + Bytes(track["bytes"]) + " bytes");
            if (!pcm.is_null()) {
                // Only two channels add ", stereo". Lines are compared whole, so for any other
                // count the report's line must end at "samples/sec".
                lines.push_back("Rate is " + std::to_string(pcm["sample_rate"].get<long>()) + " samples/sec"
                                + (pcm["channels"] == 2 ? ", stereo" : ""));
                lines.push_back("Sample size is " + std::to_string(pcm["bits"].get<int>()) + " bits");
            }
            if (!track["compressor"].is_null())
                lines.push_back("Compatible compressor: " + track["compressor"]["name"].get<std::string>());
            // Neither a null ratio nor one of exactly 1.0 gives a line to look for.
            const json& ratio = track["compression_ratio"];
            if (!ratio.is_null() && ratio.get<double>() != 1.0)
                lines.push_back("Compression ratio is " + Real(ratio, 0) + ":1");
        }
    }
    for (const json& item : facts["info"])
        lines.push_back(item["text"].get<std::string>());
    return lines;
}

// Gives back what the command writes to standard output. Its exit status is dropped, and a pipe
// that cannot be opened gives an empty string, so callers must judge by the text alone.
std::string RunCommand(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        // fread returns 0 at the end of the output, which ends the loop. Appending by count keeps
        // a short last block exact and any zero bytes in it.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// ffprobe writes rates as fractions: "30000/1001" gives about 29.97. A zero denominator, as in
// "0/0", or text that is not two numbers gives 0.0.
double Ratio(const std::string& text)
{
    double numerator = 0, denominator = 0;
    return std::sscanf(text.c_str(), "%lf/%lf", &numerator, &denominator) == 2 && denominator != 0
        ? numerator / denominator
        : 0.0;
}

// What ffprobe reads of the streams beside our tracks, where it has the figure.
void CompareWithFfprobe(const fs::path& movie, const json& facts)
{
    // The shell runs this line, so the path is quoted to keep its spaces, and the shell's own
    // complaint about a missing ffprobe goes to /dev/null, leaving the result empty.
    std::string probed = RunCommand("ffprobe -v error -show_streams -of json '" + movie.string() + "' 2>/dev/null");
    if (probed.empty())
        return; // no ffprobe here
    // An object without "streams" yields null here, since operator[] adds the key on a value that
    // is not const. The assertion then fails and leaves only this helper; the test goes on with
    // the next movie.
    json streams = json::parse(probed, nullptr, false)["streams"];
    ASSERT_TRUE(streams.is_array());
    for (const json& track : facts["tracks"]) {
        // Tracks are paired by their stream number in the file, not by their place in "tracks". A
        // number past the end of ffprobe's list is skipped without a failure.
        const std::size_t stream = track["stream"].get<std::size_t>();
        if (stream >= streams.size())
            continue;
        const json& probe = streams[stream];
        SCOPED_TRACE("stream " + std::to_string(stream));
        EXPECT_EQ(probe["codec_type"], track["kind"]);
        if (track["kind"] == "video") {
            EXPECT_EQ(probe["width"], track["width"]);
            EXPECT_EQ(probe["height"], std::abs(track["height"].get<int>()));
            // The tag is compared only where the facts give a fourcc, and RLE8 is left out of the
            // comparison.
            if (track["fourcc"].is_string() && track["fourcc"] != "RLE8") {
                EXPECT_EQ(probe["codec_tag_string"], track["fourcc"]);
            }
            if (track["frame_rate"].is_number()) {
                EXPECT_NEAR(Ratio(probe["r_frame_rate"]), track["frame_rate"].get<double>(), 1e-9);
            }
        } else {
            // ffprobe's JSON gives the sample rate as a string but the channels as a number, hence
            // the conversion on this line alone.
            EXPECT_EQ(probe["sample_rate"], std::to_string(track["sample_rate"].get<long>()));
            EXPECT_EQ(probe["channels"], track["channels"]);
        }
    }
}

// The formatter's units come from the module's strings.
class MovieFacts : public PluginModuleTest {};

// One --json run covers all the movies and a plain run per movie gives the report. The expected
// lines are built in this process from the facts and then searched for in that report.
TEST_F(MovieFacts, AreTheReportsFiguresAndFfprobesForEveryTestMovie)
{
    cli::ScratchDir scratch;
    const std::vector<fs::path> movies = TestMovies();
    std::vector<std::string> arguments { "--json" };
    for (const fs::path& movie : movies)
        arguments.push_back(movie.string());
    cli::CliRun facts = cli::runCli(arguments, scratch);
    ASSERT_EQ(facts.status, 0) << facts.err;
    std::vector<std::string> objects = cli::lines(facts.out);
    // The loop below pairs output lines with movies by index, so a missing or extra line has to
    // stop the test here.
    ASSERT_EQ(objects.size(), movies.size());

    // Real formats in this process, and its text is compared character by character with the
    // program's, so the separator is fixed before any line is built.
    HostGlobals()->decimalSeparator = '.';
    for (std::size_t i = 0; i < movies.size(); ++i) {
        SCOPED_TRACE(movies[i].filename().string());
        json object = json::parse(objects[i]);
        EXPECT_EQ(object["schema"], 2);
        EXPECT_EQ(object["path"], movies[i].string());
        EXPECT_EQ(object["status"], "ok");
        EXPECT_EQ(object["file_size"], fs::file_size(movies[i]));
        EXPECT_EQ(object["index"], "idx1");
        // Without video the movie lasts as its first audio track.
        if (object["video_tracks"] == 0 && object["audio_tracks"] != 0) {
            // With no video tracks the first entry of "tracks" is an audio track, so index 0 is
            // enough.
            EXPECT_EQ(object["duration"], object["tracks"][0]["duration"]);
        }
        cli::CliRun report = cli::runCli({ movies[i].string() }, scratch);
        std::vector<std::string> reportLines = cli::lines(report.out);
        // The check goes one way: each line from the facts must stand in the report, while further
        // lines of the report are not looked at.
        for (const std::string& line : ExpectedLines(object))
            EXPECT_TRUE(std::find(reportLines.begin(), reportLines.end(), line) != reportLines.end())
                << "not in the report: " << line;
        CompareWithFfprobe(movies[i], object);
    }
}

// A figure the report shows as 0 for want of a divisor is null; a movie that
// cannot be analysed still gets its line, saying why; a damaged one says what.
TEST_F(MovieFacts, UndefinedFiguresAreNullAndFailuresAreLines)
{
    cli::ScratchDir scratch;
    std::string sample = cli::readFile(kDataDir / "sample.avi");
    // The video stream header's dwRate (strh data + 24) set to 0.
    std::string noRate = sample;
    const auto strh = noRate.find("strh");
    ASSERT_NE(strh, std::string::npos);
    // The 8 skips the "strh" id and the chunk's 4-byte size. Four bytes replace four, so no later
    // chunk moves and only the rate differs from the sample.
    noRate.replace(strh + 8 + 24, 4, std::string(4, '\0'));
    cli::writeFile(scratch / "no_rate.avi", noRate);
    // The last 200 bytes go but the sizes in the headers stay, so they promise more than the file
    // holds.
    cli::writeFile(scratch / "cut.avi", sample.substr(0, sample.size() - 200));
    cli::writeFile(scratch / "text.avi", "not a movie\n");

    // Nothing writes none.avi; it stands for a file that does not exist.
    cli::CliRun run = cli::runCli({ "--json", scratch / "no_rate.avi", scratch / "cut.avi", scratch / "text.avi",
                                    scratch / "none.avi" },
                                  scratch);
    EXPECT_EQ(run.status, 3);
    std::vector<std::string> objects = cli::lines(run.out);
    // Each argument gives one line, failures included, so objects[0] to objects[3] follow the
    // order of the arguments.
    ASSERT_EQ(objects.size(), 4u) << run.out;

    json noRateFacts = json::parse(objects[0]);
    const json& video = noRateFacts["tracks"][0];
    // The frame rate is still a number with dwRate at 0, whereas the durations and the data rate,
    // a figure per second, are null.
    EXPECT_TRUE(video["frame_rate"].is_number());
    EXPECT_TRUE(video["duration"].is_null());
    EXPECT_TRUE(noRateFacts["duration"].is_null());
    EXPECT_TRUE(noRateFacts["data_rate"].is_null());

    json cut = json::parse(objects[1]);
    EXPECT_EQ(cut["status"], "damaged");
    EXPECT_EQ(cut["message"], "Error reading file.");
    json text = json::parse(objects[2]);
    EXPECT_EQ(text["status"], "no movie");
    EXPECT_EQ(text["message"], "Not an AVI movie");
    // "not a movie\n" is 12 bytes: a file that is no movie still has its size, while the absent
    // one further down has null.
    EXPECT_EQ(text["file_size"], 12);
    // The member is left out altogether, not set to null or to an empty list, so a reader has to
    // look at the status first.
    EXPECT_FALSE(text.contains("tracks"));
    json none = json::parse(objects[3]);
    EXPECT_EQ(none["message"], "No such file or directory");
    EXPECT_TRUE(none["file_size"].is_null());
}

// Every line the facts give, for the movies of tests/data, the real movies
// beside the repository and the oddities schema 2 mends, holds to the
// published schema (docs/movie-facts.schema.json) as Debian's python3-jsonschema
// reads it.
TEST(MovieFactsSchema, HoldsForEveryMovieAndEveryOddity)
{
    cli::ScratchDir scratch;
    const std::string sample = cli::readFile(kDataDir / "sample.avi");
    // Two names that differ only in a byte that is no UTF-8.
    const std::string nameE9 = scratch / "odd\xe9.avi";
    const std::string nameE8 = scratch / "odd\xe8.avi";
    cli::writeFile(nameE9, sample);
    cli::writeFile(nameE8, sample);
    // An INFO item whose id holds a control character.
    std::string info = cli::readFile(kDataDir / "info_tags.avi");
    const auto iart = info.find("IART");
    ASSERT_NE(iart, std::string::npos);
    // The A of IART becomes the byte 1. The length stays the same, so the chunk is still well
    // formed and only its id is odd.
    info[iart + 1] = '\x01';
    cli::writeFile(scratch / "odd_info.avi", info);
    // A folder with a file that is no movie, listed with --all-files.
    fs::create_directory(scratch.path() / "mixed");
    cli::writeFile(scratch.path() / "mixed" / "a.avi", sample);
    cli::writeFile(scratch.path() / "mixed" / "notes.txt", "no movie\n");

    // And every hostile movie of the table the malformed tests run.
    fs::create_directory(scratch.path() / "hostile");
    // Each file bears its case's name, so a schema error, which prints the path, tells which case
    // it came from.
    for (const malformed::MalformedCase& c : malformed::malformedCases())
        c.write(scratch / ("hostile/" + std::string(c.name) + ".avi"));

    std::vector<std::string> arguments { "--json", "--check", "--all-files", "-r", kDataDir.string(), nameE9, nameE8,
        scratch / "odd_info.avi", scratch / "mixed", scratch / "hostile" };
    const fs::path realMovies = kDataDir / ".." / ".." / ".." / "shared" / "movies";
    // These movies are optional: where the folder is absent the test runs on the others.
    if (fs::is_directory(realMovies))
        arguments.push_back(realMovies.string());
    cli::CliRun run = cli::runCli(arguments, scratch);
    // Damaged files and files that are no movies are among the inputs, so the exit status is not
    // asserted, only that there is output.
    ASSERT_FALSE(run.out.empty()) << run.err;
    cli::writeFile(scratch / "facts.jsonl", run.out);

    // The script stands in single quotes for the shell and so uses only double quotes itself. The
    // schema and the facts come as its two arguments, and 2>&1 brings a Python traceback into the
    // compared text.
    const std::string check = "/usr/bin/python3 -c '"
                              "import json, sys, jsonschema\n"
                              "schema = json.load(open(sys.argv[1]))\n"
                              "jsonschema.Draft202012Validator.check_schema(schema)\n"
                              "validator = jsonschema.Draft202012Validator(schema)\n"
                              "for line in open(sys.argv[2], encoding=\"utf-8\"):\n"
                              "    facts = json.loads(line)\n"
                              "    for error in validator.iter_errors(facts):\n"
                              "        print(facts[\"path\"], list(error.path), error.message)\n"
                              "print(\"checked\")\n"
                              "' '" MA_SOURCE_DIR "/docs/movie-facts.schema.json' '" + scratch / "facts.jsonl" + "' 2>&1";
    // Only a run without errors prints exactly this: a schema error puts its own line before it,
    // and an exception, such as a missing jsonschema module, ends the script before "checked".
    EXPECT_EQ(RunCommand(check), "checked\n");

    std::vector<json> objects;
    for (const std::string& line : cli::lines(run.out))
        objects.push_back(json::parse(line));
    // The pointers it returns point into the vector, so all objects are added before the first
    // call and none after. It matches either the path or its hex form and takes the first hit.
    auto find = [&](const std::string& hexOrPath) -> const json* {
        for (const json& object : objects)
            if (object["path"] == hexOrPath || object["path_hex"] == hexOrPath)
                return &object;
        return nullptr;
    };
    auto hex = [](const std::string& bytes) {
        std::string out;
        // The byte must be unsigned: as a signed char, 0xe9 would widen to ffffffe9 and the buffer
        // would keep just "ff".
        for (unsigned char c : bytes) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", c);
            out += pair;
        }
        return out;
    };
    // The two names come out apart, each whole in its bytes.
    const json* e9 = find(hex(nameE9));
    const json* e8 = find(hex(nameE8));
    ASSERT_TRUE(e9 && e8);
    // Both paths read the same, since JSON text cannot carry the raw bytes e9 and e8. Only
    // path_hex tells the files apart, which is why they were looked up by it.
    EXPECT_EQ((*e9)["path"], (*e8)["path"]);
    EXPECT_EQ((*e9)["status"], "ok");
    const json* sampleFacts = find((kDataDir / "sample.avi").string());
    ASSERT_TRUE(sampleFacts);
    // A name that is valid UTF-8 needs no second form, so its path_hex is null.
    EXPECT_TRUE((*sampleFacts)["path_hex"].is_null());

    const json* oddInfo = find(scratch / "odd_info.avi");
    ASSERT_TRUE(oddInfo);
    bool escaped = false;
    for (const json& item : (*oddInfo)["info"])
        escaped = escaped || item["id"] == "I\\x01RT";
    EXPECT_TRUE(escaped) << (*oddInfo)["info"].dump();

    const json* notes = find((scratch.path() / "mixed" / "notes.txt").string());
    ASSERT_TRUE(notes) << run.out;
    EXPECT_EQ((*notes)["status"], "no movie");
    EXPECT_EQ((*notes)["message"], "Not an AVI movie");
}

// What schema 2 gives a script that schema 1 did not: audio compressors as
// objects, the decoded bits beside the source's, the rate as a fraction.
TEST(MovieFactsSchema, GivesAudioAndRatesAsScriptsExpect)
{
    cli::ScratchDir scratch;
    cli::CliRun run = cli::runCli({ "--json", (kDataDir / "mpeg4_mp3.avi").string() }, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    const json facts = json::parse(run.out);
    const json& video = facts["tracks"][0];
    const json& audio = facts["tracks"][1];
    ASSERT_EQ(audio["kind"], "audio");
    EXPECT_EQ(audio["format_tag"], 85);
    EXPECT_TRUE(audio["compressor"]["name"].is_string());
    EXPECT_EQ(audio["bits"], 16); // as the report's "Sample size is 16 bits"
    EXPECT_EQ(audio["source_bits"], 0);
    // Both parts are read as doubles so that the division keeps its fraction; the tolerance leaves
    // room for rounding only.
    EXPECT_NEAR(video["frame_rate_rational"]["num"].get<double>() / video["frame_rate_rational"]["den"].get<double>(),
                video["frame_rate"].get<double>(), 1e-12);
}

} // namespace

// --csv: RFC 4180 fields, one header row and one row a movie with the same
// fixed columns whatever the movies hold, in order with any number of jobs.

#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
// Set by the build and used as a path, so that names are joined with "/" and the corpus folder is
// reached the same way.
const fs::path kDataDir = MA_TEST_DATA_DIR;

// Compared as a prefix of the output, line end included, so a column added, renamed or moved fails
// the test. The checks below also rely on "errors" and "warnings" being the last two.
const char* const kHeader = "path,status,message,file_size,index,duration,data_rate,video_fourcc,video_codec,width,"
                            "height,frame_rate,frames,keyframes,delta_frames,empty_frames,peak_rate,longest_gop,"
                            "audio_format,audio_codec,audio_rate,audio_channels,audio_bits,audio_duration,errors,warnings\r\n";

// Rows of RFC 4180 text: fields split at commas outside quotes, quotes undone.
std::vector<std::vector<std::string>> parseCsv(const std::string& text)
{
    // One row holding one empty field to begin with, so that rows.back().back() exists before the
    // first character is read.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote has to be looked for before a single one, which would end the field.
            // Inside quotes, the text ""b"" adds "b" with one quote on each side.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                rows.back().back() += text[++i];
            else if (c == '"')
                quoted = false;
            else
                rows.back().back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // The next field is opened at the comma, so "a,," gives three fields, the last two
            // empty.
            rows.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            // Builds a row of one empty field, not a field holding 1. A line end within quotes
            // never gets here and stays part of its field.
            rows.emplace_back(1);
        } else {
            rows.back().back() += c;
        }
    }
    // The final CRLF has opened a row that nothing follows. The text must end in CRLF, or its last
    // real row is dropped here; empty text gives no rows.
    rows.pop_back(); // after the last line end
    return rows;
}

TEST(CsvRows, FixedColumnsForEveryKindOfMovie)
{
    cli::ScratchDir scratch;
    // A name with a comma, quotes and a line end, a file that is no movie,
    // audio alone.
    const std::string odd = scratch / "a, \"b\"\nc.avi";
    fs::copy_file(kDataDir / "sample.avi", odd);
    cli::writeFile(scratch / "text.avi", "not a movie\n");
    // The order fixes the row numbers used below: row 0 is the header, so text.avi, third here, is
    // row 3.
    const std::vector<std::string> movies { odd, (kDataDir / "audio_only.avi").string(), scratch / "text.avi",
        (kDataDir / "mpeg4_mp3.avi").string(), (kDataDir / "corpus" / "mjpeg_dropped.avi").string() };

    std::string first;
    // The first pass stores its output and the second is compared with it, so three jobs must give
    // the same bytes as one.
    for (const char* jobs : { "1", "3" }) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> arguments { "--csv", "-j", jobs };
        arguments.insert(arguments.end(), movies.begin(), movies.end());
        const cli::CliRun run = cli::runCli(arguments, scratch);
        // The file that is no movie makes the status 2, yet the rows of all five files are still
        // expected.
        EXPECT_EQ(run.status, 2) << run.err;
        ASSERT_TRUE(run.out.starts_with(kHeader)) << run.out;
        if (first.empty())
            first = run.out;
        EXPECT_EQ(run.out, first);
    }
    const auto rows = parseCsv(first);
    // Fatal, because cell() indexes rows up to 5 without a check of its own.
    ASSERT_EQ(rows.size(), movies.size() + 1);
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), rows[0].size());
    // Finds a cell by its column's name in the header row. An unknown name records a failure and
    // gives an empty string, so that a misspelt column can't pass for an empty cell.
    auto cell = [&](std::size_t row, const std::string& column) {
        for (std::size_t k = 0; k < rows[0].size(); ++k)
            if (rows[0][k] == column)
                return rows[row][k];
        ADD_FAILURE() << "no column " << column;
        return std::string();
    };
    // The comma, the quotes and the line end in the name must come back unchanged through the
    // quoting and parseCsv.
    EXPECT_EQ(cell(1, "path"), odd);
    EXPECT_EQ(cell(1, "status"), "ok");
    EXPECT_EQ(cell(1, "video_fourcc"), "cvid");
    EXPECT_EQ(cell(1, "frames"), "30");
    EXPECT_EQ(cell(1, "longest_gop"), "10");
    EXPECT_EQ(cell(1, "audio_codec"), "PCM");
    EXPECT_EQ(cell(1, "audio_rate"), "11025");
    EXPECT_EQ(cell(2, "video_fourcc"), ""); // audio alone: no video cells
    EXPECT_EQ(cell(2, "frames"), "");
    EXPECT_EQ(cell(2, "duration"), cell(2, "audio_duration"));
    EXPECT_EQ(cell(3, "status"), "no movie");
    EXPECT_EQ(cell(3, "message"), "Not an AVI movie");
    // The length of "not a movie" and its line end, 11 + 1 bytes.
    EXPECT_EQ(cell(3, "file_size"), "12");
    EXPECT_EQ(cell(4, "audio_bits"), "16");
    EXPECT_EQ(cell(5, "empty_frames"), "4");
}

// With --check the last two columns count the findings; without it they are
// empty, and the columns are the same either way.
TEST(CsvRows, CountTheChecksFindings)
{
    cli::ScratchDir scratch;
    const std::string sample = cli::readFile(kDataDir / "sample.avi");
    // The same movie without its last 200 bytes, so that the whole one in row 1 serves as the
    // comparison.
    cli::writeFile(scratch / "cut.avi", sample.substr(0, sample.size() - 200));
    const cli::CliRun run = cli::runCli({ "--csv", "--check", (kDataDir / "sample.avi").string(), scratch / "cut.avi" },
                                        scratch);
    EXPECT_EQ(run.status, 3) << run.err;
    const auto rows = parseCsv(run.out);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    // Makes sure that size() - 2 below is the "errors" column.
    ASSERT_EQ(rows[0].back(), "warnings");
    for (std::size_t row = 1; row < rows.size(); ++row) {
        ASSERT_EQ(rows[row].size(), rows[0].size());
        const std::string& errors = rows[row][rows[0].size() - 2];
        EXPECT_FALSE(errors.empty());
        // An empty string would pass this search too, which is why emptiness is checked first.
        EXPECT_EQ(errors.find_first_not_of("0123456789"), std::string::npos) << errors;
        // Both sides are bools: row 1 must hold "0" and row 2 anything else.
        EXPECT_EQ(errors != "0", row == 2) << "only the cut movie has errors: " << run.out;
    }
}

TEST(CsvRows, TakeStandardOutputAlone)
{
    cli::ScratchDir scratch;
    // Neither option is given a file, so both would claim standard output and the run is refused.
    const cli::CliRun run = cli::runCli({ "--csv", "--json", (kDataDir / "sample.avi").string() }, scratch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.firstErrorLine(), "movie-analysis: --json and --csv cannot both write to standard output");
}

} // namespace

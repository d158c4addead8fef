/*
 * Checks the wording and figures of the text report on a movie, mostly with small AVI files built
 * in memory. A test describes streams and frames in a plan; compose() turns the plan into bytes,
 * reads them as a movie, computes the facts, composes the report and shows it in an edit control,
 * whose text it returns. The expectations therefore cover line breaks and cuts as the control
 * holds them. Tests that need unrounded numbers look at result_ and riffSize_, which describe the
 * latest compose() call. Movie settings are kept under the movie's name, so a test sets them
 * before composing and TearDown clears them.
 */
#include "plugin/report/compose_report.h"
#include "plugin/report/movie_facts.h"
#include "plugin/window/analysis_window.h"

#include "host/settings.h"
#include "host/testing.h"
#include "host/zelminfo.h"
#include "plugin/movie/read_movie.h"
#include "platform/controls/edit.h"
#include "platform/user/window.h"
#include "plugin/module/resource_ids.h"
#include "tests/support/avi_writer.h"
#include "tests/support/opendml_writer.h"
#include "tests/support/memory_movie.h"
#include "tests/support/plugin_module.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A window class needs a procedure, but the parent has nothing of its own to handle: it is there
// only to hold the edit control, so every message gets the default treatment.
LRESULT TestParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// Copies the characters as they are, zero bytes included, and adds no terminator, so a chunk holds
// exactly the bytes the test gives.
avi::Bytes Text(const std::string& s)
{
    return avi::Bytes(s.begin(), s.end());
}

// Composes the report of a movie into a real edit control, child 100 of a
// window, and returns what the control holds.
class ComposeReportTest : public PluginModuleTest {
protected:
    // Builds the parent window and its edit control anew for each test. The base class comes
    // first, as TearDown ends with it.
    void SetUp() override
    {
        PluginModuleTest::SetUp();
        // The class stays registered from one test to the next, and registering the same name
        // twice fails. The static runs the registration once per process and keeps its result for
        // the later tests to check.
        static bool registered = [] {
            WNDCLASS parentClass {};
            parentClass.lpfnWndProc = TestParentProc;
            parentClass.lpszClassName = "ReportTestParent";
            return RegisterClass(&parentClass) != 0;
        }();
        ASSERT_TRUE(registered);
        parent_ = CreateWindow("ReportTestParent", "", WS_OVERLAPPED, 0, 0, 400, 300, 0, 0, 0, nullptr);
        ASSERT_NE(parent_, 0);
        // For a child window the menu argument is its control id. It must be IDC_ANALYSIS_TEXT,
        // because compose() looks the control up by that id when it reads the text back.
        ASSERT_NE(CreateWindow("edit", "", WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 400, 300, parent_,
                               IDC_ANALYSIS_TEXT, 0, nullptr),
                  0);
    }
    // Destroying the parent takes the edit control with it. The settings are emptied under the
    // name last given to compose(), so that those set by TimecodeLines don't reach a later test
    // using the same name; a test that set them under several names would have to clear the others
    // itself.
    void TearDown() override
    {
        DestroyWindow(parent_);
        host::setMovieSettings(name_, {});
        PluginModuleTest::TearDown();
    }

    // Runs the whole path from file bytes to displayed text and frees what it allocated on the
    // way, so a test may call it repeatedly. The return value is the control's text; the computed
    // facts stay behind in result_ for tests that compare numbers.
    std::string compose(const avi::Bytes& bytes, const std::string& name = "clip.avi")
    {
        name_ = name;
        avi::MemoryMovie movie(bytes, name);
        // The record is a host allocation that is given back in two steps below: ReleaseMovie for
        // what reading put into it, then HostDisposePtr for the block itself. The reverse order
        // would use freed memory.
        auto* record = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
        ReadMovie(movie.ref(), record);
        Handle table = nullptr;
        std::int32_t count = HostGetChunkTable(movie.ref(), &table);
        ComputeMovieFacts(record, &result_);
        // Copied now because the record is gone by the time the test can compare the size.
        riffSize_ = record->riffSize;
        // Into the control as the analysis window hands it over.
        TextHandle report = ComposeReport(result_, movie.ref(), table, count);
        if (report.handle) {
            ShowReport(parent_, &report);
            HostDisposeHandle(report.handle);
        }
        // The chunk table is an argument of ComposeReport, so it can go only after the report is
        // composed.
        HostDisposeHandle(table);
        ReleaseMovie(record);
        HostDisposePtr(reinterpret_cast<Ptr>(record));
        HWND edit = GetDlgItem(parent_, IDC_ANALYSIS_TEXT);
        // The length leaves out the terminating zero, which GetWindowText writes and counts
        // against the buffer size. Without the extra byte the last character would be lost; the
        // resize below then drops the terminator from the string.
        std::string text(static_cast<std::size_t>(GetWindowTextLength(edit)) + 1, '\0');
        text.resize(static_cast<std::size_t>(GetWindowText(edit, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    std::string compose(const avi::MoviePlan& plan, const std::string& name = "clip.avi")
    {
        return compose(avi::movieBytes(plan), name);
    }

    HWND parent_ = 0;
    std::string name_;
    // Facts of the movie composed last; each compose() call fills them again.
    MovieFacts result_ {};
    std::uint32_t riffSize_ = 0;
};

// One video stream of `frames` frames at 15 fps, 320 x 240: 1000 bytes a
// frame, a keyframe every ten.
avi::MoviePlan VideoMovie(std::uint32_t frames)
{
    // With 30 frames the keyframes are numbers 0, 10 and 20, which leaves 27 delta frames. With 0
    // frames the plan still has its stream, and KeyFrameSentences adds entries of its own to it.
    avi::MoviePlan plan;
    plan.header = avi::mainHeader(1, frames);
    plan.streams.push_back(avi::videoStream(frames, 15, 320, 240));
    for (std::uint32_t i = 0; i < frames; ++i)
        plan.frames.push_back({ 0, "dc", 1000, i % 10 == 0 });
    return plan;
}

// A movie of the given streams; each gets `chunks` chunks of `chunkSize` bytes.
avi::MoviePlan MovieOf(std::vector<avi::StreamPlan> streams, int chunks = 4, std::uint32_t chunkSize = 1000)
{
    avi::MoviePlan plan;
    // The stream count has to be read before the next line moves the vector away.
    plan.header = avi::mainHeader(static_cast<std::uint32_t>(streams.size()));
    plan.streams = std::move(streams);
    // Chunks are interleaved, one of each stream per round. All are marked as keyframes and named
    // "wb", for video streams too, so tests using this builder look at stream headers and sizes
    // rather than at frame kinds. Zero chunks give streams with headers but no data.
    for (int c = 0; c < chunks; ++c) {
        for (std::size_t s = 0; s < plan.streams.size(); ++s)
            plan.frames.push_back({ static_cast<int>(s), "wb", chunkSize, true });
    }
    return plan;
}

// The rate goes into both the stream header and the wave format, so a rate of 0 empties both
// sources of timing at once. The length is in the header's units and is independent of the bytes
// that MovieOf stores.
avi::StreamPlan AudioStream(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                            std::uint32_t length, std::uint32_t sampleSize = 1)
{
    return { avi::audioStreamHeader(rate, length, sampleSize), avi::waveFormat(tag, channels, rate, bits), {} };
}

// The sizes show that K means 1024 bytes and that further decimals are dropped, not rounded: 30 *
// 1000 / 1024 = 29.296 gives 29.29, and 1000 / 1024 = 0.976 gives 0.97. The duration is 30 frames
// / 15 fps = 2 seconds.
TEST_F(ComposeReportTest, OneVideoStream)
{
    std::string report = compose(VideoMovie(30));
    EXPECT_THAT(report, StartsWith("Movie: clip.avi\r\n\r\nFile size is "));
    EXPECT_THAT(report, HasSubstr("Contains 1 video track(s) and 0 audio track(s).\r\n"));
    // The track's lines, each whole; a line added between them leaves this test
    // as it is (the golden reports of tests/data hold the whole sections).
    const char* const lines[] = {
        "\r\n\r\nVideo track 1:\r\n",
        "\r\nTotal duration is 2 seconds\r\n",
        "\r\nSize is 29.29K bytes (average frame = 0.97K bytes)\r\n",
        "\r\nThere are 3 keyframes, 27 delta frames.\r\n",
        "\r\nFrame rate is 15 fps\r\n",
        "\r\nFrame size is 320 x 240\r\n",
        "\r\nDepth is 24 bits.\r\n",
    };
    for (const char* line : lines)
        EXPECT_THAT(report, HasSubstr(line));
    EXPECT_THAT(report, EndsWith("\r\nCompressor: 'cvid', Cinepak\r\n"));
    EXPECT_LT(report.find("Video track 1:"), report.find("Total duration"));
    EXPECT_EQ(result_.hasVideo, 1);
    EXPECT_DOUBLE_EQ(result_.movie.duration, 2.0);
    // The movie's rate is the size of the RIFF form over the duration, not the 15000 bytes a
    // second that the frames alone would make.
    EXPECT_DOUBLE_EQ(result_.movie.averageDataRate, riffSize_ / 2.0);
}

// A zero-length entry counts as an empty frame whatever its keyframe mark says. Of the five
// entries in the second case, three are empty, which leaves one keyframe and one delta frame. Its
// expected text spans several lines, so it also fixes their order and that nothing stands between
// them.
TEST_F(ComposeReportTest, KeyFrameSentences)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, bool>> frames; // length, keyframe
        std::vector<const char*> expected;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        { "only keyframes", { { 10, true }, { 10, true } }, { "There are 2 keyframes.\r\n" },
          { "DROPPED", "empty frames" } },
        { "three empty entries, one of them marked key",
          { { 10, true }, { 0, true }, { 20, false }, { 0, false }, { 0, false } },
          { "This movie appears to have DROPPED FRAMES\r\nThere are 1 keyframes, 1 delta frames.\r\n"
            "There are 3 empty frames.\r\nFrame rate" },
          {} },
    };
    for (const auto& c : cases) {
        avi::MoviePlan plan = VideoMovie(0);
        for (auto [length, key] : c.frames)
            plan.frames.push_back({ 0, "dc", length, key });
        // The plan was made for 0 frames, so the header's length has to be brought in line with
        // the entries added above.
        plan.streams[0].header->dwLength = static_cast<std::uint32_t>(c.frames.size());
        std::string report = compose(plan);
        for (const char* line : c.expected)
            EXPECT_THAT(report, HasSubstr(line)) << c.what;
        for (const char* line : c.absent)
            EXPECT_THAT(report, Not(HasSubstr(line))) << c.what;
    }
}

TEST_F(ComposeReportTest, CompressorLines)
{
    struct Case {
        // Strings with zero bytes are built with an explicit length of 4; from the bare literal
        // the string would end at the first zero. In the report the name does end there, so the
        // code 2 shows as a single character between the quotes.
        std::string compression; // four bytes of biCompression
        const char* expected;
    };
    const Case cases[] = {
        { std::string("\0\0\0\0", 4), "Compressor: none.\r\n" },
        { std::string("\1\0\0\0", 4), "Compressor: 'RLE ', Microsoft RLE\r\n" },
        { std::string("\2\0\0\0", 4), "Compressor: '\2', Microsoft RLE\r\n" },
        { "cvid", "Compressor: 'cvid', Cinepak\r\n" },
        { "ZZZZ", "Compressor: 'ZZZZ'\r\n" }, // no decompressor: the line ends after the name
    };
    for (const auto& c : cases) {
        avi::MoviePlan plan = VideoMovie(3);
        plan.streams[0].format = avi::bitmapInfoHeader(320, 240, 24, c.compression);
        // The leading line break makes the match start at the beginning of a line, and the one at
        // the end of each expectation rules out any further text after it.
        EXPECT_THAT(compose(plan), HasSubstr(std::string("\r\n") + c.expected)) << c.compression;
    }
}

// A top-down frame (negative height) is as many lines high as a bottom-up one.
TEST_F(ComposeReportTest, FrameSizeIsShownAsSixteenBitNumbers)
{
    // Only the low 16 bits are shown: 70000 - 65536 = 4464. INT32_MIN has no positive counterpart
    // in 32 bits, and its low 16 bits are all zero, hence the height of 0.
    const struct {
        std::int32_t width;
        std::int32_t height;
        const char* expected;
    } cases[] = {
        { 70000, -120, "\r\nFrame size is 4464 x 120\r\n" },
        { 640, 70000, "\r\nFrame size is 640 x 4464\r\n" },
        { 640, -480, "\r\nFrame size is 640 x 480\r\n" },
        { 640, INT32_MIN, "\r\nFrame size is 640 x 0\r\n" },
    };
    for (const auto& c : cases) {
        avi::MoviePlan plan = VideoMovie(3);
        plan.streams[0].format = avi::bitmapInfoHeader(c.width, c.height, 8, "cvid");
        EXPECT_THAT(compose(plan), HasSubstr(c.expected)) << c.width << " x " << c.height;
    }
}

// An audio stream is empty when its header gives length 0; MovieOf still stores four chunks for
// it. It is left out of the count, yet it gets a numbered section when another audio stream is
// counted, and none when it is alone. The average rate then comes from the counted stream: 11025 /
// 1024 = 10.766, shown as 10.76.
TEST_F(ComposeReportTest, StreamCensus)
{
    // Starts as a video stream header and then changes its type, so that nothing but the type
    // keeps the stream out of the video count.
    avi::StreamPlan text { avi::videoStreamHeader(15, 1, 3), avi::Bytes(8, 0), {} };
    text.header->fccType = avi::fourcc("txts");
    struct Case {
        const char* what;
        std::vector<avi::StreamPlan> streams;
        const char* counts;
        std::vector<const char*> expected;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        { "audio only", { AudioStream(1, 1, 22050, 8, 22050) }, "Contains 0 video track(s) and 1 audio track(s).",
          { "\r\nAudio track 1:\r\n", "Average data rate is 21.53K per second" }, { "Video track" } },
        { "an empty audio stream beside a counted one",
          { AudioStream(1, 1, 22050, 8, 0), AudioStream(1, 1, 11025, 8, 11025) },
          "Contains 0 video track(s) and 1 audio track(s).",
          { "\r\nAudio track 1:\r\nDuration is 0 seconds\r\n", "\r\nAudio track 2:\r\nDuration is 1 seconds\r\n",
            "Average data rate is 10.76K per second" },
          {} },
        { "only an empty audio stream", { AudioStream(1, 1, 22050, 8, 0) },
          "Contains 0 video track(s) and 0 audio track(s).", { "Average data rate is 0K per second" },
          { "Audio track" } },
        { "a text stream", { text }, "Contains 0 video track(s) and 0 audio track(s).", {},
          { "track 1" } },
        { "two video streams",
          { avi::videoStream(30, 15, 320, 240), avi::videoStream(10, 5, 32, 24) },
          "Contains 2 video track(s) and 0 audio track(s).",
          { "\r\nVideo track 1:\r\nTotal duration is 2 seconds\r\n", "\r\nVideo track 2:\r\nTotal duration is 2 seconds\r\n",
            "Frame size is 32 x 24" },
          {} },
    };
    for (const auto& c : cases) {
        std::string report = compose(MovieOf(c.streams));
        EXPECT_THAT(report, HasSubstr(c.counts)) << c.what;
        for (const char* line : c.expected)
            EXPECT_THAT(report, HasSubstr(line)) << c.what;
        for (const char* line : c.absent)
            EXPECT_THAT(report, Not(HasSubstr(line))) << c.what;
    }
}

// Without video the movie's duration stays 0, while the data rate comes from the audio format:
// 22050 samples * 2 channels * 2 bytes = 88200. With two video streams the first one decides: 30 /
// 15 = 2 seconds, although the second lasts 10 / 1 = 10.
TEST_F(ComposeReportTest, DerivedValuesComeFromTheFirstStreams)
{
    compose(MovieOf({ AudioStream(1, 2, 22050, 16, 22050) }));
    EXPECT_EQ(result_.hasVideo, 0);
    EXPECT_EQ(result_.movie.duration, 0.0);
    EXPECT_EQ(result_.movie.averageDataRate, 88200.0);

    compose(MovieOf({ avi::videoStream(30, 15, 32, 24), avi::videoStream(10, 1, 32, 24) }));
    EXPECT_EQ(result_.hasVideo, 1);
    EXPECT_DOUBLE_EQ(result_.movie.duration, 2.0);
}

// The duration comes from the header, 44100 / 22050 = 2 seconds, and the size from the four stored
// chunks, 4000 / 1024 = 3.906, shown as 3.90. The two needn't agree. Only two channels get a word
// of their own, so four read like mono, and a depth of 12 bits is shown as 8.
TEST_F(ComposeReportTest, PcmAudio)
{
    struct Case {
        std::uint16_t channels;
        std::uint16_t bits;
        const char* rate;
        const char* sampleSize;
    };
    const Case cases[] = {
        { 1, 8, "\r\nRate is 22050 samples/sec\r\n", "\r\nSample size is 8 bits\r\n" },
        { 2, 16, "\r\nRate is 22050 samples/sec, stereo\r\n", "\r\nSample size is 16 bits\r\n" },
        { 4, 16, "\r\nRate is 22050 samples/sec\r\n", "\r\nSample size is 16 bits\r\n" },
        { 1, 12, "\r\nRate is 22050 samples/sec\r\n", "\r\nSample size is 8 bits\r\n" },
    };
    for (const auto& c : cases) {
        std::string report = compose(MovieOf({ AudioStream(1, c.channels, 22050, c.bits, 44100) }));
        EXPECT_THAT(report, HasSubstr("Duration is 2 seconds\r\nSize is 3.90K bytes\r\n")) << c.channels;
        EXPECT_THAT(report, HasSubstr(c.rate)) << c.channels << " channels, " << c.bits << " bits";
        EXPECT_THAT(report, HasSubstr(c.sampleSize)) << c.channels << " channels, " << c.bits << " bits";
        // PCM has no compressor lines.
        EXPECT_THAT(report, Not(HasSubstr("compressor"))) << c.channels;
    }
}

TEST_F(ComposeReportTest, CompressedAudio)
{
    // IMA ADPCM, 512-byte blocks of 1017 mono samples: one block in, 2034 PCM
    // bytes out. 4 chunks of 1000 bytes in the index, dwLength 8 blocks of
    // dwScale 512 bytes at dwRate 11101 bytes a second.
    avi::StreamPlan adpcm = AudioStream(0x11, 1, 22050, 4, 8, 512);
    // Together these give the playing time of one block. 1017 samples at 22050 a second correspond
    // to 22050 * 512 / 1017 = 11100.9 bytes a second, rounded to 11101.
    adpcm.header->dwScale = 512;
    adpcm.header->dwRate = 11101;
    // The extra bytes are the samples per block, low byte first: 0x03F9 = 1017.
    adpcm.format = avi::waveFormat(0x11, 1, 22050, 4, { 0xF9, 0x03 });
    // Taken after the format is assigned, since the assignment replaces the buffer this points
    // into. nBlockAlign lies at offset 12 of the wave format, low byte first, so 0x00 and 0x02
    // make 512.
    auto* format = adpcm.format->data();
    format[12] = 0x00; // nBlockAlign 512
    format[13] = 0x02;
    std::string report = compose(MovieOf({ adpcm }));
    EXPECT_THAT(report, HasSubstr("\r\nRate is 22050 samples/sec\r\n"));
    // The stored samples have 4 bits; with a decompressor present the report gives the depth of
    // the PCM it produces.
    EXPECT_THAT(report, HasSubstr("\r\nSample size is 16 bits\r\n"));
    EXPECT_THAT(report, HasSubstr("\r\nCompatible compressor: ADPCM IMA WAV\r\n"));
    // 8 * 512 / 11101 = 0.369 s, whose 16272 PCM bytes over 4000 stored.
    EXPECT_THAT(report, HasSubstr("Compression ratio is 4.06:1\r\n"));
    EXPECT_THAT(report, HasSubstr("Duration is 0.36 seconds\r\n"));

    // No decompressor: the source's own figures and the format tag.
    report = compose(MovieOf({ AudioStream(0x1234, 2, 8000, 4, 100) }));
    EXPECT_THAT(report, HasSubstr("\r\nRate is 8000 samples/sec, stereo\r\n"));
    EXPECT_THAT(report, HasSubstr("\r\nSample size is 4 bits\r\n"));
    EXPECT_THAT(report, HasSubstr("\r\nCompatible compressor: Unknown (ID = 4660)\r\n"));
    EXPECT_THAT(report, Not(HasSubstr("Compression ratio")));
    EXPECT_THAT(report, HasSubstr("Duration is 0.01 seconds\r\n")) << "the stream's timing: 100 / 8000";
}

// Variable-rate MP3 as ffmpeg writes it: a sample size of 0 and one block per
// chunk. Taken literally, the PCM size would be 0; the duration must be the
// one ffprobe gives (3.030204 s).
TEST_F(ComposeReportTest, VariableRateMp3ShowsItsRealDuration)
{
    std::FILE* file = std::fopen(MA_TEST_DATA_DIR "/mpeg4_mp3.avi", "rb");
    ASSERT_NE(file, nullptr);
    // An upper limit, cut down to what was really read. A data file longer than this would reach
    // the report incomplete, and its figures would no longer be those of the whole file.
    avi::Bytes bytes(70000);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    std::string report = compose(bytes, "mpeg4_mp3.avi");
    EXPECT_THAT(report, HasSubstr("\r\nAudio track 1:\r\nDuration is 3.03 seconds\r\n"));
    EXPECT_THAT(report, HasSubstr("\r\nSize is 23.67K bytes\r\n"));
    EXPECT_THAT(report, HasSubstr("Compression ratio is 11.02:1\r\n"));
}

// A file that holds less than its form claims says where it ends, and its
// frame cut by the end counts with the bytes it holds: no empty frame.
TEST_F(ComposeReportTest, CutFileSaysWhereItEnds)
{
    const avi::Bytes whole = avi::movieBytes(VideoMovie(30));
    // The index has 30 entries of 16 bytes and an 8-byte chunk header, 488 bytes in all. The other
    // 512 of the 1000 removed bytes come off the last frame, which keeps a part of its data.
    const std::size_t end = whole.size() - 1000; // inside the last frame, the idx1 lost
    std::string report = compose(avi::truncated(whole, end));
    EXPECT_THAT(report, HasSubstr("Contains 1 video track(s) and 0 audio track(s).\r\nThe file is cut short: it ends at byte "
                                  + std::to_string(end) + ", where its RIFF forms and index claim "
                                  + std::to_string(whole.size()) + " bytes.\r\n"));
    EXPECT_THAT(report, Not(HasSubstr("empty frames")));
    EXPECT_THAT(report, Not(HasSubstr("DROPPED")));
    EXPECT_THAT(compose(whole), Not(HasSubstr("cut short")));
}

// Each case zeroes one value that a figure is divided by and expects a plain 0 in its place. With
// dwLength 0 the three frames of 1000 bytes are still in the file, so the average of 0K shows that
// the header's length is the divisor.
TEST_F(ComposeReportTest, ZeroDivisorsShowZero)
{
    struct Case {
        const char* what;
        avi::MoviePlan plan;
        std::vector<const char*> expected;
    };
    auto video = [](auto change) {
        avi::MoviePlan plan = VideoMovie(3);
        change(*plan.streams[0].header);
        return plan;
    };
    // No chunks at all, so the stream has no stored bytes either and its size is 0 as well.
    auto audio = [](avi::StreamPlan stream) {
        avi::MoviePlan plan = MovieOf({ std::move(stream) }, 0);
        return plan;
    };
    avi::StreamPlan noRate = AudioStream(1, 1, 0, 8, 100);
    avi::StreamPlan noBlockAlign = AudioStream(0x11, 1, 22050, 4, 8, 512);
    (*noBlockAlign.format)[12] = 0; // nBlockAlign 0
    (*noBlockAlign.format)[13] = 0;
    const Case cases[] = {
        { "dwRate 0", video([](AVIStreamHeader& h) { h.dwRate = 0; }),
          { "Total duration is 0 seconds\r\n", "Frame rate is 0 fps\r\n", "Average data rate is 0K per second" } },
        { "dwScale 0", video([](AVIStreamHeader& h) { h.dwScale = 0; }),
          { "Total duration is 0 seconds\r\n", "Frame rate is 0 fps\r\n" } },
        { "dwLength 0", video([](AVIStreamHeader& h) { h.dwLength = 0; }),
          { "Total duration is 0 seconds\r\n", "(average frame = 0K bytes)" } },
        { "nSamplesPerSec 0", audio(noRate), { "Duration is 0 seconds\r\n" } },
        { "nBlockAlign 0 and no bytes", audio(noBlockAlign),
          { "Duration is 0 seconds\r\n", "Size is 0K bytes\r\n" } },
    };
    for (const auto& c : cases) {
        std::string report = compose(c.plan);
        for (const char* line : c.expected)
            EXPECT_THAT(report, HasSubstr(line)) << c.what;
    }
}

TEST_F(ComposeReportTest, EmptySlotsAreReadAsZero)
{
    avi::MoviePlan plan = VideoMovie(3);
    plan.streams[0].format.reset(); // a video stream without strf
    plan.streams.push_back({}); // a stream list with neither strh nor strf
    plan.streams.push_back({ avi::audioStreamHeader(11025, 100, 1), avi::Bytes(4, 0), {} }); // strf too short
    // VideoMovie wrote a count of 1; the header has to announce the two added streams too. The one
    // without a header counts as neither video nor audio, which leaves one of each in the report.
    plan.header.dwStreams = 3;
    std::string report = compose(plan);
    EXPECT_THAT(report, HasSubstr("Contains 1 video track(s) and 1 audio track(s).\r\n"));
    EXPECT_THAT(report, HasSubstr("\r\nFrame size is 0 x 0\r\n"));
    EXPECT_THAT(report, HasSubstr("\r\nDepth is 0 bits.\r\n"));
    EXPECT_THAT(report, HasSubstr("\r\nCompressor: none.\r\n"));
    EXPECT_THAT(report, HasSubstr("\r\nAudio track 1:\r\n"));
}

TEST_F(ComposeReportTest, TimecodeLines)
{
    struct Case {
        host::MovieSettings settings;
        const char* expected;
    };
    // The settings list the two timecodes first and then the two reel names, while the report goes
    // pair by pair: timecode and reel name, then the user's timecode and reel name.
    const Case cases[] = {
        { { "", "", "Reel 1", "" }, "File size is 3.22K\r\nReel name: 'Reel 1'\r\nAverage" },
        { { "00:00:01:00", "01:00:00:00", "A", "B" },
          "Timecode: 00:00:01:00\r\nReel name: 'A'\r\nUser Timecode: 01:00:00:00\r\nUser reel name: 'B'\r\nAverage" },
    };
    for (const auto& c : cases) {
        // Has to come before compose(), under the name compose() uses by default.
        host::setMovieSettings("clip.avi", c.settings);
        EXPECT_THAT(compose(VideoMovie(3)), HasSubstr(c.expected));
    }
}

TEST_F(ComposeReportTest, AdditionalInformation)
{
    // The INFO list is added to the finished chunk tree, and serializing afterwards works the
    // sizes out with it. The texts with zero bytes carry explicit lengths, 5 and 10, or the
    // strings would stop at the first zero.
    avi::Chunk tree = avi::buildMovie(VideoMovie(3));
    tree.add(avi::list("INFO", { avi::chunk("INAM", Text(std::string("Name\0", 5))),
                                 avi::chunk("ICMT", Text(std::string("abc\0hidden", 10))),
                                 avi::chunk("ICOP", Text("After")) }));
    std::string report = compose(avi::serialize(tree));
    // An item's text ends at its first zero byte; the zero inside the second
    // item hides neither the rest of it in the control nor the items after it.
    EXPECT_THAT(report,
                EndsWith("Compressor: 'cvid', Cinepak\r\n\r\nAdditional information:\r\nName\r\nabc\r\nAfter\r\n"));
}

// A movie whose idx1 and OpenDML indexes agree reports the same through
// either; without both, its chunks give the same figures and one line more.
TEST_F(ComposeReportTest, EveryIndexOfAMovieGivesTheSameReport)
{
    avi::OpenDmlPlan plan;
    plan.movie = VideoMovie(12);
    // When the chunks are walked without an index, keyframes are counted only for compressors that
    // code every frame alone. Motion JPEG is one, so the walk can arrive at the same 12 keyframes;
    // with the Cinepak of VideoMovie the reports would differ.
    plan.movie.streams[0].format = avi::bitmapInfoHeader(320, 240, 24, "MJPG");
    for (avi::Frame& frame : plan.movie.frames)
        frame.key = true; // as writers of Motion JPEG mark every frame
    const avi::Bytes both = avi::openDmlBytes(plan);
    // Hides an index by overwriting its chunk name with one that readers skip. The new name is as
    // long as the old, so offsets and sizes stay valid. The bytes are taken by value, which leaves
    // `both` intact for the next variant.
    auto renamed = [](avi::Bytes bytes, const char* from, const char* to) {
        for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
            if (std::memcmp(bytes.data() + i, from, 4) == 0)
                std::memcpy(bytes.data() + i, to, 4);
        return bytes;
    };
    const std::string report = compose(both);
    EXPECT_THAT(report, HasSubstr("There are 12 keyframes.\r\n"));
    EXPECT_EQ(compose(renamed(both, "idx1", "JUNK")), report) << "OpenDML indexes only";
    EXPECT_EQ(compose(renamed(both, "indx", "JUNK")), report) << "idx1 only";
    const std::string walked = compose(renamed(renamed(both, "indx", "JUNK"), "idx1", "JUNK"));
    const std::string noIndexLine = "The movie has no index: its chunks were counted in the file, and only frames of "
                                    "compressors that code every frame alone count as keyframes.\r\n";
    const std::size_t at = walked.find(noIndexLine);
    ASSERT_NE(at, std::string::npos) << walked;
    // Once the extra sentence is taken out, the rest must match the indexed report character for
    // character.
    EXPECT_EQ(std::string(walked).erase(at, noIndexLine.size()), report) << "chunk headers";
}

// The item's 40000 characters go beyond what the control gets. The cut falls among them, yet the
// text still ends with a whole line break, and the 32762 characters include it.
TEST_F(ComposeReportTest, LongReportIsCutForTheTextControl)
{
    avi::Chunk tree = avi::buildMovie(VideoMovie(3));
    tree.add(avi::list("INFO", { avi::chunk("ICMT", Text(std::string(40000, 'x'))) }));
    std::string report = compose(avi::serialize(tree));
    EXPECT_EQ(report.size(), 32762u);
    EXPECT_THAT(report, EndsWith("xxx\r\n"));
}

// The label's 7 characters and 248 of the name fill 255. The rest of the name is lost together
// with the line break that follows it, so one break stands before the file size instead of the two
// after a short name.
TEST_F(ComposeReportTest, LongMovieNameIsCutAtTheLineBuffer)
{
    std::string name(255, 'n');
    std::string report = compose(VideoMovie(3), name);
    EXPECT_THAT(report, StartsWith("Movie: " + std::string(248, 'n') + "\r\nFile size"));
}

} // namespace

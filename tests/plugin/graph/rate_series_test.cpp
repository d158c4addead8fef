#include "plugin/graph/rate_series.h"

#include "host/testing.h"
#include "plugin/movie/read_movie.h"
#include "plugin/report/number_format.h"
#include "tests/plugin/graph/graph_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using graph_test::Audio;
using graph_test::Id;
using graph_test::TestGraph;
using graph_test::TestInstance;
using graph_test::Video;

constexpr DWORD kKey = AVIIF_KEYFRAME;

// Every block moves on every resize, so a stale series address shows; every
// block must be back when a test ends.
class SeriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::testing::setResizePolicy(host::testing::ResizePolicy::AlwaysMove);
        blocksBefore_ = host::testing::liveCounts().blocks;
    }
    void TearDown() override
    {
        host::testing::clearAllocationFailures();
        host::testing::setResizePolicy(host::testing::ResizePolicy::InPlaceWhenPossible);
        EXPECT_EQ(host::testing::liveCounts().blocks, blocksBefore_);
    }

private:
    std::size_t blocksBefore_ = 0;
};

// `count` chunks of `bytes` each, laid end to end from offset 4.
std::vector<IndexEntry> EvenChunks(int count, std::uint32_t bytes, int keyEvery = 0)
{
    std::vector<IndexEntry> entries;
    std::uint32_t offset = 4;
    graph_test::AppendChunks(entries, "00dc", std::vector<std::uint32_t>(static_cast<std::size_t>(count), bytes),
                             keyEvery, &offset);
    return entries;
}

// step, 2 step, ..., n step.
std::vector<std::int32_t> Ramp(std::int32_t step, int n)
{
    std::vector<std::int32_t> values;
    for (int k = 1; k <= n; ++k)
        values.push_back(step * k);
    return values;
}

std::vector<std::int32_t> Then(std::vector<std::int32_t> values, std::int32_t value, int times)
{
    values.insert(values.end(), static_cast<std::size_t>(times), value);
    return values;
}

struct SeriesCase {
    std::string name;
    std::vector<graph_test::StreamSpec> streams;
    std::vector<IndexEntry> entries;
    std::vector<std::int32_t> values;
    double frameRate;
    std::int32_t audioDataRate;
    std::int32_t scaleBasis;
    std::int16_t hasDeltaFrames;
    std::uint32_t extraIndexBytes = 0;
};

// A case by its name; without it GoogleTest prints the record's bytes,
// padding and all.
void PrintTo(const SeriesCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<SeriesCase> SeriesCases()
{
    std::vector<SeriesCase> cases;

    // Byte counts 100, 200, ..., 1700 at 15 fps: the window starts at zero, so
    // the third value sums three counts; from the 15th on, the last 15.
    {
        std::vector<IndexEntry> entries;
        std::uint32_t offset = 4;
        std::vector<std::uint32_t> counts;
        for (std::uint32_t k = 1; k <= 17; ++k)
            counts.push_back(100 * k);
        graph_test::AppendChunks(entries, "00dc", counts, 10, &offset);
        cases.push_back({ "FifteenFpsWindowStartsAtZero", { Video(15) }, entries,
            { -100, 300, 600, 1000, 1500, 2100, 2800, 3600, 4500, 5500, -6600, 7800, 9100, 10500, 12000, 13500,
                15000 },
            15.0, 0, 15000, 1 });
    }
    // 29.97 fps: 29 whole counts and 0.9699999999999989 of the 30th (the rate
    // less 1.0 29 times over), so 1000 bytes give 969.
    cases.push_back({ "PartialTermAt2997", { Video(2997, 100) }, EvenChunks(31, 1000),
        Then(Then(Ramp(1000, 29), 29969, 1), 29969, 1), 29.97, 0, 29969, 1 });
    // Half a frame per second: no whole count, half the newest.
    {
        std::vector<IndexEntry> entries { { Id("00dc"), kKey, 4, 1000 }, { Id("00dc"), 0, 3005, 500 } };
        cases.push_back({ "BelowOneFps", { Video(1, 2) }, entries, { -500, 1500 }, 0.5, 0, 1500, 1 });
    }
    // A keyframe whose sum is 0 cannot carry the sign.
    {
        std::vector<IndexEntry> entries { { Id("00dc"), kKey, 4, 0 }, { Id("00dc"), kKey, 54, 50 } };
        cases.push_back({ "KeyframeWithZeroSumIsZero", { Video(15) }, entries, { 0, -50 }, 15.0, 0, 50, 0 });
    }
    // Audio and "rec " entries add no value and leave the previous offset, so
    // the next video count spans them.
    {
        std::vector<IndexEntry> entries {
            { Id("rec "), 0, 0, 400 },
            { Id("00dc"), kKey, 4, 100 },
            { Id("01wb"), 0, 112, 50 },
            { Id("00dc"), 0, 170, 60 }, // 166 bytes after the first
            { Id("rec "), 0, 240, 80 },
            { Id("01wb"), 0, 250, 30 },
            { Id("00dc"), 0, 290, 10 }, // 120 after the second
        };
        cases.push_back({ "AudioAndRecEntriesAreSpanned", { Video(15), Audio(11025) }, entries, { -100, 266, 386 },
            15.0, 11025, 386 + 11025, 1 });
    }
    // Interleaved video and audio ids, broken by another id of the video
    // stream: each entry is judged by its own id.
    {
        std::vector<IndexEntry> entries {
            { Id("00dc"), kKey, 4, 100 },
            { Id("01wb"), 0, 112, 50 },
            { Id("00dc"), 0, 170, 60 }, // 166 bytes after the first
            { Id("00db"), 0, 240, 20 }, // 70 after the second
            { Id("01wb"), 0, 268, 24 },
            { Id("00dc"), 0, 300, 10 }, // 60 after the third
        };
        cases.push_back({ "VideoIdsBetweenInterleavedOnes", { Video(15), Audio(11025) }, entries,
            { -100, 266, 336, 396 }, 15.0, 11025, 396 + 11025, 1 });
    }
    // Both streams' chunks in index order, in a window of the first's 2 fps.
    {
        std::vector<IndexEntry> entries {
            { Id("00dc"), 0, 4, 10 },
            { Id("01dc"), 0, 20, 8 },
            { Id("00dc"), 0, 50, 22 },
            { Id("01dc"), 0, 90, 32 },
        };
        cases.push_back({ "TwoVideoStreamsShareOneSeries", { Video(2), Video(30) }, entries, { 10, 26, 46, 70 }, 2.0,
            0, 70, 1 });
    }
    cases.push_back({ "AudioWithoutLengthCountsNothing", { Video(15), Audio(8000, 0) }, EvenChunks(1, 100), { 100 },
        15.0, 0, 100, 1 });
    cases.push_back({ "AllKeyframesHaveNoDeltaFrames", { Video(15) }, EvenChunks(3, 100, 1), { -100, -200, -300 },
        15.0, 0, 300, 0 });
    // An unflagged chunk without data is no delta frame.
    {
        std::vector<IndexEntry> entries { { Id("00dc"), kKey, 4, 100 }, { Id("00dc"), 0, 112, 0 } };
        cases.push_back({ "EmptyChunksAreNoDeltaFrames", { Video(15) }, entries, { -100, 208 }, 15.0, 0, 208, 0 });
    }
    // The maximum starts at 0: all-zero values leave the audio rate alone.
    {
        std::vector<IndexEntry> entries(3, { Id("00dc"), 0, 4, 0 });
        cases.push_back({ "AllZeroSeries", { Video(15), Audio(500) }, entries, { 0, 0, 0 }, 15.0, 500, 500, 0 });
    }
    // 240.5 fps: the 119 newest counts and half of the 120th, nothing older.
    cases.push_back({ "AboveTheWindow", { Video(2405, 10) }, EvenChunks(130, 1000),
        Then(Ramp(1000, 119), 119500, 11), 240.5, 0, 119500, 1 });
    cases.push_back({ "ZeroScaleGivesNoRate", { Video(15, 0) }, EvenChunks(2, 100), { 0, 0 }, 0.0, 0, 0, 1 });
    {
        std::vector<IndexEntry> entries { { Id("00wb"), 0, 4, 100 } };
        cases.push_back({ "NoVideoStream", { Audio(1000) }, entries, {}, 0.0, 1000, 1000, 0 });
    }
    cases.push_back({ "NoIndex", { Video(15), Audio(700) }, {}, {}, 15.0, 700, 700, 0 });
    // Ids that name no video stream, or no stream at all, are skipped.
    {
        std::vector<IndexEntry> entries {
            { Id("00dc"), 0, 4, 100 },
            { Id("zzdc"), 0, 60, 100 },
            { Id("0adc"), 0, 90, 100 }, // stream 42
            { Id("00dc"), 0, 204, 100 },
        };
        cases.push_back({ "UnknownStreamsAreSkipped", { Video(15) }, entries, { 100, 300 }, 15.0, 0, 300, 1 });
    }
    {
        SeriesCase c { "TrailingBytesAreNoEntry", { Video(15) }, EvenChunks(1, 100), { 100 }, 15.0, 0, 100, 1 };
        c.extraIndexBytes = 15;
        cases.push_back(c);
    }
    return cases;
}

class SeriesCaseTest : public SeriesTest, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(SeriesCaseTest, BuildsSeriesAndFigures)
{
    const SeriesCase& c = GetParam();
    TestInstance instance(c.streams, c.entries, c.extraIndexBytes);
    instance.facts()->movie.averageDataRate = 12345.5;
    TestGraph graph(instance.handle());

    EXPECT_EQ(graph.values(), c.values);
    EXPECT_DOUBLE_EQ(graph.graph().frameRate, c.frameRate);
    EXPECT_EQ(graph.graph().audioDataRate, c.audioDataRate);
    EXPECT_EQ(graph.graph().scaleBasis, c.scaleBasis);
    EXPECT_EQ(graph.graph().hasDeltaFrames, c.hasDeltaFrames);
    EXPECT_EQ(graph.graph().averageDataRate, 12345.5);
    EXPECT_EQ(graph.graph().showKeyframes, 0);
    EXPECT_EQ(graph.graph().instance, instance.handle());
}

INSTANTIATE_TEST_SUITE_P(Cases, SeriesCaseTest, ::testing::ValuesIn(SeriesCases()),
                         [](const ::testing::TestParamInfo<SeriesCase>& param) { return param.param.name; });

// The block is made once, for every video entry: when it cannot be had the
// series is empty and its scale is the audio's alone; past that one
// allocation nothing more is asked for.
TEST_F(SeriesTest, FailedAllocationEndsTheSeries)
{
    std::vector<IndexEntry> entries = EvenChunks(5, 100);
    entries.insert(entries.begin() + 2, { Id("01wb"), 0, 600, 20 });
    TestInstance instance({ Video(15), Audio(50) }, entries);
    struct {
        int allocationsBeforeFailure;
        std::vector<std::int32_t> values;
        std::int32_t scaleBasis;
    } cases[] = {
        { 0, {}, 50 }, // the block itself
        { 1, { 100, 200, 300, 400, 500 }, 500 + 50 }, // nothing after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allocationsBeforeFailure);
        TestGraph graph(instance.handle(), c.allocationsBeforeFailure);
        EXPECT_EQ(graph.values(), c.values);
        EXPECT_EQ(graph.graph().scaleBasis, c.scaleBasis);
        EXPECT_EQ(graph.graph().frameCount, static_cast<std::int32_t>(c.values.size()));
    }
}

// A real movie against ffprobe's view of it. The values were made with
//   ffprobe -v error -show_packets -select_streams v
//       -show_entries packet=pos,size,flags -of csv=p=0 sample.avi
// taking the first packet's size and then the distance between consecutive
// packet positions as the byte counts, summing the last 15 of them (15 fps)
// and negating the sums of keyframe packets (flags K).
TEST_F(SeriesTest, SampleMovieMatchesFfprobePackets)
{
    const std::vector<std::int32_t> expected {
        -5175, 11391, 15027, 17447, 18755, 21179, 24787, 28491, 29795, 33415, -36129, 41357, 44987, 48633, 51097,
        48556, 46086, 44776, 43796, 44916, -45066, 47086, 46040, 48486, 47434, 46260, 43482, 42324, 41170, 40424,
    };
    std::string path = (std::filesystem::path(MA_TEST_DATA_DIR) / "sample.avi").string();
    MovieRef movie = HostOpenMovie(path.c_str(), 0, 0, kMovieFileTypeAvi);
    ASSERT_NE(movie, 0);
    Handle instance = HostNewClearHandle(sizeof(InstanceRecord));
    auto* record = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
    ASSERT_EQ(ReadMovie(movie, record), kReadMovieOk);
    InstanceOf(instance)->movie = movie;
    InstanceOf(instance)->movieRecord = record;
    {
        TestGraph graph(instance);
        EXPECT_EQ(graph.values(), expected);
        EXPECT_EQ(graph.graph().frameRate, 15.0);
        EXPECT_EQ(graph.graph().audioDataRate, 11025); // 8-bit mono at 11025 Hz
        EXPECT_EQ(graph.graph().scaleBasis, 51097 + 11025);
        EXPECT_EQ(graph.graph().hasDeltaFrames, 1);
    }
    ReleaseMovie(record);
    HostDisposePtr(reinterpret_cast<Ptr>(record));
    HostDisposeHandle(instance);
    HostCloseMovie(movie);
}

// The ring and its running sum against the sum taken afresh over the newest
// counts, as the window was first defined: bit for bit, at rates that use a
// fraction, a whole window, more than a window and less than one count, over
// counts that make the 32-bit sums wrap and distances that are negative.
TEST(RateWindowTest, RunningSumEqualsTheSumTakenAfresh)
{
    const double rates[] = { 0.0, 0.5, 1.0, 15.0, 29.97, 119.5, 120.0, 240.5, 1000.25 };
    std::uint32_t seed = 12345;
    auto nextCount = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int32_t>(seed);
    };
    for (double rate : rates) {
        SCOPED_TRACE(rate);
        RateWindow ring;
        StartRateWindow(&ring, rate);
        std::vector<std::int32_t> counts; // newest last
        for (int i = 0; i < 400; ++i) {
            const std::int32_t count = i % 7 == 3 ? nextCount() : nextCount() % 5000;
            counts.push_back(count);
            auto newest = [&](int k) { // the k-th newest, 0 for counts before the first
                return k < static_cast<int>(counts.size()) ? counts[counts.size() - 1 - static_cast<std::size_t>(k)] : 0;
            };
            std::uint32_t sum = 0;
            int next = 0;
            double remaining = rate;
            if (rate > kRateWindowLength) {
                for (; next < kRateWindowLength - 1; ++next)
                    sum += static_cast<std::uint32_t>(newest(next));
                remaining = rate - std::floor(rate);
            } else {
                while (remaining >= 1.0 && next < kRateWindowLength) {
                    sum += static_cast<std::uint32_t>(newest(next++));
                    remaining -= 1.0;
                }
            }
            if (remaining != 0.0 && next < kRateWindowLength)
                sum += static_cast<std::uint32_t>(TruncateToLong(static_cast<double>(newest(next)) * remaining));
            ASSERT_EQ(PushFrameBytes(&ring, count), sum) << "count " << i;
        }
    }
}

} // namespace

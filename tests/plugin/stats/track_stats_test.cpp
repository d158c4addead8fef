#include "plugin/stats/track_stats.h"

#include "host/testing.h"
#include "plugin/movie/index_stats.h"
#include "tests/support/avi_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using avi::indexEntry;

// A record of two streams (video in slot 0, audio in slot 1) over a
// hand-made index; the headers live here, the index in a host block.
class StatsMovie {
public:
    StatsMovie(std::uint32_t videoScale, std::uint32_t videoRate, const std::vector<IndexEntry>& entries)
    {
        video_.fccType = streamtypeVIDEO;
        video_.dwScale = videoScale;
        video_.dwRate = videoRate;
        audio_.fccType = streamtypeAUDIO;
        audio_.dwScale = 1;
        audio_.dwRate = 1000; // bytes a second
        audio_.dwSampleSize = 1;
        record_.mainHeader.dwStreams = 2;
        record_.streamHeaders[0] = &video_;
        record_.streamHeaders[1] = &audio_;
        const avi::Bytes bytes = avi::indexBytes(entries);
        record_.index = HostNewHandle(static_cast<std::uint32_t>(bytes.size()));
        std::memcpy(*record_.index, bytes.data(), bytes.size());
    }
    ~StatsMovie() { HostDisposeHandle(record_.index); }
    StatsMovie(const StatsMovie&) = delete;
    StatsMovie& operator=(const StatsMovie&) = delete;
    const MovieRecord* get() const { return &record_; }

private:
    AVIStreamHeader video_ {};
    AVIStreamHeader audio_ {};
    MovieRecord record_ {};
};

IndexEntry frame(std::uint32_t size, bool key, std::uint32_t offset = 100)
{
    return indexEntry("00dc", key ? AVIIF_KEYFRAME : 0, offset, size);
}

std::vector<EmptyRun> runsOf(const VideoStats& stats)
{
    std::vector<EmptyRun> runs(static_cast<std::size_t>(stats.emptyRunCount));
    if (stats.emptyRuns)
        std::memcpy(runs.data(), stats.emptyRuns, runs.size() * sizeof(EmptyRun));
    return runs;
}

// Two frames a second: seconds of frames {0,1} {2,3} {4,5} and {6}, the last
// one cut short. Audio and list entries between the frames are no frames.
TEST(VideoStats, EveryFigureOfAHandMadeStream)
{
    StatsMovie movie(1, 2,
                     { frame(10, true, 4), indexEntry("01wb", AVIIF_KEYFRAME, 20, 999), frame(0, false),
                       indexEntry("rec ", 0, 30, 5000), frame(30, false), frame(40, true, 400), frame(0, false),
                       frame(0, true), frame(5, true, 700) });
    VideoStats stats;
    ASSERT_EQ(ComputeVideoStats(movie.get(), 0, 1.0, &stats), kStatsOk);
    EXPECT_EQ(stats.frames, 7);
    EXPECT_EQ(stats.dataFrames, 4);
    EXPECT_EQ(stats.peakSecondBytes, 70u);
    EXPECT_EQ(stats.peakSecond, 1);
    EXPECT_TRUE(stats.hasWholeSecond);
    EXPECT_EQ(stats.lowestSecondBytes, 0u); // second 2: two empty frames
    EXPECT_EQ(stats.lowestSecond, 2);
    EXPECT_EQ(stats.fewestDataFrames, 0);
    EXPECT_EQ(stats.fewestDataFramesSecond, 2);
    EXPECT_EQ(stats.windowFrames, 2);
    EXPECT_EQ(stats.peakWindowBytes, 70u);
    EXPECT_EQ(stats.peakWindowStart, 2);
    EXPECT_EQ(stats.largest.number, 3);
    EXPECT_EQ(stats.largest.offset, 400u);
    EXPECT_EQ(stats.smallest.number, 6);
    EXPECT_EQ(stats.smallest.size, 5u);
    // Keyframes 0, 3 and 6; the empty chunk flagged key at 5 is no keyframe.
    EXPECT_EQ(stats.keyFrames, 3);
    EXPECT_EQ(stats.intervals, 2);
    EXPECT_EQ(stats.shortestInterval, 3);
    EXPECT_EQ(stats.longestInterval, 3);
    EXPECT_EQ(stats.longestIntervalStart, 0);
    EXPECT_DOUBLE_EQ(stats.medianInterval, 3.0);
    const std::vector<EmptyRun> runs = runsOf(stats);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].start, 1);
    EXPECT_EQ(runs[0].length, 1);
    EXPECT_EQ(runs[1].start, 4);
    EXPECT_EQ(runs[1].length, 2);
    EXPECT_EQ(stats.longestEmptyRun.start, 4);
    DisposeVideoStats(&stats);
}

struct WindowCase {
    double seconds;
    std::int32_t frames;
    std::uint64_t bytes;
    std::int32_t start;
};

// Frames of 1, 2, ... 10 bytes at 4 a second: a window takes the frames that
// start within it, never more than the stream has.
TEST(VideoStats, WindowsTakeTheFramesStartingWithinThem)
{
    std::vector<IndexEntry> entries;
    for (std::uint32_t i = 1; i <= 10; ++i)
        entries.push_back(frame(i, i == 1));
    StatsMovie movie(1, 4, entries);
    for (const WindowCase& c : { WindowCase { 1.0, 4, 34, 6 }, WindowCase { 0.1, 1, 10, 9 },
             WindowCase { 0.25, 1, 10, 9 }, WindowCase { 0.26, 2, 19, 8 }, WindowCase { 60.0, 10, 55, 0 } }) {
        SCOPED_TRACE(c.seconds);
        VideoStats stats;
        ComputeVideoStats(movie.get(), 0, c.seconds, &stats);
        EXPECT_EQ(stats.windowFrames, c.frames);
        EXPECT_EQ(stats.peakWindowBytes, c.bytes);
        EXPECT_EQ(stats.peakWindowStart, c.start);
        DisposeVideoStats(&stats);
    }
}

// Half a frame a second: the seconds between frames hold nothing. Without a
// rate there are no seconds at all, and one keyframe gives no interval.
TEST(VideoStats, SlowAndUntimedStreams)
{
    StatsMovie slow(2, 1, { frame(10, true), frame(20, false), frame(30, false) });
    VideoStats stats;
    ComputeVideoStats(slow.get(), 0, 1.0, &stats);
    EXPECT_EQ(stats.peakSecondBytes, 30u);
    EXPECT_EQ(stats.peakSecond, 4);
    EXPECT_EQ(stats.lowestSecondBytes, 0u);
    EXPECT_EQ(stats.lowestSecond, 1);
    EXPECT_EQ(stats.windowFrames, 1);
    EXPECT_EQ(stats.intervals, 0);
    DisposeVideoStats(&stats);

    StatsMovie untimed(0, 0, { frame(10, true), frame(0, false) });
    ComputeVideoStats(untimed.get(), 0, 1.0, &stats);
    EXPECT_FALSE(stats.hasSeconds);
    EXPECT_FALSE(stats.hasWholeSecond);
    EXPECT_EQ(stats.windowFrames, 0);
    EXPECT_EQ(stats.emptyRunCount, 1);
    DisposeVideoStats(&stats);
}

// Without the blocks for the intervals and the runs, the rest still comes and
// nothing is left behind.
TEST(VideoStats, OutOfMemoryIsToldAndLeavesNoBlock)
{
    StatsMovie movie(1, 10, { frame(10, true), frame(0, false), frame(10, true), frame(10, true) });
    const std::size_t before = host::testing::liveCounts().blocks;
    for (int allowed : { 0, 1 }) {
        SCOPED_TRACE(allowed);
        host::testing::failAllocationAfter(allowed);
        VideoStats stats;
        EXPECT_EQ(ComputeVideoStats(movie.get(), 0, 1.0, &stats), kStatsOutOfMemory);
        host::testing::clearAllocationFailures();
        EXPECT_EQ(stats.intervals, 2);
        EXPECT_EQ(stats.longestInterval, 2);
        EXPECT_EQ(stats.emptyRunCount, 1);
        // The first block asked for is the intervals', the second the runs'.
        EXPECT_EQ(stats.hasMedian, allowed == 0 ? 0 : 1);
        EXPECT_EQ(stats.emptyRuns == nullptr, allowed == 1);
        DisposeVideoStats(&stats);
        EXPECT_EQ(host::testing::liveCounts().blocks, before);
    }
}

// Half a second of audio (500 bytes at 1000 a second) before ten frames at
// 10 a second, then the rest of the audio: the audio runs 0.5 s ahead of the
// first frame, the video (read to 1 s) half a second ahead of the second
// audio chunk, which starts at 0.5 s.
TEST(Interleave, IsHowFarOneStreamIsReadAheadOfTheOther)
{
    std::vector<IndexEntry> entries { indexEntry("01wb", AVIIF_KEYFRAME, 4, 500) };
    for (int i = 0; i < 10; ++i)
        entries.push_back(frame(i == 3 ? 0 : 50, i == 0));
    entries.push_back(indexEntry("01wb", AVIIF_KEYFRAME, 900, 500));
    StatsMovie movie(1, 10, entries);
    InterleaveStats stats;
    ComputeInterleave(movie.get(), 0, 1, &stats);
    ASSERT_TRUE(stats.measured);
    EXPECT_DOUBLE_EQ(stats.audioAhead, 0.5);
    EXPECT_DOUBLE_EQ(stats.videoAhead, 0.5);

    StatsMovie videoOnly(1, 10, { frame(50, true) });
    ComputeInterleave(videoOnly.get(), 0, 1, &stats);
    EXPECT_FALSE(stats.measured);
}

} // namespace

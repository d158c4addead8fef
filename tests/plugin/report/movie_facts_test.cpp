// The facts record: worked out from the read movie alone, without a report
// composed and without writing into the reader's record, and the one source
// the graph's average line reads.
#include "plugin/report/movie_facts.h"

#include "host/testing.h"
#include "plugin/graph/rate_series.h"
#include "plugin/module/instance.h"
#include "plugin/movie/read_movie.h"
#include "tests/support/avi_writer.h"
#include "tests/support/memory_movie.h"
#include "tests/support/plugin_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class MovieFactsTest : public PluginModuleTest {};

avi::StreamPlan Audio(std::uint32_t length)
{
    return { avi::audioStreamHeader(22050, length, 1), avi::waveFormat(1, 1, 22050, 8), {} };
}

// A movie of the given streams, each with four chunks of 1000 bytes.
avi::MoviePlan MovieOf(std::vector<avi::StreamPlan> streams)
{
    avi::MoviePlan plan;
    plan.header = avi::mainHeader(static_cast<std::uint32_t>(streams.size()));
    plan.streams = std::move(streams);
    for (int c = 0; c < 4; ++c) {
        for (std::size_t s = 0; s < plan.streams.size(); ++s)
            plan.frames.push_back({ static_cast<int>(s), plan.streams[s].header->fccType == streamtypeAUDIO ? "wb" : "dc",
                                    1000, true });
    }
    return plan;
}

struct TrackCase {
    const char* name;
    avi::MoviePlan plan;
    std::int16_t hasVideo;
    std::int16_t videoTracks;
    std::int16_t audioTracks; // the tracks the report shows
    std::vector<int> videoStreams;
    std::vector<int> audioStreams;
};

TEST_F(MovieFactsTest, TracksAreTheReportsAndTheRecordIsLeftAsItWas)
{
    const TrackCase cases[] = {
        { "video and audio", MovieOf({ avi::videoStream(30), Audio(22050) }), 1, 1, 1, { 0 }, { 1 } },
        { "audio only", MovieOf({ Audio(22050) }), 0, 0, 1, {}, { 0 } },
        // Every audio stream is shown once one of them has a length.
        { "an empty audio stream beside a counted one", MovieOf({ Audio(0), avi::videoStream(30), Audio(100) }), 1, 1,
          2, { 1 }, { 0, 2 } },
        { "audio without a length only", MovieOf({ Audio(0) }), 0, 0, 0, {}, {} },
        { "two video streams", MovieOf({ avi::videoStream(30), avi::videoStream(10, 1) }), 1, 2, 0, { 0, 1 }, {} },
    };
    for (const TrackCase& c : cases) {
        SCOPED_TRACE(c.name);
        avi::MemoryMovie movie(avi::movieBytes(c.plan), "clip.avi");
        auto* record = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
        ReadMovie(movie.ref(), record);
        std::vector<unsigned char> before(sizeof(MovieRecord));
        std::memcpy(before.data(), record, sizeof(MovieRecord));

        MovieFacts* facts = NewMovieFacts(record);
        ASSERT_NE(facts, nullptr);
        EXPECT_EQ(std::memcmp(before.data(), record, sizeof(MovieRecord)), 0) << "the reader's record changed";
        EXPECT_EQ(facts->hasVideo, c.hasVideo);
        EXPECT_EQ(facts->indexSource, kIndexFromIdx1);
        EXPECT_EQ(facts->hasIndex, 1);
        ASSERT_EQ(facts->videoTrackCount, c.videoTracks);
        ASSERT_EQ(facts->audioTrackCount, c.audioTracks);
        for (int i = 0; i < facts->videoTrackCount; ++i) {
            EXPECT_EQ(facts->video[i].number, i + 1);
            EXPECT_EQ(facts->video[i].stream, c.videoStreams[static_cast<std::size_t>(i)]);
        }
        for (int i = 0; i < facts->audioTrackCount; ++i) {
            EXPECT_EQ(facts->audio[i].number, i + 1);
            EXPECT_EQ(facts->audio[i].stream, c.audioStreams[static_cast<std::size_t>(i)]);
        }
        DisposeMovieFacts(facts);
        ReleaseMovie(record);
        HostDisposePtr(reinterpret_cast<Ptr>(record));
    }
}

// The graph's average line once came from figures the report composer wrote
// into the reader's record: a graph built before any report drew it at 0.
TEST_F(MovieFactsTest, TheGraphsAverageRateNeedsNoReport)
{
    avi::MemoryMovie movie(avi::movieBytes(MovieOf({ avi::videoStream(30), Audio(22050) })), "clip.avi");
    auto* record = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
    ASSERT_EQ(ReadMovie(movie.ref(), record), kReadMovieOk);
    MovieFacts* facts = NewMovieFacts(record);
    ASSERT_NE(facts, nullptr);
    ASSERT_GT(facts->movie.averageDataRate, 0.0);

    Handle instance = HostNewClearHandle(sizeof(InstanceRecord));
    InstanceOf(instance)->movie = movie.ref();
    InstanceOf(instance)->movieRecord = record;
    InstanceOf(instance)->facts = facts;
    Handle graph = HostNewClearHandle(sizeof(GraphRecord));
    GraphOf(graph)->instance = instance;
    BuildRateSeries(graph);
    EXPECT_EQ(GraphOf(graph)->averageDataRate, facts->movie.averageDataRate);

    HostDisposePtr(GraphOf(graph)->series);
    HostDisposeHandle(graph);
    HostDisposeHandle(instance);
    DisposeMovieFacts(facts);
    ReleaseMovie(record);
    HostDisposePtr(reinterpret_cast<Ptr>(record));
}

// The statistics are made on their first request and kept: a second request
// gives the same record, and the facts give back every block they took.
TEST_F(MovieFactsTest, StatisticsAreMadeOnceAndGoWithTheFacts)
{
    avi::MemoryMovie movie(avi::movieBytes(MovieOf({ avi::videoStream(30), Audio(22050) })), "clip.avi");
    auto* record = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
    ASSERT_EQ(ReadMovie(movie.ref(), record), kReadMovieOk);
    const std::size_t before = host::testing::liveCounts().blocks;
    MovieFacts* facts = NewMovieFacts(record);
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->stats, nullptr) << "a report alone makes no statistics";
    const MovieStatsRecord* stats = MovieFactsStats(facts, record, 1.0);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->videoCount, 1);
    EXPECT_EQ(stats->video[0].frames, 4);
    EXPECT_TRUE(stats->interleave.measured);
    EXPECT_EQ(MovieFactsStats(facts, record, 1.0), stats);
    DisposeMovieFacts(facts);
    EXPECT_EQ(host::testing::liveCounts().blocks, before);
    ReleaseMovie(record);
    HostDisposePtr(reinterpret_cast<Ptr>(record));
}

} // namespace

// Shared by the graph's tests: an analysis instance whose MovieRecord is made
// from a list of streams and index entries, and a GraphRecord built over it.
#pragma once

#include "plugin/graph/rate_series.h"
#include "host/testing.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/movie_record.h"
#include "plugin/report/movie_facts.h"
#include "plugin/movie/read_movie.h"
#include "plugin/module/instance.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace graph_test {

struct StreamSpec {
    FOURCC type = 0;
    DWORD rate = 0;
    DWORD scale = 1;
    DWORD length = 0;
    DWORD avgBytesPerSec = 0; // audio: the WAVEFORMAT field
};

inline StreamSpec Video(DWORD rate, DWORD scale = 1)
{
    return { streamtypeVIDEO, rate, scale, 100, 0 };
}

inline StreamSpec Audio(DWORD avgBytesPerSec, DWORD length = 1000)
{
    return { streamtypeAUDIO, avgBytesPerSec, 1, length, avgBytesPerSec };
}

inline FOURCC Id(std::string_view code)
{
    return mmioFOURCC(code[0], code[1], code[2], code[3]);
}

// Appends one chunk per byte count, as a writer lays them out one after the
// other: the first at `*offset` with its count as length, every later one
// `count` bytes after the one before. Every `keyEvery`-th chunk from the
// first is a keyframe (0: none).
inline void AppendChunks(std::vector<IndexEntry>& entries, std::string_view id, const std::vector<std::uint32_t>& counts,
                         int keyEvery, std::uint32_t* offset)
{
    for (std::size_t k = 0; k < counts.size(); ++k) {
        if (k > 0 || !entries.empty())
            *offset += counts[k];
        bool key = keyEvery > 0 && k % static_cast<std::size_t>(keyEvery) == 0;
        entries.push_back({ Id(id), key ? AVIIF_KEYFRAME : 0u, *offset, counts[k] });
    }
}

// An InstanceRecord handle with a MovieRecord holding the streams, their
// formats and the index, all in host blocks that go with the object.
class TestInstance {
public:
    TestInstance(const std::vector<StreamSpec>& streams, const std::vector<IndexEntry>& entries,
                 std::uint32_t extraIndexBytes = 0, MovieRef movieRef = 0)
    {
        movie_ = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
        movie_->mainHeader.dwStreams = static_cast<DWORD>(streams.size());
        for (std::size_t k = 0; k < streams.size(); ++k) {
            const StreamSpec& s = streams[k];
            auto* header = reinterpret_cast<AVIStreamHeader*>(HostNewPtr(sizeof(AVIStreamHeader)));
            header->fccType = s.type;
            header->dwRate = s.rate;
            header->dwScale = s.scale;
            header->dwLength = s.length;
            movie_->streamHeaders[k] = header;
            // A WAVEFORMAT's 16 bytes, or a bitmap header's 40, zero but for the rate.
            std::uint32_t formatSize = s.type == streamtypeAUDIO ? 16 : 40;
            movie_->streamFormats[k] = HostNewPtr(formatSize);
            movie_->streamFormatSizes[k] = formatSize;
            if (s.type == streamtypeAUDIO)
                std::memcpy(movie_->streamFormats[k] + 8, &s.avgBytesPerSec, 4);
        }
        if (!entries.empty() || extraIndexBytes > 0) {
            auto size = static_cast<std::uint32_t>(entries.size() * sizeof(IndexEntry)) + extraIndexBytes;
            movie_->index = HostNewClearHandle(size);
            if (!entries.empty())
                std::memcpy(*movie_->index, entries.data(), entries.size() * sizeof(IndexEntry));
        }
        // Facts as a test sets them: all zero but what it writes.
        facts_ = reinterpret_cast<MovieFacts*>(HostNewPtr(sizeof(MovieFacts)));
        *facts_ = MovieFacts {};
        instance_ = HostNewClearHandle(sizeof(InstanceRecord));
        InstanceOf(instance_)->movieRecord = movie_;
        InstanceOf(instance_)->facts = facts_;
        InstanceOf(instance_)->movie = movieRef;
    }
    ~TestInstance()
    {
        ReleaseMovie(movie_);
        HostDisposePtr(reinterpret_cast<Ptr>(movie_));
        HostDisposePtr(reinterpret_cast<Ptr>(facts_));
        HostDisposeHandle(instance_);
    }
    TestInstance(const TestInstance&) = delete;
    TestInstance& operator=(const TestInstance&) = delete;

    Handle handle() const { return instance_; }
    MovieRecord* movie() const { return movie_; }
    MovieFacts* facts() const { return facts_; }

private:
    MovieRecord* movie_ = nullptr;
    MovieFacts* facts_ = nullptr;
    Handle instance_ = nullptr;
};

// A GraphRecord for an instance, as the dialog makes it, with its series
// built; with `allocationsBeforeFailure` set, the build's allocations fail
// from that one on (host::testing::failAllocationAfter).
class TestGraph {
public:
    explicit TestGraph(Handle instance, int allocationsBeforeFailure = -1)
    {
        record_ = HostNewClearHandle(sizeof(GraphRecord));
        GraphOf(record_)->instance = instance;
        if (allocationsBeforeFailure >= 0)
            host::testing::failAllocationAfter(allocationsBeforeFailure);
        BuildRateSeries(record_);
        host::testing::clearAllocationFailures();
    }
    ~TestGraph()
    {
        HostDisposePtr(GraphOf(record_)->series);
        HostDisposeHandle(record_);
    }
    TestGraph(const TestGraph&) = delete;
    TestGraph& operator=(const TestGraph&) = delete;

    Handle record() const { return record_; }
    GraphRecord& graph() const { return *GraphOf(record_); }
    std::vector<std::int32_t> values() const
    {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < graph().frameCount; ++i)
            out.push_back(SeriesAt(graph().series, i));
        return out;
    }

private:
    Handle record_ = nullptr;
};

} // namespace graph_test

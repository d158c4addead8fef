// One run of the movie reader over arbitrary bytes: the body of the fuzz target
// and of the test that replays its corpus. Everything the reader offers is
// exercised on the bytes, and what must hold whatever they are is checked; a
// broken promise aborts, so that the fuzzer keeps the input.
#pragma once

#include "host/testing.h"
#include "host/zelminfo.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/read_movie.h"
#include "plugin/stats/track_stats.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// Small enough that the claimed lengths of hostile inputs are refused quickly,
// large enough for every input the fuzzer makes.
inline constexpr std::uint64_t kReadMovieBlockLimit = std::uint64_t { 4 } << 20;
inline constexpr int kChunkReadsPerInput = 8;

inline void Require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "read_movie fuzz: broken: %s\n", what);
        std::abort();
    }
}

inline void CheckChunkData(MovieRef movie, const std::uint8_t* data, std::size_t size, std::uint32_t offset,
                           std::uint32_t length)
{
    Handle chunk = ReadChunkData(movie, offset, length);
    if (!chunk) {
        Require(length > kReadMovieBlockLimit, "chunk data refused although it fits the block limit");
        return;
    }
    Require(HostGetHandleSize(chunk) == length, "chunk data block of another length");
    // What lies in the file is there; the rest is zero. The first bytes and the
    // last one are compared, which keeps long claimed lengths cheap.
    const std::uint64_t start = static_cast<std::uint32_t>(offset + 8u);
    for (std::uint64_t i = 0; i < length; i = (i == 4096 && length > 4097) ? length - 1 : i + 1) {
        const std::uint8_t expected = start + i < size ? data[start + i] : 0;
        Require(static_cast<std::uint8_t>((*chunk)[i]) == expected, "chunk data differs from the file");
    }
    HostDisposeHandle(chunk);
}

inline int RunReadMovie(const std::uint8_t* data, std::size_t size)
{
    const host::testing::LiveCounts before = host::testing::liveCounts();
    const std::uint64_t previousLimit = host::testing::blockLimit();
    host::testing::setBlockLimit(kReadMovieBlockLimit);

    MovieRef movie = host::testing::openMemoryMovie("fuzz.avi", { data, size });
    Require(movie != 0, "no movie reference");
    char checkInfo[22];
    HostCheckMovie(movie, checkInfo, 1);

    auto* record = static_cast<MovieRecord*>(std::malloc(sizeof(MovieRecord)));
    const std::int16_t status = ReadMovie(movie, record);
    Require(status == kReadMovieOk || status == kReadMovieBadStructure || status == kReadMovieReadError
                || status == kReadMovieOutOfMemory,
            "unknown status");
    Require(record->fileSize == size && record->fileLength == size, "fileSize is not the file's length");
    Require(record->indexHigh == nullptr, "high positions in a file below 4 GB");
    // An index the reader built names only chunks that lie wholly in the file.
    if (record->index && (record->indexSource == kIndexFromOpenDml || record->indexSource == kIndexFromChunks)) {
        const std::uint32_t entries = HostGetHandleSize(record->index) / 16;
        for (std::uint32_t i = 0; i < entries; ++i) {
            IndexEntry entry;
            std::memcpy(&entry, *record->index + std::size_t { i } * 16, sizeof entry);
            Require(std::uint64_t { entry.dwChunkOffset } + 8 + entry.dwChunkLength <= size, "entry past the file");
        }
    }
    Require(host::testing::liveCounts().openMovieFiles == before.openMovieFiles, "file left open");

    const std::uint32_t declared = record->mainHeader.dwStreams;
    const int streams = declared < kMaxStreams ? static_cast<int>(declared) : kMaxStreams;
    for (int k = 0; k < streams; ++k) {
        std::int32_t count = -1, empty = -1, key = -1, delta = -1, bytes = -1;
        ScanIndex(record->index, static_cast<std::int16_t>(k), 1, &count, &empty, &key, &delta, &bytes);
        Require(empty >= 0 && key >= 0 && delta >= 0 && count == empty + key + delta, "classes do not add up");
        std::int32_t count2 = -1, bytes2 = -1;
        ScanIndex(record->index, static_cast<std::int16_t>(k), 0, &count2, nullptr, nullptr, nullptr, &bytes2);
        Require(count2 == count && bytes2 == bytes, "sorting changed the totals");
    }

    // The statistics of whatever the reader kept, with two windows.
    for (double window : { 1.0, 0.04 }) {
        auto* stats = static_cast<MovieStatsRecord*>(std::malloc(sizeof(MovieStatsRecord)));
        ComputeMovieStats(record, window, stats);
        for (int v = 0; v < stats->videoCount; ++v) {
            const VideoStats& video = stats->video[v];
            Require(video.dataFrames + video.emptyFrames == video.frames, "frames do not add up");
            Require(video.emptyRunCount <= video.emptyFrames && video.longestEmptyRun.length <= video.emptyFrames,
                    "more empty runs than empty frames");
            Require(video.windowFrames <= video.frames, "a window longer than the stream");
            Require(video.intervals == (video.keyFrames > 1 ? video.keyFrames - 1 : 0), "intervals are not keyframes - 1");
            Require(video.intervals == 0 || (video.shortestInterval <= video.longestInterval && video.shortestInterval >= 1),
                    "interval extremes out of order");
            Require(!video.hasMedian
                        || (video.medianInterval >= video.shortestInterval && video.medianInterval <= video.longestInterval),
                    "median outside the intervals");
            Require(!video.hasDataFrames || video.smallest.size <= video.largest.size, "smallest frame larger");
        }
        Require(stats->interleave.audioAhead >= 0 && stats->interleave.videoAhead >= 0, "negative interleave");
        DisposeMovieStats(stats);
        std::free(stats);
    }

    if (record->index) {
        const std::uint32_t entries = HostGetHandleSize(record->index) / 16;
        for (std::uint32_t i = 0; i < entries && i < kChunkReadsPerInput; ++i) {
            IndexEntry entry;
            std::memcpy(&entry, *record->index + i * 16, sizeof entry);
            CheckChunkData(movie, data, size, entry.dwChunkOffset, entry.dwChunkLength);
        }
    }

    ReleaseMovie(record);
    Require(record->index == nullptr, "index left in the record");
    for (int k = 0; k < kMaxStreams; ++k)
        Require(!record->streamHeaders[k] && !record->streamFormats[k], "block left in a slot");
    std::free(record);
    HostCloseMovie(movie);
    host::testing::setBlockLimit(previousLimit);
    Require(host::testing::liveCounts() == before, "something was not given back");
    return 0;
}

} // namespace fuzz

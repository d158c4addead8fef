// Movies without an index: the chunk headers of the `movi` lists make it.
#include "plugin/movie/chunk_walk.h"

#include "host/testing.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/read_movie.h"
#include "tests/plugin/movie/read_fixture.h"
#include "tests/support/avi_writer.h"
#include "tests/support/memory_movie.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using avi::Bytes;
using avi::Chunk;

class ChunkWalkTest : public ReadFixture { };

avi::MoviePlan unindexed(int frames, std::string_view compression)
{
    avi::MoviePlan plan = avi::normalMovie(frames);
    plan.withIndex = false;
    plan.streams[0].format = avi::bitmapInfoHeader(160, 120, 24, compression);
    return plan;
}

// Key status is not in the file: frames of compressors that code each frame
// alone are keyframes, the others delta frames.
TEST_F(ChunkWalkTest, KeyframesAreThoseOfIntraOnlyCompressors)
{
    const struct {
        const char* compression;
        std::int32_t keyFrames; // of 10
    } cases[] = {
        { "", 10 }, // uncompressed
        { "MJPG", 10 },
        { "DX50", 0 },
        { "ZZZZ", 0 }, // no compressor known: nothing is known of its frames
    };
    for (const auto& c : cases) {
        ASSERT_EQ(read(avi::movieBytes(unindexed(10, c.compression))), kReadMovieOk) << c.compression;
        EXPECT_EQ(record_.indexSource, kIndexFromChunks);
        const IndexCounts video = counts(0);
        EXPECT_EQ(video.chunkCount, 10) << c.compression;
        EXPECT_EQ(video.keyFrames, c.keyFrames) << c.compression;
        EXPECT_EQ(video.deltaFrames, 10 - c.keyFrames) << c.compression;
        EXPECT_EQ(counts(1).chunkCount, 10) << c.compression;
    }
}

// Chunks inside `rec ` lists count; the lists themselves, `JUNK` and index
// chunks in the list do not, and every entry sits at its chunk's header.
TEST_F(ChunkWalkTest, RecordListsAndOtherChunks)
{
    Chunk tree = avi::buildMovie(unindexed(4, "DX50"));
    Chunk* movie = tree.find("movi");
    Chunk record = avi::list("rec ", { movie->children[0], movie->children[1] });
    movie->children.erase(movie->children.begin(), movie->children.begin() + 2);
    movie->children.insert(movie->children.begin(), record);
    movie->children.insert(movie->children.begin() + 1, avi::junk(10));
    movie->children.push_back(avi::chunk("ix00", Bytes(32)));
    const Bytes bytes = avi::serialize(tree);
    ASSERT_EQ(read(bytes), kReadMovieOk);
    EXPECT_EQ(counts(0).chunkCount, 4);
    EXPECT_EQ(counts(1).chunkCount, 4);
    const std::uint32_t entries = HostGetHandleSize(record_.index) / 16;
    ASSERT_EQ(entries, 8u);
    for (std::uint32_t i = 0; i < entries; ++i) {
        IndexEntry e;
        std::memcpy(&e, *record_.index + i * 16, sizeof e);
        ASSERT_LE(e.dwChunkOffset + 8 + e.dwChunkLength, bytes.size());
        std::uint32_t length = 0;
        std::memcpy(&length, bytes.data() + e.dwChunkOffset + 4, 4);
        EXPECT_EQ(length, e.dwChunkLength) << i;
        EXPECT_EQ(std::memcmp(bytes.data() + e.dwChunkOffset, &e.ckid, 4), 0) << i;
    }
}

// A movie cut inside its media data: the chunks that lie in the file count,
// the cut one with the bytes the file holds, in a cut `rec ` list too, and the
// read is an error.
TEST_F(ChunkWalkTest, CutMoviesCountWhatTheFileHolds)
{
    Chunk tree = avi::buildMovie(unindexed(6, "DX50"));
    const std::size_t frame3 = *avi::offsetOf(tree, "00dc", 3);
    const Bytes whole = avi::serialize(tree);
    ASSERT_EQ(read(avi::truncated(whole, frame3 + 10)), kReadMovieReadError);
    EXPECT_EQ(counts(0).chunkCount, 4);
    EXPECT_EQ(counts(0).emptyFrames, 0);
    EXPECT_EQ(counts(1).chunkCount, 3);
    IndexEntry last;
    std::memcpy(&last, *record_.index + (HostGetHandleSize(record_.index) - 16), 16);
    EXPECT_EQ(last.dwChunkLength, 2u) << "the 2 data bytes the file holds";

    ASSERT_EQ(read(avi::truncated(whole, frame3 + 8)), kReadMovieReadError);
    EXPECT_EQ(counts(0).chunkCount, 3) << "a chunk of which the file holds no data is no frame";

    Chunk* movie = tree.find("movi");
    Chunk record = avi::list("rec ", movie->children);
    movie->children = { record };
    const std::size_t inRecord = *avi::offsetOf(tree, "00dc", 3);
    ASSERT_EQ(read(avi::truncated(avi::serialize(tree), inRecord + 10)), kReadMovieReadError);
    EXPECT_EQ(counts(0).chunkCount, 4);
}

} // namespace

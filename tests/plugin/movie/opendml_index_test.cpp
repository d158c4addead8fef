// The OpenDML indexes as the reader takes them: super and standard indexes,
// extension forms, field indexes, which index wins against an `idx1`, and
// indexes that lie.
#include "plugin/movie/opendml_index.h"

#include "host/testing.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/read_movie.h"
#include "tests/plugin/movie/read_fixture.h"
#include "tests/support/avi_writer.h"
#include "tests/support/memory_movie.h"
#include "tests/support/opendml_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using avi::Bytes;

class OpenDmlTest : public ReadFixture { };

// A movie of `frames` video frames and as many audio chunks.
avi::OpenDmlPlan plan(int frames)
{
    avi::OpenDmlPlan p;
    p.movie = avi::normalMovie(frames);
    return p;
}

// Renames the first chunk (or list type) `from` at or after `start` to `to`.
Bytes renamed(Bytes bytes, std::string_view from, std::string_view to, int times = 1)
{
    for (std::size_t i = 0; i + 4 <= bytes.size() && times > 0; ++i) {
        if (std::memcmp(bytes.data() + i, from.data(), 4) == 0) {
            std::memcpy(bytes.data() + i, to.data(), 4);
            --times;
        }
    }
    return bytes;
}

TEST_F(OpenDmlTest, ExtensionFormsAreIndexedInFileOrder)
{
    avi::OpenDmlPlan p = plan(40);
    p.withIdx1 = false;
    p.formLimit = 8000; // an extension form after every few frames
    avi::OpenDmlLayout layout;
    const Bytes bytes = avi::openDmlBytes(p, &layout);
    ASSERT_GT(layout.forms, 3u);

    ASSERT_EQ(read(bytes), kReadMovieOk);
    EXPECT_EQ(record_.indexSource, kIndexFromOpenDml);
    EXPECT_EQ(record_.totalFrames, 40u);
    EXPECT_EQ(record_.formsLength, layout.formsLength);
    EXPECT_EQ(record_.indexHigh, nullptr);
    ASSERT_EQ(entries(), p.movie.frames.size());
    // Merged by position: the entries follow the chunks in the file, audio
    // between the video frames as it lies there.
    for (std::uint32_t i = 0; i < entries(); ++i) {
        const avi::Frame& frame = p.movie.frames[i];
        EXPECT_EQ(entry(i).dwChunkOffset, layout.chunkPositions[i]) << i;
        EXPECT_EQ(entry(i).dwChunkLength, frame.length) << i;
        EXPECT_EQ(ChunkStreamNumber(entry(i).ckid), frame.stream) << i;
        EXPECT_EQ((entry(i).dwFlags & AVIIF_KEYFRAME) != 0, frame.key) << i;
    }
    const IndexCounts video = counts(0);
    EXPECT_EQ(video.chunkCount, 40);
    EXPECT_EQ(video.keyFrames, 4);
    EXPECT_EQ(video.deltaFrames, 36);
}

TEST_F(OpenDmlTest, FieldIndexesCountLikeFrameIndexes)
{
    avi::OpenDmlPlan p = plan(12);
    p.withIdx1 = false;
    p.twoFields = true;
    ASSERT_EQ(read(avi::openDmlBytes(p)), kReadMovieOk);
    EXPECT_EQ(record_.indexSource, kIndexFromOpenDml);
    const IndexCounts video = counts(0);
    EXPECT_EQ(video.chunkCount, 12);
    EXPECT_EQ(video.keyFrames, 2);
    EXPECT_EQ(counts(1).chunkCount, 12);
}

// The index that covers more of the movie wins; of two that cover as much the
// idx1 stays, and the three readings give the same figures.
TEST_F(OpenDmlTest, TheIndexCoveringMoreWins)
{
    const Bytes both = avi::openDmlBytes(plan(30));
    struct Case {
        const char* name;
        Bytes bytes;
        std::int16_t source;
    } cases[] = {
        { "both", both, kIndexFromIdx1 },
        { "OpenDML only", renamed(both, "idx1", "JUNK"), kIndexFromOpenDml },
        { "idx1 only", renamed(both, "indx", "JUNK", 2), kIndexFromIdx1 },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(read(c.bytes), kReadMovieOk) << c.name;
        EXPECT_EQ(record_.indexSource, c.source) << c.name;
        for (std::int16_t stream = 0; stream < 2; ++stream) {
            const IndexCounts got = counts(stream);
            IndexCounts expected {};
            expected.chunkCount = 30;
            expected.keyFrames = stream == 0 ? 3 : 30;
            expected.deltaFrames = 30 - expected.keyFrames;
            for (const avi::Frame& f : plan(30).movie.frames)
                if (f.stream == stream)
                    expected.byteTotal += f.length;
            EXPECT_EQ(got.chunkCount, expected.chunkCount) << c.name << " " << stream;
            EXPECT_EQ(got.keyFrames, expected.keyFrames) << c.name << " " << stream;
            EXPECT_EQ(got.deltaFrames, expected.deltaFrames) << c.name << " " << stream;
            EXPECT_EQ(got.byteTotal, expected.byteTotal) << c.name << " " << stream;
        }
    }

    // A camera's idx1 of two entries loses to its OpenDML indexes.
    avi::OpenDmlPlan camera = plan(30);
    camera.withIdx1 = false;
    avi::Chunk shortIndex = avi::chunk("idx1", avi::indexBytes(std::vector<IndexEntry> {
        avi::indexEntry("00dc", AVIIF_KEYFRAME, 4, 100), avi::indexEntry("01wb", AVIIF_KEYFRAME, 112, 100) }));
    Bytes cameraBytes = avi::openDmlBytes(camera);
    const Bytes tail = avi::serialize(shortIndex);
    cameraBytes.insert(cameraBytes.end(), tail.begin(), tail.end());
    const std::uint32_t riff = static_cast<std::uint32_t>(cameraBytes.size() - 8);
    std::memcpy(cameraBytes.data() + 4, &riff, 4);
    ASSERT_EQ(read(cameraBytes), kReadMovieOk);
    EXPECT_EQ(record_.indexSource, kIndexFromOpenDml);
    EXPECT_EQ(counts(0).chunkCount, 30);
}

// Indexes that lie: each costs bounded work and leaves what holds together.
// The video stream's indexes are edited; which of its two forms' entries stay.
enum class Kept { Both, First, Second };

TEST_F(OpenDmlTest, HostileIndexes)
{
    struct Case {
        const char* name;
        std::function<void(Bytes&, const avi::OpenDmlLayout&)> edit;
        Kept videoEntries;
    } cases[] = {
        { "as written", [](Bytes&, const avi::OpenDmlLayout&) {}, Kept::Both },
        { "super index names the same index twice",
          [](Bytes& b, const avi::OpenDmlLayout& l) {
              // Both slots of the video stream's super index point at its first
              // standard index; a second form gives it two slots.
              const std::size_t indx = static_cast<std::size_t>(std::search(b.begin(), b.end(), "indx", "indx" + 4) - b.begin());
              std::memcpy(b.data() + indx + 8 + 24 + 16, b.data() + indx + 8 + 24, 16);
              (void)l;
          },
          Kept::First },
        { "super index claims millions of entries",
          [](Bytes& b, const avi::OpenDmlLayout&) {
              const std::size_t indx = static_cast<std::size_t>(std::search(b.begin(), b.end(), "indx", "indx" + 4) - b.begin());
              const std::uint32_t millions = 50000000;
              std::memcpy(b.data() + indx + 8 + 4, &millions, 4);
          },
          Kept::Both },
        { "standard index claims millions of entries",
          [](Bytes& b, const avi::OpenDmlLayout& l) {
              const std::uint32_t millions = 50000000;
              std::memcpy(b.data() + l.firstIndexChunk + 8 + 4, &millions, 4);
          },
          Kept::Both },
        { "standard index points past the file",
          [](Bytes& b, const avi::OpenDmlLayout& l) {
              const std::uint64_t far = std::uint64_t { 1 } << 40;
              std::memcpy(b.data() + l.firstIndexChunk + 8 + 12, &far, 8);
          },
          Kept::Second },
        { "super index points at a super index",
          [](Bytes& b, const avi::OpenDmlLayout&) {
              const std::size_t indx = static_cast<std::size_t>(std::search(b.begin(), b.end(), "indx", "indx" + 4) - b.begin());
              const std::uint64_t self = indx;
              std::memcpy(b.data() + indx + 8 + 24, &self, 8);
          },
          Kept::Second },
        { "super index entry past the file",
          [](Bytes& b, const avi::OpenDmlLayout&) {
              const std::size_t indx = static_cast<std::size_t>(std::search(b.begin(), b.end(), "indx", "indx" + 4) - b.begin());
              const std::uint64_t far = ~std::uint64_t { 0 } - 4;
              std::memcpy(b.data() + indx + 8 + 24 + 16, &far, 8);
          },
          Kept::First },
        { "wrong entry size", [](Bytes& b, const avi::OpenDmlLayout& l) { b[l.firstIndexChunk + 8] = 7; },
          Kept::Second },
    };
    for (const Case& c : cases) {
        avi::OpenDmlPlan p = plan(20);
        p.withIdx1 = false;
        p.formLimit = 15000; // two forms
        avi::OpenDmlLayout layout;
        Bytes bytes = avi::openDmlBytes(p, &layout);
        ASSERT_EQ(layout.forms, 2u);
        std::int32_t first = 0; // video frames of the first form, which lie before its indexes
        for (std::size_t f = 0; f < p.movie.frames.size(); ++f)
            first += p.movie.frames[f].stream == 0 && layout.chunkPositions[f] < layout.firstIndexChunk;
        c.edit(bytes, layout);
        ASSERT_EQ(read(bytes), kReadMovieOk) << c.name;
        const std::int32_t expected = c.videoEntries == Kept::Both ? 20 : c.videoEntries == Kept::First ? first : 20 - first;
        EXPECT_EQ(counts(0).chunkCount, expected) << c.name;
        EXPECT_EQ(counts(1).chunkCount, 20) << c.name;
    }
}

// Every allocation of an OpenDML read may fail: the read is then out of
// memory, holds no index, and gives back all it took (the fixture checks).
TEST_F(OpenDmlTest, FailedAllocationsAreOutOfMemory)
{
    avi::OpenDmlPlan p = plan(20);
    p.withIdx1 = false;
    p.formLimit = 8000;
    const Bytes bytes = avi::openDmlBytes(p);
    bool succeeded = false;
    for (int n = 0; n < 60 && !succeeded; ++n) {
        ReleaseMovie(&record_);
        movie_ = std::make_unique<avi::MemoryMovie>(bytes);
        host::testing::failAllocationAfter(n);
        const std::int16_t status = ReadMovie(movie_->ref(), &record_);
        host::testing::clearAllocationFailures();
        succeeded = status == kReadMovieOk;
        if (!succeeded) {
            EXPECT_EQ(status, kReadMovieOutOfMemory) << n;
            EXPECT_EQ(record_.indexHigh, nullptr) << n;
        } else {
            EXPECT_EQ(record_.indexSource, kIndexFromOpenDml) << n;
        }
    }
    EXPECT_TRUE(succeeded);
}

// An entry whose data runs past the end of the file is not counted.
TEST_F(OpenDmlTest, EntriesPastTheEndOfTheFileAreNotCounted)
{
    avi::OpenDmlPlan p = plan(20);
    p.withIdx1 = false;
    avi::OpenDmlLayout layout;
    Bytes bytes = avi::openDmlBytes(p, &layout);
    // The first entry of the video stream's standard index: its size now
    // reaches past the end of the file.
    const std::uint32_t tooLong = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(bytes.data() + layout.firstIndexChunk + 8 + 24 + 4, &tooLong, 4);
    ASSERT_EQ(read(bytes), kReadMovieOk);
    EXPECT_EQ(record_.indexSource, kIndexFromOpenDml);
    EXPECT_EQ(counts(0).chunkCount, 19);
    EXPECT_EQ(counts(1).chunkCount, 20);
}

// A capture cut inside its `movi` list has lost the standard indexes at the
// end of it: the chunks are counted instead, the cut one with what the file
// holds of it, and the movie reads as damaged.
TEST_F(OpenDmlTest, CutCaptureCountsTheChunksInTheFile)
{
    avi::OpenDmlPlan p = plan(20);
    p.withIdx1 = false;
    avi::OpenDmlLayout layout;
    Bytes bytes = avi::openDmlBytes(p, &layout);
    bytes.resize(layout.chunkPositions[30] + 20); // inside video frame 15
    ASSERT_EQ(read(bytes), kReadMovieReadError);
    EXPECT_EQ(record_.indexSource, kIndexFromChunks);
    EXPECT_EQ(counts(0).chunkCount, 16) << "frames 0 to 14 and 12 bytes of frame 15";
    EXPECT_EQ(counts(0).emptyFrames, 0);
    EXPECT_EQ(counts(1).chunkCount, 15);
}

// Clears the keyframe flag of every entry of the movie's `idx1`, as some
// writers leave it.
Bytes withIdx1FlagsCleared(Bytes bytes)
{
    std::size_t at = bytes.size();
    for (std::size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, "idx1", 4) == 0)
            at = i;
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    for (std::size_t e = at + 8; e + 16 <= at + 8 + size; e += 16)
        std::memset(bytes.data() + e + 4, 0, 4);
    return bytes;
}

// A frame is a keyframe when either index of its chunk marks it, and every
// frame of a codec that codes each frame alone is one, whatever the flags say.
TEST_F(OpenDmlTest, KeyframesOfEitherIndexAndOfIntraOnlyCodecs)
{
    struct Case {
        const char* compression;
        bool idx1Flags; // the idx1 keeps the writer's flags
        bool withOpenDml;
        std::int32_t keyFrames; // of 20 frames, a keyframe every 10 as written
    };
    const Case cases[] = {
        { "DX50", true, true, 2 },
        { "DX50", false, true, 2 }, // the OpenDML index's marks
        { "DX50", false, false, 0 }, // nothing marks a keyframe
        { "MJPG", false, true, 20 }, // intra-only: every frame
        { "MJPG", false, false, 20 },
    };
    for (const Case& c : cases) {
        avi::OpenDmlPlan p = plan(20);
        p.movie.streams[0].format = avi::bitmapInfoHeader(160, 120, 24, c.compression);
        Bytes bytes;
        if (c.withOpenDml) {
            bytes = avi::openDmlBytes(p);
        } else {
            p.movie.streams[0].header->fccHandler = avi::fourcc(c.compression);
            bytes = avi::movieBytes(p.movie);
        }
        if (!c.idx1Flags)
            bytes = withIdx1FlagsCleared(bytes);
        ASSERT_EQ(read(bytes), kReadMovieOk) << c.compression;
        EXPECT_EQ(record_.indexSource, kIndexFromIdx1) << "a tie keeps the idx1";
        EXPECT_EQ(counts(0).keyFrames, c.keyFrames) << c.compression << " idx1 flags " << c.idx1Flags;
        EXPECT_EQ(counts(0).keyFrames + counts(0).deltaFrames, 20);
    }
}

} // namespace

/*
 * Tests of ReadMovie: they build AVI files in memory as chunk trees, damage or reorder them, read
 * them and compare the MovieRecord with the plan the file was made from. The fixture's read()
 * wraps the bytes in a MemoryMovie, arms an injected allocation failure if given one, and leaves
 * the outcome in record_. A table covers the failing reads; single tests cover lengths, stray
 * chunks, index sources, truncated files and the stream limit; sample files on disk come last. A
 * record must be fresh before it is read into, so tests that read more than once replace record_
 * first.
 */
#include "plugin/movie/read_movie.h"

#include "host/testing.h"
#include "plugin/movie/index_stats.h"
#include "tests/support/avi_writer.h"
#include "tests/support/memory_movie.h"
#include "tests/support/opendml_writer.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using avi::Bytes;
using avi::Chunk;
using avi::chunk;
using avi::junk;
using avi::list;
using avi::riff;

// It is 16 below 2^32, so the end passes the 32-bit range as soon as the chunk's data starts more
// than 16 bytes into the file, as it does for every chunk inside the RIFF form.
constexpr std::uint32_t kHuge = 0xFFFFFFF0; // a length whose end lies beyond 4 GB

// Every test starts and ends with the same host blocks, movies and open files.
class ReadMovieTest : public ::testing::Test {
protected:
    // Taken before the test makes anything, so whatever is still alive at the end counts as a
    // difference.
    void SetUp() override { before_ = host::testing::liveCounts(); }
    void TearDown() override
    {
        // The record and the movie own what is counted, so both must be gone before the counts are
        // compared at the end.
        record_.reset();
        movie_.reset();
        // The failure setting and the resize policy belong to the host, not to the fixture. A test
        // that stops early at an ASSERT would otherwise hand them on to the next test.
        host::testing::clearAllocationFailures();
        host::testing::setResizePolicy(host::testing::ResizePolicy::InPlaceWhenPossible);
        EXPECT_EQ(host::testing::liveCounts(), before_) << "something read was not given back";
    }

    // Reads the bytes as a movie and keeps the record for the test to look at;
    // the record is released when the test ends.
    std::int16_t read(const Bytes& bytes, const std::function<void()>& beforeRead = {})
    {
        // The movie is made before beforeRead runs, so an injected failure counts from the first
        // allocation of ReadMovie and not from those made while setting up the bytes.
        movie_ = std::make_unique<avi::MemoryMovie>(bytes);
        if (beforeRead)
            beforeRead();
        // ReadMovie overwrites the record without releasing what it held, as the 0xA5 test below
        // shows. A second read into a filled record would lose its blocks, so a test that reads
        // again must put a new ReleasedRecord into record_ first.
        std::int16_t status = ReadMovie(movie_->ref(), record());
        host::testing::clearAllocationFailures();
        // Compared here, while movie_ is still alive, because resetting movie_ in TearDown could
        // hide a file that the read left open.
        EXPECT_EQ(host::testing::liveCounts().openMovieFiles, before_.openMovieFiles) << "the file stays open";
        return status;
    }

    // The pointer goes into the object record_ owns, so it is dangling once record_ is reset or
    // replaced; take it again after that.
    MovieRecord* record() { return &record_->value; }

    // Starts as zero and releases its blocks when destroyed, after a failed read as well as a good
    // one. Being held by a unique_ptr, it can be swapped in the middle of a test and freed in
    // TearDown before the counts are compared.
    struct ReleasedRecord {
        MovieRecord value {};
        ~ReleasedRecord() { ReleaseMovie(&value); }
    };
    host::testing::LiveCounts before_;
    std::unique_ptr<avi::MemoryMovie> movie_;
    std::unique_ptr<ReleasedRecord> record_ = std::make_unique<ReleasedRecord>();
};

// The movie the failure table starts from: a video and an audio stream, four
// frames each, with an index.
avi::MoviePlan basePlan()
{
    // The tests call this again to get the expected header and formats, so it has to give the same
    // plan at every call.
    return avi::normalMovie(4);
}

// Builds a new tree at each call, so an edit made in one row or test does not reach another.
Chunk baseTree()
{
    return avi::buildMovie(basePlan());
}

// The edit works on the tree before the bytes are made, so it can rename, drop or insert whole
// chunks, or give one a false length through withSize.
Bytes edited(const std::function<void(Chunk&)>& edit)
{
    Chunk tree = baseTree();
    edit(tree);
    return avi::serialize(tree);
}

// The base movie cut `into` bytes into the data of the n-th chunk `id`.
Bytes cutInto(std::string_view id, int n, std::size_t into)
{
    // offsetOf gives the place of the chunk's header, and the 8 skips its id and length. With
    // "avih", 0 and 20 the file ends after 20 bytes of header data. n counts from 0, and the chunk
    // must exist because the result is dereferenced unchecked.
    Chunk tree = baseTree();
    return avi::truncated(avi::serialize(tree), *avi::offsetOf(tree, id, n) + 8 + into);
}

// ---------------------------------------------------------------------------
// Failures: the status and what the record holds.

enum class IndexHeld { None, Whole, Partial };

// One damaged movie and the state it must leave. Slots fill from 0 upwards, header before format,
// so headerSlots can be one more than formatSlots when a read stops between the two.
// formatSizeOfNextSlot is for that case: the size is recorded before its block is allocated, and
// stays when the allocation fails.
struct FailureRow {
    const char* name;
    std::function<Bytes()> movie;
    std::int16_t status;
    std::size_t mainHeaderBytes; // leading bytes of the avih data held; the rest zero
    int headerSlots; // slots 0.. that hold a stream header block; the rest empty
    int formatSlots; // the same for format blocks
    bool riffSize;
    IndexHeld index;
    std::function<void()> beforeRead = {}; // injected failures
    std::uint32_t formatSizeOfNextSlot = 0; // size recorded for slot formatSlots
};

// A row by its name; without it GoogleTest prints the record's bytes,
// padding and all.
void PrintTo(const FailureRow& row, std::ostream* out)
{
    *out << row.name;
}

// Takes its teardown from ReadMovieTest, so every row also proves that a failed read leaves
// nothing ReleaseMovie cannot free.
class ReadMovieFailures : public ReadMovieTest, public ::testing::WithParamInterface<FailureRow> {};

// Checks the whole record against the row, including the parts that must still be zero or null, so
// a read that goes on too far fails as surely as one that stops too early.
TEST_P(ReadMovieFailures, StatusAndWhatTheRecordHolds)
{
    const FailureRow& row = GetParam();
    const Bytes bytes = row.movie();
    EXPECT_EQ(read(bytes, row.beforeRead), row.status);

    const MovieRecord& r = *record();
    // The file size is recorded whatever happens next, even for a file that is not RIFF; for the
    // empty file it is 0.
    EXPECT_EQ(r.fileSize, bytes.size());

    // The rows leave the contents of avih and strf alone, so the plan of the undamaged movie
    // serves as the expected data for all of them.
    const avi::MoviePlan plan = basePlan();
    const auto* expectedHeader = reinterpret_cast<const std::uint8_t*>(&plan.header);
    const auto* heldHeader = reinterpret_cast<const std::uint8_t*>(&r.mainHeader);
    // In the row cut after 20 bytes, bytes 0 to 19 must match the plan and bytes 20 to 55 must be
    // zero.
    for (std::size_t i = 0; i < sizeof(MainAVIHeader); ++i)
        ASSERT_EQ(heldHeader[i], i < row.mainHeaderBytes ? expectedHeader[i] : 0) << "main header byte " << i;

    // Goes over every slot, not just the two in use, so that a block put into a wrong slot is
    // noticed.
    for (int k = 0; k < kMaxStreams; ++k) {
        EXPECT_EQ(r.streamHeaders[k] != nullptr, k < row.headerSlots) << "header slot " << k;
        EXPECT_EQ(r.streamFormats[k] != nullptr, k < row.formatSlots) << "format slot " << k;
        // The plan has two streams, so formatSlots may not exceed 2 or the first branch would
        // index past them. For StreamFormatCannotBeAllocated, slot 0 expects the plan's size, slot
        // 1 expects 16 and the others 0.
        const std::uint32_t expectedSize = k < row.formatSlots ? static_cast<std::uint32_t>(plan.streams[k].format->size())
                                         : k == row.formatSlots ? row.formatSizeOfNextSlot
                                                                : 0;
        EXPECT_EQ(r.streamFormatSizes[k], expectedSize) << "format size " << k;
    }
    // The length is taken from the form's header, so cutting the file does not change it. It stays
    // 0 when the read stops before the header list has been left.
    EXPECT_EQ(r.riffSize, row.riffSize ? baseTree().trueSize() : 0u);

    switch (row.index) {
    case IndexHeld::None:
        EXPECT_EQ(r.index, nullptr);
        break;
    case IndexHeld::Whole:
        ASSERT_NE(r.index, nullptr);
        // Four video and four audio frames, at 16 bytes an entry.
        EXPECT_EQ(HostGetHandleSize(r.index), 8u * 16);
        break;
    case IndexHeld::Partial:
        ASSERT_NE(r.index, nullptr);
        EXPECT_EQ(HostGetHandleSize(r.index), 48u) << "the block holds the 3 whole entries of the 50 bytes read";
        break;
    }
}

// Long enough to hold chunk headers, so the read fails on the id and not for want of bytes; the
// Empty row covers that.
Bytes notRiff()
{
    return Bytes(200, 'x');
}

// The rows roughly follow the order of the read: form, header list, main header, streams, movie
// list, index. Allocations run header 0, format 0, header 1, format 1, index, so failing after 0
// hits the first header and failing after 3 hits the second format. The limit of 100 lets the
// 56-byte headers and the small formats through and stops the 128-byte index. Names such as "hdrL"
// show that ids are compared with their case. A short strh ends as bad structure, unlike a short
// avih, strf or idx1.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadMovieFailures,
    ::testing::Values(
        FailureRow { "Intact", [] { return avi::serialize(baseTree()); }, kReadMovieOk, 56, 2, 2, true,
                     IndexHeld::Whole },
        FailureRow { "NotRiff", notRiff, kReadMovieBadStructure, 0, 0, 0, false, IndexHeld::None },
        FailureRow { "Empty", [] { return Bytes {}; }, kReadMovieBadStructure, 0, 0, 0, false, IndexHeld::None },
        FailureRow { "OtherFormOnly",
                     [] { return edited([](Chunk& tree) { tree.type = "WAVE"; }); }, kReadMovieBadStructure, 0, 0, 0,
                     false, IndexHeld::None },
        FailureRow { "NoHeaderList",
                     [] { return edited([](Chunk& tree) { tree.find("hdrl")->type = "hdrL"; }); },
                     kReadMovieBadStructure, 0, 0, 0, false, IndexHeld::None },
        FailureRow { "NoMainHeader",
                     [] { return edited([](Chunk& tree) { tree.find("avih")->id = "AVIH"; }); },
                     kReadMovieBadStructure, 0, 0, 0, false, IndexHeld::None },
        FailureRow { "MainHeaderReadShort", [] { return cutInto("avih", 0, 20); }, kReadMovieReadError, 20, 0, 0,
                     false, IndexHeld::None },
        FailureRow { "MainHeaderCannotBeLeft",
                     [] { return edited([](Chunk& tree) { tree.find("avih")->withSize(kHuge); }); },
                     kReadMovieReadError, 56, 0, 0, false, IndexHeld::None },
        FailureRow { "FewerStreamListsThanDeclared",
                     [] { return edited([](Chunk& tree) { tree.find("hdrl")->children.pop_back(); }); },
                     kReadMovieBadStructure, 56, 1, 1, false, IndexHeld::None },
        FailureRow { "StreamHeaderReadShort", [] { return cutInto("strh", 1, 30); }, kReadMovieBadStructure, 56, 2,
                     1, false, IndexHeld::None },
        FailureRow { "StreamHeaderCannotBeAllocated", [] { return avi::serialize(baseTree()); },
                     kReadMovieOutOfMemory, 56, 0, 0, false, IndexHeld::None,
                     [] { host::testing::failAllocationAfter(0); } },
        FailureRow { "StreamFormatCannotBeAllocated", [] { return avi::serialize(baseTree()); },
                     kReadMovieOutOfMemory, 56, 2, 1, false, IndexHeld::None,
                     [] { host::testing::failAllocationAfter(3); }, 16 },
        FailureRow { "StreamFormatBeyondTheBlockLimit",
                     [] { return edited([](Chunk& tree) { tree.find("strf", 1)->withSize(kHuge); }); },
                     kReadMovieOutOfMemory, 56, 2, 1, false, IndexHeld::None, {}, kHuge },
        FailureRow { "StreamFormatReadShort", [] { return cutInto("strf", 1, 10); }, kReadMovieReadError, 56, 2, 2,
                     false, IndexHeld::None },
        FailureRow { "ChunkInStreamListCannotBeLeft",
                     [] {
                         // The chunk comes after strh and strf of stream 1, so both blocks are
                         // already held when skipping it fails.
                         return edited([](Chunk& tree) { tree.find("strl", 1)->add(chunk("strd", Bytes(4)).withSize(kHuge)); });
                     },
                     kReadMovieReadError, 56, 2, 2, false, IndexHeld::None },
        FailureRow { "StreamListCannotBeLeft",
                     [] { return edited([](Chunk& tree) { tree.find("strl", 1)->withSize(kHuge); }); },
                     kReadMovieReadError, 56, 2, 2, false, IndexHeld::None },
        FailureRow { "ChunkInHeaderListCannotBeLeft",
                     [] {
                         // The header list holds avih, then the two stream lists.
                         return edited([](Chunk& tree) {
                             auto& c = tree.find("hdrl")->children;
                             // Position 2 lies between the stream lists, so stream 0 has been read
                             // and stream 1 has not: one header and one format.
                             c.insert(c.begin() + 2, junk(4).withSize(kHuge));
                         });
                     },
                     kReadMovieReadError, 56, 1, 1, false, IndexHeld::None },
        FailureRow { "HeaderListCannotBeLeft",
                     [] { return edited([](Chunk& tree) { tree.find("hdrl")->withSize(kHuge); }); },
                     kReadMovieBadStructure, 56, 2, 2, false, IndexHeld::None },
        FailureRow { "NoMovieList",
                     [] { return edited([](Chunk& tree) { tree.find("movi")->type = "MOVI"; }); },
                     kReadMovieBadStructure, 56, 2, 2, true, IndexHeld::None },
        FailureRow { "MovieListCannotBeLeft",
                     [] { return edited([](Chunk& tree) { tree.find("movi")->withSize(kHuge); }); },
                     kReadMovieBadStructure, 56, 2, 2, true, IndexHeld::None },
        FailureRow { "IndexCannotBeAllocated", [] { return avi::serialize(baseTree()); }, kReadMovieOutOfMemory, 56,
                     2, 2, true, IndexHeld::None, [] { host::testing::failAllocationsAbove(100); } },
        // A length past the host's block limit costs no more memory than the
        // entries the file holds: the file ends inside the chunk.
        FailureRow { "IndexBeyondTheBlockLimit",
                     [] { return edited([](Chunk& tree) { tree.find("idx1")->withSize(0xFFFFFFFF); }); },
                     kReadMovieReadError, 56, 2, 2, true, IndexHeld::Whole },
        FailureRow { "IndexReadShort", [] { return cutInto("idx1", 0, 50); }, kReadMovieReadError, 56, 2, 2, true,
                     IndexHeld::Partial }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ReadMovieTest, FileThatCannotBeOpenedLeavesTheRecordZero)
{
    // The fill makes every byte nonzero, so a zero afterwards was written by ReadMovie. Until that
    // happens the pointers in the record are rubbish, and releasing it would follow them.
    std::memset(record(), 0xA5, sizeof(MovieRecord));
    MovieRef missing = HostOpenMovie("/nonexistent/movie.avi", 0, 0, kMovieFileTypeAvi);
    EXPECT_EQ(ReadMovie(missing, record()), kReadMovieCannotOpen);
    HostCloseMovie(missing);
    const auto* bytes = reinterpret_cast<const unsigned char*>(record());
    // Compares bytes and not fields, so padding and unused slots have to be zeroed too.
    for (std::size_t i = 0; i < sizeof(MovieRecord); ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(ReadMovie(0, record()), kReadMovieCannotOpen) << "no movie at all";
}

TEST_F(ReadMovieTest, PartialBlocksOfAFailedReadHoldWhatWasRead)
{
    // Short strh of stream 1: its block holds the 30 bytes that were there.
    ASSERT_EQ(read(cutInto("strh", 1, 30)), kReadMovieBadStructure);
    const AVIStreamHeader expected = *basePlan().streams[1].header;
    AVIStreamHeader held {};
    // Copies all 56 bytes although the file had 30, which relies on the block having its full size
    // even after a short read.
    std::memcpy(&held, record()->streamHeaders[1], sizeof held);
    EXPECT_EQ(std::memcmp(&held, &expected, 30), 0);
    const auto* tail = reinterpret_cast<const unsigned char*>(&held) + 30;
    // The 30 bytes read and these 26 make up the 56 of the header; the part the file did not
    // supply must be zero and not leftover memory.
    EXPECT_TRUE(std::all_of(tail, tail + 26, [](unsigned char b) { return b == 0; }));
}

TEST_F(ReadMovieTest, TruncatedIndexHoldsThePartThatWasRead)
{
    Chunk tree = baseTree();
    const Bytes whole = avi::serialize(tree);
    const Bytes cut = cutInto("idx1", 0, 50);
    ASSERT_EQ(read(cut), kReadMovieReadError);
    EXPECT_EQ(record()->fileSize, cut.size()) << "the truncated length";
    // Taken from the uncut tree; it holds for the cut file as well, since cutting drops bytes at
    // the end and moves none.
    const std::size_t indexData = *avi::offsetOf(tree, "idx1") + 8;
    EXPECT_EQ(std::memcmp(*record()->index, whole.data() + indexData, 48), 0);
    EXPECT_EQ(HostGetHandleSize(record()->index), 48u) << "the block holds the whole entries read and no more";
}

// A long idx1 is read in pieces straight into the index and closed up in
// place: entries of zero bytes anywhere (at a piece's edges too) leave the
// others in order, and a trailing part of fewer than 16 bytes is no entry.
TEST_F(ReadMovieTest, LongIndexWithZeroEntriesKeepsTheOthersInOrder)
{
    Chunk tree = baseTree();
    Chunk* idx1 = tree.find("idx1");
    // Copied, because idx1->data is replaced further down.
    const Bytes named = idx1->data;
    const std::size_t namedEntries = named.size() / 16;
    Bytes index;
    Bytes expected;
    // Gives 12388 entries: three full runs of 4096 and a short one of 100.
    for (std::size_t e = 0; e < 3 * 4096 + 100; ++e) {
        // Every seventh entry is zero, and so are those on either side of a 4096 edge. 4095, 4096
        // and 8191 leave 0, 1 and 1 when divided by 7, so the pattern alone would miss them. That
        // makes 1773 zero entries and 10615 kept.
        const bool zero = e % 7 == 3 || e == 4095 || e == 4096 || e == 8191;
        // Repeats the eight real entries in turn: for e = 13 this is entry 5, at byte 80.
        // Neighbours differ, so a kept entry in the wrong place shows up in the comparison.
        const auto from = named.begin() + static_cast<std::ptrdiff_t>(e % namedEntries * 16);
        if (zero) {
            // Goes into the file but not into expected.
            index.insert(index.end(), 16, 0);
            continue;
        }
        index.insert(index.end(), from, from + 16);
        expected.insert(expected.end(), from, from + 16);
    }
    // Half an entry, and not zero, so it could not be dropped as a zero entry if it were wrongly
    // counted.
    index.insert(index.end(), 8, 0x55);
    idx1->data = index;
    ASSERT_EQ(read(avi::serialize(tree)), kReadMovieOk);
    // The block itself must have shrunk to the entries kept, 10615 * 16 = 169840 bytes, because
    // its size is what tells readers how many there are.
    ASSERT_EQ(HostGetHandleSize(record()->index), expected.size());
    EXPECT_EQ(std::memcmp(*record()->index, expected.data(), expected.size()), 0);
}

// Indexes whose lengths claim far more than they name, in sparse files whose
// holes read as zero bytes: entries of zero bytes are not kept and no block is
// made for a claimed count, so the read needs no block of more than a few MB.
TEST_F(ReadMovieTest, AnIndexOfZeroBytesCostsNoMemory)
{
    struct Row {
        const char* name;
        // Returns the bytes to write and sets fileLength to the length the file is then stretched
        // to.
        std::function<Bytes(std::uint64_t& fileLength)> movie;
        std::uint32_t entries; // those the file names: at most this many
    };
    const Row rows[] = {
        { "an idx1 claiming 1 GiB",
          [](std::uint64_t& fileLength) {
              // Eight real entries, then zeros up to the claimed end: 1 GiB would be 67108864
              // entries of 16 bytes. The file is made long enough to hold the whole chunk, since a
              // chunk cut by the end of the file would be a read error.
              Chunk tree = baseTree();
              tree.find("idx1")->withSize(1u << 30);
              fileLength = *avi::offsetOf(tree, "idx1") + 8 + (1u << 30);
              return avi::serialize(tree);
          },
          8 },
        { "a standard index claiming 67 M entries",
          [](std::uint64_t& fileLength) {
              // Without idx1 the read has to use the standard index, whose length and entry count
              // are then overwritten in place.
              avi::OpenDmlPlan plan;
              plan.movie = avi::normalMovie(12);
              plan.formLimit = 8000;
              plan.withIdx1 = false;
              avi::OpenDmlLayout layout;
              Bytes bytes = avi::openDmlBytes(plan, &layout);
              constexpr std::uint32_t kClaimed = 67'000'000;
              // A standard index has 24 bytes of fields before its entries of 8 bytes each, which
              // gives 536000024 here and still fits 32 bits.
              const std::uint32_t size = 24 + kClaimed * 8;
              // Writes the value with its lowest byte first, as RIFF stores numbers: 0x12345678
              // becomes 78 56 34 12.
              auto put = [&](std::uint64_t at, std::uint32_t value) {
                  for (int i = 0; i < 4; ++i)
                      bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
              };
              // The length field is 4 bytes into the chunk header. The entry count is 4 bytes into
              // the data, after the 8 bytes of header.
              put(layout.firstIndexChunk + 4, size);
              put(layout.firstIndexChunk + 8 + 4, kClaimed);
              fileLength = layout.firstIndexChunk + 8 + size;
              return bytes;
          },
          // The movie's own bytes after the index read as entries too.
          20'000 },
    };
    scratch::ScratchFolder scratch("read_movie_test");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::uint64_t fileLength = 0;
        const Bytes bytes = row.movie(fileLength);
        const std::string path = scratch.file(std::string(row.name) + ".avi").string();
        {
            // The inner scope closes the stream, so the bytes are in the file before truncate
            // changes its length.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // Here truncate lengthens the file; the added part reads as zero bytes and takes up no
        // disk space where sparse files are supported.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(fileLength)), 0) << "no sparse files here";
        MovieRef movie = HostOpenMovie(path.c_str(), 0, 0, kMovieFileTypeAvi);
        // Set after the movie is opened, so it bears on the read alone. A block sized from the
        // claimed count, 67 million entries of 16 bytes, would be far over the 4 MiB and end the
        // read as out of memory.
        host::testing::failAllocationsAbove(4u << 20);
        record_ = std::make_unique<ReleasedRecord>();
        EXPECT_EQ(ReadMovie(movie, record()), kReadMovieOk);
        host::testing::clearAllocationFailures();
        HostCloseMovie(movie);
        ASSERT_NE(record()->index, nullptr);
        EXPECT_GT(HostGetHandleSize(record()->index), 0u);
        // An upper bound and not an exact size: 128 bytes for the first row, 320000 for the
        // second.
        EXPECT_LE(HostGetHandleSize(record()->index), row.entries * sizeof(IndexEntry));
        // Frees this row's blocks before the next row.
        record_.reset();
    }
}

// Every allocation of a read, failed in turn: the read ends as out of memory or
// succeeds, and whatever it left is freed by ReleaseMovie.
TEST_F(ReadMovieTest, EveryAllocationFailingInTurn)
{
    const Bytes bytes = avi::serialize(baseTree());
    // Round k lets k allocations succeed and fails the next. The loop has no bound of its own: it
    // ends when k is no longer reached and the read succeeds, or when the ASSERT stops it.
    for (int k = 0;; ++k) {
        // Releases what the round before left behind and gives this read an empty record.
        record_ = std::make_unique<ReleasedRecord>();
        const std::int16_t status = read(bytes, [k] { host::testing::failAllocationAfter(k); });
        ASSERT_TRUE(status == kReadMovieOk || status == kReadMovieOutOfMemory) << k;
        if (status == kReadMovieOk) {
            // Allocations 0 to 4 are all the read makes, so 5 is the first k that fails none of
            // them. A change to how ReadMovie allocates changes this number, and the
            // failAllocationAfter values in the table with it.
            EXPECT_EQ(k, 5) << "two streams of two blocks each, and the index's block";
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// What is read and how much of it.

TEST_F(ReadMovieTest, NormalMovieIsReadWhole)
{
    const avi::MoviePlan plan = basePlan();
    Chunk tree = avi::buildMovie(plan);
    const Bytes bytes = avi::serialize(tree);
    ASSERT_EQ(read(bytes), kReadMovieOk);
    const MovieRecord& r = *record();
    EXPECT_EQ(r.fileSize, bytes.size());
    // The RIFF length leaves out its own 8 bytes of id and length.
    EXPECT_EQ(r.riffSize, bytes.size() - 8);
    EXPECT_EQ(std::memcmp(&r.mainHeader, &plan.header, 56), 0);
    for (int k = 0; k < 2; ++k) {
        ASSERT_NE(r.streamHeaders[k], nullptr);
        EXPECT_EQ(std::memcmp(r.streamHeaders[k], &*plan.streams[k].header, 56), 0);
        // An ASSERT, because the next line compares as many bytes as this size says.
        ASSERT_EQ(r.streamFormatSizes[k], plan.streams[k].format->size());
        EXPECT_EQ(std::memcmp(r.streamFormats[k], plan.streams[k].format->data(), r.streamFormatSizes[k]), 0);
    }
    EXPECT_EQ(r.streamHeaders[0]->fccType, streamtypeVIDEO);
    EXPECT_EQ(r.streamHeaders[1]->fccType, streamtypeAUDIO);
    const Bytes idx = tree.find("idx1")->data;
    ASSERT_EQ(HostGetHandleSize(r.index), idx.size());
    EXPECT_EQ(std::memcmp(*r.index, idx.data(), idx.size()), 0);
}

TEST_F(ReadMovieTest, WorksWhenEveryResizeMovesTheBlock)
{
    // With this policy a pointer into the block kept across a resize would be stale, so the read
    // must fetch it again. TearDown puts the usual policy back.
    host::testing::setResizePolicy(host::testing::ResizePolicy::AlwaysMove);
    const Bytes bytes = avi::movieBytes(avi::normalMovie(30));
    ASSERT_EQ(read(bytes), kReadMovieOk);
    std::int32_t count = 0;
    std::int32_t bytesTotal = 0;
    // Counts the entries of stream 0 alone: 30 of the 60 in the index. Null is passed for results
    // that are not wanted.
    ScanIndex(record()->index, 0, 0, &count, nullptr, nullptr, nullptr, &bytesTotal);
    EXPECT_EQ(count, 30);
}

// Header chunks shorter or longer than the record: the first 56 bytes at most,
// the rest zero.
class HeaderLengths : public ReadMovieTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(HeaderLengths, MainAndStreamHeadersTakeAtMost56Bytes)
{
    const std::size_t length = GetParam();
    Bytes pattern(length);
    // Within the first 56 bytes the values run from 1 to 56, all different and none zero, so a
    // missing or shifted byte cannot pass for the zero fill.
    for (std::size_t i = 0; i < length; ++i)
        pattern[i] = static_cast<std::uint8_t>(i + 1);
    // dwStreams (bytes 24..27) must stay 1 for the stream walk to read one list.
    Bytes main = pattern;
    // Shorter headers do not reach the field, so it reads as 0 and no stream is declared. A length
    // of 25 to 27 would not suit this test: byte 24 would keep the pattern's 25 and declare 25
    // streams.
    if (length >= 28) {
        main[24] = 1;
        main[25] = main[26] = main[27] = 0;
    }
    Chunk tree = riff("AVI ", { list("hdrl", { chunk("avih", main), list("strl", { chunk("strh", pattern) }) }),
                                list("movi") });
    // The movie list is empty and there is no index, and the read still succeeds.
    const std::int16_t status = read(avi::serialize(tree));
    const auto* heldMain = reinterpret_cast<const std::uint8_t*>(&record()->mainHeader);
    for (std::size_t i = 0; i < 56; ++i)
        ASSERT_EQ(heldMain[i], i < length ? main[i] : 0) << i;
    if (length < 28) {
        EXPECT_EQ(status, kReadMovieOk) << "no streams declared";
        EXPECT_EQ(record()->streamHeaders[0], nullptr);
        return;
    }
    ASSERT_EQ(status, kReadMovieOk);
    const auto* heldStream = reinterpret_cast<const std::uint8_t*>(record()->streamHeaders[0]);
    for (std::size_t i = 0; i < 56; ++i)
        ASSERT_EQ(heldStream[i], i < length ? pattern[i] : 0) << i;
}

// Takes in both sides of 56. The odd lengths 55, 57 and 1001 are followed by a pad byte, which
// must be skipped or the next chunk would not be found.
INSTANTIATE_TEST_SUITE_P(Lengths, HeaderLengths, ::testing::Values(0, 20, 40, 48, 55, 56, 57, 64, 1001));

TEST_F(ReadMovieTest, FormatsOfAnyLengthAreStoredWhole)
{
    avi::MoviePlan plan = avi::normalMovie(2);
    plan.streams[0].format = Bytes(41, 0x5A); // odd, with a pad byte in the file
    // The strf chunk is there with no data, which differs from a stream without strf: that one
    // leaves its format slot null, as a later test checks.
    plan.streams[1].format = Bytes {};
    ASSERT_EQ(read(avi::movieBytes(plan)), kReadMovieOk);
    EXPECT_EQ(record()->streamFormatSizes[0], 41u);
    EXPECT_EQ(std::memcmp(record()->streamFormats[0], plan.streams[0].format->data(), 41), 0);
    EXPECT_EQ(record()->streamFormatSizes[1], 0u);
    EXPECT_NE(record()->streamFormats[1], nullptr) << "an empty format is an empty block";
}

TEST_F(ReadMovieTest, NoStreamsDeclared)
{
    avi::MoviePlan plan = avi::normalMovie(3);
    // The stream lists are still in the file and are passed over; the movie list and the index
    // after them must still be found.
    plan.header.dwStreams = 0;
    ASSERT_EQ(read(avi::movieBytes(plan)), kReadMovieOk);
    EXPECT_EQ(record()->streamHeaders[0], nullptr);
    EXPECT_NE(record()->riffSize, 0u);
    EXPECT_NE(record()->index, nullptr);
}

TEST_F(ReadMovieTest, StreamListsBeyondTheDeclaredCountAreNotRead)
{
    avi::MoviePlan plan = avi::normalMovie(3);
    plan.header.dwStreams = 1;
    ASSERT_EQ(read(avi::movieBytes(plan)), kReadMovieOk);
    EXPECT_NE(record()->streamHeaders[0], nullptr);
    EXPECT_EQ(record()->streamHeaders[1], nullptr);
    EXPECT_NE(record()->index, nullptr);
}

TEST_F(ReadMovieTest, OtherChunksInAndAroundStreamListsAreSkipped)
{
    avi::MoviePlan plan = avi::normalMovie(3);
    // The lengths 7 and 5 are odd, so skipping these chunks means skipping their pad bytes too.
    plan.streams[0].extra = { chunk("strd", Bytes(7)), chunk("strn", Bytes { 'v', 0 }), junk(5) };
    plan.streams[1].format.reset();
    Chunk tree = avi::buildMovie(plan);
    auto& header = tree.find("hdrl")->children;
    // Inserted from the back, so the second position still counts in the original list. The result
    // is avih, odml, stream 0, junk, stream 1.
    header.insert(header.begin() + 2, junk(9));
    header.insert(header.begin() + 1, list("odml", { chunk("dmlh", Bytes(4)) }));
    auto& form = tree.children;
    // From the back again: junk ends up before the header list, between it and the movie list, and
    // between the movie list and idx1.
    form.insert(form.begin() + 2, junk(3));
    form.insert(form.begin() + 1, junk(100));
    form.insert(form.begin(), junk(1));

    ASSERT_EQ(read(avi::serialize(tree)), kReadMovieOk);
    EXPECT_EQ(std::memcmp(record()->streamHeaders[1], &*plan.streams[1].header, 56), 0);
    EXPECT_EQ(record()->streamFormats[1], nullptr) << "a stream list without strf";
    EXPECT_EQ(record()->streamFormatSizes[1], 0u);
    EXPECT_EQ(HostGetHandleSize(record()->index), 6u * 16);
}

TEST_F(ReadMovieTest, StrayHeaderInTheHeaderListGoesToTheNextStream)
{
    avi::MoviePlan plan = avi::normalMovie(2);
    Chunk tree = avi::buildMovie(plan);
    AVIStreamHeader stray = avi::videoStreamHeader(99, 1, 1234, "stry");
    auto& header = tree.find("hdrl")->children;
    // Before stream 0, whose own strh replaces it; and before stream 1, which has
    // none, so that it stays.
    header.insert(header.begin() + 1, chunk("strh", avi::bytesOf(stray)));
    header.insert(header.begin() + 3, chunk("strh", avi::bytesOf(stray)));
    // A stray format for stream 1, which that stream's own strf must replace and free.
    header.insert(header.begin() + 4, chunk("strf", Bytes(3, 1)));
    // Removes strh, the first chunk of the list, so nothing replaces the stray header of stream 1.
    tree.find("strl", 1)->children.erase(tree.find("strl", 1)->children.begin());

    ASSERT_EQ(read(avi::serialize(tree)), kReadMovieOk);
    EXPECT_EQ(std::memcmp(record()->streamHeaders[0], &*plan.streams[0].header, 56), 0);
    EXPECT_EQ(std::memcmp(record()->streamHeaders[1], &stray, 56), 0);
    EXPECT_EQ(record()->streamFormatSizes[1], plan.streams[1].format->size()) << "the stream's own strf replaces it";
    // The fixture checks that the replaced blocks were freed.
}

TEST_F(ReadMovieTest, StreamListsBeforeTheMainHeaderAreNotRead)
{
    Chunk tree = baseTree();
    auto& header = tree.find("hdrl")->children;
    std::rotate(header.begin(), header.begin() + 1, header.end()); // avih last
    EXPECT_EQ(read(avi::serialize(tree)), kReadMovieBadStructure);
    EXPECT_EQ(record()->streamHeaders[0], nullptr);
    // avih is found although it comes last. The search for the two streams it declares starts
    // after it and finds none, hence the bad structure.
    EXPECT_EQ(record()->mainHeader.dwStreams, 2u);
}

// An idx1 before the movie list is not found: the index then comes from the
// chunk headers.
TEST_F(ReadMovieTest, IndexOnlyAfterTheMovieList)
{
    Chunk tree = baseTree();
    // The children of the form are the header list, the movie list and idx1, in that order.
    std::swap(tree.children[1], tree.children[2]); // idx1 before movi
    EXPECT_EQ(read(avi::serialize(tree)), kReadMovieOk);
    EXPECT_EQ(record()->indexSource, kIndexFromChunks);
    EXPECT_NE(record()->riffSize, 0u);
}

TEST_F(ReadMovieTest, NoIndexIsNoFailure)
{
    avi::MoviePlan plan = avi::normalMovie(2);
    plan.withIndex = false;
    EXPECT_EQ(read(avi::movieBytes(plan)), kReadMovieOk);
    EXPECT_EQ(record()->indexSource, kIndexFromChunks);
    ASSERT_NE(record()->index, nullptr);
    EXPECT_EQ(HostGetHandleSize(record()->index), 4 * sizeof(IndexEntry)) << "two video and two audio chunks";
}

// A file cut inside its media data has lost its index with the rest: a read
// error, where a complete file without an index is a good movie.
TEST_F(ReadMovieTest, FileCutInsideTheMediaDataIsAReadError)
{
    Chunk tree = baseTree();
    const Bytes whole = avi::serialize(tree);
    // Skips the list's 8 bytes of header and its 4-byte type, which brings it to the header of the
    // first chunk.
    const std::size_t movieData = *avi::offsetOf(tree, "movi") + 12;
    // Of the 10 bytes, 8 are the first chunk's header and 2 are its data.
    EXPECT_EQ(read(avi::truncated(whole, movieData + 10)), kReadMovieReadError);
    ASSERT_NE(record()->index, nullptr);
    EXPECT_EQ(HostGetHandleSize(record()->index), sizeof(IndexEntry)) << "the first frame, cut after 2 bytes";
    EXPECT_NE(record()->riffSize, 0u);
    EXPECT_EQ(record()->claimedLength, whole.size()) << "the form's end";

    // The record still holds the first read's index, so it is replaced before the next read.
    record_ = std::make_unique<ReleasedRecord>();
    avi::MoviePlan plan = avi::normalMovie(2);
    plan.withIndex = false;
    EXPECT_EQ(read(avi::movieBytes(plan)), kReadMovieOk) << "the whole movie list is there";
}

// An idx1 that names chunks past the end of the file: the file was cut short.
// An entry of which the file holds none of the data is no frame; one cut by
// the end keeps the bytes the file holds.
TEST_F(ReadMovieTest, Idx1EntriesPastTheEndOfTheFile)
{
    avi::MoviePlan plan = avi::normalMovie(4);
    Chunk tree = avi::buildMovie(plan);
    // Points into the tree's own data, so the changes below reach the file; it stays valid as long
    // as that vector is not resized.
    auto* entries = reinterpret_cast<IndexEntry*>(tree.find("idx1")->data.data());
    const Bytes whole = avi::serialize(tree);
    // idx1 offsets are counted here from the list's type id, which is 8 bytes into the list.
    const std::uint64_t moviType = *avi::offsetOf(tree, "movi") + 8;
    // Puts the chunk's header 108 bytes before the end and its data 100 bytes before it, so 100 of
    // the 400 bytes claimed below exist.
    entries[6].dwChunkOffset = static_cast<DWORD>(whole.size() - moviType - 8 - 100); // its last 100 bytes are there
    entries[6].dwChunkLength = 400;
    entries[7].dwChunkOffset = static_cast<DWORD>(whole.size() + 5000 - moviType); // wholly past the end
    ASSERT_EQ(read(avi::serialize(tree)), kReadMovieReadError);
    // Entry 7 is dropped and entry 6 is kept, so seven of the eight remain.
    ASSERT_EQ(HostGetHandleSize(record()->index), 7 * sizeof(IndexEntry));
    IndexEntry last;
    std::memcpy(&last, *record()->index + 6 * sizeof last, sizeof last);
    EXPECT_EQ(last.dwChunkLength, 100u);
    // The furthest end that an entry names: the start of entry 7's chunk, its 8 bytes of header
    // and its length. Entry 6 ends just 300 bytes past the file, so it does not decide this, and
    // the dropped entry still counts.
    EXPECT_EQ(record()->claimedLength, whole.size() + 5000 + 8 + entries[7].dwChunkLength);
}

TEST_F(ReadMovieTest, RiffSizeIsTheLengthFieldWhateverTheFile)
{
    Chunk tree = baseTree();
    // Taken before withSize, which sets the claimed length.
    const std::uint32_t trueSize = tree.trueSize();
    tree.withSize(trueSize + 5000); // claims more than the file holds
    // The added form is far smaller than the 5000 bytes claimed in excess, so the file still ends
    // before the first form does.
    Bytes bytes = avi::serialize({ tree, riff("AVIX", { junk(10) }) }); // and more forms follow
    ASSERT_EQ(read(bytes), kReadMovieReadError) << "a file that holds less than its form claims was cut short";
    EXPECT_EQ(record()->riffSize, trueSize + 5000);
    EXPECT_EQ(record()->claimedLength, trueSize + 5000 + 8);
    EXPECT_EQ(record()->fileSize, bytes.size());

    // A form that claims less than it holds ends the search early: its idx1
    // lies outside it and is not found, and the chunks are counted instead.
    record_ = std::make_unique<ReleasedRecord>();
    // Takes off the index data and its 8 bytes of header, 136 in all, so the form ends just where
    // idx1 begins.
    tree.withSize(trueSize - static_cast<std::uint32_t>(tree.find("idx1")->data.size()) - 8);
    ASSERT_EQ(read(avi::serialize(tree)), kReadMovieOk);
    EXPECT_EQ(record()->indexSource, kIndexFromChunks);
}

TEST_F(ReadMovieTest, OnlyTheFirstAviFormIsRead)
{
    avi::MoviePlan first = avi::normalMovie(2);
    avi::MoviePlan second = avi::normalMovie(5);
    Bytes bytes = avi::serialize({ riff("WAVE", { chunk("fmt ", Bytes(16)) }), avi::buildMovie(first),
                                   avi::buildMovie(second) });
    ASSERT_EQ(read(bytes), kReadMovieOk);
    // Two frames in two streams. The second AVI form would have given 10 entries, and the WAVE
    // form in front is passed over.
    EXPECT_EQ(HostGetHandleSize(record()->index), 4u * 16);
}

// More streams than the record has slots: 100 fit, the 101st is refused.
avi::MoviePlan manyStreams(int count, std::uint32_t declared)
{
    // Stream k has k as its length and a format of k + 1 bytes, each of value k, so a block in the
    // wrong slot is told from the right one. count may differ from declared, the number in the
    // main header.
    avi::MoviePlan plan;
    plan.header = avi::mainHeader(declared);
    for (int k = 0; k < count; ++k) {
        avi::StreamPlan s = avi::videoStream(static_cast<std::uint32_t>(k));
        s.format = Bytes(static_cast<std::size_t>(k + 1), static_cast<std::uint8_t>(k));
        plan.streams.push_back(s);
    }
    return plan;
}

// Needs all kMaxStreams slots filled, so it suits movies with at least that many streams in the
// file and declared.
void expectSlotsHoldTheirOwnStreams(const MovieRecord& r)
{
    for (int k = 0; k < kMaxStreams; ++k) {
        ASSERT_NE(r.streamHeaders[k], nullptr) << k;
        EXPECT_EQ(r.streamHeaders[k]->dwLength, static_cast<DWORD>(k));
        ASSERT_EQ(r.streamFormatSizes[k], static_cast<std::uint32_t>(k + 1));
        // Byte k is the last of the k + 1, so this also shows that the format was read to its end.
        EXPECT_EQ(static_cast<unsigned char>(r.streamFormats[k][k]), k);
    }
}

TEST_F(ReadMovieTest, HundredStreamsFit)
{
    // The file has 101 stream lists but declares 100, so the read stops counting at the last slot
    // and succeeds.
    ASSERT_EQ(read(avi::movieBytes(manyStreams(101, 100))), kReadMovieOk);
    expectSlotsHoldTheirOwnStreams(*record());
}

TEST_F(ReadMovieTest, MoreThanHundredStreamsStopAfterTheLastSlot)
{
    // Here more streams are declared than there are slots. The read keeps the first 100 and ends
    // before it gets to the index.
    ASSERT_EQ(read(avi::movieBytes(manyStreams(102, 102))), kReadMovieBadStructure);
    expectSlotsHoldTheirOwnStreams(*record());
    EXPECT_EQ(record()->index, nullptr);
}

// ---------------------------------------------------------------------------
// Movies made by a real tool.

struct SampleCase {
    // The expected contents of one sample file. Every video chunk is a keyframe, a delta frame or
    // empty, so the last three counts add up to videoChunks: 7 + 68 + 1 = 76 for mpeg4_mp3.avi.
    // For an audio file the four are not checked.
    const char* file;
    int streams;
    FOURCC firstType;
    // Video entries in the index: all, keyframes, delta frames, empty.
    std::int32_t videoChunks;
    std::int32_t keyFrames;
    std::int32_t deltaFrames;
    std::int32_t emptyFrames;
};

class SampleMovies : public ReadMovieTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(SampleMovies, AreReadWhole)
{
    const SampleCase& c = GetParam();
    const std::string path = std::string(MA_TEST_DATA_DIR) + "/" + c.file;
    MovieRef movie = HostOpenMovie(path.c_str(), 0, 0, kMovieFileTypeAvi);
    ASSERT_EQ(ReadMovie(movie, record()), kReadMovieOk);
    // The movie is closed before the record is looked at, so what the record holds must not depend
    // on the open file.
    HostCloseMovie(movie);
    const MovieRecord& r = *record();
    EXPECT_EQ(r.mainHeader.dwStreams, static_cast<DWORD>(c.streams));
    // Holds for files made of a single RIFF form that reaches to the end of the file; a sample
    // with further forms would not pass.
    EXPECT_EQ(r.riffSize + 8, r.fileSize);
    for (int k = 0; k < c.streams; ++k) {
        ASSERT_NE(r.streamHeaders[k], nullptr);
        ASSERT_NE(r.streamFormats[k], nullptr);
    }
    // The slot after the last stream stays empty; this needs a sample with fewer streams than
    // kMaxStreams.
    EXPECT_EQ(r.streamHeaders[c.streams], nullptr);
    EXPECT_EQ(r.streamHeaders[0]->fccType, c.firstType);
    ASSERT_NE(r.index, nullptr);
    if (c.firstType == streamtypeVIDEO) {
        std::int32_t count = 0;
        std::int32_t total = 0;
        std::int32_t empty = 0;
        std::int32_t key = 0;
        std::int32_t delta = 0;
        ScanIndex(r.index, 0, 1, &count, &empty, &key, &delta, &total);
        EXPECT_EQ(count, c.videoChunks);
        EXPECT_EQ(key, c.keyFrames);
        EXPECT_EQ(delta, c.deltaFrames);
        EXPECT_EQ(empty, c.emptyFrames);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SampleMovies,
                         ::testing::Values(SampleCase { "sample.avi", 2, streamtypeVIDEO, 30, 3, 27, 0 },
                                           SampleCase { "rgb24.avi", 1, streamtypeVIDEO, 5, 5, 0, 0 },
                                           // The tool wrote one empty entry for
                                           // the frame it dropped.
                                           SampleCase { "mpeg4_mp3.avi", 2, streamtypeVIDEO, 76, 7, 68, 1 },
                                           SampleCase { "audio_only.avi", 1, streamtypeAUDIO, 0, 0, 0, 0 }),
                         [](const auto& testInfo) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so the name is cut at the dot: "rgb24.avi" becomes "rgb24".
                             std::string name = testInfo.param.file;
                             return name.substr(0, name.find('.'));
                         });

} // namespace

/*
 * Tests how index entries are counted per stream and how a chunk's data is read. Chunk ids are
 * first decoded to stream numbers on their own, because the later comparison with a plain loop
 * relies on that decoding. ScanIndex is then run on hand-made, cut, large and random indexes held
 * in host handles, and CountIndexStreams is compared with CountIndexStream. The last fixture reads
 * chunk data from a movie in memory and checks that host resources are back at their starting
 * counts after each test.
 */
#include "plugin/movie/index_stats.h"

#include "host/testing.h"
#include "tests/support/avi_writer.h"
#include "tests/support/memory_movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

namespace {

using avi::Bytes;
using avi::indexEntry;

struct StreamNumberCase {
    const char* id;
    std::int16_t stream;
};

// A case by its chunk id; without it GoogleTest prints the record's bytes,
// padding and all.
void PrintTo(const StreamNumberCase& c, std::ostream* out)
{
    *out << c.id;
}

class ChunkStreamNumbers : public ::testing::TestWithParam<StreamNumberCase> {};

// The expected values follow from subtracting 48 from characters up to '9' and 55 from the letters
// used here, then taking first * 16 + second. So "0Adc" gives 10, but lower-case "0adc" gives 97 -
// 55 = 42, the same as "2Awb". "rec " gives 59 * 16 + 46 = 990, and a leading space gives -16 * 16
// = -256. Bytes of 0xFF count as 255, not -1, hence 200 * 16 + 200 = 3400.
TEST_P(ChunkStreamNumbers, FirstTwoCharactersAsUncheckedHexDigits)
{
    const char* id = GetParam().id;
    EXPECT_EQ(ChunkStreamNumber(mmioFOURCC(id[0], id[1], id[2], id[3])), GetParam().stream) << id;
}

INSTANTIATE_TEST_SUITE_P(Ids, ChunkStreamNumbers,
                         ::testing::Values(StreamNumberCase { "00dc", 0 }, StreamNumberCase { "00pc", 0 },
                                           StreamNumberCase { "01wb", 1 }, StreamNumberCase { "0Adc", 10 },
                                           StreamNumberCase { "0adc", 42 }, StreamNumberCase { "2Awb", 42 },
                                           StreamNumberCase { "63dc", 99 }, StreamNumberCase { "FFdc", 255 },
                                           StreamNumberCase { "rec ", 990 }, StreamNumberCase { " 0dc", -256 },
                                           StreamNumberCase { "\xFF\xFFxx", 3400 },
                                           StreamNumberCase { "\x01\x02xx", -47 * 16 - 46 }));

// The -1 defaults are values no scan here should report, so a field that still holds -1 was not
// written, while a 0 was.
struct Counts {
    std::int32_t chunkCount = -1;
    std::int32_t emptyFrames = -1;
    std::int32_t keyFrames = -1;
    std::int32_t deltaFrames = -1;
    std::int32_t byteTotal = -1;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << "{count " << c.chunkCount << ", empty " << c.emptyFrames << ", key " << c.keyFrames << ", delta "
               << c.deltaFrames << ", bytes " << c.byteTotal << "}";
}

// Runs ScanIndex in one of its two forms. With sort zero the three frame counters are passed as
// null, so they stay -1 in the result and the expected values must say so.
Counts scan(Handle index, std::int16_t stream, std::int16_t sort)
{
    Counts c;
    if (sort)
        ScanIndex(index, stream, sort, &c.chunkCount, &c.emptyFrames, &c.keyFrames, &c.deltaFrames, &c.byteTotal);
    else
        ScanIndex(index, stream, 0, &c.chunkCount, nullptr, nullptr, nullptr, &c.byteTotal);
    return c;
}

// An index in a host handle, freed with the object.
class IndexBlock {
public:
    explicit IndexBlock(const Bytes& bytes)
        : handle_(HostNewHandle(static_cast<std::uint32_t>(bytes.size())))
    {
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty())
            std::memcpy(*handle_, bytes.data(), bytes.size());
    }
    explicit IndexBlock(const std::vector<IndexEntry>& entries)
        : IndexBlock(avi::indexBytes(entries))
    {
    }
    ~IndexBlock() { HostDisposeHandle(handle_); }
    // A copy would dispose of the same handle a second time.
    IndexBlock(const IndexBlock&) = delete;
    IndexBlock& operator=(const IndexBlock&) = delete;
    Handle get() const { return handle_; }

private:
    Handle handle_;
};

// An index as a real movie has it, and some entries that a careless or hostile
// writer might leave.
const std::vector<IndexEntry> kMixedIndex = {
    indexEntry("00dc", AVIIF_KEYFRAME, 4, 1000),
    indexEntry("01wb", AVIIF_KEYFRAME, 1012, 735),
    indexEntry("00dc", 0, 1756, 300),
    indexEntry("00pc", 0, 2064, 12), // palette change: counted like a frame
    indexEntry("00db", 0, 2084, 0), // dropped frame
    indexEntry("00dc", AVIIF_KEYFRAME, 2092, 0), // empty although marked key
    indexEntry("rec ", AVIIF_KEYFRAME | 1, 2100, 5000), // list entry
    indexEntry("0Adc", 0, 7108, 7),
    indexEntry("0adc", AVIIF_KEYFRAME, 7124, 9),
    indexEntry("01wb", 0xFFFFFFFF & ~AVIIF_KEYFRAME, 7140, 735),
};

// An unsorted case expects -1 for the empty, key and delta counts, since scan() does not ask for
// them.
struct ScanCase {
    const char* name;
    std::int16_t stream;
    std::int16_t sort;
    Counts expected;
};

class ScanIndexTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanIndexTest, CountsOneStream)
{
    IndexBlock index(kMixedIndex);
    EXPECT_EQ(scan(index.get(), GetParam().stream, GetParam().sort), GetParam().expected);
}

// For stream 0 the five entries are 1000, 300, 12, 0 and 0 bytes long, 1312 in all. The two empty
// ones count only as empty, even the one marked as a keyframe, which leaves one key and two delta
// frames. The second audio entry has every flag except the keyframe one and so counts as delta.
// The names become part of the test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Mixed, ScanIndexTest,
                         ::testing::Values(ScanCase { "Video", 0, 1, { 5, 2, 1, 2, 1312 } },
                                           ScanCase { "VideoUnsorted", 0, 0, { 5, -1, -1, -1, 1312 } },
                                           ScanCase { "Audio", 1, 0, { 2, -1, -1, -1, 1470 } },
                                           ScanCase { "AudioSorted", 1, 1, { 2, 0, 1, 1, 1470 } },
                                           ScanCase { "UpperCaseHex", 10, 1, { 1, 0, 0, 1, 7 } },
                                           ScanCase { "LowerCaseLetter", 42, 1, { 1, 0, 1, 0, 9 } },
                                           ScanCase { "NoSuchStream", 2, 1, { 0, 0, 0, 0, 0 } }),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ScanIndex, AbsentOrTooSmallIndexGivesZeros)
{
    EXPECT_EQ(scan(nullptr, 0, 1), (Counts { 0, 0, 0, 0, 0 }));
    IndexBlock empty(Bytes {});
    EXPECT_EQ(scan(empty.get(), 0, 1), (Counts { 0, 0, 0, 0, 0 }));
    // One byte short of a 16-byte entry. Its leading "00" would count for stream 0 if the scan
    // took it for a whole one.
    IndexBlock partial(Bytes(15, '0'));
    EXPECT_EQ(scan(partial.get(), 0, 0), (Counts { 0, -1, -1, -1, 0 }));
}

TEST(ScanIndex, TrailingPartialEntryIsIgnored)
{
    Bytes bytes = avi::indexBytes(std::vector<IndexEntry> { indexEntry("00dc", AVIIF_KEYFRAME, 4, 10) });
    // The start of a second entry of stream 0, cut off before its length.
    const Bytes partial = { '0', '0', 'd', 'c', 0x10, 0, 0, 0, 4, 0, 0, 0, 20 };
    // Thirteen more bytes make 29 in all: one whole entry and one that ends after the first byte
    // of its length. Counting the second would change the chunk and keyframe counts as well as the
    // total.
    bytes.insert(bytes.end(), partial.begin(), partial.end());
    IndexBlock index(bytes);
    EXPECT_EQ(scan(index.get(), 0, 1), (Counts { 1, 0, 1, 0, 10 }));
}

TEST(ScanIndex, ByteTotalWrapsAt32Bits)
{
    // The first two lengths add up to 0x100000005, which wraps to 5; adding 0x7FFFFFFF then gives
    // 0x80000004, a negative number once stored as signed.
    IndexBlock index(std::vector<IndexEntry> { indexEntry("00dc", 0, 0, 0x80000000), indexEntry("00dc", 0, 0, 0x80000005),
                                               indexEntry("00dc", 0, 0, 0x7FFFFFFF) });
    EXPECT_EQ(scan(index.get(), 0, 1), (Counts { 3, 0, 0, 3, static_cast<std::int32_t>(0x80000004u) }));
}

TEST(ScanIndex, LargeIndexBeyond64K)
{
    std::vector<IndexEntry> entries;
    // 20000 entries of 16 bytes make 320000 bytes. Even positions are video, and every tenth of
    // those is a keyframe: 1000 of 10000.
    for (int i = 0; i < 20000; ++i)
        entries.push_back(indexEntry(i % 2 ? "01wb" : "00dc", i % 20 == 0 ? AVIIF_KEYFRAME : 0, 0, 2));
    IndexBlock index(entries);
    EXPECT_EQ(scan(index.get(), 0, 1), (Counts { 10000, 0, 1000, 9000, 20000 }));
    EXPECT_EQ(scan(index.get(), 1, 0), (Counts { 10000, -1, -1, -1, 20000 }));
}

// Entries are counted several at a time; compared here with the rule applied
// entry by entry, on random ids, flags and lengths, at every count of trailing
// entries.
TEST(ScanIndex, AgreesWithTheRuleAppliedToEachEntry)
{
    // The fixed seed lets a failing run be repeated.
    std::mt19937 engine(11);
    auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
    const char* ids[] = { "00dc", "01wb", "0adc", "2Adc", "00pc", "rec ", "ix00" };
    // The small sizes leave different remainders after whole groups of entries; 1001 adds a long
    // run with one left over.
    for (std::size_t n : { 1, 2, 3, 4, 5, 7, 8, 9, 1001 }) {
        std::vector<IndexEntry> entries;
        for (std::size_t i = 0; i < n; ++i) {
            // About a third of the entries get random flags and a quarter have no data, so each
            // branch of the rule below is reached often.
            IndexEntry e = indexEntry(ids[random() % 7], random() % 3 == 0 ? random() : 0, 0,
                                      random() % 4 == 0 ? 0 : random());
            if (random() % 5 == 0)
                e.ckid = static_cast<FOURCC>(random()); // any bytes at all
            entries.push_back(e);
        }
        IndexBlock index(entries);
        // 42 is matched by both "0adc" and "2Adc", and 990 by "rec ", so unusual ids are counted
        // as well as skipped.
        for (std::int16_t stream : { std::int16_t { 0 }, std::int16_t { 1 }, std::int16_t { 42 }, std::int16_t { 990 } }) {
            Counts expected { 0, 0, 0, 0, 0 };
            for (const IndexEntry& e : entries) {
                if (ChunkStreamNumber(e.ckid) != stream)
                    continue;
                ++expected.chunkCount;
                // Added as unsigned because the sum of random lengths overflows, which is
                // undefined for signed integers.
                expected.byteTotal =
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(expected.byteTotal) + e.dwChunkLength);
                // Emptiness is tested before the flag: an entry without data is never a key or
                // delta frame, whatever its flags say.
                if (e.dwChunkLength == 0)
                    ++expected.emptyFrames;
                else if (e.dwFlags & AVIIF_KEYFRAME)
                    ++expected.keyFrames;
                else
                    ++expected.deltaFrames;
            }
            EXPECT_EQ(scan(index.get(), stream, 1), expected) << n << " entries, stream " << stream;
        }
    }
}

// Streams counted together, in groups of a few a walk, count as each does on
// its own: any number of streams, a stream asked for twice, both kinds of
// count, and an index with no entries.
TEST(CountIndexStreams, AgreesWithCountingEachStream)
{
    std::mt19937 engine(5);
    auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
    const char* ids[] = { "00dc", "01wb", "02wb", "03dc", "04wb", "05tx", "rec " };
    std::vector<IndexEntry> entries;
    for (int i = 0; i < 1003; ++i)
        entries.push_back(indexEntry(ids[random() % 7], random() % 2 ? AVIIF_KEYFRAME : 0, 0, random() % 3 ? random() : 0));
    IndexBlock index(entries);
    // Stream 1 stands at two places, so from seven streams on it is asked for twice. 990 matches
    // the "rec " entries, and 7 matches nothing.
    const std::int16_t streams[] = { 0, 1, 2, 3, 4, 5, 1, 990, 7 };
    for (Handle block : { index.get(), Handle { nullptr } }) {
        for (std::int16_t sort : { std::int16_t { 0 }, std::int16_t { 1 } }) {
            // Each n takes the first n streams of the list, so every group size from none to nine
            // is tried, with whatever remainder it leaves.
            for (int n = 0; n <= 9; ++n) {
                IndexCounts together[9];
                CountIndexStreams(block, streams, n, sort, together);
                for (int k = 0; k < n; ++k) {
                    IndexCounts alone;
                    CountIndexStream(block, streams[k], sort, &alone);
                    EXPECT_EQ(std::tie(together[k].chunkCount, together[k].emptyFrames, together[k].keyFrames,
                                       together[k].deltaFrames, together[k].byteTotal),
                              std::tie(alone.chunkCount, alone.emptyFrames, alone.keyFrames, alone.deltaFrames,
                                       alone.byteTotal))
                        << n << " streams, stream " << streams[k] << ", sort " << sort;
                }
            }
        }
    }
}

// Takes the host's live counts before each test and expects the same afterwards, so a handle or
// file that a read leaves behind fails the test. Objects local to the test body are already
// destroyed when TearDown runs.
class ReadChunkDataTest : public ::testing::Test {
protected:
    void SetUp() override { before_ = host::testing::liveCounts(); }
    void TearDown() override
    {
        // An armed allocation failure would otherwise stay in force for the tests that follow.
        host::testing::clearAllocationFailures();
        EXPECT_EQ(host::testing::liveCounts(), before_);
    }
    static Bytes content()
    {
        Bytes bytes(1000);
        // The step of 3 makes neighbouring bytes differ and the pattern repeat only after 256
        // bytes, so a read from the wrong place shows. Byte 108 is 69, for example, while byte
        // 100, where the header would start, is 45.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 3 + 1);
        return bytes;
    }
    host::testing::LiveCounts before_;
};

// The block holds `length` bytes: those of the file from `offset` + 8 (past the
// chunk's header, wrapping at 4 GB) as far as the file goes, then zeros; a
// short read is not detected.
TEST_F(ReadChunkDataTest, ReadsTheDataAfterTheChunkHeader)
{
    // The data starts at offset + 8. From 980 that is 988, which leaves 12 of the 1000 bytes to
    // copy and 88 zeros; from 0xFFFFFFFC the sum wraps to 4. Where nothing is copied, `from` is 0
    // merely to keep the iterator below within the file.
    struct Case {
        const char* what;
        std::uint32_t offset;
        std::uint32_t length;
        std::size_t from;   // file position of the first byte read
        std::size_t copied; // bytes that come from the file; the rest are zero
    } cases[] = {
        { "within the file", 100, 50, 108, 50 },
        { "length zero gives an empty block", 0, 0, 0, 0 },
        { "a short read leaves the tail zero", 980, 100, 988, 12 },
        { "an offset past the end gives zeros", 5000, 10, 0, 0 },
        { "the offset wraps at 4 GB", 0xFFFFFFFC, 4, 4, 4 },
    };
    avi::MemoryMovie movie(content());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes expected(c.length, 0);
        std::copy_n(movie.bytes().begin() + static_cast<std::ptrdiff_t>(c.from), c.copied, expected.begin());
        Handle data = ReadChunkData(movie.ref(), c.offset, c.length);
        // Even a length of zero must give a handle, since null stands for failure.
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(HostGetHandleSize(data), c.length);
        EXPECT_EQ(Bytes(*data, *data + c.length), expected);
        HostDisposeHandle(data);
        // Compared within the loop, so that a file left open is reported under the case that left
        // it.
        EXPECT_EQ(host::testing::liveCounts().openMovieFiles, before_.openMovieFiles) << "the file was closed";
    }
}

TEST_F(ReadChunkDataTest, NoneWhenTheFileOrTheBlockCannotBeHad)
{
    // The host hands out a reference even for a path that does not exist; it is closed here like
    // any other.
    MovieRef missing = HostOpenMovie("/nonexistent/movie.avi", 0, 0, kMovieFileTypeAvi);
    EXPECT_EQ(ReadChunkData(missing, 0, 10), nullptr);
    HostCloseMovie(missing);

    avi::MemoryMovie movie(content());
    // Armed only after the movie has been built, so that the failure falls on the read and not on
    // the movie's own set-up.
    host::testing::failAllocationAfter(0);
    EXPECT_EQ(ReadChunkData(movie.ref(), 0, 10), nullptr);
    EXPECT_EQ(ReadChunkData(movie.ref(), 0, 0xFFFFFFFF), nullptr) << "beyond the host's block limit";
    EXPECT_EQ(host::testing::liveCounts().openMovieFiles, before_.openMovieFiles) << "the file was closed";
}

} // namespace

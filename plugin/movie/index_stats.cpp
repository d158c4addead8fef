#include "plugin/movie/index_stats.h"

#include "plugin/movie/movie_record.h"
#include "platform/kernel/file.h"

#include <array>
#include <cstring>

namespace {

constexpr std::int16_t Digit(unsigned c)
{
    return static_cast<std::int16_t>(c >= 'A' ? static_cast<int>(c) - 55 : static_cast<int>(c) - 48);
}

constexpr std::array<std::int16_t, 256> kDigits = [] {
    std::array<std::int16_t, 256> digits {};
    for (unsigned c = 0; c < 256; ++c)
        digits[c] = Digit(c);
    return digits;
}();

inline std::uint32_t Load32(const unsigned char* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

inline std::int16_t StreamOfEntry(const unsigned char* entry)
{
    return static_cast<std::int16_t>(kDigits[entry[0]] * 16 + kDigits[entry[1]]);
}

} // namespace

namespace {

// Four 32-bit lanes: four index entries are counted at once. Each entry is one
// such vector (id, flags, offset, length); four of them are transposed so that
// the ids, flags and lengths each fill one vector.
using Lanes = std::uint32_t __attribute__((vector_size(16)));
using SignedLanes = std::int32_t __attribute__((vector_size(16)));

inline Lanes LoadLanes(const unsigned char* bytes)
{
    Lanes value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The digit rule of ChunkStreamNumber on four bytes at once.
inline SignedLanes DigitLanes(SignedLanes c)
{
    return c - 48 - ((c >= 65) & 7);
}

inline std::uint32_t Sum(Lanes v)
{
    return v[0] + v[1] + v[2] + v[3];
}

struct Tally {
    std::uint32_t count = 0;
    std::uint64_t bytes = 0;
    std::uint32_t empty = 0;
    std::uint32_t key = 0;
};

// One entry the plain way, for the last entries that do not fill four lanes.
template <bool Sort>
inline void TallyEntry(const unsigned char* entry, std::int16_t stream, Tally& t)
{
    const std::uint32_t match = StreamOfEntry(entry) == stream;
    const std::uint32_t length = Load32(entry + 12);
    t.count += match;
    t.bytes += length & (0u - match);
    if constexpr (Sort) {
        const std::uint32_t isEmpty = length == 0;
        const std::uint32_t isKey = (Load32(entry + 4) & AVIIF_KEYFRAME) != 0;
        t.empty += match & isEmpty;
        t.key += match & (isEmpty ^ 1) & isKey;
    }
}

// The streams one walk of the index counts at once: each has five vector
// counters, and more than four streams would spill them out of registers.
constexpr int kStreamsAWalk = 4;

// Counts `Streams` streams in one walk, in modulo 2^32 arithmetic like the
// 32-bit counters they stand for; each byte sum keeps its carries in a lane
// of its own, so it is exact.
template <bool Sort, int Streams>
void TallyStreams(const unsigned char* entries, std::size_t n, const std::int16_t* streams, Tally* tallies)
{
    Lanes count[Streams] {};
    Lanes bytes[Streams] {};
    Lanes carries[Streams] {};
    Lanes empty[Streams] {};
    Lanes key[Streams] {};
    SignedLanes wanted[Streams];
    for (int s = 0; s < Streams; ++s)
        wanted[s] = SignedLanes {} + streams[s];
    const unsigned char* entry = entries;
    std::size_t i = 0;
    for (; n - i >= 4; i += 4, entry += 64) {
        const Lanes e0 = LoadLanes(entry);
        const Lanes e1 = LoadLanes(entry + 16);
        const Lanes e2 = LoadLanes(entry + 32);
        const Lanes e3 = LoadLanes(entry + 48);
        const Lanes low01 = __builtin_shufflevector(e0, e1, 0, 4, 1, 5);
        const Lanes low23 = __builtin_shufflevector(e2, e3, 0, 4, 1, 5);
        const Lanes high01 = __builtin_shufflevector(e0, e1, 2, 6, 3, 7);
        const Lanes high23 = __builtin_shufflevector(e2, e3, 2, 6, 3, 7);
        const Lanes ids = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
        const Lanes lengths = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);

        const SignedLanes c1 = __builtin_convertvector(ids & 0xFF, SignedLanes);
        const SignedLanes c2 = __builtin_convertvector((ids >> 8) & 0xFF, SignedLanes);
        const SignedLanes number = DigitLanes(c1) * 16 + DigitLanes(c2);
        Lanes isEmpty {};
        Lanes isKey {};
        if constexpr (Sort) {
            const Lanes flags = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
            isEmpty = __builtin_convertvector(lengths == 0, Lanes);
            isKey = ~isEmpty & (flags >> 4) & 1; // 0x10 is AVIIF_KEYFRAME
        }
        for (int s = 0; s < Streams; ++s) {
            // All ones in the lanes of the stream.
            const Lanes match = __builtin_convertvector(number == wanted[s], Lanes);
            count[s] -= match;
            const Lanes added = lengths & match;
            bytes[s] += added;
            carries[s] -= __builtin_convertvector(bytes[s] < added, Lanes);
            if constexpr (Sort) {
                empty[s] += match & isEmpty & 1;
                key[s] += match & isKey;
            }
        }
    }
    for (int s = 0; s < Streams; ++s) {
        std::uint64_t byteSum = 0;
        for (int lane = 0; lane < 4; ++lane)
            byteSum += std::uint64_t { bytes[s][lane] } + (std::uint64_t { carries[s][lane] } << 32);
        Tally& t = tallies[s];
        t = { Sum(count[s]), byteSum, Sum(empty[s]), Sum(key[s]) };
        for (std::size_t j = i; j < n; ++j)
            TallyEntry<Sort>(entries + j * 16, streams[s], t);
    }
}

// The walk for `n` streams, at most kStreamsAWalk: an instance for each
// number, so that the counters of streams not asked for cost nothing.
template <bool Sort>
void TallyStreamGroup(const unsigned char* entries, std::size_t count, const std::int16_t* streams, int n,
                      Tally* tallies)
{
    switch (n) {
    case 1:
        return TallyStreams<Sort, 1>(entries, count, streams, tallies);
    case 2:
        return TallyStreams<Sort, 2>(entries, count, streams, tallies);
    case 3:
        return TallyStreams<Sort, 3>(entries, count, streams, tallies);
    default:
        return TallyStreams<Sort, kStreamsAWalk>(entries, count, streams, tallies);
    }
}

// The entries of a block as the walk sees them: the count is the block size
// over 16 as a signed number, and a trailing partial entry is ignored. The
// entries are walked in place. Nothing in them is trusted: every id, flag set
// and length is only counted, never used to address memory.
std::size_t EntriesOf(Handle index, const unsigned char** entries)
{
    if (!index)
        return 0;
    const std::int32_t n = static_cast<std::int32_t>(HostGetHandleSize(index)) / 16;
    if (n <= 0)
        return 0;
    *entries = reinterpret_cast<const unsigned char*>(*index);
    return static_cast<std::size_t>(n);
}

void StoreCounts(const Tally& t, std::int16_t sort, IndexCounts* counts)
{
    *counts = {};
    counts->chunkCount = static_cast<std::int32_t>(t.count);
    counts->byteTotal = t.bytes;
    if (sort) {
        counts->emptyFrames = static_cast<std::int32_t>(t.empty);
        counts->keyFrames = static_cast<std::int32_t>(t.key);
        counts->deltaFrames = static_cast<std::int32_t>(t.count - t.empty - t.key);
    }
}

} // namespace

void CountIndexStream(Handle index, std::int16_t stream, std::int16_t sort, IndexCounts* counts)
{
    CountIndexStreams(index, &stream, 1, sort, counts);
}

void CountIndexStreams(Handle index, const std::int16_t* streams, int n, std::int16_t sort, IndexCounts* counts)
{
    const unsigned char* entries = nullptr;
    const std::size_t count = EntriesOf(index, &entries);
    for (int first = 0; first < n; first += kStreamsAWalk) {
        const int group = n - first < kStreamsAWalk ? n - first : kStreamsAWalk;
        Tally tallies[kStreamsAWalk] {};
        if (count != 0) {
            if (sort)
                TallyStreamGroup<true>(entries, count, streams + first, group, tallies);
            else
                TallyStreamGroup<false>(entries, count, streams + first, group, tallies);
        }
        for (int s = 0; s < group; ++s)
            StoreCounts(tallies[s], sort, &counts[first + s]);
    }
}

void ScanIndex(Handle index, std::int16_t stream, std::int16_t sort, std::int32_t* chunkCount,
               std::int32_t* emptyFrames, std::int32_t* keyFrames, std::int32_t* deltaFrames,
               std::int32_t* byteTotal)
{
    IndexCounts counts;
    CountIndexStream(index, stream, sort, &counts);
    *byteTotal = static_cast<std::int32_t>(static_cast<std::uint32_t>(counts.byteTotal));
    *chunkCount = counts.chunkCount;
    if (sort) {
        *deltaFrames = counts.deltaFrames;
        *keyFrames = counts.keyFrames;
        *emptyFrames = counts.emptyFrames;
    }
}

std::uint64_t IndexEntryPosition(Handle indexHigh, std::int32_t e, DWORD chunkOffset)
{
    if (!indexHigh || e < 0 || HostGetHandleSize(indexHigh) / 4 <= static_cast<std::uint32_t>(e))
        return chunkOffset;
    return (std::uint64_t { Load32(reinterpret_cast<const unsigned char*>(*indexHigh) + std::size_t(e) * 4) } << 32)
        | chunkOffset;
}

std::uint64_t IndexEntryFilePosition(const MovieRecord* movie, std::int32_t e, DWORD chunkOffset)
{
    return movie->indexBase + IndexEntryPosition(movie->indexHigh, e, chunkOffset);
}

Handle ReadChunkData(MovieRef movie, std::uint32_t offset, std::uint32_t length)
{
    HFILE file = HostOpenMovieFile(movie, 0);
    if (file < 0)
        return nullptr;
    Handle data = HostNewHandle(length);
    if (data) {
        // Past the chunk's id and length to its data. The position wraps at 4 GB
        // as the 32-bit arithmetic did.
        _llseek(file, static_cast<LONG>(offset + 8u), FILE_BEGIN);
        LONG got = _hread(file, *data, static_cast<LONG>(length));
        // A short read is not reported; the bytes the file did not give are zero.
        std::uint32_t kept = got > 0 ? static_cast<std::uint32_t>(got) : 0;
        if (kept < length)
            std::memset(*data + kept, 0, length - kept);
    }
    HostCloseMovieFile(movie);
    return data;
}

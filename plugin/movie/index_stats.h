// Counting a stream's entries in the index, and reading one chunk's data.
#pragma once

#include "host/zelminfo.h"
#include "platform/types.h"

#include <cstdint>

// One entry of the `idx1` chunk. The index is a packed array of these in file
// order; a trailing remainder of fewer than 16 bytes is no entry.
struct IndexEntry {
    FOURCC ckid; // the first two characters name the stream
    DWORD dwFlags;
    DWORD dwChunkOffset; // where the file's writer recorded the chunk
    DWORD dwChunkLength; // data bytes, without the 8-byte chunk header
};
static_assert(sizeof(IndexEntry) == 16);

inline constexpr DWORD AVIIF_KEYFRAME = 0x00000010;

// The stream number that a chunk id's first two characters give: each is read as
// a hexadecimal digit without checking that it is one, so `0a` is stream 42 and
// the `rec ` of a list entry is stream 990, which no stream has.
inline std::int16_t ChunkStreamNumber(FOURCC ckid)
{
    const auto digit = [](unsigned c) { return static_cast<int>(c) - (c >= 'A' ? 55 : 48); };
    return static_cast<std::int16_t>(digit(ckid & 0xFF) * 16 + digit((ckid >> 8) & 0xFF));
}

// What CountIndexStream finds for one stream; the byte total is not cut to 32
// bits, so track sizes beyond 2 and 4 GB come out whole.
struct IndexCounts {
    std::int32_t chunkCount;
    std::int32_t emptyFrames;
    std::int32_t keyFrames;
    std::int32_t deltaFrames;
    std::uint64_t byteTotal;
};

// ScanIndex with the byte total in 64 bits. With `sort` 0 the three class
// counts are 0.
void CountIndexStream(Handle index, std::int16_t stream, std::int16_t sort, IndexCounts* counts);

// CountIndexStream for `n` streams at once, `counts[k]` for `streams[k]`: the
// index is walked once for every four streams rather than once for each.
void CountIndexStreams(Handle index, const std::int16_t* streams, int n, std::int16_t sort, IndexCounts* counts);

// The position of entry `e` of a MovieRecord's index: dwChunkOffset, widened by
// the record's block of high halves when it has one (see MovieRecord).
std::uint64_t IndexEntryPosition(Handle indexHigh, std::int32_t e, DWORD chunkOffset);

// Where in the file the chunk of entry `e` starts: IndexEntryPosition from
// the record's indexBase.
struct MovieRecord;
std::uint64_t IndexEntryFilePosition(const MovieRecord* movie, std::int32_t e, DWORD chunkOffset);

// Counts the entries of one stream in the index (a null index counts as empty):
// their number and the sum of their lengths modulo 2^32. With `sort` nonzero it
// also sorts them into empty entries (length 0, whatever the flags), keyframes
// and delta frames; with `sort` 0 the three class counters are not touched and
// may be null.
void ScanIndex(Handle index, std::int16_t stream, std::int16_t sort, std::int32_t* chunkCount,
               std::int32_t* emptyFrames, std::int32_t* keyFrames, std::int32_t* deltaFrames,
               std::int32_t* byteTotal);

// Reads `length` bytes of the chunk whose header starts at `offset` in the
// movie's file into a new host handle, which the caller frees. Null when the
// file cannot be opened or the block cannot be had. A failed seek or a short
// read is not detected: the bytes not read stay zero.
Handle ReadChunkData(MovieRef movie, std::uint32_t offset, std::uint32_t length);

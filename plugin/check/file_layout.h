// The walk of everything a movie file holds, headers only: its RIFF forms,
// every list and chunk header inside them, and the chunks of its `movi` lists
// one by one, with the faults of structure found on the way.
#pragma once

#include "plugin/check/findings.h"
#include "plugin/movie/block_reader.h"
#include "plugin/movie/index_builder.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/movie_record.h"

#include <cstdint>

inline constexpr int kMaxMovieLists = 1025;

struct MovieListSpan {
    std::uint64_t type; // position of the list's `movi` type
    std::uint64_t end; // where its data ends, as its length field says
    std::int32_t form; // 0 for the `AVI ` form, then each `AVIX` form
};

struct FileLayout {
    std::uint64_t fileLength;
    std::int32_t formCount;
    std::uint64_t firstFormEnd; // where the `AVI ` form's data ends
    MovieListSpan movieLists[kMaxMovieLists];
    std::int32_t movieListCount;
    // Every chunk of the `movi` lists (and of their `rec ` lists) in file
    // order: its id, its length field, its header's position; dwFlags holds
    // the stream its id names (ChunkStreamNumber, in the high half).
    IndexBuilder chunks;
    std::uint64_t idx1Data; // position of the `idx1` chunk's data; 0 without one
    std::uint32_t idx1Size; // the bytes of it that lie in its form and the file
    // Each stream list's `indx` chunk: its data's position and the bytes of it
    // inside its list; 0 without one.
    std::uint64_t superIndexData[kMaxStreams];
    std::uint32_t superIndexSize[kMaxStreams];
    std::int32_t streamLists;
    // Each stream list's `strh` and `strf` chunk header positions; 0 without.
    std::uint64_t streamHeaderAt[kMaxStreams];
    std::uint64_t streamFormatAt[kMaxStreams];
    std::uint64_t mainHeaderAt; // the `avih` chunk's header position; 0 without one
    std::uint64_t openDmlHeaderAt; // the `dmlh` chunk's
};

// Walks the file, filling `layout` (which must be zero) and adding what is
// wrong with its structure; `expectedChunks` is how many chunks to make room
// for at once. kReadMovieOk, or kReadMovieOutOfMemory when the list of chunks
// could not grow (the walk then stops where it was).
std::int16_t WalkFileLayout(BlockReader* blocks, FileLayout* layout, std::uint32_t expectedChunks,
                            FindingList* findings);

void ReleaseFileLayout(FileLayout* layout);

// The chunks the walk found, after it: how many, and each one's id, length
// field and header position. Every check reads them many times over.
inline std::int32_t LayoutChunkCount(const FileLayout* layout)
{
    return static_cast<std::int32_t>(layout->chunks.count);
}
inline const IndexEntry& LayoutChunk(const FileLayout* layout, std::int32_t e)
{
    return reinterpret_cast<const IndexEntry*>(*layout->chunks.entries)[e];
}
inline FOURCC LayoutChunkId(const FileLayout* layout, std::int32_t e)
{
    return LayoutChunk(layout, e).ckid;
}
inline std::uint32_t LayoutChunkSize(const FileLayout* layout, std::int32_t e)
{
    return LayoutChunk(layout, e).dwChunkLength;
}
inline std::int16_t LayoutChunkStream(const FileLayout* layout, std::int32_t e)
{
    return static_cast<std::int16_t>(LayoutChunk(layout, e).dwFlags >> 16);
}
inline std::uint64_t LayoutChunkPosition(const FileLayout* layout, std::int32_t e)
{
    const DWORD low = LayoutChunk(layout, e).dwChunkOffset;
    return layout->chunks.high ? IndexEntryPosition(layout->chunks.high, e, low) : low;
}
// The bytes of chunk e's data that the file holds.
std::uint32_t LayoutChunkHeld(const FileLayout* layout, std::int32_t e);

// The four characters of a code, with any that cannot be shown as '?'.
void FourccText(FOURCC code, char (&text)[5]);

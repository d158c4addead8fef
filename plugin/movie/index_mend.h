// What the reader settles on an index once it has chosen it: where an `idx1`
// entry's offset counts from, the keyframe marks of intra-only streams and of
// a second index naming the same chunks, and the chunks the file does not
// hold whole.
#pragma once

#include "host/zelminfo.h"
#include "plugin/movie/movie_record.h"

#include <cstdint>

// What an `idx1` chunk's offsets count from: offsets below the `movi` list's
// type position are relative to it (`moviType`), others are file positions.
std::uint64_t Idx1Base(Handle index, std::uint64_t moviType);

// The file position of entry `e`'s chunk header in an index whose offsets
// count from `base` and whose high halves are in `high` (may be null).
std::uint64_t EntryChunkPosition(Handle index, Handle high, std::uint64_t base, std::int32_t e);

// Marks as keyframes the entries of `target` whose chunk `source` also names
// (same position and id) and marks as a keyframe. Both in file order.
void MergeKeyFlags(Handle target, Handle targetHigh, std::uint64_t targetBase, Handle source, Handle sourceHigh,
                   std::uint64_t sourceBase);

// Marks every non-empty entry of stream `stream` a keyframe.
void MarkStreamKeyframes(Handle index, std::int16_t stream);

// The end of the furthest chunk the index names (header, data), at least
// `atLeast`. Entries whose data starts at or past `fileLength` are removed;
// an entry whose data runs past it keeps the bytes the file holds.
std::uint64_t ClipIndexToFile(MovieRecord* record, std::uint64_t fileLength, std::uint64_t atLeast);

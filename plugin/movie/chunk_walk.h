// An index made from the chunk headers of a `movi` list, for movies written
// without one or cut short before it.
#pragma once

#include "plugin/movie/index_builder.h"
#include "plugin/movie/movie_record.h"
#include "platform/mmsystem/mmio.h"

#include <cstdint>

// Appends an entry for every chunk of streams 0 to streamCount - 1 in the
// `movi` list (and in its `rec ` lists), at its header's position, with the
// flags its stream is given in `streamFlags`. Only the 8-byte headers are
// read, in large blocks. The walk stops at the end of the list
// or of the file: a chunk cut by the end of the file counts with the data
// bytes the file holds of it (none held: not counted). It also stops at a
// header whose name is four zero bytes, and returns kReadMovieReadError then;
// else kReadMovieOk or kReadMovieOutOfMemory.
std::int16_t WalkMovieChunks(HMMIO reader, const MMCKINFO& movieList, std::uint64_t fileLength,
                             const DWORD* streamFlags, std::int32_t streamCount, IndexBuilder* out);

// The OpenDML indexes: a stream list's `indx` super index, which names the
// stream's `ix##` standard index chunks (in the `movi` lists of the `AVI ` form
// and of its `AVIX` extension forms), each holding a 64-bit base position and
// entries of a 32-bit offset and a 31-bit size whose top bit marks a frame that
// is not a keyframe. Field indexes (two-field video) add a second offset to
// each entry, which is not needed here.
#pragma once

#include "plugin/movie/index_builder.h"
#include "plugin/movie/movie_record.h"
#include "platform/mmsystem/mmio.h"

#include <cstdint>

// Where each stream list's `indx` chunk lies: the position of its data and its
// length. Length 0: the stream has none.
struct OpenDmlStreams {
    std::uint64_t indexOffset[kMaxStreams];
    std::uint32_t indexSize[kMaxStreams];
};

// Builds the index of every stream that has a usable `indx` from its standard
// indexes, merged in file order, into `out`, which must be empty. Every entry
// is kept at its chunk header's position. An `indx` or `ix##` chunk that does
// not hold together (a wrong kind of index, entries beyond its length, chunks
// named twice or overlapping, an entry whose data lies past the end of the
// file) loses the parts that do not; what is left may be nothing. Returns
// kReadMovieOk or kReadMovieOutOfMemory (then `out` is empty).
std::int16_t ReadOpenDmlIndex(HMMIO reader, const OpenDmlStreams* streams, std::int32_t streamCount,
                              std::uint64_t fileLength, IndexBuilder* out);

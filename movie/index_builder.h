// An index the reader builds itself, from the OpenDML indexes or from the chunk
// headers of the `movi` lists, in the form of the `idx1` chunk that the rest of
// the plug-in reads, with the high halves of positions beyond 4 GB beside it.
#pragma once

#include "host/zelminfo.h"
#include "platform/types.h"

#include <cstdint>

struct IndexBuilder {
    Handle entries; // packed IndexEntry records, `capacity` of them
    Handle high; // one DWORD per entry, made when the first position reaches 4 GB
    std::uint32_t count;
    std::uint32_t capacity;
};

// Makes room for `more` entries beyond those held; kReadMovieOk or
// kReadMovieOutOfMemory. The host's block limit bounds every index.
std::int16_t ReserveIndexEntries(IndexBuilder* builder, std::uint32_t more);

// Appends one entry at the chunk header's file position.
std::int16_t AppendIndexEntry(IndexBuilder* builder, FOURCC ckid, DWORD flags, std::uint64_t position,
                              DWORD length);

// Cuts the blocks to the entries held; the builder keeps owning them.
void TrimIndexEntries(IndexBuilder* builder);

// Frees both blocks and empties the builder.
void DiscardIndexEntries(IndexBuilder* builder);

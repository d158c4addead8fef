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

// Appends one entry at the chunk header's file position, growing the blocks
// as needed.
std::int16_t AppendIndexEntryGrowing(IndexBuilder* builder, FOURCC ckid, DWORD flags, std::uint64_t position,
                                     DWORD length);

// The same; an entry that fits the room made and lies below 4 GB goes
// straight in.
inline std::int16_t AppendIndexEntry(IndexBuilder* builder, FOURCC ckid, DWORD flags, std::uint64_t position,
                                     DWORD length)
{
    if (builder->count < builder->capacity && builder->entries && !builder->high && (position >> 32) == 0) {
        DWORD* entry = reinterpret_cast<DWORD*>(*builder->entries) + std::size_t { builder->count } * 4;
        entry[0] = ckid;
        entry[1] = flags;
        entry[2] = static_cast<DWORD>(position);
        entry[3] = length;
        ++builder->count;
        return 0;
    }
    return AppendIndexEntryGrowing(builder, ckid, flags, position, length);
}

// Cuts the blocks to the entries held; the builder keeps owning them.
void TrimIndexEntries(IndexBuilder* builder);

// Frees both blocks and empties the builder.
void DiscardIndexEntries(IndexBuilder* builder);

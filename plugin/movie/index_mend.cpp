/*
 * Reads and rewrites the 16-byte entries of an index in place, copying each out of its block and
 * back. Positions are 64-bit sums of a base, an optional high half and the entry's 32-bit offset,
 * so indexes that count from different places can be matched. The base has to be settled before
 * the clipping, which relies on the record's indexBase and may remove the first entry, the one the
 * base is judged by.
 */
#include "plugin/movie/index_mend.h"

#include "plugin/movie/index_stats.h"

#include <cstring>

namespace {

std::int32_t EntryCount(Handle index)
{
    return index ? static_cast<std::int32_t>(HostGetHandleSize(index) / sizeof(IndexEntry)) : 0;
}

IndexEntry EntryAt(Handle index, std::int32_t e)
{
    IndexEntry entry;
    std::memcpy(&entry, *index + std::size_t(e) * sizeof entry, sizeof entry);
    return entry;
}

void StoreEntry(Handle index, std::int32_t e, const IndexEntry& entry)
{
    std::memcpy(*index + std::size_t(e) * sizeof entry, &entry, sizeof entry);
}

} // namespace

std::uint64_t Idx1Base(Handle index, std::uint64_t moviType)
{
    if (EntryCount(index) == 0)
        return 0;
    // The first entry decides for the whole index. With the type at 2048, a first offset of 4
    // gives base 2048 and a header at 2052; a first offset of 2052 gives base 0 and the same
    // header.
    return EntryAt(index, 0).dwChunkOffset < moviType ? moviType : 0;
}

std::uint64_t EntryChunkPosition(Handle index, Handle high, std::uint64_t base, std::int32_t e)
{
    return base + IndexEntryPosition(high, e, EntryAt(index, e).dwChunkOffset);
}

void MergeKeyFlags(Handle target, Handle targetHigh, std::uint64_t targetBase, Handle source, Handle sourceHigh,
                   std::uint64_t sourceBase)
{
    const std::int32_t targets = EntryCount(target);
    const std::int32_t sources = EntryCount(source);
    std::int32_t s = 0;
    for (std::int32_t t = 0; t < targets && s < sources; ++t) {
        const std::uint64_t position = EntryChunkPosition(target, targetHigh, targetBase, t);
        // `s` only moves forward, so each index is passed once. With targets at 100, 200, 300 and
        // sources at 100, 300, target 200 moves `s` to 300 without a match, and target 300 then
        // matches there.
        while (s < sources && EntryChunkPosition(source, sourceHigh, sourceBase, s) < position)
            ++s;
        if (s == sources || EntryChunkPosition(source, sourceHigh, sourceBase, s) != position)
            continue;
        IndexEntry entry = EntryAt(target, t);
        const IndexEntry other = EntryAt(source, s);
        if (other.ckid == entry.ckid && (other.dwFlags & AVIIF_KEYFRAME) && !(entry.dwFlags & AVIIF_KEYFRAME)) {
            entry.dwFlags |= AVIIF_KEYFRAME;
            StoreEntry(target, t, entry);
        }
    }
}

void MarkStreamKeyframes(Handle index, std::int16_t stream)
{
    const std::int32_t n = EntryCount(index);
    for (std::int32_t e = 0; e < n; ++e) {
        IndexEntry entry = EntryAt(index, e);
        if (ChunkStreamNumber(entry.ckid) == stream && entry.dwChunkLength != 0 && !(entry.dwFlags & AVIIF_KEYFRAME)) {
            entry.dwFlags |= AVIIF_KEYFRAME;
            StoreEntry(index, e, entry);
        }
    }
}

std::uint64_t ClipIndexToFile(MovieRecord* record, std::uint64_t fileLength, std::uint64_t atLeast)
{
    std::uint64_t furthest = atLeast;
    Handle index = record->index;
    Handle high = record->indexHigh;
    const std::int32_t n = EntryCount(index);
    std::int32_t e = 0;
    if (!high) {
        // Up to the first entry that reaches past the file nothing moves or
        // changes: only the furthest end is taken.
        for (; e < n; ++e) {
            const IndexEntry entry = EntryAt(index, e);
            const std::uint64_t end = record->indexBase + entry.dwChunkOffset + 8 + entry.dwChunkLength;
            if (end > fileLength)
                break;
            furthest = end > furthest ? end : furthest;
        }
    }
    // `kept` never passes `e`, so moving entries down overwrites none that is still to be read.
    std::int32_t kept = e;
    for (; e < n; ++e) {
        IndexEntry entry = EntryAt(index, e);
        const std::uint64_t position
            = record->indexBase + (high ? IndexEntryPosition(high, e, entry.dwChunkOffset) : entry.dwChunkOffset);
        const std::uint64_t end = position + 8 + entry.dwChunkLength;
        // Taken before the entry is dropped or shortened, so the result can exceed `fileLength`
        // and show how far the index reaches.
        if (end > furthest)
            furthest = end;
        if (end > fileLength) {
            if (position + 8 >= fileLength)
                continue; // the file holds none of its data
            // In a file of 1000 bytes, an entry at 900 with length 200 ends at 1108 and is cut to
            // 92. The new length is below the old one, so it fits 32 bits.
            entry.dwChunkLength = static_cast<DWORD>(fileLength - position - 8);
        }
        if (kept != e && high)
            std::memcpy(*high + std::size_t(kept) * 4, *high + std::size_t(e) * 4, 4);
        // An entry that neither moves nor changes is not written back: a long
        // index is read once here, not rewritten.
        if (kept != e || end > fileLength)
            StoreEntry(index, kept, entry);
        ++kept;
    }
    if (kept != n) {
        HostSetHandleSize(index, static_cast<std::uint32_t>(kept) * sizeof(IndexEntry));
        if (high)
            HostSetHandleSize(high, static_cast<std::uint32_t>(kept) * 4);
    }
    return furthest;
}

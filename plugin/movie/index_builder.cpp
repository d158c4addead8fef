/*
 * Grows, fills, trims and frees the blocks of an index under construction: 16-byte entries, and
 * beside them the high halves of positions once one reaches 4 GB. Reserving and appending both
 * enlarge the blocks through one helper, which raises the capacity only after every resize has
 * succeeded, so a failed call leaves the count and the entries already held intact. Trimming
 * belongs after the last append, because it gives up the spare room.
 */
#include "plugin/movie/index_builder.h"

#include "plugin/movie/index_stats.h"
#include "plugin/movie/movie_record.h"

#include <cstring>

namespace {

// The largest index any block can hold; the host's own limit is lower.
constexpr std::uint32_t kMaxEntries = 0xFFFFFFFFu / sizeof(IndexEntry);

// Needs `capacity` between the count and kMaxEntries. At that limit, 268435455 entries, the byte
// size of 4294967280 still fits 32 bits.
std::int16_t GrowTo(IndexBuilder* builder, std::uint32_t capacity)
{
    const std::uint32_t bytes = capacity * static_cast<std::uint32_t>(sizeof(IndexEntry));
    if (!builder->entries) {
        builder->entries = HostNewHandle(bytes);
        if (!builder->entries)
            return kReadMovieOutOfMemory;
    } else if (HostSetHandleSize(builder->entries, bytes) != 0) {
        return kReadMovieOutOfMemory;
    }
    if (builder->high && HostSetHandleSize(builder->high, capacity * 4u) != 0)
        return kReadMovieOutOfMemory;
    builder->capacity = capacity;
    return kReadMovieOk;
}

} // namespace

std::int16_t ReserveIndexEntries(IndexBuilder* builder, std::uint32_t more)
{
    // Subtracting from the limit, rather than adding to the count, keeps the test from wrapping
    // when `more` is huge.
    if (more > kMaxEntries - builder->count)
        return kReadMovieOutOfMemory;
    const std::uint32_t needed = builder->count + more;
    if (needed <= builder->capacity && builder->entries)
        return kReadMovieOk;
    return GrowTo(builder, needed);
}

std::int16_t AppendIndexEntryGrowing(IndexBuilder* builder, FOURCC ckid, DWORD flags, std::uint64_t position,
                                     DWORD length)
{
    if (builder->count == builder->capacity || !builder->entries) {
        if (builder->count >= kMaxEntries)
            return kReadMovieOutOfMemory;
        // Doubling keeps the copies of a growing walk linear.
        std::uint32_t capacity = builder->capacity < 1024 ? 1024 : builder->capacity;
        // The first growth of an empty builder thus makes 2048 entries. Past half the limit the
        // next step goes straight to the limit, so doubling cannot exceed it.
        capacity = capacity > kMaxEntries / 2 ? kMaxEntries : capacity * 2;
        if (builder->count < builder->capacity)
            capacity = builder->capacity;
        if (GrowTo(builder, capacity) != kReadMovieOk)
            return kReadMovieOutOfMemory;
    }
    const auto highHalf = static_cast<DWORD>(position >> 32);
    if (highHalf != 0 && !builder->high) {
        // Zero-filled, so the entries before this one stay below 4 GB.
        builder->high = HostNewHandle(builder->capacity * 4u);
        if (!builder->high)
            return kReadMovieOutOfMemory;
        std::memset(*builder->high, 0, std::size_t { builder->capacity } * 4);
    }
    const IndexEntry entry { ckid, flags, static_cast<DWORD>(position), length };
    std::memcpy(*builder->entries + std::size_t { builder->count } * sizeof entry, &entry, sizeof entry);
    // Once this block exists each append must write its slot, even with 0, since slots added by a
    // later growth are not cleared.
    if (builder->high)
        std::memcpy(*builder->high + std::size_t { builder->count } * 4, &highHalf, 4);
    ++builder->count;
    return kReadMovieOk;
}

void TrimIndexEntries(IndexBuilder* builder)
{
    // Shrinking a block does not fail in practice. Should it, the unused tail
    // stays, holding blank ids that name no stream.
    if (!builder->entries || builder->count >= builder->capacity)
        return;
    if (HostSetHandleSize(builder->entries, builder->count * static_cast<std::uint32_t>(sizeof(IndexEntry))) == 0) {
        if (builder->high)
            HostSetHandleSize(builder->high, builder->count * 4u);
        builder->capacity = builder->count;
        return;
    }
    // Two spaces give ChunkStreamNumber (32 - 48) * 16 + (32 - 48) = -272, so counts by stream
    // pass over these entries.
    const IndexEntry none { mmioFOURCC(' ', ' ', ' ', ' '), 0, 0, 0 };
    for (std::uint32_t i = builder->count; i < builder->capacity; ++i)
        std::memcpy(*builder->entries + std::size_t { i } * sizeof none, &none, sizeof none);
}

void DiscardIndexEntries(IndexBuilder* builder)
{
    if (builder->entries)
        HostDisposeHandle(builder->entries);
    if (builder->high)
        HostDisposeHandle(builder->high);
    *builder = {};
}

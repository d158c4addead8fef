#include "movie/opendml_index.h"

#include "movie/index_stats.h"
#include "movie/riff_read.h"

#include <cstring>

namespace {

// bIndexType of an index header.
constexpr std::uint8_t kIndexOfIndexes = 0x00;
constexpr std::uint8_t kIndexOfChunks = 0x01;
// bIndexSubType of a standard index holding two fields a frame.
constexpr std::uint8_t kIndexTwoField = 0x01;

// Both kinds of index start with the same 24 bytes: entry size in DWORDs, sub
// type, type, entries in use, chunk id, then (for a standard index) the base
// position all its offsets are taken from.
constexpr std::uint32_t kIndexHeaderSize = 24;
constexpr std::uint32_t kSuperEntrySize = 16;
constexpr DWORD kNotKeyframe = 0x80000000u;
// Positions beyond this are no file's; adding an offset to one cannot wrap.
constexpr std::uint64_t kLargestBase = std::uint64_t { 1 } << 62;

// Entries of standard indexes are read in pieces of this many, so that an
// index chunk of any claimed length costs one buffer.
constexpr std::uint32_t kEntriesPerPiece = 8192;

struct IndexHeader {
    std::uint16_t longsPerEntry;
    std::uint8_t subType;
    std::uint8_t type;
    std::uint32_t entriesInUse;
    FOURCC chunkId;
    std::uint64_t baseOffset; // standard indexes only
};

IndexHeader ParseIndexHeader(const unsigned char* bytes)
{
    return IndexHeader { FileWord(bytes), bytes[2], bytes[3], FileLong(bytes + 4), FileLong(bytes + 8),
        FileQuad(bytes + 12) };
}

// One stream's entries in the order its indexes give them: 16 bytes each,
// position, id and the entry's size field with its keyframe bit.
struct StreamEntry {
    std::uint64_t position;
    FOURCC ckid;
    DWORD sizeField;
};
static_assert(sizeof(StreamEntry) == 16);

struct StreamList {
    Handle entries;
    std::uint32_t count;
    std::uint32_t capacity;
};

std::int16_t AppendStreamEntry(StreamList* list, const StreamEntry& entry)
{
    if (list->count == list->capacity) {
        if (list->capacity >= 0x7FFFFFFFu / sizeof(StreamEntry))
            return kReadMovieOutOfMemory;
        std::uint32_t capacity = list->capacity < 1024 ? 1024 : list->capacity * 2;
        if (capacity > 0x7FFFFFFFu / sizeof(StreamEntry))
            capacity = 0x7FFFFFFFu / sizeof(StreamEntry);
        const std::uint32_t bytes = capacity * static_cast<std::uint32_t>(sizeof(StreamEntry));
        if (!list->entries)
            list->entries = HostNewHandle(bytes);
        else if (HostSetHandleSize(list->entries, bytes) != 0)
            return kReadMovieOutOfMemory;
        if (!list->entries)
            return kReadMovieOutOfMemory;
        list->capacity = capacity;
    }
    std::memcpy(*list->entries + std::size_t { list->count } * sizeof entry, &entry, sizeof entry);
    ++list->count;
    return kReadMovieOk;
}

StreamEntry StreamEntryAt(const StreamList& list, std::uint32_t i)
{
    StreamEntry entry;
    std::memcpy(&entry, *list.entries + std::size_t { i } * sizeof entry, sizeof entry);
    return entry;
}

struct ReadContext {
    HMMIO reader;
    std::uint64_t fileLength;
    Ptr piece; // kEntriesPerPiece entries of at most 3 DWORDs
};

// The entries of one standard index whose header (id and length) lies at
// `position`. The index must be a standard index of stream `stream`; its
// entries are bounded by its length and by the file, and an entry whose data
// does not lie wholly inside the file is dropped.
std::int16_t ReadStandardIndex(ReadContext& context, std::uint64_t chunkPosition, std::uint32_t chunkSize,
                               std::uint64_t headerPosition, std::int16_t stream, StreamList* list)
{
    unsigned char headerBytes[kIndexHeaderSize];
    if (ReadBytesAt(context.reader, headerPosition, headerBytes, sizeof headerBytes) < sizeof headerBytes)
        return kReadMovieOk;
    const IndexHeader header = ParseIndexHeader(headerBytes);
    if (header.type != kIndexOfChunks || header.baseOffset > kLargestBase)
        return kReadMovieOk;
    const bool twoField = header.subType == kIndexTwoField;
    if (header.longsPerEntry != (twoField ? 3 : 2) || (header.subType != 0 && !twoField))
        return kReadMovieOk;
    if (ChunkStreamNumber(header.chunkId) != stream)
        return kReadMovieOk;

    // What the chunk holds after its header, and what of that the file holds.
    const std::uint64_t dataStart = headerPosition + kIndexHeaderSize;
    std::uint64_t available = chunkSize > kIndexHeaderSize ? chunkSize - kIndexHeaderSize : 0;
    const std::uint64_t chunkEnd = chunkPosition + chunkSize;
    if (chunkEnd > context.fileLength)
        available = context.fileLength > dataStart ? context.fileLength - dataStart : 0;
    const std::uint32_t entrySize = header.longsPerEntry * 4u;
    std::uint64_t n = available / entrySize;
    if (header.entriesInUse < n)
        n = header.entriesInUse;

    for (std::uint64_t done = 0; done < n;) {
        const auto piece = static_cast<std::uint32_t>(n - done < kEntriesPerPiece ? n - done : kEntriesPerPiece);
        const std::uint32_t got = ReadBytesAt(context.reader, dataStart + done * entrySize, context.piece,
                                              piece * entrySize);
        const std::uint32_t whole = got / entrySize;
        const auto* bytes = reinterpret_cast<const unsigned char*>(context.piece);
        for (std::uint32_t i = 0; i < whole; ++i, bytes += entrySize) {
            const std::uint64_t data = header.baseOffset + FileLong(bytes);
            const DWORD sizeField = FileLong(bytes + 4);
            const DWORD length = sizeField & ~kNotKeyframe;
            // The data must lie inside the file, and its header before it.
            if (data < 8 || data > context.fileLength || context.fileLength - data < length)
                continue;
            if (AppendStreamEntry(list, StreamEntry { data - 8, header.chunkId, sizeField }) != kReadMovieOk)
                return kReadMovieOutOfMemory;
        }
        if (whole < piece)
            break;
        done += piece;
    }
    return kReadMovieOk;
}

// The entries of one stream from its `indx` chunk, whose data lies at
// `position`.
std::int16_t ReadStreamIndex(ReadContext& context, std::uint64_t position, std::uint32_t size, std::int16_t stream,
                             StreamList* list)
{
    if (size < kIndexHeaderSize)
        return kReadMovieOk;
    unsigned char headerBytes[kIndexHeaderSize];
    if (ReadBytesAt(context.reader, position, headerBytes, sizeof headerBytes) < sizeof headerBytes)
        return kReadMovieOk;
    const IndexHeader header = ParseIndexHeader(headerBytes);
    // A stream list may hold its standard index itself.
    if (header.type == kIndexOfChunks)
        return ReadStandardIndex(context, position - 8, size, position, stream, list);
    if (header.type != kIndexOfIndexes || header.longsPerEntry != 4)
        return kReadMovieOk;

    std::uint64_t n = (size - kIndexHeaderSize) / kSuperEntrySize;
    if (header.entriesInUse < n)
        n = header.entriesInUse;
    // Each standard index must begin past the end of the one before: an index
    // named twice, or one overlapping the last, is skipped. So every byte of
    // the file is read at most once for each stream however many entries the
    // super index claims, and no chain of indexes can loop.
    std::uint64_t readUpTo = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        unsigned char entry[kSuperEntrySize];
        if (ReadBytesAt(context.reader, position + kIndexHeaderSize + i * kSuperEntrySize, entry, sizeof entry)
            < sizeof entry)
            break;
        const std::uint64_t chunkPosition = FileQuad(entry);
        if (chunkPosition < readUpTo || chunkPosition > context.fileLength
            || context.fileLength - chunkPosition < 8 + kIndexHeaderSize)
            continue;
        unsigned char chunkHeader[8];
        if (ReadBytesAt(context.reader, chunkPosition, chunkHeader, sizeof chunkHeader) < sizeof chunkHeader)
            continue;
        const std::uint32_t chunkSize = FileLong(chunkHeader + 4);
        readUpTo = chunkPosition + 8 + chunkSize;
        if (ReadStandardIndex(context, chunkPosition + 8, chunkSize, chunkPosition + 8, stream, list)
            != kReadMovieOk)
            return kReadMovieOutOfMemory;
    }
    return kReadMovieOk;
}

// A min-heap of stream numbers ordered by the position of each stream's next
// entry, the lower stream first among equals.
struct MergeHeap {
    std::int32_t streams[kMaxStreams];
    std::int32_t size;
};

bool Before(const StreamList* lists, const std::uint32_t* next, std::int32_t a, std::int32_t b)
{
    const std::uint64_t pa = StreamEntryAt(lists[a], next[a]).position;
    const std::uint64_t pb = StreamEntryAt(lists[b], next[b]).position;
    return pa < pb || (pa == pb && a < b);
}

void SiftDown(MergeHeap& heap, const StreamList* lists, const std::uint32_t* next, std::int32_t at)
{
    for (;;) {
        std::int32_t smallest = at;
        const std::int32_t left = 2 * at + 1;
        const std::int32_t right = left + 1;
        if (left < heap.size && Before(lists, next, heap.streams[left], heap.streams[smallest]))
            smallest = left;
        if (right < heap.size && Before(lists, next, heap.streams[right], heap.streams[smallest]))
            smallest = right;
        if (smallest == at)
            return;
        const std::int32_t swap = heap.streams[at];
        heap.streams[at] = heap.streams[smallest];
        heap.streams[smallest] = swap;
        at = smallest;
    }
}

// Merges the streams' entries by position, so that the index lies in file
// order as an `idx1` does and the distances between video chunks still span
// the audio between them.
std::int16_t MergeStreams(const StreamList* lists, std::int32_t streamCount, IndexBuilder* out)
{
    std::uint32_t total = 0;
    for (std::int32_t s = 0; s < streamCount; ++s) {
        if (lists[s].count > 0xFFFFFFFFu - total)
            return kReadMovieOutOfMemory;
        total += lists[s].count;
    }
    if (total == 0)
        return kReadMovieOk;
    if (ReserveIndexEntries(out, total) != kReadMovieOk)
        return kReadMovieOutOfMemory;

    std::uint32_t next[kMaxStreams] = {};
    MergeHeap heap {};
    for (std::int32_t s = 0; s < streamCount; ++s)
        if (lists[s].count > 0)
            heap.streams[heap.size++] = s;
    for (std::int32_t i = heap.size / 2 - 1; i >= 0; --i)
        SiftDown(heap, lists, next, i);
    while (heap.size > 0) {
        const std::int32_t s = heap.streams[0];
        const StreamEntry entry = StreamEntryAt(lists[s], next[s]);
        const DWORD flags = (entry.sizeField & kNotKeyframe) ? 0 : AVIIF_KEYFRAME;
        if (AppendIndexEntry(out, entry.ckid, flags, entry.position, entry.sizeField & ~kNotKeyframe)
            != kReadMovieOk)
            return kReadMovieOutOfMemory;
        if (++next[s] == lists[s].count)
            heap.streams[0] = heap.streams[--heap.size];
        SiftDown(heap, lists, next, 0);
    }
    return kReadMovieOk;
}

} // namespace

std::int16_t ReadOpenDmlIndex(HMMIO reader, const OpenDmlStreams* streams, std::int32_t streamCount,
                              std::uint64_t fileLength, IndexBuilder* out)
{
    if (streamCount > kMaxStreams)
        streamCount = kMaxStreams;
    bool any = false;
    for (std::int32_t s = 0; s < streamCount; ++s)
        any = any || streams->indexSize[s] != 0;
    if (!any)
        return kReadMovieOk;

    ReadContext context { reader, fileLength, HostNewPtr(kEntriesPerPiece * 12) };
    if (!context.piece)
        return kReadMovieOutOfMemory;
    StreamList lists[kMaxStreams] = {};
    std::int16_t status = kReadMovieOk;
    for (std::int32_t s = 0; s < streamCount && status == kReadMovieOk; ++s) {
        if (streams->indexSize[s] != 0)
            status = ReadStreamIndex(context, streams->indexOffset[s], streams->indexSize[s],
                                     static_cast<std::int16_t>(s), &lists[s]);
    }
    HostDisposePtr(context.piece);
    if (status == kReadMovieOk)
        status = MergeStreams(lists, streamCount, out);
    for (std::int32_t s = 0; s < streamCount; ++s)
        if (lists[s].entries)
            HostDisposeHandle(lists[s].entries);
    if (status != kReadMovieOk)
        DiscardIndexEntries(out);
    else
        TrimIndexEntries(out);
    return status;
}

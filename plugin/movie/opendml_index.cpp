#include "plugin/movie/opendml_index.h"

#include "plugin/movie/index_stats.h"
#include "plugin/movie/riff_read.h"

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
// index chunk of any claimed length costs one buffer a stream.
constexpr std::uint32_t kEntriesPerPiece = 8192;
constexpr std::uint32_t kLargestEntrySize = 12;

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

// One standard index of a stream: where its entries lie in the file, how many
// of them the chunk and the file hold, and what they are taken from.
struct Segment {
    std::uint64_t entriesAt;
    std::uint64_t baseOffset;
    std::uint32_t count;
    FOURCC chunkId;
    std::uint32_t entrySize;
    std::uint32_t unused;
};
static_assert(sizeof(Segment) == 32);

// A stream's standard indexes in the order its super index names them.
struct SegmentList {
    Handle segments;
    std::uint32_t count;
    std::uint32_t capacity;
};

std::int16_t AppendSegment(SegmentList* list, const Segment& segment)
{
    if (list->count == list->capacity) {
        constexpr std::uint32_t kMaxSegments = 0x7FFFFFFFu / sizeof(Segment);
        if (list->capacity >= kMaxSegments)
            return kReadMovieOutOfMemory;
        std::uint32_t capacity = list->capacity < 16 ? 16 : list->capacity * 2;
        if (capacity > kMaxSegments)
            capacity = kMaxSegments;
        const std::uint32_t bytes = capacity * static_cast<std::uint32_t>(sizeof(Segment));
        if (!list->segments)
            list->segments = HostNewHandle(bytes);
        else if (HostSetHandleSize(list->segments, bytes) != 0)
            return kReadMovieOutOfMemory;
        if (!list->segments)
            return kReadMovieOutOfMemory;
        list->capacity = capacity;
    }
    std::memcpy(*list->segments + std::size_t { list->count } * sizeof segment, &segment, sizeof segment);
    ++list->count;
    return kReadMovieOk;
}

struct ReadContext {
    HMMIO reader;
    std::uint64_t fileLength;
    std::uint64_t entries; // in all segments so far
};

// Takes the standard index whose chunk header lies at `chunkPosition` when it
// is a standard index of stream `stream`; its entries are bounded by its length
// and by the file.
std::int16_t AddStandardIndex(ReadContext& context, std::uint64_t chunkPosition, std::uint32_t chunkSize,
                              std::int16_t stream, SegmentList* list)
{
    const std::uint64_t headerPosition = chunkPosition + 8;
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
    if (dataStart > context.fileLength)
        return kReadMovieOk;
    if (context.fileLength - dataStart < available)
        available = context.fileLength - dataStart;
    const std::uint32_t entrySize = header.longsPerEntry * 4u;
    std::uint64_t n = available / entrySize;
    if (header.entriesInUse < n)
        n = header.entriesInUse;
    if (n == 0)
        return kReadMovieOk;
    context.entries += n;
    return AppendSegment(list, Segment { dataStart, header.baseOffset, static_cast<std::uint32_t>(n), header.chunkId,
                                         entrySize, 0 });
}

// The standard indexes of one stream from its `indx` chunk, whose data lies at
// `position`.
std::int16_t AddStreamIndex(ReadContext& context, std::uint64_t position, std::uint32_t size, std::int16_t stream,
                            SegmentList* list)
{
    if (size < kIndexHeaderSize)
        return kReadMovieOk;
    unsigned char headerBytes[kIndexHeaderSize];
    if (ReadBytesAt(context.reader, position, headerBytes, sizeof headerBytes) < sizeof headerBytes)
        return kReadMovieOk;
    const IndexHeader header = ParseIndexHeader(headerBytes);
    // A stream list may hold its standard index itself.
    if (header.type == kIndexOfChunks)
        return AddStandardIndex(context, position - 8, size, stream, list);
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
        if (AddStandardIndex(context, chunkPosition, chunkSize, stream, list) != kReadMovieOk)
            return kReadMovieOutOfMemory;
    }
    return kReadMovieOk;
}

// One stream's entries as the merge takes them: read from its standard
// indexes a piece at a time, an entry whose data does not lie wholly inside the
// file dropped.
struct Cursor {
    const SegmentList* list;
    std::uint32_t segment;
    std::uint32_t readInSegment; // entries of the segment read into the piece so far
    const Segment* current;
    unsigned char* piece;
    std::uint32_t pieceCount;
    std::uint32_t pieceNext;
    // The entry next in line.
    std::uint64_t position;
    FOURCC ckid;
    DWORD sizeField;
};

// Moves to the stream's next entry; false when it has no more.
bool Advance(Cursor& c, HMMIO reader, std::uint64_t fileLength)
{
    for (;;) {
        if (c.pieceNext == c.pieceCount) {
            while (c.segment < c.list->count) {
                c.current = reinterpret_cast<const Segment*>(*c.list->segments) + c.segment;
                if (c.readInSegment < c.current->count)
                    break;
                ++c.segment;
                c.readInSegment = 0;
            }
            if (c.segment == c.list->count)
                return false;
            const Segment& s = *c.current;
            const std::uint32_t left = s.count - c.readInSegment;
            const std::uint32_t want = left < kEntriesPerPiece ? left : kEntriesPerPiece;
            const std::uint32_t got = ReadBytesAt(reader, s.entriesAt + std::uint64_t { c.readInSegment } * s.entrySize,
                                                  c.piece, want * s.entrySize);
            c.pieceCount = got / s.entrySize;
            c.pieceNext = 0;
            // A short read ends the segment: what the file does not give is not there.
            c.readInSegment = c.pieceCount < want ? s.count : c.readInSegment + want;
            continue;
        }
        const Segment& s = *c.current;
        const unsigned char* bytes = c.piece + std::size_t { c.pieceNext++ } * s.entrySize;
        const DWORD offsetField = FileLong(bytes);
        const DWORD sizeField = FileLong(bytes + 4);
        // An entry of zero bytes names no chunk (a hole in a sparse file reads
        // so): it is not kept, so that memory follows what the index names.
        if (offsetField == 0 && sizeField == 0)
            continue;
        const std::uint64_t data = s.baseOffset + offsetField;
        const DWORD length = sizeField & ~kNotKeyframe;
        // The data must lie inside the file, and its header before it.
        if (data < 8 || data > fileLength || fileLength - data < length)
            continue;
        c.position = data - 8;
        c.ckid = s.chunkId;
        c.sizeField = sizeField;
        return true;
    }
}

// Merges the streams' entries by position, so that the index lies in file
// order as an `idx1` does and the distances between video chunks still span
// the audio between them. Each stream's entries are taken in the order its
// indexes give them.
std::int16_t MergeStreams(HMMIO reader, std::uint64_t fileLength, const SegmentList* lists, std::int32_t streamCount,
                          std::uint64_t total, IndexBuilder* out)
{
    if (total == 0)
        return kReadMovieOk;
    // The room made beforehand is bounded: a count the headers claim is not
    // yet entries the file holds, and the index grows as entries come.
    constexpr std::uint64_t kReservedAtMost = 1 << 16;
    if (total > 0xFFFFFFFFu
        || ReserveIndexEntries(out, static_cast<std::uint32_t>(total < kReservedAtMost ? total : kReservedAtMost))
            != kReadMovieOk)
        return kReadMovieOutOfMemory;

    Cursor cursors[kMaxStreams];
    Ptr pieces[kMaxStreams] = {};
    std::int32_t active = 0;
    std::int16_t status = kReadMovieOk;
    for (std::int32_t s = 0; s < streamCount && status == kReadMovieOk; ++s) {
        if (lists[s].count == 0)
            continue;
        pieces[s] = HostNewPtr(kEntriesPerPiece * kLargestEntrySize);
        if (!pieces[s]) {
            status = kReadMovieOutOfMemory;
            break;
        }
        Cursor c {};
        c.list = &lists[s];
        c.piece = reinterpret_cast<unsigned char*>(pieces[s]);
        if (Advance(c, reader, fileLength))
            cursors[active++] = c;
    }
    while (status == kReadMovieOk && active > 0) {
        // The stream whose next entry lies first; there are few streams.
        std::int32_t first = 0;
        for (std::int32_t c = 1; c < active; ++c)
            if (cursors[c].position < cursors[first].position)
                first = c;
        Cursor& cursor = cursors[first];
        // Its entries up to the next entry of any other stream go in one run.
        std::uint64_t limit = ~std::uint64_t { 0 };
        for (std::int32_t c = 0; c < active; ++c)
            if (c != first && cursors[c].position < limit)
                limit = cursors[c].position;
        bool more = true;
        do {
            const DWORD flags = (cursor.sizeField & kNotKeyframe) ? 0 : AVIIF_KEYFRAME;
            if (AppendIndexEntry(out, cursor.ckid, flags, cursor.position, cursor.sizeField & ~kNotKeyframe)
                != kReadMovieOk) {
                status = kReadMovieOutOfMemory;
                break;
            }
            more = Advance(cursor, reader, fileLength);
        } while (more && cursor.position < limit);
        if (!more)
            cursors[first] = cursors[--active];
    }
    for (std::int32_t s = 0; s < streamCount; ++s)
        if (pieces[s])
            HostDisposePtr(pieces[s]);
    return status;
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

    ReadContext context { reader, fileLength, 0 };
    SegmentList lists[kMaxStreams] = {};
    std::int16_t status = kReadMovieOk;
    for (std::int32_t s = 0; s < streamCount && status == kReadMovieOk; ++s) {
        if (streams->indexSize[s] != 0)
            status = AddStreamIndex(context, streams->indexOffset[s], streams->indexSize[s],
                                    static_cast<std::int16_t>(s), &lists[s]);
    }
    if (status == kReadMovieOk)
        status = MergeStreams(reader, fileLength, lists, streamCount, context.entries, out);
    for (std::int32_t s = 0; s < streamCount; ++s)
        if (lists[s].segments)
            HostDisposeHandle(lists[s].segments);
    if (status != kReadMovieOk)
        DiscardIndexEntries(out);
    else
        TrimIndexEntries(out);
    return status;
}

/*
 * Checks the entries of an AVI file's idx1 and OpenDML indexes against the chunks the file walk
 * found, and records in `marks` which index names which chunk. CheckIndexes takes the idx1 first,
 * then each stream's super index and the standard indexes it names. Entries of both kinds go
 * through TakeEntry, which looks the chunk up, counts faults in the tally of that index and marks
 * a chunk that fits. A tally becomes findings once its index is done, one for each kind of fault.
 * CompareIndexes comes last because it reads the marks that both passes leave.
 */
#include "plugin/check/check_parts.h"

#include "plugin/movie/index_stats.h"
#include "plugin/movie/movie_streams.h"
#include "plugin/movie/riff_read.h"

#include <cstring>

namespace {

// The top bit of a standard index entry's length field, set when the chunk is not a keyframe; the
// other 31 bits are the length. 0x80000400 is a chunk of 1024 bytes that is no keyframe.
constexpr DWORD kNotKeyFrame = 0x80000000u;

// What one index does wrong, counted; each kind is told once, at its first
// entry, with the count.
struct Fault {
    // While this is 0 the other fields hold nothing.
    std::int32_t count;
    std::uint64_t first; // the first entry's position in the file
    std::int16_t stream;
    std::uint64_t chunk; // the chunk position it names
};

struct IndexTally {
    const char* name; // "idx1" or "OpenDML"
    std::uint64_t pastEnd; // furthest end named past the file's
    Fault beyondFile;
    Fault notAtChunk;
    Fault wrongStream;
    Fault outsideMovie;
    Fault sizeDiffers;
    // Entries given to TakeEntry, good or bad. CheckStandardIndex holds this against its budget,
    // and CheckIndexes compares the two indexes only when both counts are above 0.
    std::int64_t entries;
    std::int32_t cursor; // the chunk after the last one found: where the next entry most likely is
};

// Only the first call stores the details. With faulty entries at bytes 5000 and 5016, count ends
// at 2 and first stays 5000.
void Count(Fault& fault, std::uint64_t entryPosition, std::int16_t stream, std::uint64_t chunk)
{
    if (fault.count++ == 0) {
        fault.first = entryPosition;
        fault.stream = stream;
        fault.chunk = chunk;
    }
}

// The chunk whose header is at `position`, or -1. Entries in file order name
// the chunk after the one before, which is tried first.
std::int32_t FindChunk(const FileLayout* layout, std::uint64_t position, std::int32_t& cursor)
{
    // Two chunks are tried, so an index that leaves one out needs no search: with cursor 7 and an
    // entry naming chunk 8, the second try finds it and cursor becomes 9.
    for (std::int32_t e = cursor; e < cursor + 2 && e < LayoutChunkCount(layout); ++e) {
        if (LayoutChunkPosition(layout, e) == position) {
            cursor = e + 1;
            return e;
        }
    }
    // A binary search for the first chunk at or after `position`; it relies on the layout holding
    // its chunks in ascending position.
    std::int32_t low = 0;
    std::int32_t high = LayoutChunkCount(layout);
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (LayoutChunkPosition(layout, middle) < position)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < LayoutChunkCount(layout) && LayoutChunkPosition(layout, low) == position) {
        cursor = low + 1;
        return low;
    }
    // The cursor stays as it was, so one bad entry does not lose the place for the next.
    return -1;
}

// The lists lie in file order, one after another: the one that could hold
// `position` is the last to start before it.
bool InsideMovieList(const FileLayout* layout, std::uint64_t position)
{
    std::int32_t low = 0;
    std::int32_t high = layout->movieListCount;
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (layout->movieLists[middle].type < position)
            low = middle + 1;
        else
            high = middle;
    }
    // `low` is the number of lists whose type field lies before `position`. With types at 2000 and
    // 9000 and the first list ending at 8000, position 8500 gives low 1 and fails the end test: it
    // lies between the lists.
    return low > 0 && position < layout->movieLists[low - 1].end;
}

// One entry naming the chunk whose header is at `chunk`, of `length` bytes.
void TakeEntry(const FileLayout* layout, IndexTally& tally, unsigned char* marks, unsigned char named,
               unsigned char key, std::uint64_t entryPosition, FOURCC ckid, std::uint64_t chunk, std::uint32_t length,
               bool isKey)
{
    ++tally.entries;
    const std::int16_t stream = ChunkStreamNumber(ckid);
    // The 8 bytes are the chunk's header, which `length` does not count.
    const std::uint64_t end = chunk + 8 + length;
    if (end > layout->fileLength) {
        Count(tally.beyondFile, entryPosition, stream, chunk);
        if (end > tally.pastEnd)
            tally.pastEnd = end;
        // Only an entry whose chunk header is itself cut off stops here. In a file of 10000 bytes,
        // an entry for byte 9000 with length 2000 ends at 11008 and is counted, but its header can
        // still be looked up; one for byte 9996 cannot.
        if (chunk + 8 > layout->fileLength)
            return;
    }
    const std::int32_t found = FindChunk(layout, chunk, tally.cursor);
    if (found < 0) {
        Count(InsideMovieList(layout, chunk) ? tally.notAtChunk : tally.outsideMovie, entryPosition, stream, chunk);
        return;
    }
    // An entry for another stream's chunk leaves no mark, so CompareIndexes does not take the
    // chunk as named by it.
    if (LayoutChunkStream(layout, found) != stream) {
        Count(tally.wrongStream, entryPosition, stream, chunk);
        return;
    }
    // An entry already counted as past the end is not counted again for its length. A wrong length
    // alone still marks the chunk, since position and stream agree.
    if (LayoutChunkSize(layout, found) != length && end <= layout->fileLength)
        Count(tally.sizeDiffers, entryPosition, stream, chunk);
    marks[found] |= named;
    if (isKey)
        marks[found] |= key;
}

// `what` completes the sentence "entries that ...", so it has to be a plural verb phrase. The
// finding is placed at the first faulty entry, not at the chunk it names.
void Tell(FindingList* findings, const Fault& fault, std::int16_t code, const char* index,
          const char* what)
{
    if (fault.count == 0)
        return;
    AddFinding(findings, code, fault.first, fault.stream, kNoTime,
               "%s entries that %s: %ld; the first names byte %llu (stream %d).", index, what,
               static_cast<long>(fault.count), static_cast<unsigned long long>(fault.chunk), fault.stream);
}

void TellTally(FindingList* findings, const IndexTally& tally, const FileLayout* layout)
{
    // This kind has a message of its own because it also gives the file's length and the furthest
    // end named.
    if (tally.beyondFile.count) {
        AddFinding(findings, kFindIndexPastEnd, tally.beyondFile.first, tally.beyondFile.stream, kNoTime,
                   "%s entries that name chunks past the end of the file (byte %llu): %ld, up to byte %llu.", tally.name,
                   static_cast<unsigned long long>(layout->fileLength), static_cast<long>(tally.beyondFile.count),
                   static_cast<unsigned long long>(tally.pastEnd));
    }
    Tell(findings, tally.notAtChunk, kFindIndexNotAtChunk, tally.name, "point inside the 'movi' list where no chunk starts");
    Tell(findings, tally.wrongStream, kFindIndexWrongStream, tally.name, "name a chunk of another stream");
    Tell(findings, tally.outsideMovie, kFindIndexOutsideMovi, tally.name, "point outside every 'movi' list");
    Tell(findings, tally.sizeDiffers, kFindIndexSizeMismatch, tally.name,
         "give a length that is not their chunk's");
}

void CheckIdx1(BlockReader* blocks, const FileLayout* layout, unsigned char* marks, IndexTally& tally)
{
    // Entries are 16 bytes; the division drops an incomplete one at the end.
    const std::uint32_t n = layout->idx1Size / 16;
    const unsigned char* first = n ? BlockBytesAt(blocks, layout->idx1Data, 16) : nullptr;
    if (!first)
        return;
    const std::uint64_t moviType = layout->movieListCount > 0 ? layout->movieLists[0].type : 0;
    // The offsets count either from the 'movi' type field or from the start of the file, and the
    // first entry decides for all. With the type at byte 2040, a first offset of 4 is below it, so
    // base is 2040 and the chunk is at 2044; a first offset of 2044 leaves base 0 and names the
    // same chunk.
    const std::uint64_t base = FileLong(first + 8) < moviType ? moviType : 0;
    for (std::uint32_t e = 0; e < n; ++e) {
        const std::uint64_t at = layout->idx1Data + std::uint64_t { e } * 16;
        const unsigned char* entry = BlockBytesAt(blocks, at, 16);
        // The entries taken so far stay in the tally, and CheckIndexes still tells them.
        if (!entry)
            return;
        const FOURCC ckid = FileLong(entry);
        if (ckid == FOURCC_LIST)
            continue; // a `rec ` list's entry
        TakeEntry(layout, tally, marks, kNamedByIdx1, kKeyInIdx1, at, ckid, base + FileLong(entry + 8),
                  FileLong(entry + 12), (FileLong(entry + 4) & AVIIF_KEYFRAME) != 0);
    }
}

// The standard index whose chunk header is at `position`: its entries taken.
// Returns the number of entries it holds, or -1 when no standard index is
// there.
std::int32_t CheckStandardIndex(BlockReader* blocks, const FileLayout* layout, unsigned char* marks,
                                IndexTally& tally, std::uint64_t position)
{
    // The 8 bytes of the chunk header and the 24 of the index header; the entries follow at byte
    // 32.
    const unsigned char* header = BlockBytesAt(blocks, position, 32);
    if (!header || header[11] != 1 /* AVI_INDEX_OF_CHUNKS */)
        return -1;
    const std::uint32_t size = FileLong(header + 4);
    const std::uint32_t longs = FileWord(header + 8);
    const std::uint32_t inUse = FileLong(header + 12);
    const FOURCC ckid = FileLong(header + 16);
    const std::uint64_t base = FileQuad(header + 20);
    // An entry is an offset and a length, with a third long in the field form, which is not read
    // here. A size below 24 would make the subtraction for `room` wrap around.
    if (longs < 2 || longs > 3 || size < 24)
        return -1;
    // The header's count is not trusted beyond the chunk's own size: size 104 with 2 longs per
    // entry leaves room for (104 - 24) / 8 = 10 entries, even if inUse says 500.
    const std::uint32_t room = (size - 24) / (longs * 4);
    const std::uint32_t n = inUse < room ? inUse : room;
    // However many streams name the same standard indexes, no more entries
    // are taken than the file has room for.
    const std::uint64_t budget = layout->fileLength / 8 + 1024;
    // The tally runs on over all streams, so the budget does too. The smallest entry takes 8
    // bytes: a file of 80000 bytes allows 10000 + 1024 entries.
    for (std::uint32_t e = 0; e < n && static_cast<std::uint64_t>(tally.entries) < budget; ++e) {
        const std::uint64_t at = position + 32 + std::uint64_t { e } * longs * 4;
        const unsigned char* entry = BlockBytesAt(blocks, at, 8);
        if (!entry)
            break;
        const std::uint32_t sizeField = FileLong(entry + 4);
        const std::uint64_t data = base + FileLong(entry);
        // Standard index offsets name the chunk's data, 8 bytes after the header that TakeEntry
        // expects. Below 8 the subtraction would wrap, so 0 is passed instead.
        TakeEntry(layout, tally, marks, kNamedByOpenDml, kKeyInOpenDml, at, ckid, data >= 8 ? data - 8 : 0,
                  sizeField & ~kNotKeyFrame, (sizeField & kNotKeyFrame) == 0);
    }
    // The count the header declares, not the number taken, because CheckSuperIndex compares it
    // with the duration declared there.
    return static_cast<std::int32_t>(inUse);
}

void CheckSuperIndex(BlockReader* blocks, const FileLayout* layout, const MovieRecord* record, int stream,
                     unsigned char* marks, IndexTally& tally, FindingList* findings)
{
    const std::uint64_t data = layout->superIndexData[stream];
    const std::uint32_t size = layout->superIndexSize[stream];
    // superIndexData is the place after the chunk header, so the fields start at byte 0 here; in
    // CheckStandardIndex they start at byte 8.
    const unsigned char* header = size >= 24 ? BlockBytesAt(blocks, data, 24) : nullptr;
    if (!header || header[3] != 0 /* AVI_INDEX_OF_INDEXES */ || FileWord(header) != 4)
        return;
    const std::uint32_t inUse = FileLong(header + 4);
    const std::uint32_t room = (size - 24) / 16;
    const std::uint32_t n = inUse < room ? inUse : room;
    const bool video = StreamIsOfType(record, stream, streamtypeVIDEO);
    // Local to this call, so the ascending order is asked for within one stream's super index and
    // not across streams.
    std::uint64_t previous = 0;
    for (std::uint32_t e = 0; e < n; ++e) {
        const std::uint64_t at = data + 24 + std::uint64_t { e } * 16;
        const unsigned char* entry = BlockBytesAt(blocks, at, 16);
        if (!entry)
            break;
        const std::uint64_t position = FileQuad(entry);
        const std::uint32_t duration = FileLong(entry + 12);
        // Each standard index is read once, in file order: a super index that
        // names one twice, or goes back, costs no more than the file.
        if (position <= previous && e > 0)
            continue;
        previous = position;
        // The 32 header bytes of a standard index must lie in the file. A failure goes into the
        // same count as chunk entries that reach past the end.
        if (position + 32 > layout->fileLength) {
            Count(tally.beyondFile, at, static_cast<std::int16_t>(stream), position);
            if (position + 32 > tally.pastEnd)
                tally.pastEnd = position + 32;
            continue;
        }
        const std::int32_t entries = CheckStandardIndex(blocks, layout, marks, tally, position);
        if (entries < 0) {
            AddFinding(findings, kFindSuperIndexMismatch, at, static_cast<std::int16_t>(stream), kNoTime,
                       "The super index of stream %d names a standard index at byte %llu, where there is none.",
                       stream, static_cast<unsigned long long>(position));
        } else if (video && static_cast<std::uint32_t>(entries) != duration) {
            // Tested for video only, where one entry stands for one frame; in other streams the
            // duration need not equal the number of chunks.
            AddFinding(findings, kFindSuperIndexMismatch, at, static_cast<std::int16_t>(stream), kNoTime,
                       "The super index of stream %d gives %lu frames to the standard index at byte %llu, which holds %ld.",
                       stream, static_cast<unsigned long>(duration), static_cast<unsigned long long>(position),
                       static_cast<long>(entries));
        }
    }
}

// The idx1 and the OpenDML indexes where both name chunks of the first form.
void CompareIndexes(const FileLayout* layout, const MovieRecord* record, const unsigned char* marks,
                    FindingList* findings)
{
    const int streams = ReportStreamCount(record);
    std::int32_t keysDiffer = 0;
    std::uint64_t firstDiffer = 0;
    std::int16_t differStream = kNoStream;
    std::int32_t inIdx1[kMaxStreams] = {};
    std::int32_t inOpenDml[kMaxStreams] = {};
    std::uint64_t firstOf[kMaxStreams] = {};
    const std::int32_t n = LayoutChunkCount(layout);
    for (std::int32_t e = 0; e < n; ++e) {
        const std::int16_t stream = LayoutChunkStream(layout, e);
        // The idx1 covers only the first RIFF form, so counting chunks of later forms would show a
        // difference in a sound file.
        if (stream < 0 || stream >= streams || LayoutChunkPosition(layout, e) >= layout->firstFormEnd)
            continue;
        const unsigned char m = marks[e];
        inIdx1[stream] += (m & kNamedByIdx1) != 0;
        inOpenDml[stream] += (m & kNamedByOpenDml) != 0;
        // 0 can mean "none yet", since the RIFF header stands at the start of the file and no
        // chunk does. When the totals of a stream differ, at least one chunk is named by one index
        // alone, so the finding below has a place.
        if (!firstOf[stream] && ((m & kNamedByIdx1) != 0) != ((m & kNamedByOpenDml) != 0))
            firstOf[stream] = LayoutChunkPosition(layout, e);
        // A keyframe difference counts only where both indexes name the chunk; a chunk missing
        // from one of them shows up in the totals instead.
        if ((m & kNamedByIdx1) && (m & kNamedByOpenDml) && ((m & kKeyInIdx1) != 0) != ((m & kKeyInOpenDml) != 0)
            && StreamIsOfType(record, stream, streamtypeVIDEO)) {
            if (keysDiffer++ == 0) {
                firstDiffer = LayoutChunkPosition(layout, e);
                differStream = stream;
            }
        }
    }
    for (int s = 0; s < streams; ++s) {
        // Only the totals are compared: 100 chunks in one and 98 in the other give a finding,
        // placed at the first chunk that just one of them names.
        if (inIdx1[s] != inOpenDml[s])
            AddFinding(findings, kFindIdx1OpenDmlCount, firstOf[s], static_cast<std::int16_t>(s), kNoTime,
                       "In the first RIFF form stream %d has %ld chunk(s) in the idx1 and %ld in its OpenDML index.",
                       s, static_cast<long>(inIdx1[s]), static_cast<long>(inOpenDml[s]));
    }
    if (keysDiffer)
        AddFinding(findings, kFindIdx1OpenDmlKeys, firstDiffer, differStream, kNoTime,
                   "The idx1 and the OpenDML index mark %ld frames differently as keyframes; such a frame counts as one.",
                   static_cast<long>(keysDiffer));
}

} // namespace

bool CheckIndexes(BlockReader* blocks, const FileLayout* layout, const MovieRecord* record, unsigned char* marks,
                  FindingList* findings)
{
    IndexTally idx1 {};
    idx1.name = "idx1";
    CheckIdx1(blocks, layout, marks, idx1);
    TellTally(findings, idx1, layout);

    // A separate tally, so that faults, cursor and entry budget do not carry over from the idx1;
    // all streams' OpenDML indexes share it.
    IndexTally openDml {};
    openDml.name = "OpenDML";
    bool hasOpenDml = false;
    const int streams = layout->streamLists < kMaxStreams ? layout->streamLists : kMaxStreams;
    for (int s = 0; s < streams; ++s) {
        if (layout->superIndexSize[s] != 0) {
            // Set by the presence of a super index, even if CheckSuperIndex then finds its header
            // unusable.
            hasOpenDml = true;
            CheckSuperIndex(blocks, layout, record, s, marks, openDml, findings);
        }
    }
    TellTally(findings, openDml, layout);
    // With one index absent or empty, each stream that has chunks in the other would be told as a
    // difference.
    if (idx1.entries > 0 && openDml.entries > 0)
        CompareIndexes(layout, record, marks, findings);
    return layout->idx1Data != 0 || hasOpenDml;
}

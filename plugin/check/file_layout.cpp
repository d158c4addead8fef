/*
 * Walks a RIFF movie file from header to header and records where its parts lie, without decoding
 * any of them. WalkFileLayout steps over the top-level forms and gives each to WalkList, which
 * passes nested lists to TakeList and other chunks to TakeChunk; TakeList calls WalkList again for
 * the children. A Walk object goes through all of them with the current form, the status and the
 * once-only report flags. Damage is reported as findings and ends the list it is in, while only
 * running out of memory stops the whole walk. Chunk positions are those of the 8-byte header, with
 * the data after it.
 */
#include "plugin/check/file_layout.h"

#include "plugin/movie/avi_ids.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/riff_read.h"

namespace {


// Bounds the recursion between WalkList and TakeList, so a file with deeply nested lists cannot
// use up the stack. Forms are depth 1, and lists met at depth 16 are not opened.
constexpr int kMaxDepth = 16;
// A run of zero bytes is measured this far at most.
constexpr std::uint64_t kMaxZeroScan = 16u << 20;
// Zeros are read 64 KB at a time, so a full scan takes 256 reads.
constexpr std::uint32_t kZeroScanStep = 64u << 10;

// State shared by the whole walk. Any `status` other than kReadMovieOk ends the loops at every
// level. The two flags let a cut or a run of zeros be told once, though each enclosing list may
// run into it too.
struct Walk {
    BlockReader* blocks;
    FileLayout* layout;
    FindingList* findings;
    std::int32_t form;
    std::int16_t status;
    bool cutReported;
    bool zeroReported;
};

bool Printable(const unsigned char* code)
{
    for (int i = 0; i < 4; ++i)
        if (code[i] < 0x20 || code[i] > 0x7E)
            return false;
    return true;
}

// How many zero bytes follow `position`, up to `end` and kMaxZeroScan.
std::uint64_t ZeroRun(Walk& walk, std::uint64_t position, std::uint64_t end)
{
    std::uint64_t run = 0;
    while (position + run < end && run < kMaxZeroScan) {
        const std::uint64_t left = end - position - run;
        const auto step = static_cast<std::uint32_t>(left < kZeroScanStep ? left : kZeroScanStep);
        const unsigned char* bytes = BlockBytesAt(walk.blocks, position + run, step);
        // A failed read ends the count, and what was counted so far is returned.
        if (!bytes)
            break;
        for (std::uint32_t i = 0; i < step; ++i) {
            if (bytes[i] != 0)
                return run + i;
        }
        run += step;
    }
    return run;
}

// Declared ahead because TakeList and WalkList call each other.
void WalkList(Walk& walk, std::uint64_t position, std::uint64_t end, FOURCC listType, int depth);

// A chunk that does not fit its list: cut by the end of the file, or running
// past a list that ends before it.
void ChunkOverrun(Walk& walk, FOURCC listType, FOURCC ckid, std::uint64_t position, std::uint32_t size,
                  std::uint64_t end)
{
    char id[5];
    char list[5];
    FourccText(ckid, id);
    FourccText(listType, list);
    const std::uint64_t data = position + 8;
    const std::uint64_t fileLength = walk.layout->fileLength;
    // The end of the file is tested first, as a chunk beyond it usually passes its list's end too.
    // For a chunk at 1000 of 500 bytes in a file of 1200, the data starts at 1008 and 192 bytes
    // are held.
    if (data + size > fileLength) {
        if (!walk.cutReported)
            AddFinding(walk.findings, kFindChunkPastEnd, position, kNoStream, kNoTime,
                       "The file ends inside chunk '%s' of %lu bytes: %llu of them are in the file, which ends at byte %llu.",
                       id, static_cast<unsigned long>(size),
                       static_cast<unsigned long long>(fileLength > data ? fileLength - data : 0),
                       static_cast<unsigned long long>(fileLength));
        // The innermost cut chunk is told first; the lists around it, cut at the same place, then
        // stay silent.
        walk.cutReported = true;
    } else {
        // Here the chunk does end within the file, so it must pass `end` and the subtraction below
        // cannot wrap. INFO lists get a code of their own.
        AddFinding(walk.findings, listType == kListInfo ? kFindInfoPastList : kFindChunkPastList, position, kNoStream,
                   kNoTime, "Chunk '%s' of %lu bytes runs %llu bytes past the end of its '%s' list.", id,
                   static_cast<unsigned long>(size), static_cast<unsigned long long>(data + size - end), list);
    }
}

// One chunk (not a list) of a list of type `listType`.
void TakeChunk(Walk& walk, FOURCC listType, FOURCC ckid, std::uint64_t position, std::uint32_t size,
               std::uint64_t end, int movieDepth)
{
    FileLayout* layout = walk.layout;
    const std::uint64_t data = position + 8;
    // Inside a movie list every chunk is appended, whatever its id, with its length field as it
    // stands. The stream number goes through 16 unsigned bits and LayoutChunkStream reads it back
    // as signed, so a negative number survives.
    if (movieDepth > 0) {
        const auto stream = static_cast<std::uint16_t>(ChunkStreamNumber(ckid));
        if (AppendIndexEntry(&layout->chunks, ckid, DWORD { stream } << 16, position, size) != kReadMovieOk)
            walk.status = kReadMovieOutOfMemory;
        return;
    }
    // Position 0 can mean "none yet" because the first RIFF header stands there. The first chunk
    // of this kind wins, and later ones are ignored.
    if (ckid == mmioFOURCC('a', 'v', 'i', 'h') && layout->mainHeaderAt == 0) {
        layout->mainHeaderAt = position;
    } else if (ckid == mmioFOURCC('d', 'm', 'l', 'h') && layout->openDmlHeaderAt == 0) {
        layout->openDmlHeaderAt = position;
    } else if (ckid == kChunkIndex && listType == kFormAvi && layout->idx1Data == 0) {
        // The index may be cut by its form or by the file, whichever ends first. With 1600 bytes
        // claimed and 1000 left, 1000 is kept; testing `data >= limit` first stops the unsigned
        // subtraction from wrapping.
        const std::uint64_t limit = end < layout->fileLength ? end : layout->fileLength;
        layout->idx1Data = data;
        layout->idx1Size = static_cast<std::uint32_t>(data >= limit ? 0 : (limit - data < size ? limit - data : size));
    } else if (listType == kListStream && layout->streamLists > 0 && layout->streamLists <= kMaxStreams
               && (ckid == mmioFOURCC('s', 't', 'r', 'h') || ckid == mmioFOURCC('s', 't', 'r', 'f'))) {
        (ckid == mmioFOURCC('s', 't', 'r', 'h') ? layout->streamHeaderAt : layout->streamFormatAt)[layout->streamLists - 1]
            = position;
    } else if (ckid == kChunkSuperIndex && listType == kListStream && layout->streamLists > 0
               && layout->streamLists <= kMaxStreams) {
        // TakeList raises streamLists before it walks the children, so the current stream's slot
        // is one less than the count. Streams past kMaxStreams are counted but their chunks are
        // not recorded.
        const int slot = layout->streamLists - 1;
        layout->superIndexData[slot] = data;
        layout->superIndexSize[slot] = static_cast<std::uint32_t>(data >= end ? 0 : (end - data < size ? end - data : size));
    }
}

// A list inside a list of type `listType` (or a form): its type read, its
// children walked.
void TakeList(Walk& walk, std::uint64_t position, std::uint32_t size, std::uint64_t end, int depth, int movieDepth)
{
    FileLayout* layout = walk.layout;
    const unsigned char* typeBytes = BlockBytesAt(walk.blocks, position + 8, 4);
    // Without room for the four type bytes the list has no type and no children to walk.
    if (!typeBytes || size < 4)
        return;
    const FOURCC type = FileLong(typeBytes);
    // Children may not reach past the parent, even when the list's own length says so.
    const std::uint64_t listEnd = position + 8 + size < end ? position + 8 + size : end;
    // The end is stored as claimed, not trimmed to the parent. Once the array is full, further
    // movie lists are still walked and their chunks still recorded.
    if (type == kListMovie && movieDepth == 0 && layout->movieListCount < kMaxMovieLists)
        layout->movieLists[layout->movieListCount++] = { position + 8, position + 8 + size, walk.form };
    if (type == kListStream && movieDepth == 0)
        ++layout->streamLists;
    // Within a movie list only record lists are opened. The children start 12 bytes on, after the
    // list id, the length and the type.
    if (depth < kMaxDepth && (movieDepth == 0 || type == kListRecord))
        WalkList(walk, position + 12, listEnd, type, depth + 1);
}

// Goes through the chunks between `position` and `end`, which is where the list claims to end and
// may lie beyond the file. It returns early at zeros, at a chunk that does not fit or at a failed
// read, because the place of the next header is then unknown.
void WalkList(Walk& walk, std::uint64_t position, std::uint64_t end, FOURCC listType, int depth)
{
    FileLayout* layout = walk.layout;
    // 0 outside movie data, 1 directly in a movie list, 2 in a record list.
    const int movieDepth = listType == kListMovie ? 1 : (listType == kListRecord ? 2 : 0);
    const std::uint64_t limit = end < layout->fileLength ? end : layout->fileLength;
    // Position is compared with the limit before the subtraction, which would wrap otherwise. A
    // remainder under 8 bytes cannot hold a header and is left alone.
    while (walk.status == kReadMovieOk && position < limit && limit - position >= 8) {
        const unsigned char* header = BlockBytesAt(walk.blocks, position, 8);
        if (!header)
            return;
        const FOURCC ckid = FileLong(header);
        const std::uint32_t size = FileLong(header + 4);
        // Read as a chunk, eight zero bytes would be an empty one, and a zeroed area would yield
        // millions of them.
        if (ckid == 0 && size == 0) {
            const std::uint64_t run = ZeroRun(walk, position, limit);
            if (!walk.zeroReported) {
                char list[5];
                FourccText(listType, list);
                AddFinding(walk.findings, kFindZeroRun, position, kNoStream, kNoTime,
                           "%s%llu zero bytes stand where the chunks of the '%s' list should go on.",
                           run >= kMaxZeroScan ? "At least " : "", static_cast<unsigned long long>(run), list);
            }
            walk.zeroReported = true;
            return;
        }
        const std::uint64_t data = position + 8;
        // The sums are 64-bit, so a huge length field cannot wrap. The part that is there is still
        // taken before the overrun is told, which keeps a cut-off movie list's chunks.
        if (data + size > end || data + size > layout->fileLength) {
            if (ckid == FOURCC_LIST)
                TakeList(walk, position, size, limit, depth, movieDepth);
            else
                TakeChunk(walk, listType, ckid, position, size, end, movieDepth);
            ChunkOverrun(walk, listType, ckid, position, size, end);
            return;
        }
        if (ckid == FOURCC_LIST)
            TakeList(walk, position, size, limit, depth, movieDepth);
        else
            TakeChunk(walk, listType, ckid, position, size, end, movieDepth);

        // Chunks start at even distances: one at 100 with 5 bytes has data from 108 to 112, a pad
        // byte at 113 and the next header at 114.
        std::uint64_t next = data + size + (size & 1);
        // An odd chunk without its pad byte: the next header starts right
        // after the data, and one byte further on there is none.
        if ((size & 1) && next + 8 <= limit) {
            const unsigned char* padded = BlockBytesAt(walk.blocks, next, 8);
            const unsigned char* unpadded = padded ? BlockBytesAt(walk.blocks, next - 1, 8) : nullptr;
            // Both signs are needed: a readable id right after the data and none one byte later.
            // In the example above, next then becomes 113. If both places read as text, the pad
            // byte is taken to be there.
            if (unpadded && Printable(unpadded) && !Printable(padded)) {
                char id[5];
                FourccText(ckid, id);
                AddFinding(walk.findings, kFindMissingPad, position, kNoStream, kNoTime,
                           "Chunk '%s' has an odd length (%lu) and no pad byte after it.", id,
                           static_cast<unsigned long>(size));
                next -= 1;
            }
        }
        position = next;
    }
}

} // namespace

// The first character is in the lowest byte of the code. The text always ends in a zero, so it can
// go straight into a message.
void FourccText(FOURCC code, char (&text)[5])
{
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(code >> (8 * i));
        text[i] = c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '?';
    }
    text[4] = '\0';
}

std::int16_t WalkFileLayout(BlockReader* blocks, FileLayout* layout, std::uint32_t expectedChunks,
                            FindingList* findings)
{
    layout->fileLength = blocks->fileLength;
    // Room for the chunks an index names, when the file has them; the list
    // grows past that as it must.
    if (expectedChunks != 0 && ReserveIndexEntries(&layout->chunks, expectedChunks) != kReadMovieOk)
        return kReadMovieOutOfMemory;
    // Form number 0 until the first form is met, with neither once-only report made yet.
    Walk walk { blocks, layout, findings, 0, kReadMovieOk, false, false };
    std::uint64_t position = 0;
    const std::uint64_t fileLength = layout->fileLength;
    while (walk.status == kReadMovieOk && position < fileLength) {
        // A form needs 12 bytes: the RIFF id, the length and the form type.
        const unsigned char* header = fileLength - position >= 12 ? BlockBytesAt(blocks, position, 12) : nullptr;
        const FOURCC form = header ? FileLong(header + 8) : 0;
        // The first form must be of the AVI type and later ones of the extension type; anything
        // else ends the walk. If even the first does not match, the result is kReadMovieOk with
        // formCount left at 0 and no finding.
        const bool avi = header && FileLong(header) == FOURCC_RIFF
            && (layout->formCount == 0 ? form == kFormAvi : form == kFormExtension);
        if (!avi) {
            if (layout->formCount > 0)
                AddFinding(findings, kFindBytesAfterForms, position, kNoStream, kNoTime,
                           "%llu bytes follow the last RIFF form, which no reader looks at.",
                           static_cast<unsigned long long>(fileLength - position));
            break;
        }
        const std::uint32_t size = FileLong(header + 4);
        const std::uint64_t end = position + 8 + size;
        walk.form = layout->formCount++;
        if (walk.form == 0)
            layout->firstFormEnd = end;
        if (end > fileLength) {
            char type[5];
            FourccText(form, type);
            AddFinding(findings, kFindFormPastEnd, position, kNoStream, kNoTime,
                       "The RIFF '%s' form claims %lu bytes, up to byte %llu; the file ends at byte %llu: it was cut short.",
                       type, static_cast<unsigned long>(size), static_cast<unsigned long long>(end),
                       static_cast<unsigned long long>(fileLength));
            // The cut has now been told for the form, so the chunk it falls in is not reported as
            // well.
            walk.cutReported = true;
        }
        WalkList(walk, position + 12, end, form, 1);
        position = end + (size & 1);
        // The last form may lack its pad byte.
        if (position == fileLength + 1)
            break;
    }
    return walk.status;
}

void ReleaseFileLayout(FileLayout* layout)
{
    DiscardIndexEntries(&layout->chunks);
}

// Trims the length field to the end of the file. With data at 5008, a length of 4000 and a file of
// 6000 bytes, 992 are held; a chunk whose data would start at or after the end holds 0.
std::uint32_t LayoutChunkHeld(const FileLayout* layout, std::int32_t e)
{
    const std::uint64_t data = LayoutChunkPosition(layout, e) + 8;
    const std::uint32_t size = LayoutChunkSize(layout, e);
    if (data >= layout->fileLength)
        return 0;
    return layout->fileLength - data < size ? static_cast<std::uint32_t>(layout->fileLength - data) : size;
}

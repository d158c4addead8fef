#include "plugin/movie/read_movie.h"

#include "plugin/movie/avi_ids.h"
#include "plugin/movie/chunk_walk.h"
#include "plugin/movie/index_builder.h"
#include "plugin/movie/index_mend.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/opendml_index.h"
#include "plugin/movie/riff_read.h"
#include "platform/mmsystem/bitmap.h"
#include "platform/mmsystem/mmio.h"
#include "platform/mmsystem/vcm.h"

#include <bit>
#include <cstring>

namespace {


// A file of the largest size a RIFF form can describe has 4 GB forms; this
// many extension forms are more than any file system holds.
constexpr int kMaxExtensionForms = 1024;

constexpr std::uint32_t kHeaderCopySize = 56;

// Leaves a chunk for the next one. The 16-bit reader could not reach past
// 4 GB, so a chunk whose length ran past that mark could not be left; files
// beyond 4 GB hold such chunks now, so only one that also runs past the end of
// the file still cannot be left, and shorter lies are stepped over as before.
bool LeaveChunk(HMMIO reader, MMCKINFO* chunk, std::uint64_t fileLength)
{
    constexpr std::uint64_t k4GB = std::uint64_t { 1 } << 32;
    const std::uint64_t end = mmioDataEnd(*chunk) + (chunk->cksize & 1);
    if (end > k4GB && end > fileLength)
        return false;
    return mmioAscend(reader, chunk, 0) == MMSYSERR_NOERROR;
}

// A stream header block always has room for a whole AVIStreamHeader; a chunk
// longer than that contributes its first 56 bytes.
std::int16_t StoreStreamHeader(HMMIO reader, const MMCKINFO& chunk, MovieRecord* record, int slot)
{
    // A stray `strh` directly in the header list lands in the slot of the next
    // stream list, whose own `strh` then replaces it. The first block is freed
    // here so that the replacement does not leak it.
    if (record->streamHeaders[slot]) {
        HostDisposePtr(reinterpret_cast<Ptr>(record->streamHeaders[slot]));
        record->streamHeaders[slot] = nullptr;
    }
    std::uint32_t n = chunk.cksize < kHeaderCopySize ? chunk.cksize : kHeaderCopySize;
    Ptr block = HostNewPtr(sizeof(AVIStreamHeader)); // zero-filled
    if (!block)
        return kReadMovieOutOfMemory;
    record->streamHeaders[slot] = reinterpret_cast<AVIStreamHeader*>(block);
    // A short stream header is a bad header, not a read error.
    if (ReadBytes(reader, block, n) < n)
        return kReadMovieBadStructure;
    return kReadMovieOk;
}

// A format is stored whole, whatever its length; the host's block limit turns
// away a length that no real format has.
std::int16_t StoreStreamFormat(HMMIO reader, const MMCKINFO& chunk, MovieRecord* record, int slot)
{
    record->streamFormatSizes[slot] = chunk.cksize;
    // Freed for the same reason as a replaced stream header.
    if (record->streamFormats[slot]) {
        HostDisposePtr(record->streamFormats[slot]);
        record->streamFormats[slot] = nullptr;
    }
    Ptr block = HostNewPtr(chunk.cksize);
    if (!block)
        return kReadMovieOutOfMemory;
    record->streamFormats[slot] = block;
    if (ReadBytes(reader, block, chunk.cksize) < chunk.cksize)
        return kReadMovieReadError;
    return kReadMovieOk;
}

// Stores a `strh` or `strf` chunk into the slot; any other chunk is skipped.
std::int16_t StoreStreamChunk(HMMIO reader, const MMCKINFO& chunk, MovieRecord* record, int slot)
{
    if (chunk.ckid == kChunkStreamHeader)
        return StoreStreamHeader(reader, chunk, record, slot);
    if (chunk.ckid == kChunkStreamFormat)
        return StoreStreamFormat(reader, chunk, record, slot);
    return kReadMovieOk;
}

// Reads the stream lists of the header list into the slots, from the first
// chunk after `avih` on, until mainHeader.dwStreams stream lists have been read.
std::int16_t ReadStreams(HMMIO reader, MMCKINFO* headerList, MovieRecord* record, OpenDmlStreams* openDml,
                         std::uint64_t fileLength)
{
    std::int16_t status = kReadMovieOk;
    int slot = 0;
    do {
        // The record ends after slot kMaxStreams - 1: a movie that declares more
        // streams, and has them, is refused there as a bad header.
        if (slot >= kMaxStreams)
            return kReadMovieBadStructure;

        MMCKINFO chunk {};
        if (mmioDescend(reader, &chunk, headerList, 0) != MMSYSERR_NOERROR)
            return kReadMovieBadStructure; // fewer stream lists than declared

        if (chunk.ckid == FOURCC_LIST && chunk.fccType == kListStream) {
            // Each pass enters a chunk and leaves it past its header, so the loop
            // moves forward through the list until it holds no further chunk.
            for (;;) {
                MMCKINFO sub {};
                if (mmioDescend(reader, &sub, &chunk, 0) != MMSYSERR_NOERROR)
                    break;
                if (sub.ckid == kChunkSuperIndex) {
                    // The super index is read later, bounded by its stream list.
                    const std::uint64_t listEnd = mmioDataEnd(chunk);
                    const std::uint64_t data = mmioDataOffset(sub);
                    openDml->indexOffset[slot] = data;
                    openDml->indexSize[slot] = data >= listEnd ? 0
                        : static_cast<std::uint32_t>(listEnd - data < sub.cksize ? listEnd - data : sub.cksize);
                }
                status = StoreStreamChunk(reader, sub, record, slot);
                if (status == kReadMovieOk && !LeaveChunk(reader, &sub, fileLength))
                    status = kReadMovieReadError;
                if (status != kReadMovieOk)
                    break;
            }
            ++slot;
            if (status == kReadMovieOk && !LeaveChunk(reader, &chunk, fileLength))
                status = kReadMovieReadError;
        } else {
            // A `strh` or `strf` standing directly in the header list goes into
            // the current slot without advancing it.
            status = StoreStreamChunk(reader, chunk, record, slot);
            if (status == kReadMovieOk && !LeaveChunk(reader, &chunk, fileLength))
                status = kReadMovieReadError;
        }
    } while (status == kReadMovieOk && static_cast<std::uint32_t>(slot) < record->mainHeader.dwStreams);
    return status;
}

// The total frame count of the OpenDML header list, when the header list holds
// one after its stream lists.
void ReadOpenDmlHeader(HMMIO reader, MMCKINFO* headerList, MovieRecord* record)
{
    MMCKINFO openDml {};
    openDml.fccType = kListOpenDml;
    if (mmioDescend(reader, &openDml, headerList, MMIO_FINDLIST) != MMSYSERR_NOERROR)
        return;
    MMCKINFO header {};
    header.ckid = kChunkOpenDmlHeader;
    if (mmioDescend(reader, &header, &openDml, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || header.cksize < 4)
        return;
    unsigned char frames[4];
    if (mmioDataEnd(header) <= mmioDataEnd(openDml) && ReadBytes(reader, frames, sizeof frames) == sizeof frames)
        record->totalFrames = FileLong(frames);
}

// The `movi` lists of the `AVIX` forms that follow the `AVI ` form.
struct ExtensionForms {
    MMCKINFO movieLists[kMaxExtensionForms];
    int count;
};

// Finds the extension forms right after the `AVI ` form and their `movi` lists;
// returns the length fields of all forms together, and in `formsEnd` where the
// last form's data ends.
std::uint64_t FindExtensionForms(HMMIO reader, const MMCKINFO& form, ExtensionForms* out, std::uint64_t* formsEnd)
{
    std::uint64_t total = form.cksize;
    *formsEnd = mmioDataEnd(form);
    std::uint64_t next = mmioDataEnd(form) + (form.cksize & 1);
    for (int n = 0; n < kMaxExtensionForms; ++n) {
        if (mmioSeeki64(reader, static_cast<std::int64_t>(next), SEEK_SET) < 0)
            break;
        MMCKINFO extension {};
        if (mmioDescend(reader, &extension, nullptr, 0) != MMSYSERR_NOERROR || extension.ckid != FOURCC_RIFF
            || extension.fccType != kFormExtension)
            break;
        total += extension.cksize;
        MMCKINFO movieList {};
        movieList.fccType = kListMovie;
        if (mmioDescend(reader, &movieList, &extension, MMIO_FINDLIST) == MMSYSERR_NOERROR)
            out->movieLists[out->count++] = movieList;
        *formsEnd = mmioDataEnd(extension);
        next = mmioDataEnd(extension) + (extension.cksize & 1);
    }
    return total;
}

bool StreamIsVideo(const MovieRecord* record, std::uint32_t s)
{
    return record->streamHeaders[s] && record->streamHeaders[s]->fccType == streamtypeVIDEO;
}

// Whether stream `s` is video of a compressor that codes every frame alone
// (or uncompressed video): each of its frames is a keyframe.
bool VideoIsIntraOnly(const MovieRecord* record, std::uint32_t s)
{
    if (!StreamIsVideo(record, s) || !record->streamFormats[s]
        || record->streamFormatSizes[s] < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER format;
    std::memcpy(&format, record->streamFormats[s], sizeof format);
    if (format.biCompression == BI_RGB)
        return true;
    bool intraOnly = false;
    HIC compressor = ICLocate(ICTYPE_VIDEO, 0, &format, nullptr, ICMODE_DECOMPRESS);
    if (compressor) {
        ICINFO info {};
        intraOnly = ICGetInfo(compressor, &info, sizeof info) != 0 && (info.dwFlags & VIDCF_TEMPORAL) == 0;
        ICClose(compressor);
    }
    return intraOnly;
}

// The flags a chunk of each stream gets when the file says nothing of keys:
// frames of intra-only video are keyframes, others delta frames; audio chunks
// are marked as writers mark them.
void ChunkFlags(const MovieRecord* record, const bool* intraOnly, DWORD* flags)
{
    const auto streams = record->mainHeader.dwStreams < kMaxStreams ? record->mainHeader.dwStreams : kMaxStreams;
    for (std::uint32_t s = 0; s < streams; ++s) {
        const AVIStreamHeader* header = record->streamHeaders[s];
        flags[s] = 0;
        if (header && header->fccType == streamtypeAUDIO)
            flags[s] = AVIIF_KEYFRAME;
        else if (intraOnly[s])
            flags[s] = AVIIF_KEYFRAME;
    }
}

std::uint32_t EntryCount(Handle index)
{
    return index ? HostGetHandleSize(index) / static_cast<std::uint32_t>(sizeof(IndexEntry)) : 0;
}

void TakeIndex(MovieRecord* record, IndexBuilder* built, std::int16_t source)
{
    if (record->index)
        HostDisposeHandle(record->index);
    record->index = built->entries;
    record->indexHigh = built->high;
    record->indexSource = source;
    *built = {};
}

// The `idx1` chunk's entries, read a piece at a time straight into the index
// block, then put in the host's order in place. An entry of zero bytes names
// no stream (a hole in a sparse file reads so) and is not kept, so the index
// holds what the chunk names, however long the chunk claims to be; the host's
// block limit still turns away more entries than any movie has. A file that
// ends inside the chunk keeps the entries read, as a damaged movie.
std::int16_t ReadIndexChunk(HMMIO reader, const MMCKINFO& chunk, MovieRecord* record)
{
    // Pieces grow with the entries kept, up to 64 MB: a long index is read
    // in a few large reads, which the system shares out among its cores,
    // while a chunk of holes is read 64 KB at a time into a block that stays
    // small.
    constexpr std::uint32_t kFirstPieceEntries = 4096;
    constexpr std::uint32_t kLargestPieceEntries = std::uint32_t { 1 } << 22;
    IndexBuilder built {};
    std::int16_t status = ReserveIndexEntries(&built, kFirstPieceEntries);
    for (std::uint32_t left = chunk.cksize; left > 0 && status == kReadMovieOk;) {
        const std::uint32_t pieceEntries = built.count < kFirstPieceEntries ? kFirstPieceEntries
            : built.count > kLargestPieceEntries                            ? kLargestPieceEntries
                                                                            : built.count;
        const std::uint32_t pieceSize = pieceEntries * static_cast<std::uint32_t>(sizeof(IndexEntry));
        const std::uint32_t want = left < pieceSize ? left : pieceSize;
        // Room for a whole piece beyond the entries kept, doubled as it
        // fills, so that a long index is moved a few times at most.
        if (built.capacity - built.count < pieceEntries) {
            status = ReserveIndexEntries(&built, pieceEntries);
            if (status != kReadMovieOk)
                break;
        }
        auto* bytes = reinterpret_cast<unsigned char*>(*built.entries) + std::size_t { built.count } * sizeof(IndexEntry);
        const std::uint32_t got = ReadBytes(reader, bytes, want);
        std::uint32_t at = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // The file's order is the host's: up to the first blank entry
            // nothing moves or changes.
            for (; got - at >= sizeof(IndexEntry) && at < got; at += sizeof(IndexEntry)) {
                std::uint64_t halves[2];
                std::memcpy(halves, bytes + at, sizeof halves);
                if ((halves[0] | halves[1]) == 0)
                    break;
            }
            built.count += at / static_cast<std::uint32_t>(sizeof(IndexEntry));
        }
        // A trailing part of fewer than 16 bytes is no entry.
        for (; got - at >= sizeof(IndexEntry) && at < got; at += sizeof(IndexEntry)) {
            const unsigned char* entry = bytes + at;
            const DWORD fields[4] = { FileLong(entry), FileLong(entry + 4), FileLong(entry + 8), FileLong(entry + 12) };
            if ((fields[0] | fields[1] | fields[2] | fields[3]) == 0)
                continue;
            // Entries only move down, over room already read.
            std::memcpy(*built.entries + std::size_t { built.count } * sizeof(IndexEntry), fields, sizeof fields);
            ++built.count;
        }
        if (got < want)
            status = kReadMovieReadError;
        left -= want;
    }
    if (status == kReadMovieOutOfMemory) {
        DiscardIndexEntries(&built);
        return status;
    }
    TrimIndexEntries(&built);
    TakeIndex(record, &built, kIndexFromIdx1);
    return status;
}

// Chooses the index that covers more of the movie: the `idx1` chunk, the
// OpenDML indexes, or, when the movie has neither or is cut short, its chunk
// headers. Of two that cover as much, the `idx1` chunk stays, so that a movie
// whose indexes agree reads as it always did.
std::int16_t ChooseIndex(HMMIO reader, MovieRecord* record, const OpenDmlStreams& openDml,
                         const MMCKINFO& movieList, const ExtensionForms& extensions, std::uint64_t fileLength,
                         bool cut, const bool* intraOnly)
{
    const auto streams = static_cast<std::int32_t>(
        record->mainHeader.dwStreams < kMaxStreams ? record->mainHeader.dwStreams : kMaxStreams);
    IndexBuilder built {};
    std::int16_t status = ReadOpenDmlIndex(reader, &openDml, streams, fileLength, &built);
    if (status != kReadMovieOk)
        return status;
    if (built.count != 0 && EntryCount(record->index) != 0) {
        // Two indexes of the same chunks: a frame either marks a keyframe is one.
        TrimIndexEntries(&built);
        if (built.count > EntryCount(record->index)) {
            MergeKeyFlags(built.entries, built.high, 0, record->index, nullptr, record->indexBase);
        } else {
            MergeKeyFlags(record->index, nullptr, record->indexBase, built.entries, built.high, 0);
        }
    }
    if (built.count > EntryCount(record->index)) {
        TakeIndex(record, &built, kIndexFromOpenDml);
        record->indexBase = 0;
    }
    DiscardIndexEntries(&built);
    if (EntryCount(record->index) != 0 && !cut)
        return kReadMovieOk;

    DWORD flags[kMaxStreams] = {};
    ChunkFlags(record, intraOnly, flags);
    status = WalkMovieChunks(reader, movieList, fileLength, flags, streams, &built);
    for (int f = 0; f < extensions.count && status == kReadMovieOk; ++f)
        status = WalkMovieChunks(reader, extensions.movieLists[f], fileLength, flags, streams, &built);
    // A walk that met zero bytes for a header keeps the chunks before them.
    if ((status == kReadMovieOk || status == kReadMovieReadError) && built.count > EntryCount(record->index)) {
        TrimIndexEntries(&built);
        TakeIndex(record, &built, kIndexFromChunks);
        record->indexBase = 0;
    }
    DiscardIndexEntries(&built);
    return status;
}

// The header list: the main header, every stream's header and format, and
// the OpenDML header.
std::int16_t ReadHeaderList(HMMIO reader, MMCKINFO* form, MovieRecord* record, OpenDmlStreams* openDml,
                            std::uint64_t fileLength)
{
    MMCKINFO headerList {};
    headerList.fccType = kListHeader;
    if (mmioDescend(reader, &headerList, form, MMIO_FINDLIST) != MMSYSERR_NOERROR)
        return kReadMovieBadStructure;

    MMCKINFO mainHeader {};
    mainHeader.ckid = kChunkMainHeader;
    if (mmioDescend(reader, &mainHeader, &headerList, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return kReadMovieBadStructure;
    std::uint32_t n = mainHeader.cksize < kHeaderCopySize ? mainHeader.cksize : kHeaderCopySize;
    if (ReadBytes(reader, &record->mainHeader, n) < n)
        return kReadMovieReadError;
    if (!LeaveChunk(reader, &mainHeader, fileLength))
        return kReadMovieReadError;

    if (record->mainHeader.dwStreams != 0) {
        std::int16_t status = ReadStreams(reader, &headerList, record, openDml, fileLength);
        if (status != kReadMovieOk)
            return status;
    }
    ReadOpenDmlHeader(reader, &headerList, record);

    if (!LeaveChunk(reader, &headerList, fileLength))
        return kReadMovieBadStructure;
    return kReadMovieOk;
}

// Chooses the index of the movie among those it has, then settles it: every
// frame of a compressor that codes each frame alone is a keyframe, and
// entries past the end of the file are clipped to what it holds. A file that
// holds less than its forms or its index claim was cut short.
std::int16_t SettleIndex(HMMIO reader, MovieRecord* record, const OpenDmlStreams& openDml, const MMCKINFO& form,
                         const MMCKINFO& movieList, std::uint64_t fileLength, bool cut)
{
    ExtensionForms extensions {};
    std::uint64_t formsEnd = 0;
    record->formsLength = FindExtensionForms(reader, form, &extensions, &formsEnd);
    bool intraOnly[kMaxStreams] = {};
    const auto streams = record->mainHeader.dwStreams < kMaxStreams ? record->mainHeader.dwStreams : kMaxStreams;
    for (std::uint32_t s = 0; s < streams; ++s)
        intraOnly[s] = VideoIsIntraOnly(record, s);
    // A walk that stopped at zero bytes still leaves an index to settle.
    std::int16_t status = ChooseIndex(reader, record, openDml, movieList, extensions, fileLength, cut, intraOnly);
    if (status != kReadMovieOk && status != kReadMovieReadError)
        return status;
    // Whatever an index says of the frames of a compressor that codes every
    // frame alone, each of them is a keyframe.
    for (std::uint32_t s = 0; s < streams; ++s) {
        if (intraOnly[s])
            MarkStreamKeyframes(record->index, static_cast<std::int16_t>(s));
    }
    // A file that holds less than its forms or its index claim was cut short:
    // it is damaged, and its frames count with the bytes it still holds.
    record->claimedLength = ClipIndexToFile(record, fileLength, formsEnd);
    if (cut || record->claimedLength > fileLength)
        return kReadMovieReadError;
    return status;
}

// Reads the movie through a RIFF reader open over its file: finds the AVI
// form and its header list, copies the main header, reads every stream's
// header and format, keeps the forms' sizes, checks that the movie list is
// there and loads the whole index: its idx1, its OpenDML indexes, or, for a
// movie without one or cut short, the chunk headers of its movie lists. A
// movie cut short inside its media data is damaged.
std::int16_t ReadForm(HMMIO reader, MovieRecord* record)
{
    const std::int64_t end = mmioSeeki64(reader, 0, SEEK_END);
    const std::uint64_t fileLength = end < 0 ? 0 : static_cast<std::uint64_t>(end);
    mmioSeek(reader, 0, SEEK_SET);

    MMCKINFO form {};
    form.fccType = kFormAvi;
    if (mmioDescend(reader, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return kReadMovieBadStructure;

    OpenDmlStreams openDml {};
    if (std::int16_t status = ReadHeaderList(reader, &form, record, &openDml, fileLength); status != kReadMovieOk)
        return status;

    MMCKINFO movieList {};
    movieList.fccType = kListMovie;
    MMRESULT found = mmioDescend(reader, &movieList, &form, MMIO_FINDLIST);
    record->riffSize = form.cksize;
    if (found != MMSYSERR_NOERROR)
        return kReadMovieBadStructure;
    if (!LeaveChunk(reader, &movieList, fileLength))
        return kReadMovieBadStructure;
    // A file cut short inside its media data has lost its index with it. That
    // is a damaged movie, not one written without an index, and its report
    // must not pass for a good one; it still reports what the file holds.
    const bool cut = mmioDataEnd(movieList) > fileLength;
    mmioSeeki64(reader, static_cast<std::int64_t>(mmioDataEnd(movieList) + (movieList.cksize & 1)), SEEK_SET);

    MMCKINFO index {};
    index.ckid = kChunkIndex;
    if (mmioDescend(reader, &index, &form, MMIO_FINDCHUNK) == MMSYSERR_NOERROR) {
        std::int16_t status = ReadIndexChunk(reader, index, record);
        record->indexBase = Idx1Base(record->index, mmioDataOffset(movieList));
        if (status != kReadMovieOk)
            return status;
    }
    return SettleIndex(reader, record, openDml, form, movieList, fileLength, cut);
}

} // namespace

std::int16_t ReadMovie(MovieRef movie, MovieRecord* record)
{
    std::memset(record, 0, sizeof *record);

    HFILE file = HostOpenMovieFile(movie, 0);
    if (file < 0)
        return kReadMovieCannotOpen; // the record stays zero

    std::int16_t status = kReadMovieCannotOpen;
    MMIOINFO info {};
    info.adwInfo[0] = static_cast<DWORD>(static_cast<std::int32_t>(file));
    HMMIO reader = mmioOpen(nullptr, &info, MMIO_READ);
    if (reader) {
        status = ReadForm(reader, record);
        const std::int64_t end = mmioSeeki64(reader, 0, SEEK_END);
        record->fileLength = end < 0 ? 0 : static_cast<std::uint64_t>(end);
        record->fileSize = static_cast<std::uint32_t>(record->fileLength);
        mmioClose(reader, MMIO_FHOPEN);
    }
    HostCloseMovieFile(movie);
    record->readStatus = status;
    return status;
}

void ReleaseMovie(MovieRecord* record)
{
    for (int slot = 0; slot < kMaxStreams; ++slot) {
        if (record->streamHeaders[slot]) {
            HostDisposePtr(reinterpret_cast<Ptr>(record->streamHeaders[slot]));
            record->streamHeaders[slot] = nullptr;
        }
        if (record->streamFormats[slot]) {
            HostDisposePtr(record->streamFormats[slot]);
            record->streamFormats[slot] = nullptr;
        }
    }
    if (record->index) {
        HostDisposeHandle(record->index);
        record->index = nullptr;
    }
    if (record->indexHigh) {
        HostDisposeHandle(record->indexHigh);
        record->indexHigh = nullptr;
    }
}

#include "movie/read_movie.h"

#include "platform/mmsystem/mmio.h"

#include <cstring>

namespace {

constexpr FOURCC kFormAvi = mmioFOURCC('A', 'V', 'I', ' ');
constexpr FOURCC kListHeader = mmioFOURCC('h', 'd', 'r', 'l');
constexpr FOURCC kListStream = mmioFOURCC('s', 't', 'r', 'l');
constexpr FOURCC kListMovie = mmioFOURCC('m', 'o', 'v', 'i');
constexpr FOURCC kChunkMainHeader = mmioFOURCC('a', 'v', 'i', 'h');
constexpr FOURCC kChunkStreamHeader = mmioFOURCC('s', 't', 'r', 'h');
constexpr FOURCC kChunkStreamFormat = mmioFOURCC('s', 't', 'r', 'f');
constexpr FOURCC kChunkIndex = mmioFOURCC('i', 'd', 'x', '1');

constexpr std::uint32_t kHeaderCopySize = 56;

// Reads `count` bytes, which may exceed what one LONG count can ask for, and
// returns how many arrived.
std::uint32_t ReadBytes(HMMIO reader, void* buffer, std::uint32_t count)
{
    constexpr std::uint32_t kLargestRead = 0x40000000;
    auto* out = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        std::uint32_t piece = count - done < kLargestRead ? count - done : kLargestRead;
        LONG got = mmioRead(reader, out + done, static_cast<LONG>(piece));
        if (got <= 0)
            break;
        done += static_cast<std::uint32_t>(got);
        if (static_cast<std::uint32_t>(got) < piece)
            break;
    }
    return done;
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
std::int16_t ReadStreams(HMMIO reader, MMCKINFO* headerList, MovieRecord* record)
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
                status = StoreStreamChunk(reader, sub, record, slot);
                if (status == kReadMovieOk && mmioAscend(reader, &sub, 0) != MMSYSERR_NOERROR)
                    status = kReadMovieReadError;
                if (status != kReadMovieOk)
                    break;
            }
            ++slot;
            if (status == kReadMovieOk && mmioAscend(reader, &chunk, 0) != MMSYSERR_NOERROR)
                status = kReadMovieReadError;
        } else {
            // A `strh` or `strf` standing directly in the header list goes into
            // the current slot without advancing it.
            status = StoreStreamChunk(reader, chunk, record, slot);
            if (status == kReadMovieOk && mmioAscend(reader, &chunk, 0) != MMSYSERR_NOERROR)
                status = kReadMovieReadError;
        }
    } while (status == kReadMovieOk && static_cast<std::uint32_t>(slot) < record->mainHeader.dwStreams);
    return status;
}

// Reads the movie through a RIFF reader open over its file: finds the AVI
// form and its header list, copies the main header, reads every stream's
// header and format, keeps the form's size, checks that the movie list is
// there and loads the whole index. A movie without an
// index is a good movie; one cut short inside its media data is not.
std::int16_t ReadForm(HMMIO reader, MovieRecord* record)
{
    mmioSeek(reader, 0, SEEK_SET);

    MMCKINFO form {};
    form.fccType = kFormAvi;
    if (mmioDescend(reader, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return kReadMovieBadStructure;

    MMCKINFO headerList {};
    headerList.fccType = kListHeader;
    if (mmioDescend(reader, &headerList, &form, MMIO_FINDLIST) != MMSYSERR_NOERROR)
        return kReadMovieBadStructure;

    MMCKINFO mainHeader {};
    mainHeader.ckid = kChunkMainHeader;
    if (mmioDescend(reader, &mainHeader, &headerList, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return kReadMovieBadStructure;
    std::uint32_t n = mainHeader.cksize < kHeaderCopySize ? mainHeader.cksize : kHeaderCopySize;
    if (ReadBytes(reader, &record->mainHeader, n) < n)
        return kReadMovieReadError;
    if (mmioAscend(reader, &mainHeader, 0) != MMSYSERR_NOERROR)
        return kReadMovieReadError;

    if (record->mainHeader.dwStreams != 0) {
        std::int16_t status = ReadStreams(reader, &headerList, record);
        if (status != kReadMovieOk)
            return status;
    }

    if (mmioAscend(reader, &headerList, 0) != MMSYSERR_NOERROR)
        return kReadMovieBadStructure;

    MMCKINFO movieList {};
    movieList.fccType = kListMovie;
    MMRESULT found = mmioDescend(reader, &movieList, &form, MMIO_FINDLIST);
    record->riffSize = form.cksize;
    if (found != MMSYSERR_NOERROR)
        return kReadMovieBadStructure;
    if (mmioAscend(reader, &movieList, 0) != MMSYSERR_NOERROR)
        return kReadMovieBadStructure;

    MMCKINFO index {};
    index.ckid = kChunkIndex;
    if (mmioDescend(reader, &index, &form, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
        // A file cut short inside its media data has lost its index with it.
        // That is a damaged movie, not one written without an index, and its
        // report must not pass for a good one.
        LONG end = mmioSeek(reader, 0, SEEK_END);
        std::uint64_t movieEnd = std::uint64_t { movieList.dwDataOffset } + movieList.cksize;
        if (end >= 0 && movieEnd > static_cast<std::uint32_t>(end))
            return kReadMovieReadError;
        return kReadMovieOk; // a movie without an index
    }
    // The index is as long as the chunk says; the host refuses blocks beyond its
    // limit, so a hostile length ends here as out of memory.
    record->index = HostNewHandle(index.cksize);
    if (!record->index)
        return kReadMovieOutOfMemory;
    std::uint32_t got = ReadBytes(reader, *record->index, index.cksize);
    if (got < index.cksize) {
        // The index keeps what was read and no more: a length that claims far
        // more than the file holds must not leave a huge block of nothing to
        // walk. Should the block not shrink, the rest reads as zero entries,
        // which name no stream.
        if (HostSetHandleSize(record->index, got) != 0)
            std::memset(*record->index + got, 0, index.cksize - got);
        return kReadMovieReadError;
    }
    return kReadMovieOk;
}

} // namespace

std::int16_t ReadMovie(MovieRef movie, MovieRecord* record)
{
    std::memset(record, 0, sizeof *record);

    HFILE file = HostOpenMovieFile(movie, 0);
    if (file < 0)
        return kReadMovieCannotOpen;

    std::int16_t status = kReadMovieCannotOpen;
    MMIOINFO info {};
    info.adwInfo[0] = static_cast<DWORD>(static_cast<std::int32_t>(file));
    HMMIO reader = mmioOpen(nullptr, &info, MMIO_READ);
    if (reader) {
        status = ReadForm(reader, record);
        record->fileSize = static_cast<std::uint32_t>(mmioSeek(reader, 0, SEEK_END));
        mmioClose(reader, MMIO_FHOPEN);
    }
    HostCloseMovieFile(movie);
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
}

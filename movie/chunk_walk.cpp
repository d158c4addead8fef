#include "movie/chunk_walk.h"

#include "movie/index_stats.h"

namespace {

constexpr FOURCC kListRecord = mmioFOURCC('r', 'e', 'c', ' ');

// Walks the chunks of one list; `depth` 0 is the `movi` list, whose `rec `
// lists are walked in turn. Sets *ended when a chunk runs past the file.
std::int16_t WalkList(HMMIO reader, const MMCKINFO& parent, std::uint64_t fileLength, const DWORD* streamFlags,
                      std::int32_t streamCount, int depth, IndexBuilder* out, bool* ended)
{
    // Every pass enters one chunk and leaves it past its data, so the walk
    // moves forward by at least 8 bytes and ends at the list's end.
    for (;;) {
        MMCKINFO chunk {};
        if (mmioDescend(reader, &chunk, &parent, 0) != MMSYSERR_NOERROR)
            return kReadMovieOk;
        const std::uint64_t data = mmioDataOffset(chunk);
        if (data > fileLength || fileLength - data < chunk.cksize) {
            // The file ends inside this chunk: nothing after it is there. A
            // `rec ` list cut short still holds whole chunks before the cut.
            if (chunk.ckid == FOURCC_LIST && chunk.fccType == kListRecord && depth == 0) {
                std::int16_t status =
                    WalkList(reader, chunk, fileLength, streamFlags, streamCount, depth + 1, out, ended);
                if (status != kReadMovieOk)
                    return status;
            }
            *ended = true;
            return kReadMovieOk;
        }
        if (chunk.ckid == FOURCC_LIST) {
            if (chunk.fccType == kListRecord && depth == 0) {
                std::int16_t status =
                    WalkList(reader, chunk, fileLength, streamFlags, streamCount, depth + 1, out, ended);
                if (status != kReadMovieOk || *ended)
                    return status;
            }
        } else {
            const std::int16_t stream = ChunkStreamNumber(chunk.ckid);
            // Index chunks (`ix00`) name no stream by their first characters.
            if (stream >= 0 && stream < streamCount
                && AppendIndexEntry(out, chunk.ckid, streamFlags[stream], data - 8, chunk.cksize) != kReadMovieOk)
                return kReadMovieOutOfMemory;
        }
        if (mmioAscend(reader, &chunk, 0) != MMSYSERR_NOERROR)
            return kReadMovieOk;
    }
}

} // namespace

std::int16_t WalkMovieChunks(HMMIO reader, const MMCKINFO& movieList, std::uint64_t fileLength,
                             const DWORD* streamFlags, std::int32_t streamCount, IndexBuilder* out)
{
    if (streamCount > kMaxStreams)
        streamCount = kMaxStreams;
    const std::uint64_t start = mmioDataOffset(movieList) + 4; // past the list type
    if (mmioSeeki64(reader, static_cast<std::int64_t>(start), SEEK_SET) < 0)
        return kReadMovieOk;
    bool ended = false;
    return WalkList(reader, movieList, fileLength, streamFlags, streamCount, 0, out, &ended);
}

#include "plugin/movie/chunk_walk.h"

#include "plugin/movie/avi_ids.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/riff_read.h"

namespace {


// Headers are read in blocks of this size, so that a list of small chunks
// costs one read for many headers. When the chunks are larger than a block,
// each read holds one header, and a page is enough for it.
constexpr std::uint32_t kBlockSize = 1 << 20;
constexpr std::uint32_t kPageSize = 4096;

struct Walk {
    HMMIO reader;
    std::uint64_t fileLength;
    const DWORD* streamFlags;
    std::int32_t streamCount;
    IndexBuilder* out;
    unsigned char* block;
    std::uint64_t blockStart;
    std::uint32_t blockLength;
};

// Makes the `count` bytes at `position` available in the block; null when the
// file does not hold them.
const unsigned char* BytesAt(Walk& walk, std::uint64_t position, std::uint32_t count)
{
    if (position >= walk.blockStart && position - walk.blockStart <= walk.blockLength
        && walk.blockLength - (position - walk.blockStart) >= count)
        return walk.block + (position - walk.blockStart);
    if (position > walk.fileLength || walk.fileLength - position < count)
        return nullptr;
    const std::uint64_t blockEnd = walk.blockStart + walk.blockLength;
    const std::uint32_t size = position > blockEnd && position - blockEnd > kBlockSize ? kPageSize : kBlockSize;
    walk.blockStart = position;
    walk.blockLength = ReadBytesAt(walk.reader, position, walk.block, size);
    return walk.blockLength >= count ? walk.block : nullptr;
}

// Walks the chunks from `position` to `end`; `depth` 0 is the `movi` list,
// whose `rec ` lists are walked in turn. Returns false when the walk is over:
// the file ended inside a chunk, or a block could not be had.
bool WalkChunks(Walk& walk, std::uint64_t position, std::uint64_t end, int depth, std::int16_t* status)
{
    // Every pass steps over one header at least, so the walk ends at `end`.
    while (end - position >= 8 && position < end) {
        // Most headers lie in the block already.
        const unsigned char* header = position >= walk.blockStart && position - walk.blockStart + 8 <= walk.blockLength
            ? walk.block + (position - walk.blockStart)
            : BytesAt(walk, position, 8);
        if (!header)
            return false;
        const FOURCC ckid = FileLong(header);
        const std::uint32_t size = FileLong(header + 4);
        // Zero bytes where a header should be are no chunk: the list holds
        // nothing more (a hole, or room its writer never filled), and the
        // movie is damaged.
        if (ckid == 0) {
            *status = kReadMovieReadError;
            return false;
        }
        const std::uint64_t data = position + 8;
        const std::uint64_t next = data + size + (size & 1);
        if (ckid == FOURCC_LIST) {
            const unsigned char* type = BytesAt(walk, data, 4);
            if (!type)
                return false;
            if (FileLong(type) == kListRecord && depth == 0 && size >= 4) {
                const std::uint64_t listEnd = data + size < end ? data + size : end;
                if (!WalkChunks(walk, data + 4, listEnd, depth + 1, status))
                    return false;
            }
        } else {
            // The file ends inside this chunk: it counts with the bytes the
            // file holds of it, and nothing after it is there.
            const bool cutShort = walk.fileLength - data < size;
            const auto held = cutShort ? static_cast<std::uint32_t>(walk.fileLength - data) : size;
            const std::int16_t stream = ChunkStreamNumber(ckid);
            // Index chunks (`ix00`) name no stream by their first characters.
            if (stream >= 0 && stream < walk.streamCount && (held != 0 || !cutShort)
                && AppendIndexEntry(walk.out, ckid, walk.streamFlags[stream], position, held) != kReadMovieOk) {
                *status = kReadMovieOutOfMemory;
                return false;
            }
            if (cutShort)
                return false;
        }
        if (next > walk.fileLength && next <= end)
            return false;
        position = next;
    }
    return true;
}

} // namespace

std::int16_t WalkMovieChunks(HMMIO reader, const MMCKINFO& movieList, std::uint64_t fileLength,
                             const DWORD* streamFlags, std::int32_t streamCount, IndexBuilder* out)
{
    if (streamCount > kMaxStreams)
        streamCount = kMaxStreams;
    if (movieList.cksize < 4)
        return kReadMovieOk;
    Ptr block = HostNewPtr(kBlockSize);
    if (!block)
        return kReadMovieOutOfMemory;
    Walk walk { reader, fileLength, streamFlags, streamCount, out, reinterpret_cast<unsigned char*>(block), 0, 0 };
    std::int16_t status = kReadMovieOk;
    WalkChunks(walk, mmioDataOffset(movieList) + 4, mmioDataEnd(movieList), 0, &status);
    HostDisposePtr(block);
    return status;
}

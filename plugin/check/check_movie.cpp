/*
 * Runs the whole check of one movie and owns what it needs for that: the open file, the block
 * reader, the layout and the marks. CheckMovie opens the file and hands the reader to
 * CheckOpenMovie, which walks the file, then checks the indexes, then the streams, in that order
 * because each step uses what the one before left. The results collect in `findings`, which is
 * sorted at the end.
 */
#include "plugin/check/check_movie.h"

#include "plugin/check/check_parts.h"
#include "plugin/check/file_layout.h"
#include "plugin/movie/block_reader.h"
#include "plugin/movie/index_builder.h"

namespace {

// Each text completes "The movie could not be read whole: ..." in CheckMovie.
const char* ReadStatusText(std::int16_t status)
{
    switch (status) {
    case kReadMovieBadStructure:
        return "its headers are missing, misplaced or short";
    case kReadMovieOutOfMemory:
        return "its index needs more memory than may be had";
    default:
        return "a chunk could not be read or left";
    }
}

std::int16_t CheckOpenMovie(BlockReader* blocks, const MovieRecord* record, FindingList* findings)
{
    auto* layout = reinterpret_cast<FileLayout*>(HostNewPtr(sizeof(FileLayout)));
    if (!layout)
        return kReadMovieOutOfMemory;
    const std::uint32_t indexed = record->index ? HostGetHandleSize(record->index) / 16 : 0;
    std::int16_t status = WalkFileLayout(blocks, layout, indexed, findings);
    TrimIndexEntries(&layout->chunks);
    const std::int32_t chunks = LayoutChunkCount(layout);
    // At least one byte is asked for, so that a file without chunks does not lead to a request for
    // 0 bytes.
    auto* marks = reinterpret_cast<unsigned char*>(HostNewPtr(static_cast<std::uint32_t>(chunks > 0 ? chunks : 1)));
    if (!marks)
        status = kReadMovieOutOfMemory;
    // After a walk that failed, the findings it made stay, but nothing is compared with an
    // incomplete list of chunks.
    if (status == kReadMovieOk) {
        const bool hasIndex = CheckIndexes(blocks, layout, record, marks, findings);
        CheckStreams(layout, record, marks, hasIndex, findings);
    }
    if (marks)
        HostDisposePtr(reinterpret_cast<Ptr>(marks));
    // What the layout holds has to be released before the block that holds the layout itself.
    ReleaseFileLayout(layout);
    HostDisposePtr(reinterpret_cast<Ptr>(layout));
    return status;
}

} // namespace

std::int16_t CheckMovie(MovieRef movie, const MovieRecord* record, FindingList* findings)
{
    HFILE file = HostOpenMovieFile(movie, 0);
    if (file < 0)
        return kReadMovieCannotOpen;
    // Stays so when mmioOpen fails.
    std::int16_t status = kReadMovieCannotOpen;
    MMIOINFO info {};
    // With no file name, mmioOpen takes the already open file handle from here.
    info.adwInfo[0] = static_cast<DWORD>(static_cast<std::int32_t>(file));
    if (HMMIO reader = mmioOpen(nullptr, &info, MMIO_READ)) {
        const std::int64_t end = mmioSeeki64(reader, 0, SEEK_END);
        BlockReader blocks {};
        if (!OpenBlockReader(&blocks, reader, end < 0 ? 0 : static_cast<std::uint64_t>(end)))
            status = kReadMovieOutOfMemory;
        else
            status = CheckOpenMovie(&blocks, record, findings);
        CloseBlockReader(&blocks);
        // MMIO_FHOPEN leaves the file handle open, since HostCloseMovieFile closes it below.
        mmioClose(reader, MMIO_FHOPEN);
    }
    HostCloseMovieFile(movie);
    if (status == kReadMovieOutOfMemory)
        AddFinding(findings, kFindReadFailed, 0, kNoStream, kNoTime,
                   "The check stopped: the file names more chunks than memory may hold.");
    // Whatever made the reader fail is an error, even where the walk found
    // nothing more to say about it.
    if (record->readStatus != kReadMovieOk && CountFindings(findings, kSeverityError) == 0)
        AddFinding(findings, kFindReadFailed, 0, kNoStream, kNoTime, "The movie could not be read whole: %s.",
                   ReadStatusText(record->readStatus));
    // The walk, the index checks and the stream checks each add findings in their own order, so
    // sorting waits until the last one is in.
    SortFindings(findings);
    return status;
}

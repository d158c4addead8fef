// movie-read: reads one AVI movie's headers and index through the plug-in's
// movie reader and prints what it found. A diagnostic front end; the analysis
// report itself comes from the plug-in's analysis window.

#include "host/zelminfo.h"
#include "plugin/movie/index_stats.h"
#include "plugin/movie/read_movie.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* statusText(std::int16_t status)
{
    switch (status) {
    case kReadMovieOk:
        return "read completely";
    case kReadMovieCannotOpen:
        return "the file cannot be opened";
    case kReadMovieBadStructure:
        return "bad AVI header";
    case kReadMovieReadError:
        return "error reading the file";
    case kReadMovieOutOfMemory:
        return "out of memory";
    default:
        return "unknown status";
    }
}

// Takes the lowest byte first, the order in which AVI stores the characters: 0x73646976 gives
// "vids". Bytes outside printable ASCII become dots, so a code of zero prints as "....".
std::string fourcc(FOURCC code)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        auto c = static_cast<unsigned char>(code >> (8 * i));
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
    }
    return text;
}

// The number k indexes the record's arrays directly, so the caller must keep it below kMaxStreams,
// as main does.
void printStream(const MovieRecord& record, int k)
{
    std::printf("stream %d:", k);
    // A stream may have been counted in the main header without a header of its own in the record;
    // its format size and index counts are still printed.
    if (const AVIStreamHeader* h = record.streamHeaders[k]) {
        std::printf(" type '%s' handler '%s', scale %u rate %u length %u sample size %u\n", fourcc(h->fccType).c_str(),
                    fourcc(h->fccHandler).c_str(), h->dwScale, h->dwRate, h->dwLength, h->dwSampleSize);
    } else {
        std::printf(" no stream header\n");
    }
    std::printf("  format: %u bytes\n", record.streamFormatSizes[k]);

    IndexCounts counts;
    CountIndexStream(record.index, static_cast<std::int16_t>(k), 1, &counts);
    std::printf("  index: %d chunks, %llu bytes; %d key, %d delta, %d empty\n", counts.chunkCount,
                static_cast<unsigned long long>(counts.byteTotal), counts.keyFrames, counts.deltaFrames,
                counts.emptyFrames);
}

} // namespace

// Exit status: 0 when the movie was read completely, 1 when there is no memory for the record, 2
// for wrong usage, --help or a movie the host does not accept, and 3 when reading ended with any
// other status than kReadMovieOk.
int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: movie-read MOVIE.avi\n");
        return 2;
    }
    const char* path = argv[1];
    MovieRef movie = HostOpenMovie(path, 0, 0, kMovieFileTypeAvi);
    char checkInfo[22];
    // Starting from a bad reference sends a movie that did not open into the refusal below without
    // asking the host to check it.
    std::int16_t check = kMovieCheckBadReference;
    if (movie)
        check = HostCheckMovie(movie, checkInfo, 1);
    // A warning is no refusal: the movie is still read, and the status printed later tells how far
    // that went.
    if (check != kMovieCheckOk && check != kMovieCheckWarning) {
        const char* why = check == kMovieCheckNoSuchFile ? "no such file"
            : check == kMovieCheckNotAvi                 ? "not an AVI movie"
                                                         : "cannot read it";
        std::fprintf(stderr, "movie-read: %s: %s\n", path, why);
        HostCloseMovie(movie);
        return 2;
    }

    auto* record = reinterpret_cast<MovieRecord*>(HostNewPtr(sizeof(MovieRecord)));
    if (!record) {
        std::fprintf(stderr, "movie-read: %s: out of memory\n", path);
        HostCloseMovie(movie);
        return 1;
    }
    // The status is printed but does not end the run, so what the record holds after an incomplete
    // read is shown too.
    std::int16_t status = ReadMovie(movie, record);
    std::printf("movie: %s\n", path);
    std::printf("status: %d (%s)\n", status, statusText(status));
    std::printf("file size: %llu bytes, RIFF form: %u bytes, all forms: %llu bytes\n",
                static_cast<unsigned long long>(record->fileLength), record->riffSize,
                static_cast<unsigned long long>(record->formsLength));
    const MainAVIHeader& main = record->mainHeader;
    std::printf("main header: %u streams, %u frames, %u x %u, %u microseconds per frame\n", main.dwStreams,
                main.dwTotalFrames, main.dwWidth, main.dwHeight, main.dwMicroSecPerFrame);
    const char* source = IndexSourceNameOf(record->indexSource).words;
    if (record->totalFrames != 0)
        std::printf("OpenDML header: %u frames\n", record->totalFrames);
    // An index entry takes 16 bytes, so a handle of 4800 bytes counts as 300 entries; without an
    // index the count is 0.
    std::printf("index: %u entries, from %s%s\n", record->index ? HostGetHandleSize(record->index) / 16 : 0u, source,
                record->indexHigh ? ", positions beyond 4 GB" : "");
    // The stream count comes from the file and may be larger than the record has room for, so it
    // is capped before it serves as an index.
    std::uint32_t streams = main.dwStreams < kMaxStreams ? main.dwStreams : kMaxStreams;
    for (std::uint32_t k = 0; k < streams; ++k)
        printStream(*record, static_cast<int>(k));

    // ReleaseMovie works on the record, so it has to run before the record's own memory goes back
    // to the host that allocated it.
    ReleaseMovie(record);
    HostDisposePtr(reinterpret_cast<Ptr>(record));
    HostCloseMovie(movie);
    return status == kReadMovieOk ? 0 : 3;
}

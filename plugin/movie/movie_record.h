// What the plug-in keeps of one AVI movie: its lengths, main header, stream
// headers and formats, and the whole index.
#pragma once

#include "host/zelminfo.h"
#include "platform/types.h"
#include "plugin/module/string_ids.h"

#include <cstdint>

// The data of the `avih` chunk.
struct MainAVIHeader {
    DWORD dwMicroSecPerFrame;
    DWORD dwMaxBytesPerSec;
    DWORD dwPaddingGranularity;
    DWORD dwFlags;
    DWORD dwTotalFrames;
    DWORD dwInitialFrames;
    DWORD dwStreams;
    DWORD dwSuggestedBufferSize;
    DWORD dwWidth;
    DWORD dwHeight;
    DWORD dwReserved[4];
};
static_assert(sizeof(MainAVIHeader) == 56);

struct AVIStreamRect {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
};

// The data of a `strh` chunk.
struct AVIStreamHeader {
    FOURCC fccType;
    FOURCC fccHandler;
    DWORD dwFlags;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwInitialFrames;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    AVIStreamRect rcFrame;
};
static_assert(sizeof(AVIStreamHeader) == 56);

inline constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
inline constexpr FOURCC streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');

inline constexpr int kMaxStreams = 100;

// Results of ReadMovie.
inline constexpr std::int16_t kReadMovieOk = 0;
inline constexpr std::int16_t kReadMovieCannotOpen = 3; // the movie's file cannot be opened
inline constexpr std::int16_t kReadMovieBadStructure = 4; // chunks missing, misplaced or short headers
inline constexpr std::int16_t kReadMovieReadError = 5; // a short read, or a chunk that cannot be left
inline constexpr std::int16_t kReadMovieOutOfMemory = 6; // a block could not be allocated
inline constexpr std::int16_t kReadMovieResultLimit = 7; // one past the last result

// The alert each result raises, indexed by the result: the number of its
// string, 0 for none. A new result needs its row, or this table no longer
// compiles against kReadMovieResultLimit.
inline constexpr std::int16_t kReadMovieAlerts[] = {
    0, // kReadMovieOk
    0, // unused
    0, // unused
    IDS_MOVIE_CORRUPT, // kReadMovieCannotOpen
    IDS_BAD_HEADER, // kReadMovieBadStructure
    IDS_READ_ERROR, // kReadMovieReadError
    IDS_OUT_OF_MEMORY, // kReadMovieOutOfMemory
};
static_assert(sizeof kReadMovieAlerts / sizeof kReadMovieAlerts[0] == kReadMovieResultLimit);

// The string of the alert a result raises, or 0 when it raises none.
inline std::int16_t ReadMovieAlert(std::int16_t result)
{
    return result >= 0 && result < kReadMovieResultLimit ? kReadMovieAlerts[result] : IDS_MOVIE_CORRUPT;
}

// Where the record's index came from.
inline constexpr std::int16_t kIndexNone = 0; // no index, and no chunk found to count
inline constexpr std::int16_t kIndexFromIdx1 = 1; // the `idx1` chunk as the file holds it
inline constexpr std::int16_t kIndexFromOpenDml = 2; // the streams' `indx` and `ix##` chunks
inline constexpr std::int16_t kIndexFromChunks = 3; // the chunk headers of the `movi` lists
inline constexpr std::int16_t kIndexSourceCount = 4;

// How each index source is named: a short key for the facts a program reads
// and the words for a person, indexed by the source.
struct IndexSourceName {
    const char* key;
    const char* words;
};
inline constexpr IndexSourceName kIndexSourceNames[] = {
    { "none", "none" },
    { "idx1", "idx1" },
    { "OpenDML", "OpenDML indexes" },
    { "rebuilt", "chunk headers" },
};
static_assert(sizeof kIndexSourceNames / sizeof kIndexSourceNames[0] == kIndexSourceCount);

// The names of a source; a value no reader sets is "unknown".
inline IndexSourceName IndexSourceNameOf(std::int16_t source)
{
    return source >= 0 && source < kIndexSourceCount ? kIndexSourceNames[source] : IndexSourceName { "unknown", "unknown" };
}

// Slot k belongs to the k-th stream list of the header list. A slot may be empty
// even after a successful read, and after a failed read a slot may hold a partly
// read block: check a slot before reading through it, and read no format byte
// beyond streamFormatSizes[k].
struct MovieRecord {
    std::uint32_t fileSize; // length of the file
    std::uint32_t riffSize; // length field of the outer RIFF form
    MainAVIHeader mainHeader; // bytes the file did not supply are zero
    // Fixed host blocks of 56 bytes, zero-filled, holding up to 56 bytes of `strh`.
    AVIStreamHeader* streamHeaders[kMaxStreams];
    // Fixed host blocks holding the whole `strf` chunk.
    Ptr streamFormats[kMaxStreams];
    std::uint32_t streamFormatSizes[kMaxStreams];
    // Packed 16-byte IndexEntry records: the whole `idx1` chunk, or the entries
    // built from the OpenDML indexes or the chunk headers, in file order. Null
    // when the movie has no index.
    Handle index;

    // What the 32-bit fields above cannot hold for files beyond 2 and 4 GB.
    std::uint64_t fileLength; // length of the file; fileSize is its low half
    // The length fields of the `AVI ` form and its `AVIX` extension forms
    // together: riffSize for every movie that has no extension form.
    std::uint64_t formsLength;
    // Positions of entries built by the reader are the chunk headers' file
    // positions. Beyond 4 GB an entry's dwChunkOffset holds the low half and
    // this block one DWORD per entry with the high half; null while every
    // position fits 32 bits, so always null for an `idx1` index.
    Handle indexHigh;
    std::int16_t indexSource; // one of the kIndex… values
    std::uint32_t totalFrames; // of the OpenDML `dmlh` header; 0 without one
    // What an `idx1` entry's dwChunkOffset is counted from: the position of
    // the `movi` list's type for offsets relative to it, 0 for file positions.
    std::uint64_t indexBase;
    // The bytes the file should hold: the end of its last RIFF form, or of the
    // furthest chunk its index names, whichever lies further. Beyond
    // fileLength the file was cut short.
    std::uint64_t claimedLength;
    std::int16_t readStatus; // what ReadMovie returned once it had the file open
};

// The file's length and the length of its RIFF forms, also beyond 4 GB. A
// record filled by hand may give only the 32-bit fields.
inline std::uint64_t MovieFileLength(const MovieRecord* movie)
{
    return movie->fileLength > movie->fileSize ? movie->fileLength : movie->fileSize;
}
inline std::uint64_t MovieFormsLength(const MovieRecord* movie)
{
    return movie->formsLength > movie->riffSize ? movie->formsLength : movie->riffSize;
}

// Pieces of the report shared by its sections.
#pragma once

#include "host/zelminfo.h"
#include "movie/movie_record.h"
#include "platform/kernel/wsprintf.h"
#include "report/text_buffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr std::int16_t kPluginStringList = 1000;

// Strings of list 1000 that the report uses.
enum ReportString : std::int16_t {
    kStrMovieLine = 7,
    kStrFileSize = 8,
    kStrDataRate = 9,
    kStrTrackCounts = 10,
    kStrVideoHeading = 13,
    kStrVideoDuration = 14,
    kStrVideoSize = 15,
    kStrDroppedFrames = 16,
    kStrKeyFrames = 17,
    kStrKeyAndDeltaFrames = 18,
    kStrEmptyFrames = 19,
    kStrFrameRate = 20,
    kStrFrameSize = 21,
    kStrCompressorName = 22,
    kStrCommaSpace = 23,
    kStrLineEnd = 24,
    kStrNoCompressor = 25,
    kStrDepth = 26,
    kStrAudioHeading = 27,
    kStrAudioDuration = 28,
    kStrAudioSize = 29,
    kStrRateMono = 30,
    kStrRateStereo = 31,
    kStrSampleSize = 32,
    kStrCompatibleCompressor = 33,
    kStrCompressionRatio = 34,
    kStrUnknownCompressor = 35,
    kStrRunLength = 36,
    kStrAdditionalInformation = 37,
    kStrTimecode = 38,
    kStrUserTimecode = 39,
    kStrReelName = 40,
    kStrUserReelName = 41,
    kStrNoIndex = 53,
};

// A string of list 1000 from the current resource module.
inline void GetReportString(std::int16_t index, char (&buffer)[256])
{
    HostGetIndexedString(buffer, kPluginStringList, index);
}

// Formats string `index` of list 1000 with the arguments into a line and appends it.
template<typename... Args>
void AppendFormatted(TextHandle* text, std::int16_t index, Args... args)
{
    char format[256];
    char line[256];
    GetReportString(index, format);
    wsprintf(line, format, args...);
    AppendText(text, line);
}

// a / b, or 0 when b is 0: a zero rate, scale, length or duration shows as 0
// instead of failing.
inline double DivideOrZero(double a, double b)
{
    return b == 0.0 ? 0.0 : a / b;
}

// Number of stream slots the report visits: the low 16 bits of dwStreams as a
// signed number, never more than the record holds.
inline int ReportStreamCount(const MovieRecord* movie)
{
    auto count = static_cast<std::int16_t>(movie->mainHeader.dwStreams & 0xFFFF);
    return count < 0 ? 0 : (count > kMaxStreams ? kMaxStreams : count);
}

// The header of stream k, or null when its slot is empty.
inline const AVIStreamHeader* StreamHeaderAt(const MovieRecord* movie, int k)
{
    return movie->streamHeaders[k];
}

inline bool StreamIsOfType(const MovieRecord* movie, int k, FOURCC type)
{
    const AVIStreamHeader* header = StreamHeaderAt(movie, k);
    return header && header->fccType == type;
}

// A field of stream k's format, or 0 when the format block is empty or ends
// before the field does.
template<typename T>
T FormatField(const MovieRecord* movie, int k, std::size_t offset)
{
    if (!movie->streamFormats[k] || movie->streamFormatSizes[k] < sizeof(T)
        || movie->streamFormatSizes[k] - sizeof(T) < offset)
        return 0;
    T value;
    std::memcpy(&value, movie->streamFormats[k] + offset, sizeof(T));
    return value;
}

// The first `size` bytes of stream k's format over a zeroed record of type T, so
// a short format reads as zeros and nothing past the block is ever read.
template<typename T>
T FormatRecord(const MovieRecord* movie, int k)
{
    T record {};
    if (movie->streamFormats[k]) {
        std::size_t n = movie->streamFormatSizes[k] < sizeof(T) ? movie->streamFormatSizes[k] : sizeof(T);
        std::memcpy(&record, movie->streamFormats[k], n);
    }
    return record;
}

void AppendVideoSection(TextHandle* text, const MovieRecord* movie, int stream, int videoNumber);
void AppendAudioSection(TextHandle* text, const MovieRecord* movie, int stream, int audioNumber);
void AppendAdditionalInformation(TextHandle* text, MovieRef movieRef, Handle chunkTable, std::int32_t chunkCount);

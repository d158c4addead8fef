// The stream slots of a MovieRecord as its readers see them: how many to
// visit, each one's header and type, and fields of its format read so that a
// short or missing format block reads as zeros.
#pragma once

#include "plugin/movie/movie_record.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Number of stream slots the report and the graph visit: the low 16 bits of
// dwStreams as a signed number, never more than the record holds.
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

// dwLength x dwScale / dwRate: the stream's own duration in seconds; 0 when
// one of them is 0 (or there is no header).
inline double StreamSeconds(const AVIStreamHeader* header)
{
    if (!header || header->dwScale == 0 || header->dwRate == 0 || header->dwLength == 0)
        return 0.0;
    return static_cast<double>(header->dwLength) * header->dwScale / header->dwRate;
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

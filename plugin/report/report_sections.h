// Pieces of the report shared by its sections.
#pragma once

#include "host/zelminfo.h"
#include "plugin/movie/movie_record.h"
#include "plugin/movie/movie_streams.h"
#include "plugin/module/resource_ids.h"
#include "platform/kernel/wsprintf.h"
#include "plugin/report/text_buffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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
    kStrCutShort = 54,
};

// A string of list 1000 from the current resource module.
inline void GetReportString(std::int16_t index, char (&buffer)[256])
{
    HostGetIndexedString(buffer, PLUGIN_STRING_LIST, index);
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

struct VideoFigures;
struct AudioFigures;
void AppendVideoSection(TextHandle* text, const VideoFigures& video);
void AppendAudioSection(TextHandle* text, const AudioFigures& audio);
void AppendAdditionalInformation(TextHandle* text, MovieRef movieRef, Handle chunkTable, std::int32_t chunkCount);

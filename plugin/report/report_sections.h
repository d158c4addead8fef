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

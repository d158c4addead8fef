/*
 * Writes one audio track's part of the report from figures already computed, resource string by
 * resource string.
 */
#include "platform/kernel/wsprintf.h"
#include "plugin/report/number_format.h"
#include "plugin/report/report_figures.h"
#include "plugin/report/report_sections.h"

void AppendAudioSection(TextHandle* text, const AudioFigures& audio)
{
    AppendFormatted(text, IDS_AUDIO_HEADING, static_cast<std::int16_t>(audio.number));

    // Shared by all the figures, so each must be appended before the next is formatted.
    char number[30];
    FormatReal(audio.duration, number, 0);
    AppendFormatted(text, IDS_AUDIO_DURATION, number);
    FormatByteTotal(audio.byteTotal, number);
    AppendFormatted(text, IDS_AUDIO_SIZE, number);
    AppendFormatted(text, audio.stereo ? IDS_RATE_STEREO : IDS_RATE_MONO, static_cast<std::int32_t>(audio.rate));
    AppendFormatted(text, IDS_SAMPLE_SIZE, audio.bits);
    if (audio.compressed) {
        char compressorName[256];
        if (audio.converted) {
            AppendFormatted(text, IDS_COMPATIBLE_COMPRESSOR, audio.compressorName);
        } else {
            // With no compressor name to show, one is made from the format tag through a resource
            // pattern and goes into the same line.
            char format[256];
            GetReportString(IDS_UNKNOWN_COMPRESSOR, format);
            wsprintf(compressorName, format, static_cast<std::int16_t>(audio.formatTag));
            AppendFormatted(text, IDS_COMPATIBLE_COMPRESSOR, compressorName);
        }
        // A ratio of exactly 1 means nothing was saved, so the line is left out.
        if (audio.ratio != 1.0) {
            FormatReal(audio.ratio, number, 0);
            AppendFormatted(text, IDS_COMPRESSION_RATIO, number);
        }
    }
}

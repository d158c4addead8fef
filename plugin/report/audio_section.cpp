#include "platform/kernel/wsprintf.h"
#include "plugin/report/number_format.h"
#include "plugin/report/report_figures.h"
#include "plugin/report/report_sections.h"

void AppendAudioSection(TextHandle* text, const AudioFigures& audio)
{
    AppendFormatted(text, kStrAudioHeading, static_cast<std::int16_t>(audio.number));

    char number[30];
    FormatReal(audio.duration, number, 0);
    AppendFormatted(text, kStrAudioDuration, number);
    FormatByteTotal(audio.byteTotal, number);
    AppendFormatted(text, kStrAudioSize, number);
    AppendFormatted(text, audio.stereo ? kStrRateStereo : kStrRateMono, static_cast<std::int32_t>(audio.rate));
    AppendFormatted(text, kStrSampleSize, audio.bits);
    if (audio.compressed) {
        char compressorName[256];
        if (audio.converted) {
            AppendFormatted(text, kStrCompatibleCompressor, audio.compressorName);
        } else {
            char format[256];
            GetReportString(kStrUnknownCompressor, format);
            wsprintf(compressorName, format, static_cast<std::int16_t>(audio.formatTag));
            AppendFormatted(text, kStrCompatibleCompressor, compressorName);
        }
        if (audio.ratio != 1.0) {
            FormatReal(audio.ratio, number, 0);
            AppendFormatted(text, kStrCompressionRatio, number);
        }
    }
}

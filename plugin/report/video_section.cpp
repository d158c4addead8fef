/*
 * Turns the finished VideoFigures of one track into report text, appended in a fixed order that
 * ends with the compressor; a zero rate or length has already become 0 in the figures.
 */
#include "platform/mmsystem/bitmap.h"
#include "plugin/report/number_format.h"
#include "plugin/report/report_figures.h"
#include "plugin/report/report_sections.h"

namespace {

inline constexpr DWORD kCompressionRgb = 0;
inline constexpr DWORD kCompressionRle8 = 1;

void AppendCompressorLine(TextHandle* text, const VideoFigures& video)
{
    if (video.compression == kCompressionRgb) {
        AppendIndexedString(text, IDS_NO_COMPRESSOR);
        return;
    }

    char name[256];
    // RLE8 is the number 1, not four letters: copied as bytes it would show as a lone control
    // character, so its name comes from the string list.
    if (video.compression == kCompressionRle8) {
        GetReportString(IDS_RUN_LENGTH, name);
    } else {
        // The four-character code in file order, ending early at a zero byte.
        std::memcpy(name, &video.compression, 4);
        name[4] = '\0';
    }
    AppendFormatted(text, IDS_COMPRESSOR_NAME, name);
    // Without a description the line ends right after the code.
    if (video.compressorDescription[0]) {
        AppendIndexedString(text, IDS_COMMA_SPACE);
        AppendText(text, video.compressorDescription);
    }
    AppendIndexedString(text, IDS_LINE_END);
}

} // namespace

void AppendVideoSection(TextHandle* text, const VideoFigures& video)
{
    AppendFormatted(text, IDS_VIDEO_HEADING, static_cast<std::int16_t>(video.number));

    // `number` can be reused because AppendFormatted copies it into the text before the next
    // figure overwrites it; the size line needs two figures at once, hence `second`.
    char number[30];
    char second[30];
    FormatReal(video.duration, number, 0);
    AppendFormatted(text, IDS_VIDEO_DURATION, number);

    FormatByteTotal(video.byteTotal, number);
    // With units on, 1536 bytes become 1 whole and 50 hundredths of a K.
    FormatReal(video.averageChunkSize, second, 1);
    AppendFormatted(text, IDS_VIDEO_SIZE, number, second);

    if (video.emptyFrames != 0)
        AppendIndexedString(text, IDS_DROPPED_FRAMES);
    if (video.deltaFrames != 0)
        AppendFormatted(text, IDS_KEY_AND_DELTA_FRAMES, video.keyFrames, video.deltaFrames);
    else
        AppendFormatted(text, IDS_KEY_FRAMES, video.keyFrames);
    if (video.emptyFrames != 0)
        AppendFormatted(text, IDS_EMPTY_FRAMES, video.emptyFrames);

    FormatReal(video.frameRate, number, 0);
    AppendFormatted(text, IDS_FRAME_RATE, number);
    AppendFormatted(text, IDS_FRAME_SIZE, video.width, video.height);
    AppendFormatted(text, IDS_DEPTH, video.depth);
    AppendCompressorLine(text, video);
}

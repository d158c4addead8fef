#include "platform/mmsystem/bitmap.h"
#include "platform/kernel/lstring.h"
#include "platform/mmsystem/vcm.h"
#include "plugin/report/compose_report.h"
#include "plugin/report/number_format.h"
#include "plugin/report/report_figures.h"
#include "plugin/report/report_sections.h"

namespace {

inline constexpr DWORD kCompressionRgb = 0;
inline constexpr DWORD kCompressionRle8 = 1;

void AppendCompressorLine(TextHandle* text, const VideoFigures& video)
{
    if (video.compression == kCompressionRgb) {
        AppendIndexedString(text, kStrNoCompressor);
        return;
    }

    char name[256];
    if (video.compression == kCompressionRle8) {
        GetReportString(kStrRunLength, name);
    } else {
        // The four-character code in file order, ending early at a zero byte.
        std::memcpy(name, &video.compression, 4);
        name[4] = '\0';
    }
    AppendFormatted(text, kStrCompressorName, name);
    if (video.compressorDescription[0]) {
        AppendIndexedString(text, kStrCommaSpace);
        AppendText(text, video.compressorDescription);
    }
    AppendIndexedString(text, kStrLineEnd);
}

} // namespace

void AppendVideoSection(TextHandle* text, const VideoFigures& video)
{
    AppendFormatted(text, kStrVideoHeading, static_cast<std::int16_t>(video.number));

    char number[30];
    char second[30];
    FormatReal(video.duration, number, 0);
    AppendFormatted(text, kStrVideoDuration, number);

    FormatByteTotal(video.byteTotal, number);
    FormatReal(video.averageChunkSize, second, 1);
    AppendFormatted(text, kStrVideoSize, number, second);

    if (video.emptyFrames != 0)
        AppendIndexedString(text, kStrDroppedFrames);
    if (video.deltaFrames != 0)
        AppendFormatted(text, kStrKeyAndDeltaFrames, video.keyFrames, video.deltaFrames);
    else
        AppendFormatted(text, kStrKeyFrames, video.keyFrames);
    if (video.emptyFrames != 0)
        AppendFormatted(text, kStrEmptyFrames, video.emptyFrames);

    FormatReal(video.frameRate, number, 0);
    AppendFormatted(text, kStrFrameRate, number);
    AppendFormatted(text, kStrFrameSize, video.width, video.height);
    AppendFormatted(text, kStrDepth, video.depth);
    AppendCompressorLine(text, video);
}

void GetVideoCompressorInfo(const BITMAPINFOHEADER* format, char* name, char* description)
{
    name[0] = '\0';
    description[0] = '\0';
    HIC compressor = ICLocate(ICTYPE_VIDEO, 0, format, nullptr, ICMODE_DECOMPRESS);
    if (!compressor)
        return;
    ICINFO info {};
    ICGetInfo(compressor, &info, sizeof info); // 296 bytes
    lstrcpyn(name, info.szName, 16);
    lstrcpyn(description, info.szDescription, 128);
    ICClose(compressor);
}

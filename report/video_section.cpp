/*
 * Writes the report's section for one video stream: duration, size, frame counts, rate,
 * dimensions, depth and compressor. AppendVideoSection combines the stream header, the counts
 * taken from the index and the format block, then leaves the last line to AppendCompressorLine.
 * That in turn asks GetVideoCompressorInfo for the description of an installed decompressor.
 */
#include "movie/index_stats.h"
#include "platform/mmsystem/bitmap.h"
#include "platform/kernel/lstring.h"
#include "platform/mmsystem/vcm.h"
#include "report/compose_report.h"
#include "report/number_format.h"
#include "report/report_sections.h"

namespace {

inline constexpr DWORD kCompressionRgb = 0;
inline constexpr DWORD kCompressionRle8 = 1;

void AppendCompressorLine(TextHandle* text, const MovieRecord* movie, int stream)
{
    auto format = FormatRecord<BITMAPINFOHEADER>(movie, stream);
    // A missing format block reads as zeros, so it takes this branch as well.
    if (format.biCompression == kCompressionRgb) {
        AppendIndexedString(text, kStrNoCompressor);
        return;
    }

    char name[256];
    if (format.biCompression == kCompressionRle8) {
        GetReportString(kStrRunLength, name);
    } else {
        // The four-character code in file order, ending early at a zero byte.
        std::memcpy(name, &format.biCompression, 4);
        name[4] = '\0';
    }
    // The code is written before the lookup, so it appears even when no decompressor is found.
    AppendFormatted(text, kStrCompressorName, name);

    // These sizes must match the limits of 16 and 128 that GetVideoCompressorInfo copies with.
    char shortName[16];
    char description[128];
    GetVideoCompressorInfo(&format, shortName, description);
    if (description[0]) {
        AppendIndexedString(text, kStrCommaSpace);
        AppendText(text, description);
    }
    AppendIndexedString(text, kStrLineEnd);
}

} // namespace

void AppendVideoSection(TextHandle* text, const MovieRecord* movie, int stream, int videoNumber)
{
    // Used without a null check: ComposeReport calls this only for slots where StreamIsOfType
    // found a header.
    const AVIStreamHeader* header = StreamHeaderAt(movie, stream);
    IndexCounts counts;
    CountIndexStream(movie->index, static_cast<std::int16_t>(stream), 1, &counts);
    const std::int32_t emptyFrames = counts.emptyFrames;
    const std::int32_t keyFrames = counts.keyFrames;
    const std::int32_t deltaFrames = counts.deltaFrames;

    AppendFormatted(text, kStrVideoHeading, static_cast<std::int16_t>(videoNumber));

    auto length = static_cast<std::int32_t>(header->dwLength);
    // A rate of 25 over a scale of 1 gives 25 frames a second, so 300 frames last 12 seconds. A
    // zero scale gives rate 0 and hence duration 0.
    double frameRate = DivideOrZero(header->dwRate, header->dwScale);
    double trackDuration = DivideOrZero(length, frameRate);
    char number[30];
    char second[30];
    FormatReal(trackDuration, number, 0);
    AppendFormatted(text, kStrVideoDuration, number);

    FormatByteTotal(counts.byteTotal, number);
    // The second figure is the average size of a frame: 600000 bytes over 300 frames is 2000,
    // shown as 1.95 with the kilobyte unit.
    FormatReal(DivideOrZero(static_cast<double>(counts.byteTotal), length), second, 1);
    AppendFormatted(text, kStrVideoSize, number, second);

    if (emptyFrames != 0)
        AppendIndexedString(text, kStrDroppedFrames);
    if (deltaFrames != 0)
        AppendFormatted(text, kStrKeyAndDeltaFrames, keyFrames, deltaFrames);
    else
        AppendFormatted(text, kStrKeyFrames, keyFrames);
    if (emptyFrames != 0)
        AppendFormatted(text, kStrEmptyFrames, emptyFrames);

    FormatReal(frameRate, number, 0);
    AppendFormatted(text, kStrFrameRate, number);

    // INT32_MIN is left as it is below, because its negation does not fit 32 bits.
    auto format = FormatRecord<BITMAPINFOHEADER>(movie, stream);
    // A negative height marks a frame stored top line first; the frame is as
    // many lines high either way.
    const std::int32_t height = format.biHeight < 0 && format.biHeight != INT32_MIN ? -format.biHeight : format.biHeight;
    AppendFormatted(text, kStrFrameSize, static_cast<std::int16_t>(format.biWidth), static_cast<std::int16_t>(height));
    AppendFormatted(text, kStrDepth, static_cast<std::int16_t>(format.biBitCount));
    AppendCompressorLine(text, movie, stream);
}

// Both outputs are emptied first, so a failed lookup leaves empty strings and the caller needs no
// result code.
void GetVideoCompressorInfo(const BITMAPINFOHEADER* format, char* name, char* description)
{
    name[0] = '\0';
    description[0] = '\0';
    HIC compressor = ICLocate(ICTYPE_VIDEO, 0, format, nullptr, ICMODE_DECOMPRESS);
    if (!compressor)
        return;
    // Zeroed so that the names read as empty if ICGetInfo fills nothing in.
    ICINFO info {};
    ICGetInfo(compressor, &info, sizeof info); // 296 bytes
    lstrcpyn(name, info.szName, 16);
    lstrcpyn(description, info.szDescription, 128);
    ICClose(compressor);
}

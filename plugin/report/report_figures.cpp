#include "plugin/report/report_figures.h"

#include "plugin/movie/index_stats.h"
#include "platform/kernel/lstring.h"
#include "platform/mmsystem/acm.h"
#include "platform/mmsystem/bitmap.h"
#include "platform/mmsystem/vcm.h"
#include "platform/mmsystem/wave.h"
#include "plugin/report/number_format.h"
#include "plugin/report/report_sections.h"

namespace {

inline constexpr WORD kFormatPcm = 1;
inline constexpr DWORD kDriverDetailsSize = 918;
inline constexpr DWORD kCompressionRgb = 0;

// What a compressed stream decompresses to, through the audio compression
// manager. Returns false when no conversion is available; `facts` then holds
// whatever the attempt got as far as.
bool DescribeConversion(const MovieRecord* movie, int stream, const WAVEFORMATEX& source,
                        double byteTotal, AudioFigures* facts)
{
    PCMWAVEFORMAT destination {};
    destination.wf.wFormatTag = kFormatPcm;
    if (acmFormatSuggest(0, &source, reinterpret_cast<WAVEFORMATEX*>(&destination), sizeof destination,
                         ACM_FORMATSUGGESTF_WFORMATTAG)
        != 0)
        return false;
    HACMSTREAM conversion = 0;
    if (acmStreamOpen(&conversion, 0, &source, reinterpret_cast<WAVEFORMATEX*>(&destination), nullptr, 0, 0,
                      ACM_STREAMOPENF_NONREALTIME)
        != 0)
        return false;

    DWORD outputSize = 0;
    acmStreamSize(conversion, source.nBlockAlign, &outputSize, ACM_STREAMSIZEF_SOURCE);
    HACMDRIVERID driver = 0;
    acmDriverID(conversion, &driver, 0);
    ACMDRIVERDETAILS details {};
    details.cbStruct = kDriverDetailsSize;
    MMRESULT detailsResult = acmDriverDetails(driver, &details, 0);
    acmStreamClose(conversion, 0);

    facts->stereo = destination.wf.nChannels == 2;
    facts->bits = destination.wBitsPerSample == 16 ? 16 : 8;
    facts->rate = destination.wf.nSamplesPerSec;
    lstrcpyn(facts->compressorName, details.szShortName, sizeof details.szShortName);

    const AVIStreamHeader* header = StreamHeaderAt(movie, stream);
    auto length = static_cast<std::int32_t>(header->dwLength);
    auto sampleSize = static_cast<std::int32_t>(header->dwSampleSize);
    // A variable-rate stream (MP3 as most encoders write it) has a sample size of
    // 0 and one block per chunk, dwLength counting the chunks: each sample is then
    // one block.
    if (sampleSize == 0)
        sampleSize = source.nBlockAlign;
    // 64 bits hold the product of any real stream; a hostile header can pass
    // even those, and then the quotient is far beyond 32 bits anyway.
    std::int64_t product = 0;
    bool overflow = __builtin_mul_overflow(static_cast<std::int64_t>(length), static_cast<std::int64_t>(sampleSize),
                                           &product)
        || __builtin_mul_overflow(product, static_cast<std::int64_t>(outputSize), &product);
    std::int32_t pcmSize = 0;
    if (source.nBlockAlign == 0)
        pcmSize = 0;
    else if (overflow)
        pcmSize = (length < 0) != (sampleSize < 0) ? INT32_MIN : INT32_MAX;
    else
        pcmSize = TruncateToLong(static_cast<double>(product / source.nBlockAlign));
    facts->ratio = DivideOrZero(pcmSize, byteTotal);

    std::int32_t sampleFrames = pcmSize;
    if (destination.wf.nChannels == 2)
        sampleFrames >>= 1;
    if (destination.wBitsPerSample == 16)
        sampleFrames >>= 1;
    facts->duration = DivideOrZero(sampleFrames, facts->rate);
    // The stream's own timing, where it has one, is what the file means: the
    // PCM size above counts blocks, which for a stream of variable blocks
    // (AAC, MP3) or of a sample size that is not its block is no measure of
    // time. The ratio is then the PCM bytes of that duration.
    if (const double timed = StreamSeconds(header); timed > 0.0) {
        facts->duration = timed;
        const double pcmRate = static_cast<double>(destination.wf.nSamplesPerSec)
            * (destination.wf.nChannels == 2 ? 2 : 1) * (destination.wBitsPerSample == 16 ? 2 : 1);
        facts->ratio = DivideOrZero(timed * pcmRate, byteTotal);
    }
    return detailsResult == 0;
}

} // namespace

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

void ComputeMovieFigures(const MovieRecord* movie, MovieFigures* figures)
{
    *figures = MovieFigures {};
    figures->fileSize = MovieFileLength(movie);
    figures->firstVideo = -1;
    figures->firstAudio = -1;
    int count = ReportStreamCount(movie);
    for (int i = 0; i < count; ++i) {
        const AVIStreamHeader* header = StreamHeaderAt(movie, i);
        if (!header)
            continue;
        if (header->fccType == streamtypeVIDEO) {
            ++figures->videoCount;
            if (figures->firstVideo == -1)
                figures->firstVideo = i;
        } else if (header->fccType == streamtypeAUDIO && header->dwLength != 0) {
            ++figures->audioCount;
            if (figures->firstAudio == -1)
                figures->firstAudio = i;
        }
    }

    // The movie's duration is that of its first video stream; its data rate is
    // the RIFF forms' length over that duration, or the first counted audio
    // stream's byte rate when there is no video. With neither it is 0.
    double duration = 0.0;
    double dataRate = 0.0;
    if (figures->firstVideo != -1) {
        const AVIStreamHeader* header = StreamHeaderAt(movie, figures->firstVideo);
        duration = DivideOrZero(header->dwScale, header->dwRate) * static_cast<std::int32_t>(header->dwLength);
        // The forms' length as a signed 32-bit count while it fits; beyond
        // 2 GB it is taken whole, never as a negative count.
        const std::uint64_t forms = MovieFormsLength(movie);
        dataRate = forms <= static_cast<std::uint64_t>(INT32_MAX)
            ? DivideOrZero(static_cast<std::int32_t>(forms), duration)
            : DivideOrZero(static_cast<double>(forms), duration);
    } else if (figures->firstAudio != -1) {
        dataRate = FormatField<std::uint32_t>(movie, figures->firstAudio, 8); // nAvgBytesPerSec
    }
    figures->averageDataRate = dataRate;
    figures->duration = duration;
}

void ComputeVideoFigures(const MovieRecord* movie, int stream, int number, const IndexCounts& counts,
                         VideoFigures* figures)
{
    *figures = VideoFigures {};
    figures->stream = stream;
    figures->number = number;
    const AVIStreamHeader* header = StreamHeaderAt(movie, stream);
    figures->chunkCount = counts.chunkCount;
    figures->emptyFrames = counts.emptyFrames;
    figures->keyFrames = counts.keyFrames;
    figures->deltaFrames = counts.deltaFrames;
    figures->byteTotal = counts.byteTotal;
    figures->length = static_cast<std::int32_t>(header->dwLength);
    figures->rate = header->dwRate;
    figures->scale = header->dwScale;
    figures->frameRate = DivideOrZero(header->dwRate, header->dwScale);
    figures->duration = DivideOrZero(figures->length, figures->frameRate);
    figures->averageChunkSize = DivideOrZero(static_cast<double>(figures->byteTotal), figures->length);

    auto format = FormatRecord<BITMAPINFOHEADER>(movie, stream);
    figures->width = static_cast<std::int16_t>(format.biWidth);
    // A negative height marks a frame stored top line first; the frame is as
    // many lines high either way.
    const std::int32_t height = format.biHeight < 0 && format.biHeight != INT32_MIN ? -format.biHeight : format.biHeight;
    figures->height = static_cast<std::int16_t>(height);
    figures->depth = static_cast<std::int16_t>(format.biBitCount);
    figures->compression = format.biCompression;
    if (format.biCompression != kCompressionRgb)
        GetVideoCompressorInfo(&format, figures->compressorName, figures->compressorDescription);
}

void ComputeAudioFigures(const MovieRecord* movie, int stream, int number, const IndexCounts& counts,
                         AudioFigures* figures)
{
    *figures = AudioFigures {};
    figures->stream = stream;
    figures->number = number;
    figures->ratio = 1.0;
    figures->chunkCount = counts.chunkCount;
    figures->byteTotal = counts.byteTotal;

    // A short format reads as zeros; the compression manager never sees more
    // than the fixed part of the format.
    auto source = FormatRecord<WAVEFORMATEX>(movie, stream);
    source.cbSize = 0;
    const AVIStreamHeader* header = StreamHeaderAt(movie, stream);
    auto length = static_cast<std::int32_t>(header->dwLength);
    figures->formatTag = source.wFormatTag;
    figures->sourceRate = source.nSamplesPerSec;
    figures->sourceChannels = source.nChannels;
    figures->sourceBits = source.wBitsPerSample;
    figures->compressed = source.wFormatTag != kFormatPcm;
    if (!figures->compressed) {
        figures->rate = source.nSamplesPerSec;
        figures->stereo = source.nChannels == 2;
        figures->bits = source.wBitsPerSample == 16 ? 16 : 8;
        figures->duration = DivideOrZero(length, figures->rate);
    } else if (DescribeConversion(movie, stream, source, static_cast<double>(figures->byteTotal), figures)) {
        figures->converted = 1;
    } else {
        figures->rate = source.nSamplesPerSec;
        figures->stereo = source.nChannels > 1;
        figures->bits = static_cast<std::int16_t>(source.wBitsPerSample);
        figures->compressorName[0] = '\0';
        figures->duration = StreamSeconds(header);
    }
}

#include "movie/index_stats.h"
#include "platform/mmsystem/acm.h"
#include "platform/kernel/lstring.h"
#include "platform/mmsystem/wave.h"
#include "report/number_format.h"
#include "report/report_sections.h"

namespace {

inline constexpr WORD kFormatPcm = 1;
inline constexpr DWORD kDriverDetailsSize = 918;

struct AudioFacts {
    std::uint32_t rate = 0;
    bool stereo = false;
    std::int16_t bits = 0;
    double duration = 0.0;
    double ratio = 1.0;
    char compressorName[256] = "";
};

// What a compressed stream decompresses to, through the audio compression
// manager. Returns false when no conversion is available; `facts` then holds
// whatever the attempt got as far as.
bool DescribeConversion(const MovieRecord* movie, int stream, const WAVEFORMATEX& source,
                        double byteTotal, AudioFacts* facts)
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
    return detailsResult == 0;
}

} // namespace

void AppendAudioSection(TextHandle* text, const MovieRecord* movie, int stream, int audioNumber)
{
    IndexCounts counts;
    CountIndexStream(movie->index, static_cast<std::int16_t>(stream), 0, &counts);
    const std::uint64_t byteTotal = counts.byteTotal;
    AppendFormatted(text, kStrAudioHeading, static_cast<std::int16_t>(audioNumber));

    // A short format reads as zeros; the compression manager never sees more
    // than the fixed part of the format.
    auto source = FormatRecord<WAVEFORMATEX>(movie, stream);
    source.cbSize = 0;
    const AVIStreamHeader* header = StreamHeaderAt(movie, stream);
    auto length = static_cast<std::int32_t>(header->dwLength);

    AudioFacts facts;
    bool compressed = source.wFormatTag != kFormatPcm;
    if (!compressed) {
        facts.rate = source.nSamplesPerSec;
        facts.stereo = source.nChannels == 2;
        facts.bits = source.wBitsPerSample == 16 ? 16 : 8;
        facts.duration = DivideOrZero(length, facts.rate);
    } else if (!DescribeConversion(movie, stream, source, static_cast<double>(byteTotal), &facts)) {
        facts.rate = source.nSamplesPerSec;
        facts.stereo = source.nChannels > 1;
        facts.bits = static_cast<std::int16_t>(source.wBitsPerSample);
        char format[256];
        GetReportString(kStrUnknownCompressor, format);
        wsprintf(facts.compressorName, format, static_cast<std::int16_t>(source.wFormatTag));
    }

    char number[30];
    FormatReal(facts.duration, number, 0);
    AppendFormatted(text, kStrAudioDuration, number);
    FormatByteTotal(byteTotal, number);
    AppendFormatted(text, kStrAudioSize, number);
    AppendFormatted(text, facts.stereo ? kStrRateStereo : kStrRateMono, static_cast<std::int32_t>(facts.rate));
    AppendFormatted(text, kStrSampleSize, facts.bits);
    if (compressed) {
        AppendFormatted(text, kStrCompatibleCompressor, facts.compressorName);
        if (facts.ratio != 1.0) {
            FormatReal(facts.ratio, number, 0);
            AppendFormatted(text, kStrCompressionRatio, number);
        }
    }
}

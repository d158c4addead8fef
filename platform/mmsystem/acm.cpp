// One driver per libavcodec audio decoder, made the first time a stream of its
// codec is opened and kept from then on, as an installed driver kept its
// identifier. A stream is only its source format and its driver: nothing is ever
// converted here, only sized.

#include "platform/mmsystem/acm.h"

#include "platform/mmsystem/codec_library.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using platform::codecs::CodecId;
using platform::codecs::NamedCodec;

constexpr std::size_t kFormatBytesRead = sizeof(PCMWAVEFORMAT);
constexpr DWORD kOutputBytesPerSample = 2; // 16-bit PCM
constexpr DWORD kAcmVersion = 0x02000000; // 2.00, the 16-bit manager's last
constexpr DWORD kSuggestFlags = ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS
    | ACM_FORMATSUGGESTF_NSAMPLESPERSEC | ACM_FORMATSUGGESTF_WBITSPERSAMPLE;
// ACM_STREAMOPENF_ASYNC is let through here so that acmStreamOpen can answer it with
// ACMERR_NOTPOSSIBLE instead of an invalid flag. The callback type bits are accepted and have no
// effect.
constexpr DWORD kOpenFlags = ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_ASYNC | ACM_STREAMOPENF_NONREALTIME
    | CALLBACK_TYPEMASK;

// The first 16 bytes of a format, which is all that is read of one; cbSize stays 0.
WAVEFORMATEX readFormat(const WAVEFORMATEX* format)
{
    WAVEFORMATEX copy {};
    // Copying a whole WAVEFORMATEX would read past the end of a caller's PCMWAVEFORMAT.
    std::memcpy(&copy, format, kFormatBytesRead);
    return copy;
}

// A source format some decoder takes, and the PCM format it decodes to.
struct Conversion {
    CodecId codec = CodecId::None;
    WAVEFORMATEX source {};
    WAVEFORMATEX pcm {};
};

// The checks that need no library come first, so that a PCM or nonsensical
// format never loads it.
MMRESULT findConversion(const WAVEFORMATEX* source, Conversion& conversion)
{
    if (!source)
        return MMSYSERR_INVALPARAM;
    const WAVEFORMATEX format = readFormat(source);
    // PCM needs no decoder, and an extensible format names its real codec in bytes beyond the ones
    // read here.
    if (format.wFormatTag == WAVE_FORMAT_PCM || format.wFormatTag == WAVE_FORMAT_EXTENSIBLE)
        return ACMERR_NOTPOSSIBLE;
    // The upper limit on the rate is there because pcmBytes passes it on as an int.
    if (format.nChannels == 0 || format.nSamplesPerSec == 0 || format.nSamplesPerSec > INT_MAX)
        return ACMERR_NOTPOSSIBLE;
    // Both derived fields must fit the PCM format: nBlockAlign is 16 bits wide, nAvgBytesPerSec
    // 32. Stereo at 44100 Hz gives 4 and 176400; 32768 channels would give 65536 and are refused.
    // The rate is multiplied in 64 bits so that the check sees the full product.
    const DWORD blockAlign = format.nChannels * kOutputBytesPerSample;
    const std::uint64_t byteRate = std::uint64_t { format.nSamplesPerSec } * blockAlign;
    if (blockAlign > 0xFFFF || byteRate > 0xFFFFFFFF)
        return ACMERR_NOTPOSSIBLE;
    const CodecId codec = platform::codecs::audioDecoderForTag(format.wFormatTag);
    if (codec == CodecId::None)
        return ACMERR_NOTPOSSIBLE;

    // Written only after the last check, so a refused format leaves the caller's Conversion as it
    // was.
    conversion.codec = codec;
    conversion.source = format;
    conversion.pcm = WAVEFORMATEX {};
    conversion.pcm.wFormatTag = WAVE_FORMAT_PCM;
    conversion.pcm.nChannels = format.nChannels;
    conversion.pcm.nSamplesPerSec = format.nSamplesPerSec;
    conversion.pcm.nAvgBytesPerSec = static_cast<DWORD>(byteRate);
    conversion.pcm.nBlockAlign = static_cast<WORD>(blockAlign);
    conversion.pcm.wBitsPerSample = 16;
    return MMSYSERR_NOERROR;
}

// Compares the fields that readFormat fills; cbSize is left out because it is not read from the
// caller.
bool samePcm(const WAVEFORMATEX& a, const WAVEFORMATEX& b)
{
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec
        && a.nAvgBytesPerSec == b.nAvgBytesPerSec && a.nBlockAlign == b.nBlockAlign
        && a.wBitsPerSample == b.wBitsPerSample;
}

struct Driver {
    CodecId codec = CodecId::None;
    ACMDRIVERDETAILS details {};
};

// Driver identifiers come after the stream handles, so that one is never taken
// for the other.
constexpr HACMDRIVERID kFirstDriverId = 0x100;
// Keeps the identifiers within 0x100 to 0x10FF.
constexpr std::size_t kMaxDrivers = 0x1000;

// A driver's identifier is its position plus kFirstDriverId. Entries are therefore only appended:
// removing or reordering them would make identifiers already handed out name another driver.
struct DriverList {
    std::mutex mutex;
    std::vector<Driver> drivers;
};

DriverList& driverList()
{
    static DriverList instance;
    return instance;
}

ACMDRIVERDETAILS describe(const platform::codecs::CodecNames& names)
{
    ACMDRIVERDETAILS details {};
    details.cbStruct = sizeof(ACMDRIVERDETAILS);
    details.fccType = ACMDRIVERDETAILS_FCCTYPE_AUDIOCODEC;
    details.vdwACM = kAcmVersion;
    details.vdwDriver = platform::codecs::decoderLibraryVersion();
    details.fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    details.cFormatTags = 2; // its own and PCM
    platform::codecs::copyName(details.szShortName, names.longName);
    platform::codecs::copyName(details.szLongName, names.longName);
    platform::codecs::copyName(details.szFeatures, "Decompresses to 16-bit PCM.");
    return details;
}

// The driver of a codec, made on first use; 0 when it cannot be made.
HACMDRIVERID driverFor(CodecId codec)
{
    auto& list = driverList();
    {
        std::lock_guard lock(list.mutex);
        for (std::size_t i = 0; i < list.drivers.size(); ++i)
            if (list.drivers[i].codec == codec)
                return static_cast<HACMDRIVERID>(kFirstDriverId + i);
    }
    const auto names = platform::codecs::codecNames(codec);
    if (!names)
        return 0;
    std::lock_guard lock(list.mutex);
    if (list.drivers.size() >= kMaxDrivers)
        return 0;
    list.drivers.push_back(Driver { codec, describe(*names) });
    return static_cast<HACMDRIVERID>(kFirstDriverId + list.drivers.size() - 1);
}

// Returns a copy made under the lock, because a driver added by another thread may move the
// vector's elements.
std::optional<ACMDRIVERDETAILS> driverDetails(HACMDRIVERID driverId)
{
    auto& list = driverList();
    std::lock_guard lock(list.mutex);
    // Checked before the subtraction, so that a stream handle or 0 cannot turn into a huge or
    // misleading index. Identifier 0x102 is index 2.
    if (driverId < kFirstDriverId)
        return std::nullopt;
    const std::size_t index = static_cast<std::size_t>(driverId - kFirstDriverId);
    if (index >= list.drivers.size())
        return std::nullopt;
    return list.drivers[index].details;
}

struct Stream {
    Conversion conversion;
    HACMDRIVERID driverId = 0;
};

// The upper bound, 0xFF, is tied to kFirstDriverId and moves with it, which keeps the two number
// ranges apart.
platform::codecs::SharedHandleTable<Stream>& streams()
{
    static platform::codecs::SharedHandleTable<Stream> instance(1, static_cast<HACMSTREAM>(kFirstDriverId - 1));
    return instance;
}

// Samples per channel in one frame of MPEG audio; 0 for other codecs. Layer III
// halves its frame at the lower sampling rates of MPEG-2; layers I and II do not.
DWORD mpegFrameSamples(CodecId codec, DWORD sampleRate)
{
    using platform::codecs::namedCodec;
    if (codec == namedCodec(NamedCodec::MpegLayer1))
        return 384;
    if (codec == namedCodec(NamedCodec::MpegLayer2))
        return 1152;
    if (codec == namedCodec(NamedCodec::MpegLayer3))
        return sampleRate >= 32000 ? 1152 : 576;
    return 0;
}

// Tries three sources in turn: the frame duration reported by the codec library, the ratio of the
// two average byte rates, and the fixed frame size of MPEG audio. By the ratio, 4000 bytes of a
// 16000 byte/s source become 4000 * 176400 / 16000 = 44100 bytes of 44100 Hz stereo PCM. Gives
// nothing when none of the three applies.
std::optional<std::uint64_t> pcmBytes(const Conversion& conversion, DWORD input)
{
    const WAVEFORMATEX& source = conversion.source;
    const std::uint64_t bytesPerSample = std::uint64_t { source.nChannels } * kOutputBytesPerSample;
    // The library call takes the size as an int, so larger inputs go straight to the estimates
    // below.
    if (input <= INT_MAX) {
        platform::codecs::AudioStreamParameters stream;
        stream.codec = conversion.codec;
        stream.formatTag = source.wFormatTag;
        stream.channels = source.nChannels;
        stream.sampleRate = static_cast<int>(source.nSamplesPerSec);
        stream.blockAlign = source.nBlockAlign;
        stream.bitsPerCodedSample = source.wBitsPerSample;
        stream.bitRate = std::int64_t { source.nAvgBytesPerSec } * 8;
        // The duration is in samples per channel: 1152 samples in stereo are 1152 * 4 = 4608
        // bytes. Zero or less means no answer, and the next method is tried.
        const int samples = platform::codecs::audioFrameDuration(stream, static_cast<int>(input));
        if (samples > 0)
            return static_cast<std::uint64_t>(samples) * bytesPerSample;
    }
    // Both factors are below 2^32, so the product fits.
    if (source.nAvgBytesPerSec != 0)
        return std::uint64_t { input } * conversion.pcm.nAvgBytesPerSec / source.nAvgBytesPerSec;
    // Reached only when the source states no average byte rate. The answer is then the size of one
    // frame: 576 samples of layer III at 22050 Hz mono are 1152 bytes.
    if (const DWORD samples = mpegFrameSamples(conversion.codec, source.nSamplesPerSec))
        return samples * bytesPerSample;
    return std::nullopt;
}

} // namespace

// There is one possible suggestion for a source: 16-bit PCM with the same channels and rate. The
// flags turn fields of the destination into conditions on it, so asking for mono from a stereo
// source fails. On failure the destination is left unchanged.
MMRESULT acmFormatSuggest(HACMDRIVER driver, const WAVEFORMATEX* source, WAVEFORMATEX* destination,
    DWORD destinationSize, DWORD flags)
{
    if (driver != 0)
        return MMSYSERR_INVALHANDLE;
    if (!source || !destination || destinationSize < kFormatBytesRead)
        return MMSYSERR_INVALPARAM;
    if ((flags & ~kSuggestFlags) != 0)
        return MMSYSERR_INVALFLAG;
    Conversion conversion;
    if (MMRESULT result = findConversion(source, conversion); result != MMSYSERR_NOERROR)
        return result;

    const WAVEFORMATEX& pcm = conversion.pcm;
    // The destination is read only when a flag asks for it, since without flags the caller need
    // not have filled it in.
    const WAVEFORMATEX wanted = flags != 0 ? readFormat(destination) : pcm;
    if (((flags & ACM_FORMATSUGGESTF_WFORMATTAG) && wanted.wFormatTag != pcm.wFormatTag)
        || ((flags & ACM_FORMATSUGGESTF_NCHANNELS) && wanted.nChannels != pcm.nChannels)
        || ((flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) && wanted.nSamplesPerSec != pcm.nSamplesPerSec)
        || ((flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) && wanted.wBitsPerSample != pcm.wBitsPerSample))
        return ACMERR_NOTPOSSIBLE;

    // The destination may be a PCMWAVEFORMAT, with no room for cbSize.
    const std::size_t written = destinationSize < sizeof(WAVEFORMATEX) ? kFormatBytesRead : sizeof(WAVEFORMATEX);
    std::memcpy(destination, &pcm, written);
    return MMSYSERR_NOERROR;
}

// Checks everything before it makes anything, so a query gets the same answer about the formats as
// a real open but leaves no driver or handle behind. Each stream that is opened must be given back
// with acmStreamClose.
MMRESULT acmStreamOpen(HACMSTREAM* stream, HACMDRIVER driver, const WAVEFORMATEX* source,
    const WAVEFORMATEX* destination, WAVEFILTER* filter, DWORD /*callback*/, DWORD /*instance*/, DWORD flags)
{
    // Cleared before any check, so that a failed open leaves 0 and not an old handle.
    if (stream)
        *stream = 0;
    if ((flags & ~kOpenFlags) != 0)
        return MMSYSERR_INVALFLAG;
    const bool queryOnly = (flags & ACM_STREAMOPENF_QUERY) != 0;
    if (!queryOnly && !stream)
        return MMSYSERR_INVALPARAM;
    if (driver != 0)
        return MMSYSERR_INVALHANDLE;
    if (!source || !destination)
        return MMSYSERR_INVALPARAM;
    if (filter || (flags & ACM_STREAMOPENF_ASYNC))
        return ACMERR_NOTPOSSIBLE;
    Conversion conversion;
    if (MMRESULT result = findConversion(source, conversion); result != MMSYSERR_NOERROR)
        return result;
    // Channels, rate and sample size must match exactly what the decoder gives, as no resampling
    // or mixing is offered. acmFormatSuggest returns a format that passes this test.
    if (!samePcm(readFormat(destination), conversion.pcm))
        return ACMERR_NOTPOSSIBLE;
    if (queryOnly)
        return MMSYSERR_NOERROR;

    // The driver comes first because the stream stores its identifier. If no handle can be had
    // afterwards, the driver stays in the list for the next open.
    const HACMDRIVERID driverId = driverFor(conversion.codec);
    if (driverId == 0)
        return MMSYSERR_NOMEM;
    const HACMSTREAM handle = streams().add(Stream { conversion, driverId });
    if (handle == 0)
        return MMSYSERR_NOMEM;
    *stream = handle;
    return MMSYSERR_NOERROR;
}

// Answers how many bytes of PCM a given number of source bytes needs. The output is set to 0
// before the other checks and stays so on each later failure.
MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, DWORD* output, DWORD flags)
{
    if (!output)
        return MMSYSERR_INVALPARAM;
    *output = 0;
    if ((flags & ~ACM_STREAMSIZEF_QUERYMASK) != 0)
        return MMSYSERR_INVALFLAG;
    const auto open = streams().find(stream);
    if (!open)
        return MMSYSERR_INVALHANDLE;
    // The reverse question, how much source fills a given output, is a valid flag but is not
    // answered, so it has an error of its own.
    if ((flags & ACM_STREAMSIZEF_QUERYMASK) == ACM_STREAMSIZEF_DESTINATION)
        return MMSYSERR_NOTSUPPORTED;
    if ((flags & ACM_STREAMSIZEF_QUERYMASK) != ACM_STREAMSIZEF_SOURCE)
        return MMSYSERR_INVALFLAG;
    if (input == 0)
        return MMSYSERR_NOERROR;
    const auto bytes = pcmBytes(open->conversion, input);
    // The estimate is made in 64 bits; one that does not fit a DWORD is refused, not cut to its
    // low half.
    if (!bytes || *bytes > 0xFFFFFFFF)
        return ACMERR_NOTPOSSIBLE;
    *output = static_cast<DWORD>(*bytes);
    return MMSYSERR_NOERROR;
}

// Takes only stream handles. The identifier it gives is the one to pass to acmDriverDetails.
MMRESULT acmDriverID(HACMOBJ object, HACMDRIVERID* driverId, DWORD flags)
{
    if (!driverId)
        return MMSYSERR_INVALPARAM;
    *driverId = 0;
    if (flags != 0)
        return MMSYSERR_INVALFLAG;
    const auto open = streams().find(object);
    if (!open)
        return MMSYSERR_INVALHANDLE;
    *driverId = open->driverId;
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverDetails(HACMDRIVERID driverId, ACMDRIVERDETAILS* details, DWORD flags)
{
    // The caller must set cbStruct beforehand. The whole structure is overwritten on success, with
    // cbStruct keeping the same value.
    if (!details || details->cbStruct != sizeof(ACMDRIVERDETAILS))
        return MMSYSERR_INVALPARAM;
    if (flags != 0)
        return MMSYSERR_INVALFLAG;
    const auto found = driverDetails(driverId);
    if (!found)
        return MMSYSERR_INVALHANDLE;
    *details = *found;
    return MMSYSERR_NOERROR;
}

// Only the stream goes. Its driver stays in the list, so an identifier obtained earlier still
// works with acmDriverDetails.
MMRESULT acmStreamClose(HACMSTREAM stream, DWORD flags)
{
    if (flags != 0)
        return MMSYSERR_INVALFLAG;
    return streams().remove(stream) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

namespace platform {

// Drivers are not included: they are kept on purpose and would otherwise look like leaks in
// liveObjects.
std::size_t openAcmStreamCount() { return streams().size(); }

} // namespace platform

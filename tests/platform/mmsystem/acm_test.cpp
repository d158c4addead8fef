/*
 * Exercises the audio conversion calls that turn compressed wave formats into 16-bit PCM, from
 * format suggestion through stream opening, sizing and driver lookup to closing. Most tests follow
 * one path: a source format yields a suggested destination, both open a stream, and the stream
 * gives access to output sizes and a driver ID. The fixture skips its tests when the codec
 * libraries are missing and compares the number of open streams before and after each one. Other
 * tests pretend that the libraries are absent, and the death tests check in separate processes
 * that refusals happen without mapping them.
 */
#include "platform/mmsystem/acm.h"

#include "platform/mmsystem/codec_library.h"
#include "tests/platform/mmsystem/codec_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Takes the fields in the record's own order and sets cbSize to 0, so none of these formats
// announces codec data behind it.
WAVEFORMATEX waveFormat(WORD tag, WORD channels, DWORD rate, DWORD byteRate, WORD blockAlign, WORD bits)
{
    return WAVEFORMATEX { tag, channels, rate, byteRate, blockAlign, bits, 0 };
}

// The formats ffmpeg 5.1 writes into AVI files (read back from their strf
// chunks); the PCM size of one block is what ffprobe shows as nb_samples of a
// decoded frame, times channels times 2.
struct CodecCase {
    const char* label;
    WAVEFORMATEX source;
    // PCM bytes expected from one source block of nBlockAlign bytes. Stereo MS ADPCM gives 1012
    // samples * 2 channels * 2 bytes = 4048.
    DWORD blockPcmBytes;
    // 31 characters and the terminator fill the 32 bytes between the short name at byte 38 and the
    // long name at byte 70.
    const char* shortName; // the codec's long name as ffprobe prints it, cut to 31
};

// Fractions are dropped where the byte rates decide the size: WMA Pro gives 2230 * 176400 / 16000
// = 24585.75, expected as 24585. The MP3 rows have a byte rate of 0, so their size cannot come
// from such a division.
const CodecCase kCodecCases[] = {
    { "MS ADPCM mono", waveFormat(0x0002, 1, 22050, 16000, 1024, 4), 2036 * 2, "ADPCM Microsoft" },
    { "MS ADPCM stereo", waveFormat(0x0002, 2, 44100, 16000, 1024, 4), 1012 * 4, "ADPCM Microsoft" },
    { "IMA ADPCM mono", waveFormat(0x0011, 1, 22050, 16000, 1024, 4), 2041 * 2, "ADPCM IMA WAV" },
    { "IMA ADPCM stereo", waveFormat(0x0011, 2, 44100, 16000, 1024, 4), 1017 * 4, "ADPCM IMA WAV" },
    { "A-law", waveFormat(0x0006, 1, 8000, 8000, 1, 8), 1 * 2, "PCM A-law / G.711 A-law" },
    { "mu-law stereo", waveFormat(0x0007, 2, 8000, 16000, 2, 8), 1 * 4, "PCM mu-law / G.711 mu-law" },
    { "GSM 6.10", waveFormat(0x0031, 1, 8000, 1625, 65, 0), 320 * 2, "GSM Microsoft variant" },
    { "MP3 44.1 kHz stereo", waveFormat(0x0055, 2, 44100, 0, 1152, 0), 1152 * 4, "MP3 (MPEG audio layer 3)" },
    { "MP3 22.05 kHz mono", waveFormat(0x0055, 1, 22050, 0, 576, 0), 576 * 2, "MP3 (MPEG audio layer 3)" },
    { "MP2", waveFormat(0x0050, 2, 44100, 48000, 1254, 0), 1152 * 4, "MP2 (MPEG audio layer 2)" },
    // libavcodec cannot size AAC from the format; the byte rates give 1536 *
    // 176400 / 16000 = 16934.4.
    { "AAC", waveFormat(0x00FF, 2, 44100, 16000, 1536, 16), 16934, "AAC (Advanced Audio Coding)" },
    // "Windows Media Audio 9 Professional" is 34 characters.
    { "WMA Pro", waveFormat(0x0162, 2, 44100, 16000, 2230, 16), 24585, "Windows Media Audio 9 Professio" },
};

// Presets the PCM tag because the default flag makes the destination's tag a demand rather than a
// result. The size passed is that of the shorter PCMWAVEFORMAT, which leaves cbSize outside what
// the call may write.
MMRESULT suggest(const WAVEFORMATEX& source, WAVEFORMATEX& destination, DWORD flags = ACM_FORMATSUGGESTF_WFORMATTAG)
{
    destination.wFormatTag = WAVE_FORMAT_PCM;
    return acmFormatSuggest(0, &source, &destination, sizeof(PCMWAVEFORMAT), flags);
}

// Opens with no particular driver, no filter and no callback; tests that vary those arguments call
// acmStreamOpen directly.
MMRESULT open(HACMSTREAM& stream, const WAVEFORMATEX& source, const WAVEFORMATEX& destination,
    DWORD flags = ACM_STREAMOPENF_NONREALTIME)
{
    return acmStreamOpen(&stream, 0, &source, &destination, nullptr, 0, 0, flags);
}

// Fills the record with a recognisable byte before setting cbStruct, so a test can tell whether a
// refused call wrote anything. Passing another size produces a record that should be rejected.
ACMDRIVERDETAILS detailsRecord(DWORD size = sizeof(ACMDRIVERDETAILS))
{
    ACMDRIVERDETAILS details;
    std::memset(&details, 0x5A, sizeof details);
    details.cbStruct = size;
    return details;
}

// Guards each test against leaked streams. A test must close what it opens, or TearDown reports it
// even if all its own checks passed.
class Acm : public testing::Test {
protected:
    void SetUp() override
    {
        if (!platform::codecs::available())
            GTEST_SKIP() << "libavcodec and libavformat are not installed";
        // The baseline is a count rather than an assumed 0, so a stream leaked by one test does
        // not fail the ones after it.
        openBefore = platform::openAcmStreamCount();
    }
    void TearDown() override { EXPECT_EQ(platform::openAcmStreamCount(), openBefore) << "a stream left open"; }

    // A stream from `source` to its suggested destination.
    HACMSTREAM openSuggested(const WAVEFORMATEX& source)
    {
        // EXPECT is used because ASSERT needs a function returning void. If a step fails, the
        // failure is recorded and the caller still receives whatever handle value was stored, so
        // its later checks may fail as well.
        WAVEFORMATEX destination {};
        HACMSTREAM stream = 0;
        EXPECT_EQ(suggest(source, destination), MMSYSERR_NOERROR);
        EXPECT_EQ(open(stream, source, destination), MMSYSERR_NOERROR);
        return stream;
    }

    // Still 0 when SetUp skips, and TearDown runs even then.
    std::size_t openBefore = 0;
};

// The plug-in's whole sequence, with its 16-byte destination record.
TEST_F(Acm, ConvertsTheCodecsOfAviFiles)
{
    for (const auto& c : kCodecCases) {
        SCOPED_TRACE(c.label);
        // A heap block of exactly the record's size, so an address sanitizer can notice a write
        // beyond it.
        auto destination = std::make_unique<PCMWAVEFORMAT>();
        destination->wf.wFormatTag = WAVE_FORMAT_PCM;
        ASSERT_EQ(acmFormatSuggest(0, &c.source, reinterpret_cast<WAVEFORMATEX*>(destination.get()),
                      sizeof(PCMWAVEFORMAT), ACM_FORMATSUGGESTF_WFORMATTAG),
            MMSYSERR_NOERROR);
        EXPECT_EQ(destination->wf.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(destination->wf.nChannels, c.source.nChannels);
        EXPECT_EQ(destination->wf.nSamplesPerSec, c.source.nSamplesPerSec);
        // The derived fields must agree with each other: mono at 22050 Hz gives 22050 * 1 * 2 =
        // 44100 bytes a second and a block align of 2.
        EXPECT_EQ(destination->wf.nAvgBytesPerSec, c.source.nSamplesPerSec * c.source.nChannels * 2);
        EXPECT_EQ(destination->wf.nBlockAlign, c.source.nChannels * 2);
        EXPECT_EQ(destination->wBitsPerSample, 16);

        HACMSTREAM stream = 0;
        ASSERT_EQ(acmStreamOpen(&stream, 0, &c.source, reinterpret_cast<WAVEFORMATEX*>(destination.get()), nullptr,
                      0, 0, ACM_STREAMOPENF_NONREALTIME),
            MMSYSERR_NOERROR);
        EXPECT_NE(stream, 0);
        DWORD output = 0;
        // One whole compressed block goes in as the source length, and the answer is the room
        // needed for its PCM.
        EXPECT_EQ(acmStreamSize(stream, c.source.nBlockAlign, &output, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
        EXPECT_EQ(output, c.blockPcmBytes);
        // Driver details are looked up by driver ID, not by stream, so the ID has to be fetched
        // from the open stream first.
        HACMDRIVERID driver = 0;
        EXPECT_EQ(acmDriverID(stream, &driver, 0), MMSYSERR_NOERROR);
        ACMDRIVERDETAILS details = detailsRecord();
        EXPECT_EQ(acmDriverDetails(driver, &details, 0), MMSYSERR_NOERROR);
        EXPECT_EQ(details.cbStruct, 918u);
        EXPECT_EQ(details.fccType, mmioFOURCC('a', 'u', 'd', 'c'));
        EXPECT_STREQ(details.szShortName, c.shortName);
        EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
    }
}

// PCM is refused: it needs no decompression, and the plug-in never asks for it.
TEST_F(Acm, RefusesWhatNoDecoderTakes)
{
    // Apart from the tag rows, the sources carry a decodable tag and fail on their numbers. 40000
    // channels * 2 bytes = 80000 exceeds a 16-bit block align, and 0x7FFFFFFF * 2 * 2 exceeds a
    // 32-bit byte rate.
    const struct {
        const char* label;
        WAVEFORMATEX source;
    } cases[] = {
        { "PCM", waveFormat(WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16) },
        { "unknown tag", waveFormat(0x1234, 1, 22050, 11025, 512, 4) },
        { "tag 0", waveFormat(0x0000, 1, 22050, 11025, 512, 4) },
        { "extensible, its codec in the extension", waveFormat(WAVE_FORMAT_EXTENSIBLE, 2, 44100, 176400, 4, 16) },
        { "no channels", waveFormat(0x0002, 0, 22050, 11025, 512, 4) },
        { "no sample rate", waveFormat(0x0002, 1, 0, 11025, 512, 4) },
        { "PCM block align beyond 16 bits", waveFormat(0x0002, 40000, 8000, 11025, 512, 4) },
        { "PCM byte rate beyond 32 bits", waveFormat(0x0002, 2, 0x7FFFFFFF, 11025, 512, 4) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WAVEFORMATEX destination {};
        EXPECT_EQ(suggest(c.source, destination), ACMERR_NOTPOSSIBLE);
        // Builds the PCM format that would belong to the source, since the failed suggestion
        // supplies none. For 40000 channels the cast wraps 80000 to 14464, and the open must be
        // refused all the same.
        destination = waveFormat(WAVE_FORMAT_PCM, c.source.nChannels, c.source.nSamplesPerSec,
            c.source.nSamplesPerSec * c.source.nChannels * 2, static_cast<WORD>(c.source.nChannels * 2), 16);
        // A nonzero start value makes it visible that a failed open resets the handle to 0.
        HACMSTREAM stream = 0x77;
        EXPECT_EQ(open(stream, c.source, destination), ACMERR_NOTPOSSIBLE);
        EXPECT_EQ(stream, 0);
    }
}

TEST_F(Acm, SuggestionHonoursFixedFieldsAndSizes)
{
    const WAVEFORMATEX adpcm = waveFormat(0x0002, 2, 44100, 16000, 1024, 4);
    // Each of the next blocks fixes one field to a value the decoder cannot deliver, and the flag
    // decides whether that field counts as a demand. The last of them fixes all four fields to
    // values that fit the source.
    WAVEFORMATEX destination {};
    EXPECT_EQ(suggest(adpcm, destination, 0), MMSYSERR_NOERROR) << "nothing fixed";

    destination = waveFormat(0x0002, 2, 44100, 0, 0, 16);
    EXPECT_EQ(acmFormatSuggest(0, &adpcm, &destination, sizeof destination, ACM_FORMATSUGGESTF_WFORMATTAG),
        ACMERR_NOTPOSSIBLE)
        << "only PCM comes out";
    destination = waveFormat(WAVE_FORMAT_PCM, 1, 44100, 0, 0, 16);
    EXPECT_EQ(acmFormatSuggest(0, &adpcm, &destination, sizeof destination, ACM_FORMATSUGGESTF_NCHANNELS),
        ACMERR_NOTPOSSIBLE)
        << "no mixing down";
    destination = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 0, 0, 8);
    EXPECT_EQ(acmFormatSuggest(0, &adpcm, &destination, sizeof destination, ACM_FORMATSUGGESTF_WBITSPERSAMPLE),
        ACMERR_NOTPOSSIBLE);
    destination = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 0, 0, 16);
    EXPECT_EQ(acmFormatSuggest(0, &adpcm, &destination, sizeof destination,
                  ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS | ACM_FORMATSUGGESTF_NSAMPLESPERSEC
                      | ACM_FORMATSUGGESTF_WBITSPERSAMPLE),
        MMSYSERR_NOERROR);

    // With the full record size passed, the call may write cbSize too and must clear this junk
    // value.
    destination.cbSize = 0x5A5A;
    EXPECT_EQ(acmFormatSuggest(0, &adpcm, &destination, sizeof destination, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(destination.cbSize, 0) << "room for cbSize";
    // From here each call spoils one argument and keeps the others valid, so each error code has a
    // single cause. 15 is one byte short of the 16 that the PCM fields take.
    EXPECT_EQ(acmFormatSuggest(0, &adpcm, &destination, 15, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(acmFormatSuggest(0, &adpcm, nullptr, sizeof destination, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(acmFormatSuggest(0, nullptr, &destination, sizeof destination, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(acmFormatSuggest(1, &adpcm, &destination, sizeof destination, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmFormatSuggest(0, &adpcm, &destination, sizeof destination, 0x1), MMSYSERR_INVALFLAG);
}

// A stream's format block may hold no more than a PCMWAVEFORMAT; ASan catches a
// read of cbSize.
TEST_F(Acm, ReadsOnlySixteenBytesOfAFormat)
{
    const WAVEFORMATEX adpcm = waveFormat(0x0011, 1, 22050, 16000, 1024, 4);
    auto block = std::make_unique<unsigned char[]>(16);
    std::memcpy(block.get(), &adpcm, 16);
    const auto* shortSource = reinterpret_cast<const WAVEFORMATEX*>(block.get());
    // The destination starts as zeros. With flags 0 its fields are no demands, so a tag of 0 does
    // not get in the way and the call fills in the PCM format.
    auto destination = std::make_unique<unsigned char[]>(16);
    auto* shortDestination = reinterpret_cast<WAVEFORMATEX*>(destination.get());
    ASSERT_EQ(acmFormatSuggest(0, shortSource, shortDestination, 16, 0), MMSYSERR_NOERROR);
    HACMSTREAM stream = 0;
    ASSERT_EQ(acmStreamOpen(&stream, 0, shortSource, shortDestination, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
}

TEST_F(Acm, OpenTakesOnlyTheSuggestedDestination)
{
    const WAVEFORMATEX adpcm = waveFormat(0x0002, 2, 44100, 16000, 1024, 4);
    WAVEFORMATEX pcm {};
    ASSERT_EQ(suggest(adpcm, pcm), MMSYSERR_NOERROR);
    HACMSTREAM stream = 0x77;

    // A consistent 8-bit format, 44100 * 2 * 1 = 88200 bytes a second, so the sample width is what
    // gets it refused.
    WAVEFORMATEX eightBit = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 88200, 2, 8);
    EXPECT_EQ(open(stream, adpcm, eightBit), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(stream, 0) << "no handle after a failure";
    WAVEFORMATEX otherRate = pcm;
    otherRate.nSamplesPerSec = 22050;
    EXPECT_EQ(open(stream, adpcm, otherRate), ACMERR_NOTPOSSIBLE);
    // A known flag that cannot be served and an unknown flag give different errors: the first
    // means not possible, the second invalid.
    EXPECT_EQ(open(stream, adpcm, pcm, ACM_STREAMOPENF_ASYNC), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(open(stream, adpcm, pcm, 0x100), MMSYSERR_INVALFLAG);
    // Only a non-null filter pointer matters here, so plain zero bytes stand in for a real filter
    // record.
    unsigned char filter[40] = {};
    EXPECT_EQ(acmStreamOpen(&stream, 0, &adpcm, &pcm, reinterpret_cast<WAVEFILTER*>(filter), 0, 0, 0),
        ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(acmStreamOpen(&stream, 3, &adpcm, &pcm, nullptr, 0, 0, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamOpen(nullptr, 0, &adpcm, &pcm, nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);

    // The same null stream pointer that was just refused is accepted with the query flag, because
    // a query returns no handle.
    EXPECT_EQ(acmStreamOpen(nullptr, 0, &adpcm, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(platform::openAcmStreamCount(), openBefore) << "a query opens nothing";
}

TEST_F(Acm, DriverDetailsNeedTheirOwnSize)
{
    const HACMSTREAM stream = openSuggested(waveFormat(0x0031, 1, 8000, 1625, 65, 0));
    HACMDRIVERID driver = 0;
    ASSERT_EQ(acmDriverID(stream, &driver, 0), MMSYSERR_NOERROR);
    // The record must be exactly 918 bytes; one byte less and one more are refused as firmly as 0.
    for (DWORD size : { 0u, 917u, 919u, 920u /* the 32-bit system's record */ }) {
        SCOPED_TRACE(size);
        ACMDRIVERDETAILS details = detailsRecord(size);
        EXPECT_EQ(acmDriverDetails(driver, &details, 0), MMSYSERR_INVALPARAM);
        EXPECT_EQ(static_cast<unsigned char>(details.szShortName[0]), 0x5A) << "nothing written";
    }
    ACMDRIVERDETAILS details = detailsRecord();
    EXPECT_EQ(acmDriverDetails(driver, &details, 1), MMSYSERR_INVALFLAG);
    EXPECT_EQ(acmDriverDetails(driver, nullptr, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(acmDriverDetails(driver, &details, 0), MMSYSERR_NOERROR);
    // Reading at fixed byte offsets checks the layout itself. Going through the member names would
    // pass even if padding had moved the fields.
    const auto* bytes = reinterpret_cast<const char*>(&details);
    EXPECT_STREQ(bytes + 38, "GSM Microsoft variant") << "short name at byte 38";
    EXPECT_STREQ(bytes + 70, "GSM Microsoft variant") << "long name at byte 70";
    acmStreamClose(stream, 0);
}

TEST_F(Acm, StreamsOfOneCodecShareADriver)
{
    // All three streams are open together. The first two share tag 0x0002 but differ in channels
    // and rate, which must not matter for the driver ID, while tag 0x0011 must lead to another
    // one.
    const HACMSTREAM mono = openSuggested(waveFormat(0x0002, 1, 22050, 16000, 1024, 4));
    const HACMSTREAM stereo = openSuggested(waveFormat(0x0002, 2, 44100, 16000, 1024, 4));
    const HACMSTREAM ima = openSuggested(waveFormat(0x0011, 1, 22050, 16000, 1024, 4));
    HACMDRIVERID monoDriver = 0, stereoDriver = 0, imaDriver = 0;
    acmDriverID(mono, &monoDriver, 0);
    acmDriverID(stereo, &stereoDriver, 0);
    acmDriverID(ima, &imaDriver, 0);
    EXPECT_NE(monoDriver, 0);
    EXPECT_EQ(monoDriver, stereoDriver);
    EXPECT_NE(monoDriver, imaDriver);
    for (HACMSTREAM stream : { mono, stereo, ima })
        EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
}

TEST_F(Acm, MisusedHandlesFailQuietly)
{
    const HACMSTREAM stream = openSuggested(waveFormat(0x0006, 1, 8000, 8000, 1, 8));
    HACMDRIVERID driver = 0;
    ASSERT_EQ(acmDriverID(stream, &driver, 0), MMSYSERR_NOERROR);
    ACMDRIVERDETAILS details = detailsRecord();
    EXPECT_EQ(acmDriverDetails(stream, &details, 0), MMSYSERR_INVALHANDLE) << "a stream is not a driver";
    EXPECT_EQ(acmDriverDetails(0, &details, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamClose(driver, 0), MMSYSERR_INVALHANDLE) << "a driver is not a stream";
    // A refused close must leave the stream open: the two calls after it still get as far as their
    // parameter checks, and the proper close further down succeeds.
    EXPECT_EQ(acmStreamClose(stream, 1), MMSYSERR_INVALFLAG);
    EXPECT_EQ(acmDriverID(stream, nullptr, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(acmStreamSize(stream, 100, nullptr, 0), MMSYSERR_INVALPARAM);

    EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_INVALHANDLE) << "closed twice";
    // Starts nonzero to show that the call clears its result even when the handle is bad; the
    // driver ID below is checked the same way.
    DWORD output = 0x77;
    EXPECT_EQ(acmStreamSize(stream, 100, &output, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(output, 0u);
    HACMDRIVERID closedDriver = 0x77;
    EXPECT_EQ(acmDriverID(stream, &closedDriver, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(closedDriver, 0);
    EXPECT_EQ(acmStreamClose(0, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamClose(0xFFFF, 0), MMSYSERR_INVALHANDLE);
    // Uses the ID fetched before the stream was closed, so callers may keep it longer than the
    // stream.
    EXPECT_EQ(acmDriverDetails(driver, &details, 0), MMSYSERR_NOERROR) << "the driver outlives its streams";
}

TEST_F(Acm, SizesOtherInputs)
{
    // A-law makes the sums easy: one byte in gives one 16-bit sample out, so 4096 bytes become
    // 8192.
    const HACMSTREAM alaw = openSuggested(waveFormat(0x0006, 1, 8000, 8000, 1, 8));
    DWORD output = 0x77;
    EXPECT_EQ(acmStreamSize(alaw, 0, &output, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_EQ(output, 0u) << "nothing in, nothing out";
    EXPECT_EQ(acmStreamSize(alaw, 4096, &output, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_EQ(output, 8192u);
    EXPECT_EQ(acmStreamSize(alaw, 0xFFFFFFFF, &output, ACM_STREAMSIZEF_SOURCE), ACMERR_NOTPOSSIBLE)
        << "twice as many bytes do not fit 32 bits";
    EXPECT_EQ(output, 0u);
    // Sizing from the destination side is a recognised request that is not offered, unlike the
    // unknown flag on the next call.
    EXPECT_EQ(acmStreamSize(alaw, 4096, &output, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(acmStreamSize(alaw, 4096, &output, 0x10), MMSYSERR_INVALFLAG);
    acmStreamClose(alaw, 0);
}

// With libavcodec unable to answer (here: gone after the streams were opened),
// the byte rates size a block, and without them one MPEG audio frame does.
TEST_F(Acm, SizesWithoutTheLibrary)
{
    // The division truncates: 1024 * 44100 / 16000 = 2822.4 gives 2822, where the library's own
    // answer for this format is 4072. Without a byte rate, MP3 falls back to a frame chosen by
    // sample rate: 32 kHz gives 1152 samples although the block align is 576. ADPCM has no such
    // fallback and fails with a size of 0.
    const struct {
        const char* label;
        WAVEFORMATEX source;
        MMRESULT result;
        DWORD blockPcmBytes;
    } cases[] = {
        { "MS ADPCM, 1024 * 44100 / 16000", waveFormat(0x0002, 1, 22050, 16000, 1024, 4), MMSYSERR_NOERROR, 2822 },
        { "MP2, 1254 * 176400 / 48000", waveFormat(0x0050, 2, 44100, 48000, 1254, 0), MMSYSERR_NOERROR, 4608 },
        { "MP3, one frame of MPEG-1", waveFormat(0x0055, 2, 44100, 0, 1152, 0), MMSYSERR_NOERROR, 1152 * 4 },
        { "MP3, one frame of MPEG-2", waveFormat(0x0055, 1, 22050, 0, 576, 0), MMSYSERR_NOERROR, 576 * 2 },
        { "MP3 at 32 kHz", waveFormat(0x0055, 1, 32000, 0, 576, 0), MMSYSERR_NOERROR, 1152 * 2 },
        { "MS ADPCM without a byte rate", waveFormat(0x0002, 1, 22050, 0, 1024, 4), ACMERR_NOTPOSSIBLE, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Opened while the libraries can still be found, since opening without them is refused.
        const HACMSTREAM stream = openSuggested(c.source);
        DWORD output = 0x77;
        {
            // The pretence lasts until the end of this inner block, so the stream is closed with
            // the libraries back.
            PretendCodecLibrariesAbsent absent;
            EXPECT_EQ(acmStreamSize(stream, c.source.nBlockAlign, &output, ACM_STREAMSIZEF_SOURCE), c.result);
            EXPECT_EQ(output, c.blockPcmBytes);
            HACMDRIVERID driver = 0;
            EXPECT_EQ(acmDriverID(stream, &driver, 0), MMSYSERR_NOERROR);
            ACMDRIVERDETAILS details = detailsRecord();
            EXPECT_EQ(acmDriverDetails(driver, &details, 0), MMSYSERR_NOERROR) << "named when it was opened";
        }
        acmStreamClose(stream, 0);
    }
}

TEST_F(Acm, AbsentLibrariesMeanNoDrivers)
{
    const WAVEFORMATEX adpcm = waveFormat(0x0002, 1, 22050, 16000, 1024, 4);
    WAVEFORMATEX pcm {};
    // The destination is obtained while the libraries are present. The later open then has a
    // matching format and can fail only for their absence.
    ASSERT_EQ(suggest(adpcm, pcm), MMSYSERR_NOERROR);
    {
        PretendCodecLibrariesAbsent absent;
        WAVEFORMATEX destination {};
        EXPECT_EQ(suggest(adpcm, destination), ACMERR_NOTPOSSIBLE);
        HACMSTREAM stream = 0x77;
        EXPECT_EQ(open(stream, adpcm, pcm), ACMERR_NOTPOSSIBLE);
        EXPECT_EQ(stream, 0);
    }
    EXPECT_EQ(suggest(adpcm, pcm), MMSYSERR_NOERROR) << "back once the libraries are";
}

// Each runs in a fresh process, where nothing has loaded the libraries yet.
TEST(AcmDeathTest, NoLookupNoLibraries)
{
    // The threadsafe style runs the test binary anew for each child instead of merely forking, so
    // libraries mapped by earlier tests are not inherited. There is no fixture here; its SetUp
    // would call codecs::available() in the child ahead of the checked statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 only if the suggestion failed and no codec
    // library is mapped afterwards. PCM must therefore be turned down before any library is
    // loaded.
    EXPECT_EXIT(
        {
            const WAVEFORMATEX pcm = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16);
            WAVEFORMATEX destination {};
            const MMRESULT result = suggest(pcm, destination);
            std::exit(result != MMSYSERR_NOERROR && !codecLibraryMapped() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "PCM audio";
    // The source here is one that could be decoded, so it is the pretended absence that must stop
    // the loading. The setting is made inside the child and ends with it, which is why nothing
    // restores it.
    EXPECT_EXIT(
        {
            platform::pretendCodecLibraries(platform::CodecLibraries::Absent);
            const WAVEFORMATEX adpcm = waveFormat(0x0002, 1, 22050, 16000, 1024, 4);
            WAVEFORMATEX destination {};
            const MMRESULT result = suggest(adpcm, destination);
            std::exit(result == ACMERR_NOTPOSSIBLE && !codecLibraryMapped() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "libraries pretended absent";
}

} // namespace

// The audio compression manager: suggests the PCM format a compressed wave
// format decompresses to and opens, sizes and closes conversion streams, and
// names the driver behind a stream. The drivers installed are the audio
// decoders of the machine's libavcodec, found through libavformat's table of
// wave format tags; each decodes to 16-bit PCM of the source's channels and rate.
//
// Only the first 16 bytes of any wave format handed in are read (up to and
// including wBitsPerSample): cbSize and the codec's own bytes are never looked
// at, so a format may be as short as a PCMWAVEFORMAT.
#pragma once

#include "platform/mmsystem/mmio.h"
#include "platform/types.h"
#include "platform/mmsystem/wave.h"

#include <cstddef>

using HACMDRIVERID = HANDLE;
using HACMDRIVER = HANDLE;
using HACMSTREAM = HANDLE;
using HACMOBJ = HANDLE;
using HICON = HANDLE;

struct WAVEFILTER; // filters are not offered: only null is accepted

inline constexpr UINT MMSYSERR_NOMEM = 7;
inline constexpr UINT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr UINT MMSYSERR_INVALFLAG = 10;
inline constexpr UINT MMSYSERR_INVALPARAM = 11;
inline constexpr UINT ACMERR_BASE = 512;
inline constexpr UINT ACMERR_NOTPOSSIBLE = ACMERR_BASE + 0;

// acmFormatSuggest: which fields of the destination are fixed by the caller.
inline constexpr DWORD ACM_FORMATSUGGESTF_WFORMATTAG = 0x00010000;
inline constexpr DWORD ACM_FORMATSUGGESTF_NCHANNELS = 0x00020000;
inline constexpr DWORD ACM_FORMATSUGGESTF_NSAMPLESPERSEC = 0x00040000;
inline constexpr DWORD ACM_FORMATSUGGESTF_WBITSPERSAMPLE = 0x00080000;
inline constexpr DWORD ACM_FORMATSUGGESTF_TYPEMASK = 0x00FF0000;

inline constexpr DWORD ACM_STREAMOPENF_QUERY = 0x00000001;
inline constexpr DWORD ACM_STREAMOPENF_ASYNC = 0x00000002;
inline constexpr DWORD ACM_STREAMOPENF_NONREALTIME = 0x00000004;
inline constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;

inline constexpr DWORD ACM_STREAMSIZEF_SOURCE = 0x00000000;
inline constexpr DWORD ACM_STREAMSIZEF_DESTINATION = 0x00000001;
inline constexpr DWORD ACM_STREAMSIZEF_QUERYMASK = 0x0000000F;

inline constexpr std::size_t ACMDRIVERDETAILS_SHORTNAME_CHARS = 32;
inline constexpr std::size_t ACMDRIVERDETAILS_LONGNAME_CHARS = 128;
inline constexpr std::size_t ACMDRIVERDETAILS_COPYRIGHT_CHARS = 80;
inline constexpr std::size_t ACMDRIVERDETAILS_LICENSING_CHARS = 128;
inline constexpr std::size_t ACMDRIVERDETAILS_FEATURES_CHARS = 512;

inline constexpr FOURCC ACMDRIVERDETAILS_FCCTYPE_AUDIOCODEC = mmioFOURCC('a', 'u', 'd', 'c');
inline constexpr DWORD ACMDRIVERDETAILS_SUPPORTF_CODEC = 0x00000001;

#pragma pack(push, 1)

// The 16-bit system's driver details: 918 bytes, with a 16-bit icon handle.
struct ACMDRIVERDETAILS {
    DWORD cbStruct; // set to sizeof(ACMDRIVERDETAILS) by the caller
    FOURCC fccType;
    FOURCC fccComp;
    WORD wMid;
    WORD wPid;
    DWORD vdwACM;
    DWORD vdwDriver;
    DWORD fdwSupport;
    DWORD cFormatTags;
    DWORD cFilterTags;
    HICON hicon;
    char szShortName[ACMDRIVERDETAILS_SHORTNAME_CHARS];
    char szLongName[ACMDRIVERDETAILS_LONGNAME_CHARS];
    char szCopyright[ACMDRIVERDETAILS_COPYRIGHT_CHARS];
    char szLicensing[ACMDRIVERDETAILS_LICENSING_CHARS];
    char szFeatures[ACMDRIVERDETAILS_FEATURES_CHARS];
};

#pragma pack(pop)

static_assert(sizeof(ACMDRIVERDETAILS) == 918);
static_assert(offsetof(ACMDRIVERDETAILS, hicon) == 36);
static_assert(offsetof(ACMDRIVERDETAILS, szShortName) == 38);
static_assert(offsetof(ACMDRIVERDETAILS, szLongName) == 70);
static_assert(offsetof(ACMDRIVERDETAILS, szFeatures) == 406);

// Suggests a PCM destination for `source`: the source's channels and rate, 16
// bits, block align and byte rate to match. Fails with ACMERR_NOTPOSSIBLE when
// no installed decoder takes the source, for a PCM source (there is no PCM
// converter: PCM needs no decompression), and when the caller fixes a
// destination field (ACM_FORMATSUGGESTF_*) to something else. Writes 16 bytes
// of `destination`, and cbSize = 0 as well when `destinationSize` allows it.
MMRESULT acmFormatSuggest(HACMDRIVER driver, const WAVEFORMATEX* source, WAVEFORMATEX* destination,
    DWORD destinationSize, DWORD flags);

// Opens a conversion from `source` to exactly the destination acmFormatSuggest
// gives. `driver` must be 0 and `filter` null; conversions are synchronous, so
// ACM_STREAMOPENF_ASYNC is not possible. With ACM_STREAMOPENF_QUERY only
// checks. `*stream` is 0 after a failure.
MMRESULT acmStreamOpen(HACMSTREAM* stream, HACMDRIVER driver, const WAVEFORMATEX* source,
    const WAVEFORMATEX* destination, WAVEFILTER* filter, DWORD callback, DWORD instance, DWORD flags);

// The PCM bytes that `input` source bytes decompress to (ACM_STREAMSIZEF_SOURCE
// only). Tried in turn: libavcodec's duration of that many bytes; the PCM byte
// rate over the source's nAvgBytesPerSec; one frame of MPEG audio. When none
// applies, `*output` is 0 and the result ACMERR_NOTPOSSIBLE.
MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, DWORD* output, DWORD flags);

// The driver behind a stream; `*driverId` is 0 after a failure.
MMRESULT acmDriverID(HACMOBJ object, HACMDRIVERID* driverId, DWORD flags);

// `details->cbStruct` must be sizeof(ACMDRIVERDETAILS); any other size is
// MMSYSERR_INVALPARAM. The short name is the codec's long name cut to fit.
MMRESULT acmDriverDetails(HACMDRIVERID driverId, ACMDRIVERDETAILS* details, DWORD flags);

MMRESULT acmStreamClose(HACMSTREAM stream, DWORD flags);

namespace platform {

std::size_t openAcmStreamCount();

} // namespace platform

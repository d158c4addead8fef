// The video compressor manager: finds an installed compressor that can
// decompress a video format, gives its information record and closes it. The
// compressors installed are the decoders of the machine's libavcodec, found
// through libavformat's table of AVI video FourCCs.
#pragma once

#include "platform/mmsystem/bitmap.h"
#include "platform/types.h"

#include <cstddef>

using HIC = HANDLE;

inline constexpr FOURCC ICTYPE_VIDEO = mmioFOURCC('v', 'i', 'd', 'c');

inline constexpr WORD ICMODE_COMPRESS = 1;
inline constexpr WORD ICMODE_DECOMPRESS = 2;
inline constexpr WORD ICMODE_FASTDECOMPRESS = 3;
inline constexpr WORD ICMODE_QUERY = 4;
inline constexpr WORD ICMODE_DRAW = 8;

inline constexpr DWORD ICVERSION = 0x0104;

// ICINFO.dwFlags: the compressor codes frames from earlier ones, so only some
// of its frames stand on their own. A compressor without it codes every frame
// as a keyframe.
inline constexpr DWORD VIDCF_TEMPORAL = 0x0004;

inline constexpr LRESULT ICERR_OK = 0;
inline constexpr LRESULT ICERR_BADHANDLE = -8;

// The 16-bit system's information record: 296 bytes, its texts in 8-bit
// characters (the 32-bit system later widened them, and the record with them).
struct ICINFO {
    DWORD dwSize; // sizeof(ICINFO)
    FOURCC fccType; // ICTYPE_VIDEO
    FOURCC fccHandler; // the compressor's own code
    DWORD dwFlags;
    DWORD dwVersion; // here the decoding library's version number
    DWORD dwVersionICM; // ICVERSION
    char szName[16]; // short name, e.g. "cinepak"
    char szDescription[128]; // e.g. "Cinepak"
    char szDriver[128]; // the library file that decodes
};
static_assert(sizeof(ICINFO) == 296);
static_assert(offsetof(ICINFO, szName) == 24);
static_assert(offsetof(ICINFO, szDescription) == 40);
static_assert(offsetof(ICINFO, szDriver) == 168);

// Finds a decompressor for `in` and opens it; 0 when there is none. Only
// ICTYPE_VIDEO and the decompression modes are offered. Of `in` (and of `out`,
// when given, which must ask for uncompressed frames) only biCompression is
// read: BI_RGB needs no compressor, so the answer is 0 without looking further.
// A nonzero `fccHandler` was only a first guess on the real system, which went on
// to ask every installed compressor; the format decides alone here.
HIC ICLocate(DWORD fccType, DWORD fccHandler, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out, WORD mode);
// Copies up to `size` bytes of the compressor's information record to `info` and
// returns the number copied; 0 for a handle that is not open or no record.
DWORD ICGetInfo(HIC compressor, ICINFO* info, DWORD size);
// ICERR_OK, or ICERR_BADHANDLE for a handle that is not open.
LRESULT ICClose(HIC compressor);

namespace platform {

std::size_t openCompressorCount();

} // namespace platform

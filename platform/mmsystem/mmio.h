// Multimedia file I/O: a reader of RIFF files that finds, enters and leaves
// chunks. Here it works read-only, over a file handle that is already open (or
// over a path it opens itself).
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <cstdio> // SEEK_SET, SEEK_CUR, SEEK_END for mmioSeek

using HMMIO = HANDLE;
using MMRESULT = UINT;
using HPSTR = char*;

struct MMIOINFO {
    DWORD dwFlags = 0;
    FOURCC fccIOProc = 0; // must be 0: only plain files are supported
    void* pIOProc = nullptr; // must be null
    UINT wErrorRet = 0; // why mmioOpen failed
    HANDLE htask = 0;
    LONG cchBuffer = 0;
    HPSTR pchBuffer = nullptr;
    HPSTR pchNext = nullptr;
    HPSTR pchEndRead = nullptr;
    HPSTR pchEndWrite = nullptr;
    LONG lBufOffset = 0;
    LONG lDiskOffset = 0;
    DWORD adwInfo[3] = {}; // adwInfo[0]: the open file handle when no name is given
    DWORD dwReserved1 = 0;
    DWORD dwReserved2 = 0;
    HMMIO hmmio = 0;
};

// A chunk as mmioDescend found it. `dwDataOffset` is the position of the chunk's
// data (for RIFF and LIST chunks, of their form or list type); `cksize` counts the
// data without the 8-byte header and without the pad byte. Files beyond 4 GB
// hold chunks whose position does not fit 32 bits: `dwDataOffsetHigh` holds the
// position's upper half, and a record that leaves it zero names a chunk below
// 4 GB as the 16-bit system's record did.
struct MMCKINFO {
    FOURCC ckid = 0;
    DWORD cksize = 0;
    FOURCC fccType = 0;
    DWORD dwDataOffset = 0;
    DWORD dwFlags = 0;
    DWORD dwDataOffsetHigh = 0;
};

// The whole position of a chunk's data, and of the end of its data (without
// the pad byte).
inline std::uint64_t mmioDataOffset(const MMCKINFO& chunk)
{
    return (std::uint64_t { chunk.dwDataOffsetHigh } << 32) | chunk.dwDataOffset;
}
inline std::uint64_t mmioDataEnd(const MMCKINFO& chunk)
{
    return mmioDataOffset(chunk) + chunk.cksize;
}

inline constexpr DWORD MMIO_READ = 0x00000000;
inline constexpr DWORD MMIO_WRITE = 0x00000001;
inline constexpr DWORD MMIO_READWRITE = 0x00000002;

inline constexpr UINT MMIO_FHOPEN = 0x0010; // mmioClose: leave the file handle open

inline constexpr UINT MMIO_FINDCHUNK = 0x0010;
inline constexpr UINT MMIO_FINDRIFF = 0x0020;
inline constexpr UINT MMIO_FINDLIST = 0x0040;

inline constexpr DWORD MMIO_DIRTY = 0x10000000;

inline constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
inline constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');

inline constexpr UINT MMSYSERR_NOERROR = 0;
inline constexpr UINT MMSYSERR_INVALHANDLE = 5;
inline constexpr UINT MMIOERR_BASE = 256;
inline constexpr UINT MMIOERR_FILENOTFOUND = MMIOERR_BASE + 1;
inline constexpr UINT MMIOERR_OUTOFMEMORY = MMIOERR_BASE + 2;
inline constexpr UINT MMIOERR_CANNOTOPEN = MMIOERR_BASE + 3;
inline constexpr UINT MMIOERR_CANNOTCLOSE = MMIOERR_BASE + 4;
inline constexpr UINT MMIOERR_CANNOTREAD = MMIOERR_BASE + 5;
inline constexpr UINT MMIOERR_CANNOTWRITE = MMIOERR_BASE + 6;
inline constexpr UINT MMIOERR_CANNOTSEEK = MMIOERR_BASE + 7;
inline constexpr UINT MMIOERR_CANNOTEXPAND = MMIOERR_BASE + 8;
inline constexpr UINT MMIOERR_CHUNKNOTFOUND = MMIOERR_BASE + 9;
inline constexpr UINT MMIOERR_UNBUFFERED = MMIOERR_BASE + 10;

// Opens a reader. With a null name, `info->adwInfo[0]` holds an open file handle
// that the reader uses; otherwise the named file is opened read-only. Only
// reading is supported. Returns 0 on failure with the reason in
// `info->wErrorRet`.
HMMIO mmioOpen(LPSTR fileName, MMIOINFO* info, DWORD flags);
// Closes the reader and the file under it; with MMIO_FHOPEN a handle that was
// given to mmioOpen stays open. A file the reader opened itself is always closed.
MMRESULT mmioClose(HMMIO mmio, UINT flags);

// Origin SEEK_SET, SEEK_CUR or SEEK_END. From the start the offset is an unsigned
// 32-bit position, as with _llseek. Returns the new position, or -1.
// A position from 4 GB up cannot be returned: the seek fails and the position
// stays.
LONG mmioSeek(HMMIO mmio, LONG offset, int origin);
// The same with 64-bit positions; the offset is a signed distance from every
// origin. Returns the new position, or -1.
std::int64_t mmioSeeki64(HMMIO mmio, std::int64_t offset, int origin);
// Reads up to `count` bytes at the position; returns the bytes actually read (0
// at the end of the file) or -1 on an error.
LONG mmioRead(HMMIO mmio, HPSTR buffer, LONG count);

// Enters a chunk. With MMIO_FINDRIFF, MMIO_FINDLIST or MMIO_FINDCHUNK it searches
// from the current position for a RIFF form or a LIST of type `chunk->fccType`,
// or a chunk of id `chunk->ckid`, stepping over those that do not match; with 0 it
// enters the chunk at the current position. The search stays within `parent`
// (when given) and within the file: a chunk whose header does not lie wholly
// inside both is not there, and the result is MMIOERR_CHUNKNOTFOUND; so is a
// header whose id is four zero bytes, and the search ends there. A chunk whose
// length runs past its parent or the file is still entered; reads of it come back
// short. On success the position is at the chunk's data, after the type for RIFF
// and LIST chunks.
MMRESULT mmioDescend(HMMIO mmio, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags);
// Leaves a chunk: moves to the end of its data, rounded up to an even position,
// which may lie beyond 4 GB.
MMRESULT mmioAscend(HMMIO mmio, MMCKINFO* chunk, UINT flags);

namespace platform {

std::size_t openMmioCount();

} // namespace platform

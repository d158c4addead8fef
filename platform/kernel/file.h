// Plain file handles as the 16-bit system offered them: small numbers naming an
// open file, a 32-bit file position and reads that may exceed 64 KB.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr int OF_READ = 0x0000;
inline constexpr int OF_WRITE = 0x0001;
inline constexpr int OF_READWRITE = 0x0002;

// Origins for _llseek.
inline constexpr int FILE_BEGIN = 0;
inline constexpr int FILE_CURRENT = 1;
inline constexpr int FILE_END = 2;

// Opens an existing file. HFILE_ERROR when it does not exist or cannot be opened
// in that mode.
HFILE _lopen(LPCSTR path, int mode);
// Creates a file, or replaces an existing one, and opens it for reading and
// writing. The attribute is accepted and ignored. The bytes go into a new file
// beside the target (platform::AtomicFile) that takes the target's place only
// when the handle is closed; until then the old file stands as it was. A
// target that is a symbolic link is replaced as a link, not followed.
// HFILE_ERROR, with errno saying why, when the file cannot be made.
HFILE _lcreat(LPCSTR path, int attribute);
// 0 on success, HFILE_ERROR for a handle that is not open. For a handle from
// _lcreat it is also HFILE_ERROR, with errno set and the old file kept, when a
// write failed or the new file could not be flushed or put in place.
HFILE _lclose(HFILE file);

// Moves the file position and returns the new one, or -1 when the handle is not
// open or the position would fall before the start of the file or beyond 4 GB;
// the position is then unchanged. From the start (FILE_BEGIN) the offset is an
// unsigned 32-bit position, as the system took it; from the current position or
// the end it is a signed distance. Seeking past the end is allowed, and reads
// there return 0 bytes. The result is the 32-bit position as a LONG, so positions
// from 2 GB up come back negative and must be read as unsigned.
LONG _llseek(HFILE file, LONG offset, int origin);
// The same with 64-bit positions, for files beyond 4 GB (the later systems'
// wide seek): the offset is a signed distance from every origin, and the
// result is the new position or -1.
std::int64_t _llseeki64(HFILE file, std::int64_t offset, int origin);

// Reads up to `count` bytes at the file position and advances it. Returns the
// number of bytes read (0 at the end of the file), or -1 for a handle that is not
// open, a negative count or a read error.
LONG _hread(HFILE file, void* buffer, LONG count);
// The same with a 16-bit count; an error is HFILE_ERROR as an unsigned value.
UINT _lread(HFILE file, void* buffer, UINT count);

// Writes at the file position. Returns the number of bytes written or -1.
// Memory files cannot be written.
LONG _hwrite(HFILE file, const void* buffer, LONG count);
UINT _lwrite(HFILE file, const void* buffer, UINT count);

namespace platform {

// Whether the handle is open on a regular file (or bytes in memory): false for
// a device, a FIFO, a socket and a handle that is not open.
bool isRegularFile(HFILE file);

// Closes a handle without keeping what was written: a file from _lcreat
// leaves its target as it was.
void discardFile(HFILE file);

// Opens a read-only file whose content is the given bytes. The bytes must stay
// valid until the handle is closed. HFILE_ERROR when no handle is free.
HFILE openMemoryFile(std::span<const std::uint8_t> bytes);

// The errno value of the last failure to make, write or put in place a file
// of _lcreat, so that a caller whose own message says only that saving failed
// can tell why; 0 when none failed since forgetLastCreatedFileError().
int lastCreatedFileError();
void forgetLastCreatedFileError();

// Number of handles currently open, of either kind; for leak checks.
std::size_t openFileCount();

} // namespace platform

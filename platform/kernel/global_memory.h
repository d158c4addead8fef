// Global memory: blocks named by 16-bit handles, locked to get their address.
#pragma once

#include "platform/types.h"

#include <cstddef>

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL memory, DWORD bytes, UINT flags);
// Returns 0 on success and the handle itself when it could not be freed.
HGLOBAL GlobalFree(HGLOBAL memory);
void* GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
DWORD GlobalSize(HGLOBAL memory);

// Unlocks a code or data segment; -1 names the caller's own data segment. Our
// segments are never locked, so this only checks its argument.
void UnlockSegment(UINT segment);

namespace platform {

std::size_t liveGlobalBlockCount();
// The next `count` GlobalAlloc calls succeed and the one after fails; -1 clears.
void failGlobalAllocAfter(int count);

} // namespace platform

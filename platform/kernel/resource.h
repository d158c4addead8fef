// Resources of a module: finding, loading and locking them, and string tables.
//
// A module's resources arrive as one block in the 16-bit .RES layout, one record
// after another:
//   type   0xFF followed by a 16-bit ordinal, or a NUL-terminated name
//   name   the same
//   WORD   memory flags (moveable, pure, preload, discardable)
//   DWORD  size of the data
//   data   that many bytes
// String tables are RT_STRING resources of 16 strings each; strings id/16*16 to
// id/16*16+15 form the block named id/16 + 1, and each string is a length byte
// followed by that many characters.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline const LPCSTR RT_CURSOR = MAKEINTRESOURCE(1);
inline const LPCSTR RT_BITMAP = MAKEINTRESOURCE(2);
inline const LPCSTR RT_ICON = MAKEINTRESOURCE(3);
inline const LPCSTR RT_MENU = MAKEINTRESOURCE(4);
inline const LPCSTR RT_DIALOG = MAKEINTRESOURCE(5);
inline const LPCSTR RT_STRING = MAKEINTRESOURCE(6);
inline const LPCSTR RT_FONTDIR = MAKEINTRESOURCE(7);
inline const LPCSTR RT_FONT = MAKEINTRESOURCE(8);
inline const LPCSTR RT_ACCELERATOR = MAKEINTRESOURCE(9);
inline const LPCSTR RT_RCDATA = MAKEINTRESOURCE(10);
inline const LPCSTR RT_GROUP_CURSOR = MAKEINTRESOURCE(12);
inline const LPCSTR RT_GROUP_ICON = MAKEINTRESOURCE(14);

// Names and types are numbers (MAKEINTRESOURCE), "#number" strings, or names,
// which are compared without regard to case. Returns 0 when there is no such
// resource.
HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
// Loading the same resource again gives the same handle and counts one more use;
// each use is given back with FreeResource.
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
// The resource's bytes; they stay put until the last FreeResource or until the
// module goes. Null for a handle that is not a loaded resource.
void* LockResource(HGLOBAL resource);
BOOL UnlockResource(HGLOBAL resource);
// 0 when it was freed, as the real call reports; the handle is not a global
// memory block and must not be given to GlobalFree.
BOOL FreeResource(HGLOBAL resource);
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);
// Copies string `id` into `buffer`, at most bufferSize - 1 characters and a NUL.
// Returns the number of characters copied: 0 for a missing or empty string.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize);

namespace platform {

// Memory flags of a resource, as the .RES file and the module hold them.
inline constexpr WORD kResourceMoveable = 0x0010;
inline constexpr WORD kResourcePure = 0x0020;
inline constexpr WORD kResourcePreload = 0x0040;
inline constexpr WORD kResourceDiscardable = 0x1000;

std::optional<WORD> resourceMemoryFlags(HINSTANCE instance, HRSRC resource);

// Makes the resources in `resBytes` (.RES layout) a module of their own, for
// hosts and tests that need resources without a loadable module. Returns the
// module's instance handle, or 0 when the bytes are not a well-formed .RES.
HINSTANCE registerResourceModule(std::vector<std::uint8_t> resBytes);
// Forgets the module's resources; handles from LoadResource for them become
// invalid. Returns false for an unknown instance.
bool unregisterResourceModule(HINSTANCE instance);
std::size_t resourceModuleCount();

// Largest .RES block a module may carry and most resources in one.
inline constexpr std::size_t kMaxResourceBytes = 16u << 20;
inline constexpr std::size_t kMaxResourceCount = 4096;

} // namespace platform

// Loadable library modules.
//
// A module is an ELF shared object that carries, in a section of its own, the
// image information that a 16-bit module's header held: its local heap size, its
// resident name table (module name and exported names with their ordinals) and
// its resources. LoadLibrary reads that section from the file, registers the
// resources under the new instance handle, opens the object and calls its
// initialisation routine `LibMain`; FreeLibrary calls its `WEP` when the last
// use is given back.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <functional>
#include <string>

using FARPROC = void (*)();

// The initialisation and exit routines a library provides.
using LIBMAINPROC = int (*)(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine);
using WEPPROC = int (*)(int exitType);

// What WEP is told.
inline constexpr int WEP_FREE_DLL = 0;
inline constexpr int WEP_SYSTEM_EXIT = 1;

// Returns the instance handle, or, as the real call does, an error value below 32.
HINSTANCE LoadLibrary(LPCSTR path);
void FreeLibrary(HINSTANCE instance);
// `name` is an exported name (matched without regard to case) or
// MAKEINTRESOURCE(ordinal). Null when the module has no such export.
FARPROC GetProcAddress(HINSTANCE instance, LPCSTR name);
// Copies the module's full path, at most size - 1 characters and a NUL; returns
// the number of characters copied.
int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size);
// How many LoadLibrary calls the module has not yet given back; 0 if not loaded.
int GetModuleUsage(HINSTANCE instance);

// LoadLibrary's error values.
inline constexpr HINSTANCE kLoadErrorFileNotFound = 2;
inline constexpr HINSTANCE kLoadErrorPathNotFound = 3;
inline constexpr HINSTANCE kLoadErrorInvalidModule = 11;
// The library was found and opened but its initialisation routine failed.
inline constexpr HINSTANCE kLoadErrorInitFailed = 20;

namespace platform {

// The image section. Layout, all values little-endian:
//   offset 0   4 bytes  kModuleImageMagic
//          4   WORD     kModuleImageVersion
//          6   WORD     local heap size in bytes
//          8   DWORD    size of the resources at the end
//         12            resident name table: entries of a length byte, that many
//                       characters and a WORD ordinal; the first entry is the
//                       module name with ordinal 0; a zero length byte ends it
//                       the resources, in .RES layout (platform/resource.h)
inline constexpr char kModuleImageSection[] = ".zlx_image";
inline constexpr char kModuleImageMagic[4] = { 'Z', 'L', 'X', 'I' };
inline constexpr WORD kModuleImageVersion = 1;
inline constexpr std::size_t kModuleImageHeaderSize = 12;
inline constexpr std::size_t kMaxModuleExports = 1024;
inline constexpr char kLibraryEntryName[] = "LibMain";

std::size_t loadedModuleCount();
// Why the last failing LoadLibrary failed, for diagnostics.
std::string lastLoadLibraryError();

// Calls of a module's initialisation and exit routines, for tests. `argument` is
// the heap size for LibMain and the exit type for WEP.
enum class ModuleRoutine { LibMain, Wep };
struct ModuleCall {
    ModuleRoutine routine = ModuleRoutine::LibMain;
    HINSTANCE instance = 0;
    int argument = 0;
    int result = 0;
    bool operator==(const ModuleCall&) const = default;
};
// Called after each such call; an empty function stops the reports.
void setModuleCallObserver(std::function<void(const ModuleCall&)> observer);

} // namespace platform

// The resource compiler: a resource script in, 16-bit .RES records out.
#pragma once

#include "platform/tools/rc/lexer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rc {

// A resource type or name: an ordinal, or (ordinal 0) an upper-case name.
struct ResourceName {
    std::uint16_t ordinal = 0;
    std::string name;
    bool operator==(const ResourceName&) const = default;
    std::string describe() const;
};

struct CompiledResource {
    ResourceName type;
    ResourceName name;
    std::uint16_t flags = 0;
    std::vector<std::uint8_t> data;
};

inline constexpr std::uint16_t kRtMenu = 4;
inline constexpr std::uint16_t kRtDialog = 5;
inline constexpr std::uint16_t kRtString = 6;
inline constexpr std::uint16_t kRtRcdata = 10;

inline constexpr std::uint16_t kMemMoveable = 0x0010;
inline constexpr std::uint16_t kMemPure = 0x0020;
inline constexpr std::uint16_t kMemPreload = 0x0040;
inline constexpr std::uint16_t kMemDiscardable = 0x1000;

// Modules keep resources in units of this many bytes; every resource's data is
// padded with zeros to a whole number of them.
inline constexpr std::size_t kResourceAlignment = 32;

// Compiles a script; string tables come last, one resource per block of 16.
// An #include that is not beside the including file is looked for in
// `includeFolders`, in order. Throws CompileError.
std::vector<CompiledResource> compileScript(const std::filesystem::path& script,
                                            std::vector<std::filesystem::path> includeFolders = {});

// The resources in .RES layout, each one's data padded to kResourceAlignment.
std::vector<std::uint8_t> writeResFile(const std::vector<CompiledResource>& resources);

} // namespace rc

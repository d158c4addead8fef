// Reads of the movie file through the RIFF reader that may exceed what one LONG
// count can ask for, and reads at 64-bit positions.
#pragma once

#include "platform/mmsystem/mmio.h"

#include <cstdint>

// Reads `count` bytes at the reader's position and returns how many arrived.
std::uint32_t ReadBytes(HMMIO reader, void* buffer, std::uint32_t count);

// The same at a file position, which may lie beyond 4 GB.
std::uint32_t ReadBytesAt(HMMIO reader, std::uint64_t position, void* buffer, std::uint32_t count);

// Little-endian values of file data.
inline std::uint16_t FileWord(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}
inline std::uint32_t FileLong(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8)
        | (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}
inline std::uint64_t FileQuad(const unsigned char* bytes)
{
    return std::uint64_t { FileLong(bytes) } | (std::uint64_t { FileLong(bytes + 4) } << 32);
}

/*
 * Lets callers read with a 32-bit count and a 64-bit position over mmio calls that take a LONG; a
 * failed seek or read shows only as a short count.
 */
#include "plugin/movie/riff_read.h"

std::uint32_t ReadBytes(HMMIO reader, void* buffer, std::uint32_t count)
{
    constexpr std::uint32_t kLargestRead = 0x40000000;
    auto* out = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        std::uint32_t piece = count - done < kLargestRead ? count - done : kLargestRead;
        LONG got = mmioRead(reader, out + done, static_cast<LONG>(piece));
        if (got <= 0)
            break;
        done += static_cast<std::uint32_t>(got);
        // A short piece means the end or an error, so the loop doesn't ask again.
        if (static_cast<std::uint32_t>(got) < piece)
            break;
    }
    return done;
}

std::uint32_t ReadBytesAt(HMMIO reader, std::uint64_t position, void* buffer, std::uint32_t count)
{
    // A larger position would turn negative in the cast.
    if (position > static_cast<std::uint64_t>(INT64_MAX)
        || mmioSeeki64(reader, static_cast<std::int64_t>(position), SEEK_SET) < 0)
        return 0;
    return ReadBytes(reader, buffer, count);
}

// Reading a large range of a file with several threads at once.
#pragma once

#include <cstdint>

namespace platform {

// Reads below this many bytes take one thread: starting threads costs more
// than they save.
inline constexpr std::uint64_t kParallelReadThreshold = std::uint64_t { 8 } << 20;

// Reads `count` bytes at `position` of the descriptor into `buffer`, as one
// pread loop would: the bytes read up to the first short part (the end of the
// file, or an error after some bytes), or -1 when an error came before any
// byte. Large reads are cut into parts read by threads side by side, so that
// copying from the page cache and the first touch of the buffer's pages are
// shared out among cores.
std::int64_t readRange(int descriptor, void* buffer, std::uint64_t count, std::uint64_t position);

} // namespace platform

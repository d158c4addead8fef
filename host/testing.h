// Seams the host offers to tests and benchmarks: allocator behaviour, failure
// injection and counts of what is alive.
#pragma once

#include "host/zelminfo.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace host::testing {

enum class ResizePolicy {
    InPlaceWhenPossible,
    AlwaysMove, // every resize moves the block, so stale addresses are caught
};
void setResizePolicy(ResizePolicy);

// The next `count` allocations succeed and the one after fails (count 0: the very
// next one). Growing a block counts as an allocation.
void failAllocationAfter(int count);
// Every allocation of more than `size` bytes fails.
void failAllocationsAbove(std::uint32_t size);
void clearAllocationFailures();

// Largest block the host hands out; larger requests fail like any failed
// allocation. Default 1 GiB.
inline constexpr std::uint64_t kDefaultBlockLimit = std::uint64_t { 1 } << 30;
void setBlockLimit(std::uint64_t bytes);
std::uint64_t blockLimit();

struct LiveCounts {
    std::size_t blocks = 0;
    std::size_t movies = 0;
    std::size_t openMovieFiles = 0;
    std::size_t openFiles = 0; // files opened with HostOpenFile
    bool operator==(const LiveCounts&) const = default;
};
LiveCounts liveCounts();

// A movie whose file is the given bytes instead of a file on disk; `name` is the
// path the host reports for it. The bytes must outlive the movie.
MovieRef openMemoryMovie(const std::string& name, std::span<const std::uint8_t> bytes);

} // namespace host::testing

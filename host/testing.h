// Seams the host offers to tests and benchmarks: allocator behaviour, failure
// injection and counts of what is alive.
#pragma once

#include "host/zelminfo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
    std::size_t windows = 0; // window records (HostRegisterWindow)
    bool operator==(const LiveCounts&) const = default;
};
LiveCounts liveCounts();
// "blocks=3 movies=0 ..." in the order of the record.
std::string toString(const LiveCounts& counts);

// A movie whose file is the given bytes instead of a file on disk; `name` is the
// path the host reports for it. The bytes must outlive the movie.
MovieRef openMemoryMovie(const std::string& name, std::span<const std::uint8_t> bytes);

// What HostPreDispatch answers for plug-in windows while the hook is set: the
// hook stands for the host's own handling of a message (nonzero when it has
// handled it and stored the result). An empty hook puts the host back.
using PreDispatchHook = std::function<std::int16_t(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
void setPreDispatchHook(PreDispatchHook hook);

// HostCheckMovie answers kMovieCheckWarning instead of kMovieCheckOk for the
// movies of this path, as the host does for a usable movie it has doubts about.
void setMovieCheckWarning(const std::string& path, bool warn);

// From now on HostWriteFile writes `bytes` more bytes in all and then fails as
// on a full disk, having written what fitted; nullopt lifts the limit.
void limitFileWrites(std::optional<std::uint64_t> bytes);
// The next HostCloseFile closes the file and reports an I/O error, as a close
// does that is the first to hear of a failed write.
void failNextFileClose();

// The dialog hooks the host was called with since the last call, and the
// dialogs it is running now.
std::vector<std::string> takeDialogHookCalls();
std::vector<HWND> openDialogs();

} // namespace host::testing

// Blocks of many megabytes (a long movie's index) straight from the kernel,
// on transparent huge pages where the system offers them: a 160 MB index
// read into fresh memory otherwise costs 40,000 page faults, more than the
// read itself. The memory is zero until written, as calloc's would be.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::detail {

// Blocks from this size up are mapped here. Builds with AddressSanitizer keep
// every block in the sanitizer's allocator, which checks their bounds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t kBigBlockBytes = SIZE_MAX;
#else
inline constexpr std::size_t kBigBlockBytes = std::size_t { 8 } << 20;
#endif

bool isBigBlock(std::size_t size);
// Null when the system has no memory to give.
char* mapBigBlock(std::size_t size);
// Keeps the content up to the smaller size; what is new reads as zero. Null,
// with the block as it was, on failure.
char* remapBigBlock(char* address, std::size_t oldSize, std::size_t newSize);
void unmapBigBlock(char* address, std::size_t size);

} // namespace host::detail

#include "host/big_blocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace host::detail {

namespace {

// The size of a huge page on x86-64 and arm64 with 4 KB pages.
constexpr std::size_t kHugePage = std::size_t { 2 } << 20;

std::size_t mappedSize(std::size_t size)
{
    return (size + kHugePage - 1) / kHugePage * kHugePage;
}

} // namespace

bool isBigBlock(std::size_t size)
{
    return size >= kBigBlockBytes;
}

char* mapBigBlock(std::size_t size)
{
    const std::size_t length = mappedSize(size);
    // A huge page must start on a multiple of its size: map one more and
    // give back what lies before and after the aligned part.
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const std::uintptr_t after = start + length + kHugePage - (aligned + length); after > 0)
        munmap(reinterpret_cast<void*>(aligned + length), after);
    auto* block = reinterpret_cast<char*>(aligned);
    // Only advice: without huge pages the block is ordinary memory.
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

char* remapBigBlock(char* address, std::size_t oldSize, std::size_t newSize)
{
    const std::size_t oldLength = mappedSize(oldSize);
    const std::size_t newLength = mappedSize(newSize);
    // What lies past the size in the last page stays zero, so that a block
    // grown again reads zero there.
    if (newSize < oldSize)
        std::memset(address + newSize, 0, (oldSize < newLength ? oldSize : newLength) - newSize);
    if (newLength == oldLength)
        return address;
    void* moved = mremap(address, oldLength, newLength, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED)
        return nullptr;
    madvise(moved, newLength, MADV_HUGEPAGE);
    return static_cast<char*>(moved);
}

void unmapBigBlock(char* address, std::size_t size)
{
    munmap(address, mappedSize(size));
}

} // namespace host::detail

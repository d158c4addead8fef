// The host's allocator. Relocatable blocks are reached through a master pointer
// that stays put while the block itself may move on every resize; fixed blocks
// never move unless resized through HostSetPtrSize.

#include "host/big_blocks.h"
#include "host/internal.h"
#include "host/testing.h"
#include "host/zelminfo.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

struct Allocator {
    // Relocatable blocks: the handle is the address of `address` in the record.
    struct MasterRecord {
        char* address = nullptr;
        std::uint32_t size = 0;
    };
    std::unordered_map<Handle, std::unique_ptr<MasterRecord>> handles;
    std::unordered_map<Ptr, std::uint32_t> pointers;

    host::testing::ResizePolicy resizePolicy = host::testing::ResizePolicy::InPlaceWhenPossible;
    std::uint64_t blockLimit = host::testing::kDefaultBlockLimit;
    int allocationsBeforeFailure = -1; // -1: no injected failure pending
    std::uint64_t failAbove = UINT64_MAX;

    // Decides whether an allocation of `size` bytes may go ahead.
    bool admit(std::uint64_t size)
    {
        if (size > blockLimit || size > failAbove)
            return false;
        if (allocationsBeforeFailure == 0) {
            allocationsBeforeFailure = -1;
            return false;
        }
        if (allocationsBeforeFailure > 0)
            --allocationsBeforeFailure;
        return true;
    }
};

Allocator& allocator()
{
    static Allocator instance;
    return instance;
}

// calloc maps large blocks lazily, so a block that a hostile file claims to be
// hundreds of megabytes costs only what is actually written into it; blocks
// of many megabytes come from host/big_blocks, zero too.
char* allocateZeroed(std::uint32_t size)
{
    if (host::detail::isBigBlock(size))
        return host::detail::mapBigBlock(size);
    return static_cast<char*>(std::calloc(size == 0 ? 1 : size, 1));
}

char* allocate(std::uint32_t size)
{
    if (host::detail::isBigBlock(size))
        return host::detail::mapBigBlock(size);
    return static_cast<char*>(std::malloc(size == 0 ? 1 : size));
}

void release(char* address, std::uint32_t size)
{
    if (host::detail::isBigBlock(size))
        host::detail::unmapBigBlock(address, size);
    else
        std::free(address);
}

// A block moved into new memory of the other kind, or of any kind when every
// resize must move; the old place is scribbled over so that a stale address
// reads garbage even in builds without AddressSanitizer.
char* moveBlock(char* address, std::uint32_t oldSize, std::uint32_t newSize)
{
    char* moved = allocateZeroed(newSize);
    if (!moved)
        return nullptr;
    std::memcpy(moved, address, oldSize < newSize ? oldSize : newSize);
    std::memset(address, 0xDD, oldSize);
    release(address, oldSize);
    return moved;
}

// Moves or resizes a block, keeping the content up to the smaller size and
// zeroing what is new. Returns null (and leaves the block alone) on failure.
char* resizeBlock(char* address, std::uint32_t oldSize, std::uint32_t newSize)
{
    auto& a = allocator();
    if (newSize > oldSize && !a.admit(newSize))
        return nullptr;
    const bool big = host::detail::isBigBlock(oldSize);
    if (a.resizePolicy == host::testing::ResizePolicy::AlwaysMove || big != host::detail::isBigBlock(newSize))
        return moveBlock(address, oldSize, newSize);
    if (big)
        return host::detail::remapBigBlock(address, oldSize, newSize);

    char* grown = static_cast<char*>(std::realloc(address, newSize == 0 ? 1 : newSize));
    if (!grown)
        return nullptr;
    if (newSize > oldSize)
        std::memset(grown + oldSize, 0, newSize - oldSize);
    return grown;
}

enum class Fill { Unspecified, Zero };

Handle newHandle(std::uint32_t size, Fill fill)
{
    auto& a = allocator();
    if (!a.admit(size))
        return nullptr;
    // A relocatable block's first content is unspecified unless it was asked for
    // clear: a movie's index is read straight into its block, and zeroing
    // megabytes first would cost as much as the read.
    char* address = fill == Fill::Zero ? allocateZeroed(size) : allocate(size);
    if (!address)
        return nullptr;
    auto record = std::make_unique<Allocator::MasterRecord>();
    record->address = address;
    record->size = size;
    Handle handle = &record->address;
    a.handles.emplace(handle, std::move(record));
    return handle;
}

Allocator::MasterRecord* findHandle(Handle handle)
{
    auto& handles = allocator().handles;
    auto it = handles.find(handle);
    return it == handles.end() ? nullptr : it->second.get();
}

} // namespace

Handle HostNewHandle(std::uint32_t size)
{
    return newHandle(size, Fill::Unspecified);
}

Handle HostNewClearHandle(std::uint32_t size)
{
    return newHandle(size, Fill::Zero);
}

void HostDisposeHandle(Handle handle)
{
    auto& handles = allocator().handles;
    auto it = handles.find(handle);
    if (it == handles.end())
        return;
    release(it->second->address, it->second->size);
    handles.erase(it);
}

std::uint32_t HostGetHandleSize(Handle handle)
{
    auto* record = findHandle(handle);
    return record ? record->size : 0;
}

std::int16_t HostSetHandleSize(Handle handle, std::uint32_t newSize)
{
    auto* record = findHandle(handle);
    if (!record)
        return kHostMemFull;
    char* resized = resizeBlock(record->address, record->size, newSize);
    if (!resized)
        return kHostMemFull;
    record->address = resized;
    record->size = newSize;
    return 0;
}

Ptr HostNewPtr(std::uint32_t size)
{
    auto& a = allocator();
    if (!a.admit(size))
        return nullptr;
    Ptr block = allocateZeroed(size);
    if (block)
        a.pointers.emplace(block, size);
    return block;
}

std::int16_t HostSetPtrSize(Ptr* variable, std::uint32_t newSize)
{
    auto& pointers = allocator().pointers;
    auto it = variable ? pointers.find(*variable) : pointers.end();
    if (it == pointers.end())
        return kHostMemFull;
    char* resized = resizeBlock(*variable, it->second, newSize);
    if (!resized)
        return kHostMemFull;
    pointers.erase(it);
    pointers.emplace(resized, newSize);
    *variable = resized;
    return 0;
}

void HostDisposePtr(Ptr block)
{
    auto& pointers = allocator().pointers;
    auto it = pointers.find(block);
    if (it == pointers.end())
        return;
    release(block, it->second);
    pointers.erase(it);
}

void HostMoveBytes(const void* source, void* destination, std::uint32_t count)
{
    if (count != 0)
        std::memmove(destination, source, count);
}

namespace host::detail {

std::size_t liveBlockCount()
{
    return allocator().handles.size() + allocator().pointers.size();
}

} // namespace host::detail

namespace host::testing {

void setResizePolicy(ResizePolicy policy)
{
    allocator().resizePolicy = policy;
}

void failAllocationAfter(int count)
{
    allocator().allocationsBeforeFailure = count < 0 ? -1 : count;
}

void failAllocationsAbove(std::uint32_t size)
{
    allocator().failAbove = size;
}

void clearAllocationFailures()
{
    allocator().allocationsBeforeFailure = -1;
    allocator().failAbove = UINT64_MAX;
}

void setBlockLimit(std::uint64_t bytes)
{
    allocator().blockLimit = bytes;
}

std::uint64_t blockLimit()
{
    return allocator().blockLimit;
}

LiveCounts liveCounts()
{
    return { detail::liveBlockCount(), detail::liveMovieCount(), detail::openMovieFileCount(),
        detail::openHostFileCount(), detail::windowRecordCount() };
}

std::string toString(const LiveCounts& counts)
{
    return "blocks=" + std::to_string(counts.blocks) + " movies=" + std::to_string(counts.movies)
        + " openMovieFiles=" + std::to_string(counts.openMovieFiles) + " openFiles="
        + std::to_string(counts.openFiles) + " hostWindows=" + std::to_string(counts.windows);
}

} // namespace host::testing

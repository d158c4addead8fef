#include "platform/kernel/global_memory.h"

#include "platform/kernel/handle_table.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

struct GlobalBlock {
    char* address = nullptr;
    DWORD size = 0;
    UINT flags = 0;
    int lockCount = 0;
};

struct GlobalHeap {
    std::map<HGLOBAL, GlobalBlock> blocks;
    // Global handles keep to a range of their own, above the module instance
    // handles, so that a module's handle is never also a live block's. They
    // are even, 16-bit, and taken in turn.
    platform::HandleNumbering<HGLOBAL> handles { { 0x4000, 0xFFFE, 2 } };
    int allocationsBeforeFailure = -1;

    // 0 when every handle is taken.
    HGLOBAL freeHandle()
    {
        return handles.pick([this](HGLOBAL candidate) { return blocks.contains(candidate); });
    }
};

GlobalHeap& heap()
{
    static GlobalHeap instance;
    return instance;
}

// The largest block the 16-bit system could hand out was just under 16 MB on a
// 386 in enhanced mode; we allow far more but not without limit.
constexpr DWORD kMaxGlobalBlock = 256u << 20;

} // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes)
{
    auto& h = heap();
    if (h.allocationsBeforeFailure == 0) {
        h.allocationsBeforeFailure = -1;
        return 0;
    }
    if (h.allocationsBeforeFailure > 0)
        --h.allocationsBeforeFailure;
    if (bytes > kMaxGlobalBlock)
        return 0;
    HGLOBAL handle = h.freeHandle();
    if (handle == 0)
        return 0;
    // Blocks are always zeroed, so GMEM_ZEROINIT needs no work of its own.
    char* address = static_cast<char*>(std::calloc(bytes == 0 ? 1 : bytes, 1));
    if (!address)
        return 0;
    h.blocks.emplace(handle, GlobalBlock { address, bytes, flags, 0 });
    return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, DWORD bytes, UINT flags)
{
    auto& blocks = heap().blocks;
    auto it = blocks.find(memory);
    if (it == blocks.end() || bytes > kMaxGlobalBlock)
        return 0;
    char* grown = static_cast<char*>(std::realloc(it->second.address, bytes == 0 ? 1 : bytes));
    if (!grown)
        return 0;
    if (bytes > it->second.size)
        std::memset(grown + it->second.size, 0, bytes - it->second.size);
    it->second.address = grown;
    it->second.size = bytes;
    it->second.flags = flags;
    return memory;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    auto& blocks = heap().blocks;
    auto it = blocks.find(memory);
    if (it == blocks.end())
        return memory;
    std::free(it->second.address);
    blocks.erase(it);
    return 0;
}

void* GlobalLock(HGLOBAL memory)
{
    auto& blocks = heap().blocks;
    auto it = blocks.find(memory);
    if (it == blocks.end())
        return nullptr;
    ++it->second.lockCount;
    return it->second.address;
}

BOOL GlobalUnlock(HGLOBAL memory)
{
    auto& blocks = heap().blocks;
    auto it = blocks.find(memory);
    if (it == blocks.end() || it->second.lockCount == 0)
        return FALSE;
    // Like the real call: TRUE while the block stays locked.
    return --it->second.lockCount > 0 ? TRUE : FALSE;
}

DWORD GlobalSize(HGLOBAL memory)
{
    auto& blocks = heap().blocks;
    auto it = blocks.find(memory);
    return it == blocks.end() ? 0 : it->second.size;
}

void UnlockSegment(UINT)
{
}

namespace platform {

std::size_t liveGlobalBlockCount()
{
    return heap().blocks.size();
}

void failGlobalAllocAfter(int count)
{
    heap().allocationsBeforeFailure = count < 0 ? -1 : count;
}

} // namespace platform

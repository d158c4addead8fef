#include "platform/user/message_pointer.h"

#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kSlotCount = 0x10000;
constexpr DWORD kMaxGeneration = 0x7FFF;

struct Slot {
    const void* pointer = nullptr;
    DWORD generation = 0;
};

// Slots are handed out in turn, so the table grows only as far as tokens were
// made: most runs make a few hundred, and clearing all 64 K slots (a megabyte)
// at the first message would cost more than they do.
struct TokenTable {
    std::vector<Slot> slots;
    std::unordered_map<const void*, LPARAM> tokens;
    std::size_t next = 0;
};

TokenTable& table()
{
    static TokenTable instance;
    return instance;
}

LPARAM makeToken(std::size_t slot, DWORD generation)
{
    return static_cast<LPARAM>((generation << 16) | static_cast<DWORD>(slot));
}

} // namespace

namespace platform {

LPARAM pointerToLParam(const void* pointer)
{
    if (!pointer)
        return 0;
    TokenTable& t = table();
    if (auto it = t.tokens.find(pointer); it != t.tokens.end())
        return it->second;
    std::size_t slot = t.next;
    t.next = (t.next + 1) % kSlotCount;
    if (slot == t.slots.size())
        t.slots.emplace_back();
    Slot& s = t.slots[slot];
    if (s.pointer)
        t.tokens.erase(s.pointer);
    s.pointer = pointer;
    s.generation = s.generation >= kMaxGeneration ? 1 : s.generation + 1;
    LPARAM token = makeToken(slot, s.generation);
    t.tokens.emplace(pointer, token);
    return token;
}

void* lParamToPointer(LPARAM token)
{
    if (token == 0)
        return nullptr;
    DWORD value = static_cast<DWORD>(token);
    const std::vector<Slot>& slots = table().slots;
    if ((value & 0xFFFF) >= slots.size())
        return nullptr;
    const Slot& s = slots[value & 0xFFFF];
    if (s.generation != (value >> 16))
        return nullptr;
    return const_cast<void*>(s.pointer);
}

} // namespace platform

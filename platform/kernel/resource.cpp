/*
 * Indexes the resources in a module's .RES bytes and serves them from those bytes, which stay in
 * memory while the module is registered. One registry holds the modules by instance handle and the
 * loaded resources by global handle. FindResource gives an index plus one, LoadResource turns it
 * into a counted handle, and LockResource returns a pointer into the module's own bytes.
 * Unregistering a module ends its loaded handles and such pointers together.
 */
#include "platform/kernel/resource.h"

#include "platform/kernel/handle_table.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// A resource's type or name: an ordinal, or an upper-cased name when ordinal is 0.
struct ResourceId {
    WORD ordinal = 0;
    std::string name;
    // Defaulting this also provides ==, which FindResource uses; the ordering serves the set of
    // pairs already seen.
    auto operator<=>(const ResourceId&) const = default;
};

struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    WORD flags = 0;
    std::size_t offset = 0; // of the data within the module's bytes
    DWORD size = 0;
};

// The bytes must not change once registered, since entries refer to them by offset and
// LockResource hands out pointers into them.
struct ResourceModule {
    std::vector<std::uint8_t> bytes;
    std::vector<ResourceEntry> entries;
};

// Names its resource by module and index. Uses decide when the handle ends; locks are only counted
// for UnlockResource's answer.
struct LoadedResource {
    HINSTANCE instance = 0;
    std::size_t index = 0;
    int uses = 0;
    int locks = 0;
};

// Names longer than this are not accepted from a .RES file.
constexpr std::size_t kMaxNameLength = 255;

// Instance handles are handed out from here on, 16 apart, so that they are never
// mistaken for the small error values that LoadLibrary returns.
constexpr HINSTANCE kFirstInstance = 0x1000;
// With 0xFFF0 as the last handle, there is room for 3840 modules at a time.
constexpr HINSTANCE kInstanceStep = 0x10;
// Loaded resources get odd handles, so that they never equal a global memory
// block's handle, which is even.
constexpr HGLOBAL kFirstLoadedHandle = 0x0101;

struct Registry {
    std::map<HINSTANCE, ResourceModule> modules;
    std::map<HGLOBAL, LoadedResource> loaded;
    // Both are taken in turn through their 16-bit range.
    platform::HandleNumbering<HINSTANCE> instances { { kFirstInstance, 0xFFF0, kInstanceStep } };
    // An odd start and a step of 2 keep every handle odd.
    platform::HandleNumbering<HGLOBAL> loadedHandles { { kFirstLoadedHandle, 0xFFFF, 2 } };

    HINSTANCE freeInstance()
    {
        return instances.pick([this](HINSTANCE candidate) { return modules.contains(candidate); });
    }

    HGLOBAL freeLoadedHandle()
    {
        return loadedHandles.pick([this](HGLOBAL candidate) { return loaded.contains(candidate); });
    }

    const ResourceModule* module(HINSTANCE instance) const
    {
        auto it = modules.find(instance);
        return it == modules.end() ? nullptr : &it->second;
    }

    // The resource behind a module-relative HRSRC, which is its index plus one.
    const ResourceEntry* entry(HINSTANCE instance, HRSRC resource) const
    {
        const ResourceModule* m = module(instance);
        // HRSRC values count from one, so a value equal to the number of entries is still valid
        // and 0 means not found.
        if (!m || resource == 0 || resource > m->entries.size())
            return nullptr;
        return &m->entries[resource - 1u];
    }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

WORD readWord(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8));
}

// Low word first: the bytes 78 56 34 12 give 0x12345678. The caller checks that all four are
// present.
DWORD readDword(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<DWORD>(readWord(bytes, at)) | (static_cast<DWORD>(readWord(bytes, at + 2)) << 16);
}

// Changes ASCII letters only and keeps the length, which readResourceId relies on to step past a
// name.
std::string upperCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Reads a type or name field at `pos`, advancing past it.
bool readResourceId(std::span<const std::uint8_t> bytes, std::size_t& pos, ResourceId& id)
{
    if (pos >= bytes.size())
        return false;
    // 0xFF marks an ordinal: FF 05 00 is ordinal 5 and takes three bytes. Ordinal 0 is refused
    // because it stands for a named id.
    if (bytes[pos] == 0xFF) {
        if (bytes.size() - pos < 3)
            return false;
        id.ordinal = readWord(bytes, pos + 1);
        pos += 3;
        return id.ordinal != 0;
    }
    // Looks for the terminator within 255 characters plus one, and never past the end of the
    // bytes.
    std::size_t limit = std::min(bytes.size() - pos, kMaxNameLength + 1);
    const auto* start = bytes.data() + pos;
    const auto* terminator = static_cast<const std::uint8_t*>(std::memchr(start, 0, limit));
    if (!terminator || terminator == start)
        return false;
    id.name = upperCase(std::string(reinterpret_cast<const char*>(start), static_cast<std::size_t>(terminator - start)));
    pos += id.name.size() + 1;
    return true;
}

// Reads entries back to back until the bytes run out exactly; no bytes at all make a valid file
// without resources. After a failure the entries may be partly filled.
bool parseResourceFile(std::span<const std::uint8_t> bytes, std::vector<ResourceEntry>& entries)
{
    if (bytes.size() > platform::kMaxResourceBytes)
        return false;
    std::set<std::pair<ResourceId, ResourceId>> seen;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (entries.size() == platform::kMaxResourceCount)
            return false;
        ResourceEntry entry;
        if (!readResourceId(bytes, pos, entry.type) || !readResourceId(bytes, pos, entry.name))
            return false;
        if (bytes.size() - pos < 6)
            return false;
        entry.flags = readWord(bytes, pos);
        entry.size = readDword(bytes, pos + 2);
        pos += 6;
        // Compared with what is left, so a huge size cannot wrap the position. A size of 0 is
        // accepted.
        if (bytes.size() - pos < entry.size)
            return false;
        entry.offset = pos;
        pos += entry.size;
        // FindResource returns the first match, so a second entry with the same type and name
        // could never be found.
        if (!seen.emplace(entry.type, entry.name).second)
            return false;
        entries.push_back(std::move(entry));
    }
    return true;
}

// What FindResource was asked for: an integer resource, "#number", or a name.
ResourceId requestedId(LPCSTR nameOrOrdinal)
{
    ResourceId id;
    if (IS_INTRESOURCE(nameOrOrdinal)) {
        id.ordinal = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(nameOrOrdinal));
        return id;
    }
    std::string text(nameOrOrdinal);
    // At most five digits keep stoul within range. "#12" becomes ordinal 12, while "#70000"
    // exceeds 0xFFFF and is treated as a name.
    if (text.size() > 1 && text.size() <= 6 && text[0] == '#'
        && std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        unsigned long value = std::stoul(text.substr(1));
        if (value <= 0xFFFF) {
            id.ordinal = static_cast<WORD>(value);
            return id;
        }
    }
    id.name = upperCase(std::move(text));
    return id;
}

} // namespace

HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type)
{
    const ResourceModule* m = registry().module(instance);
    if (!m || !name || !type)
        return 0;
    // Both ids go through the same upper-casing as the stored ones, so names match without regard
    // to ASCII case.
    ResourceId wantedName = requestedId(name);
    ResourceId wantedType = requestedId(type);
    for (std::size_t i = 0; i < m->entries.size(); ++i) {
        if (m->entries[i].type == wantedType && m->entries[i].name == wantedName)
            return static_cast<HRSRC>(i + 1);
    }
    return 0;
}

HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource)
{
    auto& r = registry();
    if (!r.entry(instance, resource))
        return 0;
    std::size_t index = resource - 1u;
    // Loading a resource again returns the same handle with one more use, and each load needs its
    // own FreeResource.
    for (auto& [handle, loaded] : r.loaded) {
        if (loaded.instance == instance && loaded.index == index) {
            ++loaded.uses;
            return handle;
        }
    }
    HGLOBAL handle = r.freeLoadedHandle();
    if (handle != 0)
        r.loaded.emplace(handle, LoadedResource { instance, index, 1, 0 });
    return handle;
}

void* LockResource(HGLOBAL resource)
{
    auto& r = registry();
    auto it = r.loaded.find(resource);
    if (it == r.loaded.end())
        return nullptr;
    // Cannot throw: unregistering a module also removes its loaded resources, so the instance is
    // still there.
    auto& m = r.modules.at(it->second.instance);
    ++it->second.locks;
    return m.bytes.data() + m.entries[it->second.index].offset;
}

BOOL UnlockResource(HGLOBAL resource)
{
    auto& r = registry();
    auto it = r.loaded.find(resource);
    if (it == r.loaded.end() || it->second.locks == 0)
        return FALSE;
    // TRUE means that locks remain, FALSE that this was the last.
    return --it->second.locks > 0 ? TRUE : FALSE;
}

// TRUE reports an unknown handle and FALSE success. The data belongs to the module, so a locked
// pointer stays usable after the handle is gone, until the module is unregistered.
BOOL FreeResource(HGLOBAL resource)
{
    auto& r = registry();
    auto it = r.loaded.find(resource);
    if (it == r.loaded.end())
        return TRUE;
    if (--it->second.uses == 0)
        r.loaded.erase(it);
    return FALSE;
}

DWORD SizeofResource(HINSTANCE instance, HRSRC resource)
{
    const ResourceEntry* entry = registry().entry(instance, resource);
    return entry ? entry->size : 0;
}

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    buffer[0] = '\0';
    auto& r = registry();
    // Strings are stored in blocks of 16, numbered from one: id 35 is in block 35 / 16 + 1 = 3,
    // after the first 35 % 16 = 3 strings.
    HRSRC block = FindResource(instance, MAKEINTRESOURCE(static_cast<WORD>(id / 16 + 1)), RT_STRING);
    const ResourceEntry* entry = r.entry(instance, block);
    if (!entry)
        return 0;
    std::span<const std::uint8_t> data(r.modules.at(instance).bytes.data() + entry->offset, entry->size);
    // Skip the strings before ours; a block cut short just lacks its later strings.
    std::size_t pos = 0;
    for (UINT skip = id % 16; skip > 0; --skip) {
        if (pos >= data.size())
            return 0;
        std::size_t length = data[pos];
        // The 1 is the length byte itself; the position was just checked to be inside the block,
        // so the subtraction cannot wrap.
        if (data.size() - pos - 1 < length)
            return 0;
        pos += 1 + length;
    }
    if (pos >= data.size())
        return 0;
    std::size_t length = data[pos];
    if (data.size() - pos - 1 < length)
        return 0;
    // A string too long for the buffer is cut to leave room for the zero. An empty string returns
    // 0, just as a missing one does.
    std::size_t copied = std::min(length, static_cast<std::size_t>(bufferSize - 1));
    std::memcpy(buffer, data.data() + pos + 1, copied);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
}

namespace platform {

// The optional tells an unknown resource from one whose flags are 0.
std::optional<WORD> resourceMemoryFlags(HINSTANCE instance, HRSRC resource)
{
    const ResourceEntry* entry = registry().entry(instance, resource);
    if (!entry)
        return std::nullopt;
    return entry->flags;
}

HINSTANCE registerResourceModule(std::vector<std::uint8_t> resBytes)
{
    ResourceModule m;
    if (!parseResourceFile(resBytes, m.entries))
        return 0;
    // Moved only after parsing; the entries hold offsets, not pointers, so they remain right.
    m.bytes = std::move(resBytes);
    auto& r = registry();
    HINSTANCE instance = r.freeInstance();
    if (instance != 0)
        r.modules.emplace(instance, std::move(m));
    return instance;
}

bool unregisterResourceModule(HINSTANCE instance)
{
    auto& r = registry();
    if (r.modules.erase(instance) == 0)
        return false;
    // Instance handles are reused in time, and a record left behind would then reach into another
    // module, or into none.
    std::erase_if(r.loaded, [instance](const auto& item) { return item.second.instance == instance; });
    return true;
}

std::size_t resourceModuleCount()
{
    return registry().modules.size();
}

} // namespace platform

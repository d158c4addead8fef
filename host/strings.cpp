// The current resource module and the indexed strings read from it.

#include "host/zelminfo.h"
#include "platform/kernel/resource.h"

namespace {

// What the host loads its resources from; 0 until a module is made current.
HINSTANCE currentResourceModule = 0;

constexpr int kIndexedStringBuffer = 256;

} // namespace

HINSTANCE HostGetResourceModule()
{
    return currentResourceModule;
}

void HostSetResourceModule(HINSTANCE module)
{
    currentResourceModule = module;
}

void HostGetIndexedString(char* buffer, std::int16_t list, std::int16_t index)
{
    if (!buffer)
        return;
    buffer[0] = '\0';
    // String n of list L is string-table entry L * 10 + n; lists and indices
    // that lead outside the table give an empty string.
    std::int32_t id = static_cast<std::int32_t>(list) * 10 + index;
    if (id < 0 || id > 0xFFFF)
        return;
    LoadString(currentResourceModule, static_cast<UINT>(id), buffer, kIndexedStringBuffer);
}

#include "plugin/report/text_buffer.h"

#include "plugin/module/module.h"
#include "plugin/module/resource_ids.h"

#include <cstring>

namespace {

// Grows the block to hold `count` more bytes and the terminator. Fails without
// touching anything when the sum does not fit a 32-bit signed length.
bool GrowText(TextHandle* text, std::int32_t count)
{
    if (text->length < 0 || count > INT32_MAX - 1 - text->length)
        return false;
    auto newSize = static_cast<std::uint32_t>(text->length) + static_cast<std::uint32_t>(count) + 1;
    return HostSetHandleSize(text->handle, newSize) == 0;
}

} // namespace

std::int16_t AppendText(TextHandle* text, const char* string)
{
    std::size_t n = std::strlen(string);
    if (n == 0)
        return 0;
    if (n > INT32_MAX || !GrowText(text, static_cast<std::int32_t>(n)))
        return 0;
    std::memcpy(*text->handle + text->length, string, n + 1);
    text->length += static_cast<std::int32_t>(n);
    return static_cast<std::int16_t>(n);
}

std::int32_t AppendBytes(TextHandle* text, Handle source, std::int32_t count)
{
    if (count <= 0)
        return 0;
    // Never read past the source block, whatever count the caller names.
    if (static_cast<std::uint32_t>(count) > HostGetHandleSize(source))
        count = static_cast<std::int32_t>(HostGetHandleSize(source));
    if (count == 0 || !GrowText(text, count))
        return 0;
    // Both addresses are read after the resize, which may have moved the text.
    HostMoveBytes(*source, *text->handle + text->length, static_cast<std::uint32_t>(count));
    (*text->handle)[text->length + count] = '\0';
    text->length += count;
    return count;
}

void AppendIndexedString(TextHandle* text, std::int16_t index)
{
    HINSTANCE previous = HostGetResourceModule();
    HostSetResourceModule(moduleInstance);
    char buffer[256];
    HostGetIndexedString(buffer, PLUGIN_STRING_LIST, index);
    AppendText(text, buffer);
    HostSetResourceModule(previous);
}

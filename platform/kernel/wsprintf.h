// wsprintf as the 16-bit system has it: "%d", "%u", "%x" take 16-bit values,
// "%ld", "%lu", "%lx" 32-bit ones, "%c" a character, "%s" a string; flags '-',
// '0', '#', a width and a precision. The real call trusts the caller's buffer;
// ours takes its size (from the array when there is one) and cuts the result
// there, always terminating it.
#pragma once

#include "platform/types.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

struct WsprintfArg {
    enum class Kind { Integer, String };
    Kind kind;
    std::int64_t integer = 0;
    const char* string = nullptr;

    template<std::integral T>
    WsprintfArg(T value)
        : kind(Kind::Integer)
        , integer(static_cast<std::int64_t>(value))
    {
    }
    WsprintfArg(const char* value)
        : kind(Kind::String)
        , string(value)
    {
    }
    WsprintfArg(char* value)
        : WsprintfArg(static_cast<const char*>(value))
    {
    }
};

// Formats into out[0..size-1]; returns the number of characters stored, not
// counting the terminating zero. A size of 0 stores nothing.
int wvsprintfBounded(char* out, std::size_t size, LPCSTR format, std::span<const WsprintfArg> args);

template<std::size_t N, typename... Args>
int wsprintf(char (&out)[N], LPCSTR format, Args... args)
{
    const WsprintfArg list[] = { WsprintfArg(args)..., WsprintfArg(0) };
    return wvsprintfBounded(out, N, format, std::span<const WsprintfArg>(list, sizeof...(Args)));
}

// For a buffer that is not an array at the call site.
template<typename... Args>
int wsprintfBounded(char* out, std::size_t size, LPCSTR format, Args... args)
{
    const WsprintfArg list[] = { WsprintfArg(args)..., WsprintfArg(0) };
    return wvsprintfBounded(out, size, format, std::span<const WsprintfArg>(list, sizeof...(Args)));
}

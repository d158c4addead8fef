/*
 * Bounded copy and append: the append finds the destination's end and hands the remaining room to
 * the copy, which writes the terminator.
 */
#include "platform/kernel/lstring.h"

#include <cstring>

LPSTR lstrcpyn(LPSTR destination, LPCSTR source, int size)
{
    if (size <= 0)
        return destination;
    std::size_t n = strnlen(source, static_cast<std::size_t>(size - 1));
    std::memcpy(destination, source, n);
    destination[n] = '\0';
    return destination;
}

LPSTR lstrcatn(LPSTR destination, LPCSTR source, int size)
{
    if (size <= 0)
        return destination;
    std::size_t used = strnlen(destination, static_cast<std::size_t>(size));
    // No terminator within size bytes means no room.
    if (used >= static_cast<std::size_t>(size))
        return destination;
    lstrcpyn(destination + used, source, size - static_cast<int>(used));
    return destination;
}

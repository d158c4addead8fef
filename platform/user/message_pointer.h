// Pointers carried in a 32-bit LPARAM. A pointer gets a token that names it
// until 65,536 other pointers have been given tokens after it; the same pointer
// asked for again gets its token again. A stale or made-up token turns into
// null, never into a wrong pointer. Null is the token 0.
#pragma once

#include "platform/types.h"

namespace platform {

LPARAM pointerToLParam(const void* pointer);
void* lParamToPointer(LPARAM token);

template <typename T>
T* lParamTo(LPARAM token)
{
    return static_cast<T*>(lParamToPointer(token));
}

} // namespace platform

#include "platform/user/cursor.h"

#include <cstdint>

namespace {

// The system's cursors and icons are named by handles of their own range.
constexpr HCURSOR kSystemCursorBase = 0x7F00;
constexpr WORD kFirstCursorId = 32512;
constexpr WORD kLastCursorId = 32645;

HCURSOR& currentCursor()
{
    static HCURSOR cursor = kSystemCursorBase; // the arrow
    return cursor;
}

HANDLE systemHandle(LPCSTR name, WORD last)
{
    if (!IS_INTRESOURCE(name))
        return 0;
    auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    if (id < kFirstCursorId || id > last)
        return 0;
    return static_cast<HANDLE>(kSystemCursorBase + (id - kFirstCursorId));
}

} // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    return instance == 0 ? systemHandle(name, kLastCursorId) : 0;
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name)
{
    // Icons take the same numbers in a range above the cursors'.
    HANDLE id = instance == 0 ? systemHandle(name, 32516) : 0;
    return id == 0 ? 0 : static_cast<HICON>(id + 0x100);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = currentCursor();
    currentCursor() = cursor;
    return previous;
}

HCURSOR GetCursor()
{
    return currentCursor();
}

namespace platform {

WORD cursorId(HCURSOR cursor)
{
    if (cursor < kSystemCursorBase || cursor > kSystemCursorBase + (kLastCursorId - kFirstCursorId))
        return 0;
    return static_cast<WORD>(kFirstCursorId + (cursor - kSystemCursorBase));
}

} // namespace platform

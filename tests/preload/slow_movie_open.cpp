// Preloaded into the program by tests: opening a file whose name ends in
// ".avi" takes five seconds, so that an analysis is surely under way while a
// test does something to the program.
#include "open_mode.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

extern "C" int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = openMode(flags, arguments);
    va_end(arguments);
    const std::size_t length = std::strlen(path);
    if (length >= 4 && std::strcmp(path + length - 4, ".avi") == 0)
        sleep(5);
    using Open = int (*)(const char*, int, ...);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    return next(path, flags, mode);
}

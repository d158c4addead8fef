// Preloaded into a run of the program (LD_PRELOAD) to hold open the windows
// a test must act in: every write to a descriptor above the standard ones
// first sleeps MA_SLOW_WRITE_MS milliseconds. With MA_REFUSE_TMPFILE set,
// opening an unnamed file fails as it does on a file system without them.

#include "open_mode.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

namespace {

void pause(int fd)
{
    static const long milliseconds = [] {
        const char* value = std::getenv("MA_SLOW_WRITE_MS");
        return value ? std::atol(value) : 0L;
    }();
    if (fd <= 2 || milliseconds <= 0)
        return;
    timespec delay { milliseconds / 1000, (milliseconds % 1000) * 1000000L };
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) { }
}

bool refused(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE && std::getenv("MA_REFUSE_TMPFILE");
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);

int openWith(OpenFunction real, const char* path, int flags, mode_t mode)
{
    if (refused(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(path, flags, mode);
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t count)
{
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    pause(fd);
    return real(fd, bytes, count);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset)
{
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    pause(fd);
    return real(fd, bytes, count, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset)
{
    static auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    pause(fd);
    return real(fd, bytes, count, offset);
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = openMode(flags, arguments);
    va_end(arguments);
    static auto real = next<OpenFunction>("open");
    return openWith(real, path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = openMode(flags, arguments);
    va_end(arguments);
    static auto real = next<OpenFunction>("open64");
    return openWith(real, path, flags, mode);
}

} // extern "C"

// The host's file services over POSIX files. File references are small numbers
// of the host's own, not descriptors.

#include "host/internal.h"
#include "host/testing.h"
#include "host/zelminfo.h"
#include "platform/kernel/handle_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>

namespace {

struct OpenFiles {
    std::map<std::int16_t, int> descriptors;
    // References are handed out in rising order and wrap around.
    platform::HandleNumbering<std::int16_t> references { { 1, INT16_MAX } };

    // 0 when every reference is taken.
    std::int16_t add(int fd)
    {
        std::int16_t reference
            = references.pick([this](std::int16_t candidate) { return descriptors.contains(candidate); });
        if (reference != 0)
            descriptors.emplace(reference, fd);
        return reference;
    }
};

OpenFiles& files()
{
    static OpenFiles instance;
    return instance;
}

// Failures that tests ask for: the bytes a disk still takes, and a close that
// fails.
struct InjectedFileFailures {
    std::optional<std::uint64_t> bytesLeft;
    bool failNextClose = false;
};

InjectedFileFailures& injected()
{
    static InjectedFileFailures instance;
    return instance;
}

std::int16_t errorFromErrno()
{
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return kHostFileNotFound;
    case EEXIST:
        return kHostFileExists;
    case EMFILE:
    case ENFILE:
        return kHostTooManyFiles;
    default:
        return kHostIoError;
    }
}

bool validPath(const char* path)
{
    return path && path[0] != '\0';
}

} // namespace

std::int16_t HostDeleteFile(std::int16_t, std::int32_t, const char* path)
{
    if (!validPath(path))
        return kHostFileNotFound;
    return unlink(path) == 0 ? 0 : errorFromErrno();
}

std::int16_t HostCreateFile(std::int16_t, std::int32_t, const char* path, std::uint32_t, std::uint32_t)
{
    if (!validPath(path))
        return kHostFileNotFound;
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errorFromErrno();
    close(fd);
    return 0;
}

std::int16_t HostOpenFile(std::int16_t, std::int32_t, const char* path, std::int16_t permission, std::int16_t* fileRef)
{
    if (!validPath(path))
        return kHostFileNotFound;
    int flags = (permission == kHostPermissionRead ? O_RDONLY : O_WRONLY) | O_CLOEXEC;
    int fd = open(path, flags);
    if (fd < 0)
        return errorFromErrno();
    std::int16_t ref = files().add(fd);
    if (ref == 0) {
        close(fd);
        return kHostTooManyFiles;
    }
    *fileRef = ref;
    return 0;
}

std::int16_t HostWriteFile(std::int16_t fileRef, std::int32_t* count, const void* bytes)
{
    auto& descriptors = files().descriptors;
    auto it = descriptors.find(fileRef);
    if (it == descriptors.end() || !count || *count < 0)
        return kHostBadFileRef;
    const char* next = static_cast<const char*>(bytes);
    std::size_t left = static_cast<std::size_t>(*count);
    std::int32_t written = 0;
    while (left > 0) {
        std::size_t chunk = left;
        if (auto& room = injected().bytesLeft) {
            if (*room == 0) {
                *count = written;
                return kHostIoError;
            }
            if (*room < chunk)
                chunk = static_cast<std::size_t>(*room);
        }
        ssize_t n = write(it->second, next, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *count = written;
            return kHostIoError;
        }
        if (auto& room = injected().bytesLeft)
            *room -= static_cast<std::uint64_t>(n);
        next += n;
        left -= static_cast<std::size_t>(n);
        written += static_cast<std::int32_t>(n);
    }
    *count = written;
    return 0;
}

std::int16_t HostCloseFile(std::int16_t fileRef)
{
    auto& descriptors = files().descriptors;
    auto it = descriptors.find(fileRef);
    if (it == descriptors.end())
        return kHostBadFileRef;
    int result = close(it->second);
    descriptors.erase(it);
    if (injected().failNextClose) {
        injected().failNextClose = false;
        result = -1;
    }
    // A failed close may be the first report of a failed write.
    return result == 0 ? 0 : kHostIoError;
}

namespace host::detail {

std::size_t openHostFileCount()
{
    return files().descriptors.size();
}

} // namespace host::detail

namespace host::testing {

void limitFileWrites(std::optional<std::uint64_t> bytes)
{
    injected().bytesLeft = bytes;
}

void failNextFileClose()
{
    injected().failNextClose = true;
}

} // namespace host::testing

// The host's file services over POSIX files. File references are small numbers
// of the host's own, not descriptors.
//
// Every file the host creates is written through the platform's _lcreat, so it
// appears under its name only when it is closed whole. Callers replace a file
// by deleting it and creating it again; so that the old file is not lost when
// the new one fails, a deletion waits: it is carried out at the host's next
// file call, unless that call creates the same path again, which makes the
// new file replace the old one when it is closed.

#include "host/internal.h"
#include "host/testing.h"
#include "host/zelminfo.h"
#include "platform/kernel/file.h"
#include "platform/kernel/handle_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace {

// An open host file: a descriptor of an existing file, or a new file of the
// platform's that replaces its target when it is closed.
struct HostFile {
    int descriptor = -1;
    HFILE replacement = HFILE_ERROR;
    bool failed = false; // a write went wrong: the new file must not stand
};

// A file created and not yet opened.
struct CreatedFile {
    std::string path;
    HFILE file = HFILE_ERROR;
};

struct OpenFiles {
    std::map<std::int16_t, HostFile> descriptors;
    // References are handed out in rising order and wrap around.
    platform::HandleNumbering<std::int16_t> references { { 1, INT16_MAX } };
    std::optional<std::string> pendingDelete;
    std::optional<CreatedFile> created;

    // A deletion still waiting for the next file call is done when the
    // program ends, so a delete reported as done is never lost.
    ~OpenFiles()
    {
        if (pendingDelete)
            unlink(pendingDelete->c_str());
    }

    // 0 when every reference is taken.
    std::int16_t add(HostFile fd)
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

// Why the last host file call failed (an errno value); 0 after one that did
// not fail.
int& lastFileError()
{
    static int error = 0;
    return error;
}

// Each file call starts with no failure of its own to tell.
void startFileCall()
{
    lastFileError() = 0;
}

std::int16_t failed(int error, std::int16_t code)
{
    lastFileError() = error != 0 ? error : EIO;
    return code;
}

std::int16_t errorFromErrno()
{
    lastFileError() = errno != 0 ? errno : EIO;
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

// What a file call may continue of the calls before it.
enum class Continues { Nothing, Create, OpenForWriting };

// Carries out what earlier calls left waiting, unless this call continues it:
// a deletion is done, a file created and never opened stands empty.
void settle(const char* path, Continues call)
{
    auto& f = files();
    if (f.pendingDelete && !(call == Continues::Create && path && *f.pendingDelete == path)) {
        unlink(f.pendingDelete->c_str());
        f.pendingDelete.reset();
    }
    if (f.created && !(call != Continues::Nothing && path && f.created->path == path)) {
        _lclose(f.created->file);
        f.created.reset();
    }
}

} // namespace

std::int16_t HostDeleteFile(std::int16_t, std::int32_t, const char* path)
{
    startFileCall();
    settle(path, Continues::Nothing);
    if (!validPath(path))
        return kHostFileNotFound;
    struct stat status {};
    if (lstat(path, &status) != 0)
        return errorFromErrno();
    if (S_ISDIR(status.st_mode))
        return kHostIoError;
    std::string folder(path);
    std::size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errorFromErrno();
    files().pendingDelete = path;
    return 0;
}

std::int16_t HostCreateFile(std::int16_t, std::int32_t, const char* path, std::uint32_t, std::uint32_t)
{
    startFileCall();
    settle(path, Continues::Create);
    if (!validPath(path))
        return kHostFileNotFound;
    auto& f = files();
    bool replacing = f.pendingDelete == path;
    f.pendingDelete.reset(); // a failed creation keeps the old file
    struct stat status {};
    if (f.created || (!replacing && lstat(path, &status) == 0))
        return failed(EEXIST, kHostFileExists);
    HFILE file = _lcreat(path, 0);
    if (file == HFILE_ERROR)
        return errorFromErrno();
    f.created = CreatedFile { path, file };
    return 0;
}

std::int16_t HostOpenFile(std::int16_t, std::int32_t, const char* path, std::int16_t permission, std::int16_t* fileRef)
{
    startFileCall();
    settle(path, permission == kHostPermissionRead ? Continues::Nothing : Continues::OpenForWriting);
    if (!validPath(path))
        return kHostFileNotFound;
    auto& f = files();
    if (f.created) {
        CreatedFile created = *f.created;
        f.created.reset();
        std::int16_t ref = f.add({ -1, created.file, false });
        if (ref == 0) {
            _lclose(created.file); // it stays, empty, as a created file does
            return kHostTooManyFiles;
        }
        *fileRef = ref;
        return 0;
    }
    int flags = (permission == kHostPermissionRead ? O_RDONLY : O_WRONLY) | O_CLOEXEC;
    int fd = open(path, flags);
    if (fd < 0)
        return errorFromErrno();
    std::int16_t ref = files().add({ fd, HFILE_ERROR, false });
    if (ref == 0) {
        close(fd);
        return kHostTooManyFiles;
    }
    *fileRef = ref;
    return 0;
}

std::int16_t HostWriteFile(std::int16_t fileRef, std::int32_t* count, const void* bytes)
{
    startFileCall();
    settle(nullptr, Continues::Nothing);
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
                it->second.failed = true;
                return failed(ENOSPC, kHostIoError);
            }
            if (*room < chunk)
                chunk = static_cast<std::size_t>(*room);
        }
        ssize_t n = 0;
        if (it->second.replacement != HFILE_ERROR)
            n = _hwrite(it->second.replacement, next, static_cast<LONG>(chunk));
        else
            n = write(it->second.descriptor, next, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *count = written;
            it->second.failed = true;
            return failed(n < 0 ? errno : ENOSPC, kHostIoError);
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
    startFileCall();
    settle(nullptr, Continues::Nothing);
    auto& descriptors = files().descriptors;
    auto it = descriptors.find(fileRef);
    if (it == descriptors.end())
        return kHostBadFileRef;
    HostFile file = it->second;
    descriptors.erase(it);
    bool failClose = std::exchange(injected().failNextClose, false);
    int result = 0;
    errno = 0;
    if (file.replacement == HFILE_ERROR) {
        result = close(file.descriptor);
    } else if (file.failed || failClose) {
        platform::discardFile(file.replacement);
        result = -1;
    } else {
        result = _lclose(file.replacement) == 0 ? 0 : -1;
    }
    if (failClose)
        result = -1;
    // A failed close may be the first report of a failed write.
    return result == 0 ? 0 : failed(errno, kHostIoError);
}

namespace host::detail {

std::size_t openHostFileCount()
{
    return files().descriptors.size() + (files().created ? 1 : 0);
}

} // namespace host::detail

namespace host {

int takeFileError()
{
    return std::exchange(lastFileError(), 0);
}

} // namespace host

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

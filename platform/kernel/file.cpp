// File handles over the operating system's file descriptors, or over bytes in
// memory. Each handle keeps its own 64-bit position and reads with pread, so a
// handle's position is exactly what its own calls made it.

#include "platform/kernel/file.h"

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/parallel_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

std::atomic<int> lastCreatedFailure { 0 };

// The lowest handles were the standard devices; files started above them.
constexpr HFILE kFirstFileHandle = 5;
constexpr std::uint64_t kLargestPosition = 0xFFFFFFFFu;
// What the wide seek reaches: every file this machine can hold.
constexpr std::uint64_t kLargestWidePosition = static_cast<std::uint64_t>(INT64_MAX);

struct OpenFile {
    enum class Kind { Descriptor, Memory };
    Kind kind = Kind::Descriptor;
    int descriptor = -1;
    std::span<const std::uint8_t> memory;
    std::uint64_t position = 0;
    // For a file made by _lcreat: the new file that replaces the target when
    // the handle is closed. The descriptor is its temporary's.
    std::shared_ptr<platform::AtomicFile> replacement;
};

struct FileTable {
    std::mutex mutex;
    std::map<HFILE, OpenFile> files;
    platform::HandleNumbering<HFILE> handles { { kFirstFileHandle, INT16_MAX, 1, platform::HandleReuse::LowestFree } };

    // The lowest free handle, as the system reused them; HFILE_ERROR when every
    // 16-bit handle is taken.
    HFILE add(OpenFile file)
    {
        HFILE handle = handles.pick([this](HFILE candidate) { return files.contains(candidate); });
        if (handle == 0)
            return HFILE_ERROR;
        files.emplace(handle, file);
        return handle;
    }

    OpenFile* find(HFILE handle)
    {
        auto it = files.find(handle);
        return it == files.end() ? nullptr : &it->second;
    }
};

FileTable& table()
{
    static FileTable instance;
    return instance;
}

bool fileLength(const OpenFile& file, std::uint64_t& length)
{
    if (file.kind == OpenFile::Kind::Memory) {
        length = file.memory.size();
        return true;
    }
    struct stat info {};
    if (fstat(file.descriptor, &info) != 0)
        return false;
    length = static_cast<std::uint64_t>(info.st_size);
    return true;
}

// Reads into the buffer at the handle's position; -1 on a read error.
std::int64_t readAt(OpenFile& file, void* buffer, std::uint64_t count)
{
    if (file.kind == OpenFile::Kind::Memory) {
        std::uint64_t size = file.memory.size();
        if (file.position >= size)
            return 0;
        std::uint64_t available = size - file.position;
        std::uint64_t n = count < available ? count : available;
        std::memcpy(buffer, file.memory.data() + file.position, n);
        file.position += n;
        return static_cast<std::int64_t>(n);
    }
    const std::int64_t done = platform::readRange(file.descriptor, buffer, count, file.position);
    if (done > 0)
        file.position += static_cast<std::uint64_t>(done);
    return done;
}

std::int64_t writeAt(OpenFile& file, const void* buffer, std::uint64_t count)
{
    if (file.kind == OpenFile::Kind::Memory)
        return -1;
    const auto* in = static_cast<const char*>(buffer);
    std::uint64_t done = 0;
    while (done < count) {
        ssize_t put = pwrite(file.descriptor, in + done, count - done, static_cast<off_t>(file.position + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A file that missed some of its bytes must not replace the old one.
            if (file.replacement) {
                file.replacement->fail(put < 0 ? errno : ENOSPC);
                lastCreatedFailure.store(put < 0 ? errno : ENOSPC);
            }
            if (done == 0)
                return -1;
            break;
        }
        done += static_cast<std::uint64_t>(put);
    }
    file.position += done;
    return static_cast<std::int64_t>(done);
}

HFILE openDescriptor(int descriptor)
{
    if (descriptor < 0)
        return HFILE_ERROR;
    auto& t = table();
    std::lock_guard lock(t.mutex);
    HFILE handle = t.add({ OpenFile::Kind::Descriptor, descriptor, {}, 0, nullptr });
    if (handle == HFILE_ERROR)
        close(descriptor);
    return handle;
}

} // namespace

HFILE _lopen(LPCSTR path, int mode)
{
    if (!path)
        return HFILE_ERROR;
    int flags = O_RDONLY;
    switch (mode & 0x3) {
    case OF_READ:
        break;
    case OF_WRITE:
        flags = O_WRONLY;
        break;
    case OF_READWRITE:
        flags = O_RDWR;
        break;
    default:
        return HFILE_ERROR;
    }
    // Opening a FIFO waits for its other end; without O_NONBLOCK a path naming
    // one would hang the caller. Once open the file behaves as usual.
    int descriptor = open(path, flags | O_CLOEXEC | O_NONBLOCK);
    if (descriptor >= 0) {
        struct stat info {};
        int status = fcntl(descriptor, F_GETFL);
        if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode) || status < 0
            || fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0) {
            close(descriptor);
            return HFILE_ERROR;
        }
    }
    return openDescriptor(descriptor);
}

HFILE _lcreat(LPCSTR path, int /*attribute*/)
{
    if (!path)
        return HFILE_ERROR;
    auto replacement = std::make_shared<platform::AtomicFile>();
    if (!replacement->open(path)) {
        errno = replacement->error();
        lastCreatedFailure.store(errno);
        return HFILE_ERROR;
    }
    auto& t = table();
    std::lock_guard lock(t.mutex);
    OpenFile file { OpenFile::Kind::Descriptor, replacement->descriptor(), {}, 0, replacement };
    HFILE handle = t.add(file);
    if (handle == HFILE_ERROR)
        errno = EMFILE; // the replacement's temporary goes with it
    return handle;
}

HFILE _lclose(HFILE handle)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.files.find(handle);
    if (it == t.files.end())
        return HFILE_ERROR;
    std::shared_ptr<platform::AtomicFile> replacement = std::move(it->second.replacement);
    if (!replacement && it->second.kind == OpenFile::Kind::Descriptor)
        close(it->second.descriptor);
    t.files.erase(it);
    if (replacement && !replacement->commit()) {
        errno = replacement->error();
        lastCreatedFailure.store(errno);
        return HFILE_ERROR;
    }
    return 0;
}

namespace {

// The one seek of both calls: the new position, or -1 when the handle is not
// open, the origin is unknown or the target falls outside [0, largest].
std::int64_t seekTo(HFILE handle, std::int64_t base, std::int64_t distance, int origin, std::uint64_t largest)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    OpenFile* file = t.find(handle);
    if (!file)
        return -1;

    switch (origin) {
    case FILE_BEGIN:
        break;
    case FILE_CURRENT:
        base = static_cast<std::int64_t>(file->position);
        break;
    case FILE_END: {
        std::uint64_t length = 0;
        if (!fileLength(*file, length))
            return -1;
        base = static_cast<std::int64_t>(length);
        break;
    }
    default:
        return -1;
    }
    // Both terms lie within the 63-bit range; a sum that would overflow is
    // outside the file anyway.
    if ((distance > 0 && base > INT64_MAX - distance) || (distance < 0 && base < INT64_MIN - distance))
        return -1;
    std::int64_t target = base + distance;
    if (target < 0 || static_cast<std::uint64_t>(target) > largest)
        return -1;
    file->position = static_cast<std::uint64_t>(target);
    return target;
}

} // namespace

LONG _llseek(HFILE handle, LONG offset, int origin)
{
    // From the start the offset is an unsigned position, as the system took it.
    std::int64_t distance = origin == FILE_BEGIN ? static_cast<std::int64_t>(static_cast<DWORD>(offset)) : offset;
    std::int64_t target = seekTo(handle, 0, distance, origin, kLargestPosition);
    return target < 0 ? -1 : static_cast<LONG>(static_cast<DWORD>(target));
}

std::int64_t _llseeki64(HFILE handle, std::int64_t offset, int origin)
{
    return seekTo(handle, 0, offset, origin, kLargestWidePosition);
}

namespace {

// The checks a read and a write share: -1 for a bad count, handle or buffer, 0
// for nothing to move, else what `move` returns for the open file.
template<typename Buffer, typename Move>
LONG transfer(HFILE handle, Buffer buffer, LONG count, Move move)
{
    if (count < 0)
        return -1;
    auto& t = table();
    std::lock_guard lock(t.mutex);
    OpenFile* file = t.find(handle);
    if (!file)
        return -1;
    if (count == 0)
        return 0;
    if (!buffer)
        return -1;
    return static_cast<LONG>(move(*file, buffer, static_cast<std::uint64_t>(count)));
}

} // namespace

LONG _hread(HFILE handle, void* buffer, LONG count)
{
    return transfer(handle, buffer, count, readAt);
}

UINT _lread(HFILE handle, void* buffer, UINT count)
{
    LONG got = _hread(handle, buffer, count);
    return got < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(got);
}

LONG _hwrite(HFILE handle, const void* buffer, LONG count)
{
    return transfer(handle, buffer, count, writeAt);
}

UINT _lwrite(HFILE handle, const void* buffer, UINT count)
{
    LONG put = _hwrite(handle, buffer, count);
    return put < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(put);
}

namespace platform {

int lastCreatedFileError()
{
    return lastCreatedFailure.load();
}

void forgetLastCreatedFileError()
{
    lastCreatedFailure.store(0);
}

bool isRegularFile(HFILE handle)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    OpenFile* file = t.find(handle);
    if (!file)
        return false;
    if (file->kind == OpenFile::Kind::Memory)
        return true;
    struct stat info {};
    return fstat(file->descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

void discardFile(HFILE handle)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.files.find(handle);
    if (it == t.files.end())
        return;
    if (it->second.replacement)
        it->second.replacement->discard();
    else if (it->second.kind == OpenFile::Kind::Descriptor)
        close(it->second.descriptor);
    t.files.erase(it);
}

HFILE openMemoryFile(std::span<const std::uint8_t> bytes)
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    return t.add({ OpenFile::Kind::Memory, -1, bytes, 0, nullptr });
}

std::size_t openFileCount()
{
    auto& t = table();
    std::lock_guard lock(t.mutex);
    return t.files.size();
}

} // namespace platform

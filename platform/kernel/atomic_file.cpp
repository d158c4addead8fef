#include "platform/kernel/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <utility>

namespace platform {

namespace {

// A long file's bytes start on their way to the disk while the rest is still
// being made, so that the fsync of commit() waits for the last stretch only.
// Only a hint: the bytes are on the disk once commit() says so.
constexpr std::uint64_t kFlushStretch = std::uint64_t { 8 } << 20;

void startFlush(int descriptor, std::uint64_t offset, std::uint64_t count)
{
    sync_file_range(descriptor, static_cast<off_t>(offset), static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
}

std::atomic<ExistingTarget> existingTargets { ExistingTarget::Replace };

// The named files that exist, where a signal handler can reach them without
// taking a lock or allocating: a slot is filled before it is marked used.
constexpr int kSlots = 64;
struct Slot {
    std::atomic<bool> used { false };
    char path[PATH_MAX] = {};
};
std::array<Slot, kSlots> slots;
std::atomic<int> liveTemporaries { 0 };
// Serialises claiming and releasing; the signal handler reads only the atomic flags and never
// takes it.
std::mutex slotMutex;

constexpr std::string_view kNamePrefix = ".tmp-";
constexpr std::size_t kNameDigits = 16;
// A named file of ours not written for this long, and locked by nobody, was
// left by a process that is gone.
constexpr std::time_t kStaleAfterSeconds = 60;

// The signals whose default action ends the process; SIGKILL and SIGSTOP
// cannot be caught, and unnamed files need no help against them.
constexpr int kEndingSignals[] = { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU };

extern "C" void removeTemporariesAndDie(int signal)
{
    for (Slot& slot : slots) {
        if (slot.used.load())
            unlink(slot.path);
    }
    // With the default action restored, the raised signal ends the process as it would have
    // without the handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool isDefault(int signal)
{
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL
        && !(current.sa_flags & SA_SIGINFO);
}

// Our handler goes in only where the signal would end the process anyway; a
// program that handles or ignores the signal itself keeps its way.
void installSignalHandling()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : kEndingSignals) {
            if (!isDefault(signal))
                continue;
            struct sigaction cleanup {};
            cleanup.sa_handler = removeTemporariesAndDie;
            sigemptyset(&cleanup.sa_mask);
            sigaction(signal, &cleanup, nullptr);
        }
        // Past a file-size limit the write fails with EFBIG and is told as
        // any other failure, rather than the process being killed mid-write.
        if (isDefault(SIGXFSZ))
            std::signal(SIGXFSZ, SIG_IGN);
    });
}

// Returns -1 when the path with its NUL does not fit a slot or when all 64 slots are taken.
int claimSlot(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    std::lock_guard lock(slotMutex);
    for (int i = 0; i < kSlots; ++i) {
        if (!slots[i].used.load()) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            // Stored after the path is complete, since the handler may read the slot as soon as
            // the flag is set.
            slots[i].used.store(true);
            return i;
        }
    }
    return -1;
}

void releaseSlot(int slot)
{
    if (slot < 0)
        return;
    std::lock_guard lock(slotMutex);
    slots[slot].used.store(false);
}

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives "." for the current folder.
std::string folderOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string inFolder(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Sixteen hex digits from the kernel's random source: a name another user
// cannot guess and plant a link or a FIFO under beforehand.
bool randomName(std::string& name)
{
    unsigned char bytes[kNameDigits / 2];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    name = kNamePrefix;
    for (unsigned char b : bytes) {
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    return true;
}

bool isOurName(std::string_view name)
{
    if (name.size() != kNamePrefix.size() + kNameDigits || !name.starts_with(kNamePrefix))
        return false;
    for (char c : name.substr(kNamePrefix.size())) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Named files of ours that a killed process left in `folder`: regular files
// of our name and owner, not written for a while, that nobody holds locked.
void removeStaleTemporaries(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const int at = dirfd(dir);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        if (!isOurName(entry->d_name))
            continue;
        struct stat named {};
        if (fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
            || named.st_uid != geteuid() || now - named.st_mtime < kStaleAfterSeconds)
            continue;
        int fd = openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        if (fstat(fd, &held) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino
            && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(at, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

// Gives the unnamed file open at `fd` the name `path`; fails with EEXIST when
// something has that name. Through /proc where it is mounted, since linking
// the descriptor itself takes a privilege.
int linkDescriptor(int fd, const std::string& path)
{
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
}

// The rename is a change to the folder, so the folder is flushed too. It returns nothing: the
// target has already been replaced by then.
void syncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot flush a folder; the file itself is on disk.
    fsync(fd);
    close(fd);
}

} // namespace

void setExistingTargets(ExistingTarget policy)
{
    existingTargets.store(policy);
}

AtomicFile::~AtomicFile()
{
    discard();
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_))
    , temporary_(std::move(other.temporary_))
    , descriptor_(std::exchange(other.descriptor_, -1))
    , written_(std::exchange(other.written_, 0))
    , flushStarted_(std::exchange(other.flushStarted_, 0))
    , slot_(std::exchange(other.slot_, -1))
    , error_(std::exchange(other.error_, 0))
    , existing_(other.existing_)
    , keepMode_(other.keepMode_)
    , mode_(other.mode_)
{
    other.temporary_.clear();
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept
{
    if (this != &other) {
        discard();
        target_ = std::move(other.target_);
        temporary_ = std::exchange(other.temporary_, std::string());
        descriptor_ = std::exchange(other.descriptor_, -1);
        written_ = std::exchange(other.written_, 0);
        flushStarted_ = std::exchange(other.flushStarted_, 0);
        slot_ = std::exchange(other.slot_, -1);
        error_ = std::exchange(other.error_, 0);
        existing_ = other.existing_;
        keepMode_ = other.keepMode_;
        mode_ = other.mode_;
    }
    return *this;
}

bool AtomicFile::open(const std::string& target)
{
    return open(target, existingTargets.load());
}

bool AtomicFile::open(const std::string& target, ExistingTarget existing)
{
    discard();
    error_ = 0;
    written_ = 0;
    flushStarted_ = 0;
    target_ = target;
    existing_ = existing;
    if (int problem = checkWritableTarget(target)) {
        error_ = problem;
        return false;
    }
    struct stat old {};
    keepMode_ = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    mode_ = keepMode_ ? static_cast<unsigned>(old.st_mode & 0777) : 0;
    installSignalHandling();

    const std::string folder = folderOf(target);
    removeStaleTemporaries(folder);
    // Made with the old file's bits, so that it is never open to more people
    // than the old one while it is being written.
    const unsigned mode = keepMode_ ? mode_ : 0666;
    // Without /proc an unnamed file can be named only with a privilege.
    static const bool canNameUnnamed = access("/proc/self/fd", X_OK) == 0;
    int fd = canNameUnnamed ? ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode) : -1;
    if (!canNameUnnamed)
        errno = EOPNOTSUPP;
    if (fd < 0) {
        // EOPNOTSUPP: the file system has no unnamed files; EISDIR or EINVAL:
        // the kernel does not know the flag.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error_ = errno;
            return false;
        }
        if (!openNamed(folder, mode))
            return false;
    } else {
        descriptor_ = fd;
        // Held until the new file has its name, so that a name it has on the
        // way never looks left behind to another process.
        flock(fd, LOCK_EX);
    }
    ++liveTemporaries;
    if (keepMode_) {
        // Root replacing another user's file hands it back to that user;
        // for anyone else this fails and the file stays theirs.
        if (fchown(descriptor_, old.st_uid, old.st_gid) != 0) { }
    }
    return true;
}

bool AtomicFile::openNamed(const std::string& folder, unsigned mode)
{
    for (int tries = 0; tries < 100; ++tries) {
        std::string name;
        if (!randomName(name)) {
            error_ = errno ? errno : EIO;
            return false;
        }
        std::string path = inFolder(folder, name);
        // The slot is taken first, so that a signal arriving between the
        // creation and the bookkeeping still finds the file.
        int slot = claimSlot(path);
        if (slot < 0) {
            error_ = EMFILE;
            return false;
        }
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            int why = errno;
            releaseSlot(slot);
            if (why == EEXIST || why == EINTR)
                continue;
            error_ = why;
            return false;
        }
        // Locked for as long as it lives: nobody takes it for a stale one.
        flock(fd, LOCK_EX);
        descriptor_ = fd;
        slot_ = slot;
        temporary_ = path;
        return true;
    }
    error_ = EEXIST;
    return false;
}

bool AtomicFile::write(const void* bytes, std::size_t count)
{
    if (!isOpen()) {
        fail(EBADF);
        return false;
    }
    if (failed())
        return false;
    if (int error = putAt(written_, bytes, count)) {
        fail(error);
        return false;
    }
    written_ += count;
    if (written_ - flushStarted_ >= kFlushStretch) {
        startFlush(descriptor_, flushStarted_, written_ - flushStarted_);
        flushStarted_ = written_;
    }
    return true;
}

int AtomicFile::writeAt(std::uint64_t offset, const void* bytes, std::size_t count) const
{
    if (!isOpen())
        return EBADF;
    if (int error = putAt(offset, bytes, count))
        return error;
    startFlush(descriptor_, offset, count);
    return 0;
}

int AtomicFile::putAt(std::uint64_t offset, const void* bytes, std::size_t count) const
{
    const auto* next = static_cast<const char*>(bytes);
    for (std::size_t done = 0; done < count;) {
        ssize_t n = ::pwrite(descriptor_, next + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

void AtomicFile::continueAt(std::uint64_t position)
{
    if (!isOpen() || failed())
        return;
    written_ = position;
    flushStarted_ = position; // writeAt() started the bytes before on their way
}

// Keeps the first error, the one that explains the later ones; a zero becomes EIO so that a
// failure is always recorded.
void AtomicFile::fail(int error)
{
    if (error_ == 0)
        error_ = error ? error : EIO;
}

bool AtomicFile::commit()
{
    if (!isOpen()) {
        fail(EBADF);
        return false;
    }
    if (!failed() && keepMode_ && fchmod(descriptor_, mode_) != 0)
        fail(errno);
    if (!failed() && fsync(descriptor_) != 0)
        fail(errno);
    if (!failed())
        temporary_.empty() ? placeUnnamed() : placeNamed();
    // The bytes are on the disk (fsync); closing gives up the lock, and only
    // after the name is given.
    close(std::exchange(descriptor_, -1));
    if (failed()) {
        release();
        return false;
    }
    release();
    syncFolder(folderOf(target_));
    return true;
}

bool AtomicFile::placeUnnamed()
{
    if (linkDescriptor(descriptor_, target_) == 0)
        return true;
    if (errno != EEXIST || existing_ == ExistingTarget::Keep) {
        fail(errno);
        return false;
    }
    // Replacing: a name of our own beside the target, renamed over it at once.
    const std::string folder = folderOf(target_);
    for (int tries = 0; tries < 100 && temporary_.empty(); ++tries) {
        std::string name;
        if (!randomName(name)) {
            fail(errno);
            return false;
        }
        std::string path = inFolder(folder, name);
        int slot = claimSlot(path);
        if (slot < 0) {
            fail(EMFILE);
            return false;
        }
        if (linkDescriptor(descriptor_, path) == 0) {
            temporary_ = path;
            slot_ = slot;
            break;
        }
        int why = errno;
        releaseSlot(slot);
        if (why != EEXIST) {
            fail(why);
            return false;
        }
    }
    if (temporary_.empty()) {
        fail(EEXIST);
        return false;
    }
    return placeNamed();
}

bool AtomicFile::placeNamed()
{
    if (existing_ == ExistingTarget::Replace) {
        if (rename(temporary_.c_str(), target_.c_str()) != 0) {
            fail(errno);
            return false;
        }
    } else if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
        // A file system without that rename: a hard link fails as well when
        // the target exists.
        if (errno != EINVAL && errno != ENOSYS) {
            fail(errno);
            return false;
        }
        if (link(temporary_.c_str(), target_.c_str()) != 0) {
            fail(errno);
            return false;
        }
        unlink(temporary_.c_str());
    }
    releaseSlot(std::exchange(slot_, -1));
    temporary_.clear();
    return true;
}

void AtomicFile::discard()
{
    if (isOpen()) {
        close(std::exchange(descriptor_, -1));
        release();
    }
}

void AtomicFile::release()
{
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
    releaseSlot(std::exchange(slot_, -1));
    --liveTemporaries;
}

// Returns 0 or an errno value. A target that does not exist yet is accepted.
int checkWritableTarget(const std::string& path)
{
    if (path.empty())
        return ENOENT;
    if (path.size() >= PATH_MAX)
        return ENAMETOOLONG;
    std::string name = nameOf(path);
    // "a/" has an empty name and, like "." and "..", can only mean a folder.
    if (name.empty() || name == "." || name == "..")
        return EISDIR;
    if (name.size() > NAME_MAX)
        return ENAMETOOLONG;
    struct stat target {};
    if (lstat(path.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode))
            return EISDIR;
        // Renaming over a device or a FIFO would take it away from everyone
        // else; only files and links to anything are replaced.
        if (!S_ISREG(target.st_mode) && !S_ISLNK(target.st_mode))
            return EINVAL;
    } else if (errno != ENOENT) {
        return errno;
    }
    std::string folder = folderOf(path);
    struct stat place {};
    if (stat(folder.c_str(), &place) != 0)
        return errno;
    if (!S_ISDIR(place.st_mode))
        return ENOTDIR;
    // Creating and renaming change the folder, not the old file, so write and search permission
    // are asked of the folder, for the effective user.
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

// Counts temporaries from their creation until commit or release, over all AtomicFile objects in
// the process.
std::size_t liveTemporaryCount()
{
    return static_cast<std::size_t>(liveTemporaries.load());
}

} // namespace platform

/*
 * Replaces a file in one step: the new content goes to a randomly named temporary in the target's
 * folder, and commit renames it over the target. The calls run open, write, commit; discard, or
 * the destructor, drops an unfinished temporary and leaves the target as it was. The first error
 * sticks, so later writes are refused and commit removes the temporary instead of renaming it. A
 * process-wide table of slots also lists the temporaries, so that a handler for SIGINT and SIGTERM
 * can unlink them.
 */
#include "platform/kernel/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// The temporaries that exist, where a signal handler can reach them without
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

// Our handler goes in only where the signal would end the process anyway; a
// program that handles or ignores the signal itself keeps its way.
void installSignalCleanup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : { SIGINT, SIGTERM }) {
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL
                || (current.sa_flags & SA_SIGINFO))
                continue;
            struct sigaction cleanup {};
            cleanup.sa_handler = removeTemporariesAndDie;
            sigemptyset(&cleanup.sa_mask);
            sigaction(signal, &cleanup, nullptr);
        }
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

// Sixteen hex digits from the kernel's random source: a name another user
// cannot guess and plant a link or a FIFO under beforehand.
bool randomName(std::string& name)
{
    unsigned char bytes[8];
    std::size_t got = 0;
    // getrandom may be interrupted or return fewer bytes than asked, so the loop goes on until all
    // eight are there.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    name = ".tmp-";
    for (unsigned char b : bytes) {
        // High half first: byte 0x3f adds "3f".
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    return true;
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

AtomicFile::~AtomicFile()
{
    discard();
}

// The temporary only changes owner, so liveTemporaries stays as it is; the source gives up its
// descriptor and slot.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_))
    , temporary_(std::move(other.temporary_))
    , descriptor_(std::exchange(other.descriptor_, -1))
    , slot_(std::exchange(other.slot_, -1))
    , error_(std::exchange(other.error_, 0))
    , keepMode_(other.keepMode_)
    , mode_(other.mode_)
{
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept
{
    if (this != &other) {
        // This object's own unfinished temporary goes first, or its descriptor and slot would be
        // lost. The self-check above keeps an object from discarding itself.
        discard();
        target_ = std::move(other.target_);
        temporary_ = std::move(other.temporary_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        slot_ = std::exchange(other.slot_, -1);
        error_ = std::exchange(other.error_, 0);
        keepMode_ = other.keepMode_;
        mode_ = other.mode_;
    }
    return *this;
}

bool AtomicFile::open(const std::string& target)
{
    discard();
    error_ = 0;
    target_ = target;
    if (int problem = checkWritableTarget(target)) {
        error_ = problem;
        return false;
    }
    struct stat old {};
    // lstat looks at the name itself, so a symbolic link is not followed: the link is replaced,
    // and the mode of what it points to is not taken over.
    keepMode_ = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    mode_ = keepMode_ ? static_cast<unsigned>(old.st_mode & 0777) : 0;
    installSignalCleanup();

    std::string folder = folderOf(target);
    for (int tries = 0; tries < 100; ++tries) {
        std::string name;
        if (!randomName(name)) {
            error_ = errno ? errno : EIO;
            return false;
        }
        std::string path = folder == "/" ? "/" + name : folder + "/" + name;
        // The slot is taken first, so that a signal arriving between the
        // creation and the bookkeeping still finds the temporary.
        int slot = claimSlot(path);
        if (slot < 0) {
            error_ = EMFILE;
            return false;
        }
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Kept before releaseSlot, whose calls could change errno.
            int why = errno;
            releaseSlot(slot);
            // A name already taken or an interrupted call gets a fresh random name, up to 100
            // tries; other errors end the attempt.
            if (why == EEXIST || why == EINTR)
                continue;
            error_ = why;
            return false;
        }
        descriptor_ = fd;
        slot_ = slot;
        temporary_ = path;
        ++liveTemporaries;
        if (keepMode_) {
            // Root replacing another user's file hands it back to that user;
            // for anyone else this fails and the file stays theirs.
            if (fchown(fd, old.st_uid, old.st_gid) != 0) { }
        }
        return true;
    }
    error_ = EEXIST;
    return false;
}

// Returns true only when every byte has been handed to the system; a short write continues from
// where it stopped.
bool AtomicFile::write(const void* bytes, std::size_t count)
{
    if (!isOpen()) {
        fail(EBADF);
        return false;
    }
    if (failed())
        return false;
    const auto* next = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t n = ::write(descriptor_, next, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        next += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// Keeps the first error, the one that explains the later ones; a zero becomes EIO so that a
// failure is always recorded.
void AtomicFile::fail(int error)
{
    if (error_ == 0)
        error_ = error ? error : EIO;
}

// The order matters: mode and content are flushed before the rename, so the target's name does not
// point to data that is not yet on disk. The descriptor is used up whatever the outcome, so a
// failed commit cannot be repeated without a new open.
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
    int fd = std::exchange(descriptor_, -1);
    if (close(fd) != 0)
        fail(errno);
    if (!failed() && rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(errno);
    if (failed()) {
        release();
        return false;
    }
    // The temporary's name no longer exists after the rename, so its slot is given back without an
    // unlink.
    releaseSlot(std::exchange(slot_, -1));
    temporary_.clear();
    --liveTemporaries;
    syncFolder(folderOf(target_));
    return true;
}

// Does nothing when no temporary is held, so it can be called repeatedly; error_ is left for the
// caller to read.
void AtomicFile::discard()
{
    if (isOpen())
        close(std::exchange(descriptor_, -1));
    release();
}

void AtomicFile::release()
{
    if (temporary_.empty())
        return;
    // Unlinked before the slot is released, so the handler can find the file for as long as it
    // exists.
    unlink(temporary_.c_str());
    releaseSlot(std::exchange(slot_, -1));
    temporary_.clear();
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

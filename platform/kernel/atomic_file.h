// The one way the system writes a file: the bytes go into a new file beside
// the target, made with an unpredictable name, exclusively and without
// following links; every write and the close are checked and the data is
// flushed to the disk; only then is the new file renamed over the target. Until
// that rename the old file stands untouched, and on any failure the temporary
// is removed and the old file kept.
//
// A replaced regular file keeps its permission bits; a new file gets the
// umask's. A target that is a symbolic link is replaced as a link: the link
// itself gives way to the new file, whatever it pointed to stays as it was.
// While a temporary exists, SIGINT and SIGTERM remove it before the process
// ends as the signal would have ended it (unless the program handles or
// ignores the signal itself). At most 64 temporaries exist at once; opening
// one more fails with EMFILE.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Makes the temporary for `target`. False, with error() set, when the
    // target names a folder or the folder it would go in cannot take a file.
    bool open(const std::string& target);
    bool isOpen() const { return descriptor_ >= 0; }
    // The temporary's descriptor, for callers that write at positions of their
    // own; a failure they see must be told with fail().
    int descriptor() const { return descriptor_; }

    // Writes all the bytes; a short or failed write is remembered, and commit
    // then removes the temporary instead.
    bool write(const void* bytes, std::size_t count);
    // Remembers a failure the caller saw (an errno value); the first one counts.
    void fail(int error);
    bool failed() const { return error_ != 0; }

    // Flushes, closes and renames the temporary over the target. False, with
    // error() set and the temporary removed, when anything before failed or
    // any of these steps fails; the target is then as it was.
    bool commit();
    // Removes the temporary; the target stays as it was.
    void discard();

    // The errno value of the first failure, 0 for none.
    int error() const { return error_; }
    const std::string& target() const { return target_; }

private:
    void release();

    std::string target_;
    std::string temporary_;
    int descriptor_ = -1;
    int slot_ = -1; // in the table the signal handler cleans up
    int error_ = 0;
    bool keepMode_ = false;
    unsigned mode_ = 0;
};

// Whether `path` could be written by AtomicFile: 0 when it could, else the
// errno value that names why not (EISDIR, ENOENT for a missing folder,
// ENOTDIR, EACCES, ENAMETOOLONG..., and EINVAL for a target that exists and is
// neither a file nor a link: a device or a FIFO). Nothing is created.
int checkWritableTarget(const std::string& path);

// Temporaries that exist right now, for leak checks.
std::size_t liveTemporaryCount();

} // namespace platform

// The one way the system writes a file: the bytes go into a new file in the
// target's folder that has no name at all (O_TMPFILE), and every write and the
// flush to the disk are checked; only when the file is whole is it given the
// target's name. Until then the old file stands untouched, and on any failure,
// any signal and even SIGKILL nothing is left beside the target: an unnamed
// file goes with its descriptor.
//
// Naming it: where existing targets are kept (setExistingTargets), the new
// file is linked under the target's name and a target that appeared meanwhile
// makes that fail with EEXIST; where they are replaced, it is linked under an
// unpredictable name beside the target and renamed over it at once.
//
// Where the file system refuses unnamed files (or no /proc is there to name
// them through), the new file is made beside the target under an
// unpredictable name (".tmp-" and 16 hex digits), exclusively and without
// following links, and locked (flock) for as long as it lives.
// Such a file of ours that nobody holds locked and that has not been written
// for a while was left by a process that was killed; it is removed when a file
// is next written in that folder.
//
// The new file is never readable by more people than the old one: it is made
// with the old file's permission bits (within the umask) and given them
// exactly when it is whole; a new file gets the umask's. A target that is a
// symbolic link is replaced as a link: the link itself gives way to the new
// file, whatever it pointed to stays as it was. While a named file exists, a
// signal that ends the process (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE,
// SIGUSR1...) removes it before the process ends as the signal would have ended
// it (unless the program handles or ignores the signal itself). SIGXFSZ is
// ignored from the first file on, so that a file-size limit fails the write
// with EFBIG ("File too large") instead of ending the process. At most 64
// named files exist at once; one more fails with EMFILE.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// What committing does to a target that exists by then.
enum class ExistingTarget { Replace, Keep };

// For the whole process; Replace until set. The command line keeps existing
// files unless told to replace them: one that appears while a file is being
// written is then kept and the commit fails with EEXIST.
void setExistingTargets(ExistingTarget policy);

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Makes the new file for `target`. False, with error() set, when the
    // target names a folder or the folder it would go in cannot take a file.
    // An existing target is treated as setExistingTargets says, or as
    // `existing` says for a file of the program's own (a cache it rewrites).
    bool open(const std::string& target);
    bool open(const std::string& target, ExistingTarget existing);
    bool isOpen() const { return descriptor_ >= 0; }
    // The new file's descriptor, for callers that write at positions of their
    // own; a failure they see must be told with fail().
    int descriptor() const { return descriptor_; }

    // Writes all the bytes; a short or failed write is remembered, and commit
    // then drops the new file instead.
    bool write(const void* bytes, std::size_t count);
    // Writes all the bytes at `offset` of the new file: 0, or the errno value
    // of a short or failed write, which the caller tells with fail(). Several
    // threads may write stretches that do not overlap at once; write() then
    // goes on from where continueAt() says.
    int writeAt(std::uint64_t offset, const void* bytes, std::size_t count) const;
    // Where write() puts its next bytes: after the stretches of writeAt().
    void continueAt(std::uint64_t position);
    // Where write() puts its next bytes.
    std::uint64_t position() const { return written_; }
    // Remembers a failure the caller saw (an errno value); the first one counts.
    void fail(int error);
    bool failed() const { return error_ != 0; }

    // Flushes the new file and gives it the target's name. False, with error()
    // set and the new file gone, when anything before failed or any of these
    // steps fails; the target is then as it was.
    bool commit();
    // Drops the new file; the target stays as it was.
    void discard();

    // The errno value of the first failure, 0 for none.
    int error() const { return error_; }
    const std::string& target() const { return target_; }

private:
    bool openNamed(const std::string& folder, unsigned mode);
    bool placeUnnamed();
    bool placeNamed();
    // All the bytes at `offset`: 0, or the errno value of a short or failed write.
    int putAt(std::uint64_t offset, const void* bytes, std::size_t count) const;
    void release();

    std::string target_;
    std::string temporary_; // the named file's path; empty for an unnamed file
    int descriptor_ = -1;
    // Where write() goes on, and how far the system has been asked to start
    // putting the bytes before it on the disk.
    std::uint64_t written_ = 0;
    std::uint64_t flushStarted_ = 0;
    int slot_ = -1; // in the table the signal handler cleans up
    int error_ = 0;
    ExistingTarget existing_ = ExistingTarget::Replace;
    bool keepMode_ = false;
    unsigned mode_ = 0;
};

// Whether `path` could be written by AtomicFile: 0 when it could, else the
// errno value that names why not (EISDIR, ENOENT for a missing folder,
// ENOTDIR, EACCES, ENAMETOOLONG..., and EINVAL for a target that exists and is
// neither a file nor a link: a device or a FIFO). Nothing is created.
int checkWritableTarget(const std::string& path);

// Files being written right now, for leak checks.
std::size_t liveTemporaryCount();

} // namespace platform

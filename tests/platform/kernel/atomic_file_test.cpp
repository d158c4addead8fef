/*
 * Exercises the replacing of a file as a whole: a test opens an AtomicFile on a target in a
 * scratch folder, writes, and then commits, fails, discards or is killed. The checks look at the
 * target's content, its permissions and the number of entries in the folder, which gives away a
 * leftover temporary. The policy for existing targets and the umask belong to the whole process,
 * so the tests that change them set them back. The signal test runs its writer in a forked child,
 * because the signal has to end that process.
 */
#include "platform/kernel/atomic_file.h"

#include "tests/support/cli_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

namespace {

using cli::readFile;
using cli::ScratchDir;
using cli::writeFile;
namespace fs = std::filesystem;

// Counts hidden names too, so a leftover whose name begins with a dot shows up; the iterator
// leaves out just "." and "..".
std::size_t entries(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Looks at the name itself without following a link. The struct starts zeroed, so a path that does
// not exist gives mode 0 rather than a stray value.
unsigned modeOf(const std::string& path)
{
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_mode & 0777;
}

TEST(AtomicFile, TheTargetChangesOnlyAtCommitAndKeepsItsMode)
{
    ScratchDir scratch;
    std::string target = scratch / "report.txt";
    writeFile(target, "old");
    chmod(target.c_str(), 0600);
    platform::AtomicFile file;
    ASSERT_TRUE(file.open(target));
    EXPECT_TRUE(file.write("new", 3));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(scratch.path()), 1u) << "the new file has no name while it is written";
    struct stat meanwhile {};
    // The new file has no name to look up yet, so its mode is read through the descriptor.
    ASSERT_EQ(fstat(file.descriptor(), &meanwhile), 0);
    EXPECT_EQ(meanwhile.st_mode & 0077, 0u) << "never readable by more people than the old file";
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(entries(scratch.path()), 1u);
    EXPECT_EQ(platform::liveTemporaryCount(), 0u);
}

TEST(AtomicFile, ANewFileGetsTheUmasksPermissions)
{
    ScratchDir scratch;
    // A new file's 0666 with the bits of 027 taken away gives 0640. The umask is put back only
    // after the commit, so that it holds for both open and commit.
    mode_t before = umask(027);
    platform::AtomicFile file;
    ASSERT_TRUE(file.open(scratch / "new.txt"));
    EXPECT_TRUE(file.commit());
    umask(before);
    EXPECT_EQ(modeOf(scratch / "new.txt"), 0640u);
}

// However the writing ends without a commit, the old file stands and nothing
// is left beside it.
TEST(AtomicFile, AFailureOrNoCommitKeepsTheOldFile)
{
    enum class End { WriteFails, Discarded, Destroyed };
    for (End end : { End::WriteFails, End::Discarded, End::Destroyed }) {
        SCOPED_TRACE(static_cast<int>(end));
        ScratchDir scratch;
        std::string target = scratch / "keep.txt";
        writeFile(target, "old");
        {
            // The inner block ends the object's life before the checks below; for End::Destroyed
            // the destructor is all that cleans up.
            platform::AtomicFile file;
            ASSERT_TRUE(file.open(target));
            file.write("partial", 7);
            if (end == End::WriteFails) {
                // Reports an error from outside, as if the disk were full. It sticks: later writes
                // and the commit are refused, and error() still gives this first cause.
                file.fail(ENOSPC);
                EXPECT_FALSE(file.write("more", 4)) << "nothing more is written after a failure";
                EXPECT_FALSE(file.commit());
                EXPECT_EQ(file.error(), ENOSPC);
            } else if (end == End::Discarded) {
                file.discard();
            }
        }
        EXPECT_EQ(readFile(target), "old");
        EXPECT_EQ(entries(scratch.path()), 1u);
    }
    EXPECT_EQ(platform::liveTemporaryCount(), 0u);
}

// Where existing targets are kept, one that appears while the new file is
// written stays, and the commit says EEXIST; replacing, it gives way.
TEST(AtomicFile, ATargetThatAppearsMeanwhileIsKeptUnlessReplacing)
{
    for (auto policy : { platform::ExistingTarget::Keep, platform::ExistingTarget::Replace }) {
        const bool keep = policy == platform::ExistingTarget::Keep;
        SCOPED_TRACE(keep ? "keep" : "replace");
        ScratchDir scratch;
        std::string target = scratch / "out.txt";
        // Sets the policy for files opened without one of their own, so it has to come before
        // open().
        platform::setExistingTargets(policy);
        platform::AtomicFile file;
        ASSERT_TRUE(file.open(target));
        file.write("ours", 4);
        // The target did not exist at open() and appears before commit(), so the conflict can be
        // noticed only at the commit.
        writeFile(target, "theirs");
        EXPECT_EQ(file.commit(), !keep);
        EXPECT_EQ(file.error(), keep ? EEXIST : 0);
        EXPECT_EQ(readFile(target), keep ? "theirs" : "ours");
        EXPECT_EQ(entries(scratch.path()), 1u);

        // A file of the program's own says for itself.
        platform::AtomicFile own;
        // The policy given here overrides the process's, so even in the "keep" round the existing
        // "theirs" is replaced.
        ASSERT_TRUE(own.open(target, platform::ExistingTarget::Replace));
        own.write("cache", 5);
        EXPECT_TRUE(own.commit());
        EXPECT_EQ(readFile(target), "cache");
    }
    platform::setExistingTargets(platform::ExistingTarget::Replace);
}

// Named files of ours that a killed process left: removed when a file is next
// written in their folder, unless someone holds them locked, they were written
// lately, or they are not plain files of ours by our name.
TEST(AtomicFile, StaleNamedFilesOfOursAreRemoved)
{
    ScratchDir scratch;
    // Sets both times an hour back. It has to follow writeFile, because writing would make the
    // file recent again.
    auto aged = [](const std::string& path) {
        const timespec times[2] = { { std::time(nullptr) - 3600, 0 }, { std::time(nullptr) - 3600, 0 } };
        utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    };
    // The pattern is ".tmp-" and sixteen hexadecimal digits. Each file after this one differs from
    // it in a single respect, which is what saves it: age, lock, name or type.
    std::string stale = scratch / ".tmp-0123456789abcdef";
    writeFile(stale, "left");
    aged(stale);
    std::string fresh = scratch / ".tmp-00000000000000ff";
    writeFile(fresh, "being written");
    std::string locked = scratch / ".tmp-aaaaaaaaaaaaaaaa";
    writeFile(locked, "held");
    aged(locked);
    // A flock lock belongs to the open descriptor, so this one has to stay open until the commit
    // is done; closing it lets the lock go.
    int holder = open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    std::string otherName = scratch / ".tmp-0123";
    writeFile(otherName, "not our pattern");
    aged(otherName);
    std::string fifo = scratch / ".tmp-bbbbbbbbbbbbbbbb";
    mkfifo(fifo.c_str(), 0600);
    aged(fifo);

    platform::AtomicFile file;
    ASSERT_TRUE(file.open(scratch / "out.txt"));
    ASSERT_TRUE(file.commit());
    close(holder);
    EXPECT_FALSE(fs::exists(stale));
    // symlink_status looks at the names without opening them, which matters for the fifo: opening
    // one to read would wait for a writer.
    for (const std::string& kept : { fresh, locked, otherName, fifo })
        EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
}

TEST(AtomicFile, ALinkIsReplacedAndWhatItPointsToIsLeftAlone)
{
    ScratchDir scratch;
    writeFile(scratch / "theirs", "theirs");
    fs::create_symlink(scratch / "theirs", scratch / "out.txt");
    platform::AtomicFile file;
    ASSERT_TRUE(file.open(scratch / "out.txt"));
    file.write("ours", 4);
    ASSERT_TRUE(file.commit());
    // The commit replaces the name out.txt itself, so the link is gone and the file it pointed to
    // is not written through.
    EXPECT_FALSE(fs::is_symlink(scratch / "out.txt"));
    EXPECT_EQ(readFile(scratch / "out.txt"), "ours");
    EXPECT_EQ(readFile(scratch / "theirs"), "theirs");
}

TEST(AtomicFile, TargetsThatCannotBeWrittenAreToldBeforehand)
{
    ScratchDir scratch;
    writeFile(scratch / "file", "x");
    fs::create_directory(scratch / "folder");
    struct Case {
        std::string path;
        int error;
    };
    // The path through "file" fails because a plain file stands where a folder is needed, and 300
    // characters exceed the 255 allowed for a name. "/dev/null" exists but is not a regular file.
    const Case cases[] = {
        { scratch / "fine.txt", 0 },
        { scratch / "file", 0 },
        { scratch / "folder", EISDIR },
        { scratch / "none/x.txt", ENOENT },
        { scratch / "file/x.txt", ENOTDIR },
        { scratch / std::string(300, 'n'), ENAMETOOLONG },
        { "/dev/null", EINVAL },
        { "", ENOENT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::checkWritableTarget(c.path), c.error);
        // Where open() succeeds the object is destroyed without a commit, so "fine.txt" does not
        // come into being and the two entries made above remain the only ones.
        platform::AtomicFile file;
        EXPECT_EQ(file.open(c.path), c.error == 0);
        EXPECT_EQ(file.error(), c.error);
    }
    EXPECT_EQ(entries(scratch.path()), 2u) << "nothing is created";
}

// SIGTERM and SIGINT while a temporary exists remove it; the process still
// ends by the signal.
TEST(AtomicFile, ASignalRemovesTheTemporary)
{
    for (int signal : { SIGINT, SIGTERM }) {
        ScratchDir scratch;
        std::string target = scratch / "keep.txt";
        writeFile(target, "old");
        pid_t child = fork();
        if (child == 0) {
            platform::AtomicFile file;
            // _exit runs no destructors, so the child cannot tidy up by the ordinary way; status 2
            // means the setup failed.
            if (!file.open(target) || !file.write("new", 3))
                _exit(2);
            kill(getpid(), signal);
            // Reached only if the signal did not end the process; the exit status 3 then fails the
            // WIFSIGNALED check in the parent.
            _exit(3);
        }
        int raw = 0;
        waitpid(child, &raw, 0);
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal) << raw;
        EXPECT_EQ(readFile(target), "old");
        EXPECT_EQ(entries(scratch.path()), 1u);
    }
}

} // namespace

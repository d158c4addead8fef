/*
 * Runs the host's file calls against real files in a temporary directory and checks their result
 * codes, the byte counts they hand back and what ends up on disk. A file is created, opened for a
 * reference number, written and closed through that number. Deletion is deferred, so a delete
 * followed by a create replaces the old content only when the close succeeds.
 */
#include "host/testing.h"
#include "host/zelminfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class HostFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs apart; tests within one process share the name, so
        // each must leave it removed for the next.
        dir_ = fs::temp_directory_path() / ("host_files_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        path_ = (dir_ / "report.txt").string();
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        // Each reference a test opens has to be closed, even after a failed write, or this count
        // stays above zero.
        EXPECT_EQ(host::testing::liveCounts().openFiles, 0u);
    }
    std::string read() const
    {
        std::ifstream in(path_, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), {} };
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(HostFiles, CreateOpenWriteClose)
{
    ASSERT_EQ(HostCreateFile(0, 0, path_.c_str(), 0, 0), 0);
    EXPECT_EQ(HostCreateFile(0, 0, path_.c_str(), 0, 0), kHostFileExists);
    std::int16_t ref = 0;
    ASSERT_EQ(HostOpenFile(0, 0, path_.c_str(), kHostPermissionWrite, &ref), 0);
    // On entry the number of bytes to write, on return the number written. The embedded NUL shows
    // that the count sets the length: stopping at the NUL would write 2 bytes, not 4.
    std::int32_t count = 4;
    EXPECT_EQ(HostWriteFile(ref, &count, "ab\0c"), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(HostCloseFile(ref), 0);
    EXPECT_EQ(read(), std::string("ab\0c", 4));
    EXPECT_EQ(HostCloseFile(ref), kHostBadFileRef);
}

TEST_F(HostFiles, FailuresTellTheTruth)
{
    std::string missingDir = (dir_ / "no" / "such.txt").string();
    EXPECT_EQ(HostCreateFile(0, 0, missingDir.c_str(), 0, 0), kHostFileNotFound);
    std::int16_t ref = 0;
    EXPECT_EQ(HostOpenFile(0, 0, path_.c_str(), kHostPermissionWrite, &ref), kHostFileNotFound);
    EXPECT_EQ(HostDeleteFile(0, 0, path_.c_str()), kHostFileNotFound);
    EXPECT_EQ(HostCreateFile(0, 0, "", 0, 0), kHostFileNotFound);

    // A full device: every write fails, and the host says so.
    if (fs::exists("/dev/full")) {
        ASSERT_EQ(HostOpenFile(0, 0, "/dev/full", kHostPermissionWrite, &ref), 0);
        std::int32_t count = 10;
        EXPECT_EQ(HostWriteFile(ref, &count, "0123456789"), kHostIoError);
        EXPECT_EQ(count, 0);
        // The result is ignored here, but the reference must still be given back for the open-file
        // check in TearDown.
        HostCloseFile(ref);
    }
    std::int32_t count = 1;
    EXPECT_EQ(HostWriteFile(999, &count, "x"), kHostBadFileRef);
}

TEST_F(HostFiles, DeleteRemovesAnExistingFileAtTheNextCall)
{
    std::ofstream(path_) << "old";
    EXPECT_EQ(HostDeleteFile(0, 0, path_.c_str()), 0);
    std::int16_t ref = 0;
    // This open must come before the exists check, since the deletion is carried out by the next
    // host call.
    EXPECT_EQ(HostOpenFile(0, 0, path_.c_str(), kHostPermissionRead, &ref), kHostFileNotFound);
    EXPECT_FALSE(fs::exists(path_));
}

// Deleting and creating again is how callers replace a file: the old one
// stands until the new one is closed whole, and stays when the new one fails.
TEST_F(HostFiles, DeleteThenCreateReplacesOnlyAWholeFile)
{
    for (bool writeFails : { false, true }) {
        SCOPED_TRACE(writeFails ? "the write fails" : "the write succeeds");
        std::ofstream(path_, std::ios::trunc) << "old";
        fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_EQ(HostDeleteFile(0, 0, path_.c_str()), 0);
        ASSERT_EQ(HostCreateFile(0, 0, path_.c_str(), 0, 0), 0);
        std::int16_t ref = 0;
        ASSERT_EQ(HostOpenFile(0, 0, path_.c_str(), kHostPermissionWrite, &ref), 0);
        EXPECT_EQ(read(), "old") << "nothing changes before the close";
        // A limit of 2 makes the 3-byte write fail. It is lifted before the close, so the close's
        // error can only come from the earlier failed write.
        host::testing::limitFileWrites(writeFails ? std::optional<std::uint64_t>(2) : std::nullopt);
        std::int32_t count = 3;
        EXPECT_EQ(HostWriteFile(ref, &count, "new"), writeFails ? kHostIoError : 0);
        host::testing::limitFileWrites(std::nullopt);
        EXPECT_EQ(HostCloseFile(ref), writeFails ? kHostIoError : 0);
        EXPECT_EQ(read(), writeFails ? "old" : "new");
        EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << "a replaced file keeps its permission bits";
        // Only report.txt may remain, with no temporary file beside it, whichever way the write
        // went.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    }
}

} // namespace

/*
 * Checks the file calls, from opening and reading to seeking, writing and closing, through the
 * handles that programs see. The FileTest cases run once on a disk file and once on a memory file
 * with the same 200000 bytes, and the fixture checks that closing brings the open file count back.
 * The FileHandles tests cover what needs its own set-up: failed opens, handle reuse, separate
 * positions, writing, and positions beyond 2 and 4 GB.
 */
#include "platform/kernel/file.h"

#include "tests/support/avi_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

// The i / 251 term keeps the bytes from repeating every 256, so data from a wrong offset shows.
// Byte 0 is 0, byte 256 is 1792 + 1, stored as 1, and byte 65536 is stored as 5, so an offset cut
// to 16 bits is noticed as well.
std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// The same behaviour is expected of a file on disk and of a file in memory.
enum class Backing { Disk, Memory };

class FileTest : public ::testing::TestWithParam<Backing> {
protected:
    void SetUp() override
    {
        // Taken before the open, so that TearDown can compare the count after its close.
        before_ = platform::openFileCount();
        // More than three times 64K, so counts and positions do not fit in 16 bits.
        content_ = pattern(200000);
        if (GetParam() == Backing::Disk) {
            temp_.emplace(content_, ".bin");
            file_ = _lopen(temp_->path().c_str(), OF_READ);
        } else {
            file_ = platform::openMemoryFile(content_);
        }
        ASSERT_NE(file_, HFILE_ERROR);
    }
    void TearDown() override
    {
        // Every test must leave file_ open, since this close has to succeed.
        EXPECT_EQ(_lclose(file_), 0);
        EXPECT_EQ(platform::openFileCount(), before_);
    }

    std::size_t before_ = 0;
    std::vector<std::uint8_t> content_;
    // Set for the disk backing only. As a member it outlives the handle, which TearDown closes
    // first.
    std::optional<avi::TempFile> temp_;
    HFILE file_ = HFILE_ERROR;
};

TEST_P(FileTest, ReadsBeyond64KInOneCall)
{
    std::vector<std::uint8_t> buffer(content_.size());
    EXPECT_EQ(_hread(file_, buffer.data(), static_cast<LONG>(buffer.size())), static_cast<LONG>(content_.size()));
    EXPECT_EQ(buffer, content_);
    EXPECT_EQ(_hread(file_, buffer.data(), 10), 0) << "at the end nothing more comes";
}

TEST_P(FileTest, SeeksFromEachOriginAndReportsTheNewPosition)
{
    // The positions run 200000, 199900, 199000 and 70000. Reading one byte then moves on to 70001,
    // which a seek by 0 from the current position reports.
    EXPECT_EQ(_llseek(file_, 0, FILE_END), 200000);
    EXPECT_EQ(_llseek(file_, -100, FILE_END), 199900);
    EXPECT_EQ(_llseek(file_, -900, FILE_CURRENT), 199000);
    EXPECT_EQ(_llseek(file_, 70000, FILE_BEGIN), 70000);
    std::uint8_t byte = 0;
    EXPECT_EQ(_lread(file_, &byte, 1), 1u);
    EXPECT_EQ(byte, content_[70000]);
    EXPECT_EQ(_llseek(file_, 0, FILE_CURRENT), 70001);
}

TEST_P(FileTest, ShortReadAtTheEndAndNothingPastIt)
{
    std::vector<std::uint8_t> buffer(100, 0xEE);
    _llseek(file_, 199990, FILE_BEGIN);
    // From 199990 only 10 of the 100 bytes asked for exist, so buffer[10] must keep its filler.
    EXPECT_EQ(_hread(file_, buffer.data(), 100), 10);
    EXPECT_EQ(buffer[10], 0xEE) << "nothing is written beyond what was read";
    EXPECT_EQ(_llseek(file_, 500000, FILE_BEGIN), 500000) << "seeking past the end is allowed";
    EXPECT_EQ(_hread(file_, buffer.data(), 100), 0);
}

TEST_P(FileTest, RefusedSeekLeavesThePositionAlone)
{
    _llseek(file_, 1000, FILE_BEGIN);
    // The three refusals are 1000 - 1001 = -1, 200000 - 300000 = -100000, and an origin that is
    // none of the three known ones.
    EXPECT_EQ(_llseek(file_, -1001, FILE_CURRENT), -1);
    EXPECT_EQ(_llseek(file_, -300000, FILE_END), -1);
    EXPECT_EQ(_llseek(file_, 0, 7), -1);
    EXPECT_EQ(_llseek(file_, 0, FILE_CURRENT), 1000);
}

TEST_P(FileTest, PositionFromTheStartIsUnsigned32Bit)
{
    // 0xC0000000 as a LONG is negative; from the start it means 3 GB.
    const LONG threeGigabytes = static_cast<LONG>(0xC0000000u);
    EXPECT_EQ(_llseek(file_, threeGigabytes, FILE_BEGIN), threeGigabytes);
    std::uint8_t byte = 0;
    EXPECT_EQ(_hread(file_, &byte, 1), 0);
    // 0xC0000000 + 0x40000000 is 0x100000000, one more than 32 bits can hold.
    EXPECT_EQ(_llseek(file_, 0x40000000, FILE_CURRENT), -1) << "4 GB and beyond cannot be reached";
}

TEST_P(FileTest, BadCountsAndHandles)
{
    std::uint8_t byte = 0;
    EXPECT_EQ(_hread(file_, &byte, -1), -1);
    EXPECT_EQ(_hread(file_, &byte, 0), 0);
    EXPECT_EQ(_hread(HFILE { 999 }, &byte, 1), -1);
    // _lread returns an unsigned count, so its failure is HFILE_ERROR converted to UINT.
    EXPECT_EQ(_lread(HFILE { 999 }, &byte, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_llseek(HFILE { 999 }, 0, FILE_BEGIN), -1);
    EXPECT_EQ(_lclose(HFILE { 999 }), HFILE_ERROR);
}

INSTANTIATE_TEST_SUITE_P(Backings, FileTest, ::testing::Values(Backing::Disk, Backing::Memory),
                         [](const auto& testInfo) { return testInfo.param == Backing::Disk ? "Disk" : "Memory"; });

TEST(FileHandles, OpenFailuresGiveTheErrorHandle)
{
    EXPECT_EQ(_lopen("/nonexistent/dir/file.avi", OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lopen("/tmp", OF_READ), HFILE_ERROR) << "a directory is no file";
    EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
}

TEST(FileHandles, LowestFreeHandleIsReused)
{
    std::vector<std::uint8_t> bytes(4);
    HFILE a = platform::openMemoryFile(bytes);
    HFILE b = platform::openMemoryFile(bytes);
    HFILE c = platform::openMemoryFile(bytes);
    // Handle 0 is never expected for an open file.
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    _lclose(b);
    // b lies free between a and c, so it comes back before a new number is used. The later
    // _lclose(b) closes this second file.
    EXPECT_EQ(platform::openMemoryFile(bytes), b);
    _lclose(a);
    _lclose(b);
    _lclose(c);
}

TEST(FileHandles, HandlesHaveTheirOwnPositions)
{
    const auto bytes = pattern(100);
    HFILE a = platform::openMemoryFile(bytes);
    HFILE b = platform::openMemoryFile(bytes);
    _llseek(a, 50, FILE_BEGIN);
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    _lread(a, &x, 1);
    _lread(b, &y, 1);
    EXPECT_EQ(x, bytes[50]);
    EXPECT_EQ(y, bytes[0]);
    _lclose(a);
    _lclose(b);
}

TEST(FileHandles, CreateWriteAndReadBack)
{
    avi::TempFile temp(std::vector<std::uint8_t> {}, ".txt");
    HFILE out = _lcreat(temp.path().c_str(), 0);
    ASSERT_NE(out, HFILE_ERROR);
    const char text[] = "report\r\n";
    // Eight bytes are the six letters with CR and LF, without the terminating NUL. The zeroed
    // buffer below supplies the terminator for the string comparison.
    EXPECT_EQ(_lwrite(out, text, 8), 8u);
    EXPECT_EQ(_lclose(out), 0);

    HFILE in = _lopen(temp.path().c_str(), OF_READ);
    char back[16] = {};
    EXPECT_EQ(_hread(in, back, sizeof back), 8);
    EXPECT_STREQ(back, "report\r\n");
    EXPECT_EQ(_hwrite(in, text, 1), -1) << "opened for reading only";
    _lclose(in);

    std::vector<std::uint8_t> bytes(4);
    HFILE memory = platform::openMemoryFile(bytes);
    EXPECT_EQ(_hwrite(memory, text, 1), -1) << "memory files are read-only";
    _lclose(memory);
}

// Files beyond 2 and 4 GB, made sparse so that they cost no disk space.
TEST(FileHandles, LargeFilePositionsAreThe32BitValues)
{
    avi::TempFile temp(std::vector<std::uint8_t> {}, ".bin");
    int fd = open(temp.path().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The file is 3 GB and 16 bytes long, with the mark 8 bytes before its end. Both positions are
    // negative as a LONG, hence the casts to DWORD below.
    if (ftruncate(fd, 0xC0000010) != 0) {
        close(fd);
        GTEST_SKIP() << "no sparse files here";
    }
    const char mark = 'M';
    ASSERT_EQ(pwrite(fd, &mark, 1, 0xC0000008), 1);

    HFILE file = _lopen(temp.path().c_str(), OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(static_cast<DWORD>(_llseek(file, 0, FILE_END)), 0xC0000010u) << "read back as unsigned";
    EXPECT_EQ(static_cast<DWORD>(_llseek(file, static_cast<LONG>(0xC0000008u), FILE_BEGIN)), 0xC0000008u);
    char got = 0;
    EXPECT_EQ(_hread(file, &got, 1), 1);
    EXPECT_EQ(got, 'M');

    // Past 4 GB the end cannot be named in 32 bits; the wide seek names it.
    ASSERT_EQ(ftruncate(fd, 0x140000000), 0);
    // The file grew to 5 GB while the handle was open, so the end is looked up at the seek and not
    // remembered from the open. The failed seek leaves the position at 0xC0000009, just behind the
    // mark read before.
    EXPECT_EQ(_llseek(file, 0, FILE_END), -1);
    EXPECT_EQ(static_cast<DWORD>(_llseek(file, 0, FILE_CURRENT)), 0xC0000009u);
    ASSERT_EQ(pwrite(fd, &mark, 1, 0x13FFFFFF0), 1);
    EXPECT_EQ(_llseeki64(file, 0, FILE_END), std::int64_t { 0x140000000 });
    // The wide seek stands at the end, 0x140000000, so 16 back is the second mark. Reading it
    // moves the position to 0x13FFFFFF1.
    EXPECT_EQ(_llseeki64(file, -16, FILE_CURRENT), std::int64_t { 0x13FFFFFF0 });
    got = 0;
    EXPECT_EQ(_hread(file, &got, 1), 1);
    EXPECT_EQ(got, 'M');
    EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), -1) << "the position lies beyond 4 GB";
    // From 0x13FFFFFF1 this would land at -16. The next seek would overflow 64 bits, and both have
    // to fail without moving.
    EXPECT_EQ(_llseeki64(file, -0x140000000 - 1, FILE_CURRENT), -1);
    EXPECT_EQ(_llseeki64(file, INT64_MAX, FILE_CURRENT), -1);
    EXPECT_EQ(_llseeki64(file, 0, FILE_CURRENT), std::int64_t { 0x13FFFFFF1 }) << "failed seeks leave the position";
    close(fd);
    _lclose(file);
}

} // namespace

#include "platform/kernel/parallel_read.h"

#include "tests/support/avi_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint64_t kMB = std::uint64_t { 1 } << 20;

// A file long enough to be read in parts, whose bytes tell their position.
class ReadRangeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        content_ = new std::vector<std::uint8_t>(21 * kMB + 12345);
        for (std::size_t i = 0; i < content_->size(); ++i)
            (*content_)[i] = static_cast<std::uint8_t>(i * 7 + i / 251 + i / 65521);
        file_ = new avi::TempFile(*content_, ".bin");
    }
    static void TearDownTestSuite()
    {
        delete file_;
        delete content_;
    }

    static std::vector<std::uint8_t>* content_;
    static avi::TempFile* file_;
};

std::vector<std::uint8_t>* ReadRangeTest::content_ = nullptr;
avi::TempFile* ReadRangeTest::file_ = nullptr;

// Whatever the parts, the bytes and the count are those of one plain read:
// the end of the file cuts the read short in any part, and nothing is written
// beyond what was read.
TEST_F(ReadRangeTest, ReadsAsOneReadWould)
{
    const std::uint64_t size = content_->size();
    struct Case {
        const char* name;
        std::uint64_t position;
        std::uint64_t count;
        std::size_t misalign; // of the buffer, from a 2 MB boundary
    };
    const Case cases[] = {
        { "the whole file", 0, size, 0 },
        { "from the middle, into an odd address", 3 * kMB + 5, 16 * kMB, 1 },
        { "past the end from the start", 0, size + 7 * kMB, 4096 },
        { "ending in the first part", size - 100, 20 * kMB, 0 },
        { "below the threshold", 1000, 5 * kMB, 3 },
        { "at the end", size, 9 * kMB, 0 },
        { "beyond the end", size + kMB, 9 * kMB, 0 },
    };
    const int descriptor = open(file_->path().c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    for (const Case& c : cases) {
        std::vector<std::uint8_t> memory(c.count + 4 * kMB, 0xEE);
        const auto base = reinterpret_cast<std::uintptr_t>(memory.data());
        const std::size_t skip = ((2 * kMB - base % (2 * kMB)) + c.misalign) % (2 * kMB);
        std::uint8_t* buffer = memory.data() + skip;
        const std::uint64_t expected = c.position >= size ? 0 : std::min(c.count, size - c.position);

        EXPECT_EQ(platform::readRange(descriptor, buffer, c.count, c.position), static_cast<std::int64_t>(expected))
            << c.name;
        EXPECT_TRUE(std::equal(buffer, buffer + expected, content_->begin() + static_cast<std::ptrdiff_t>(c.position)))
            << c.name;
        EXPECT_EQ(buffer[expected], 0xEE) << c.name;
    }
    close(descriptor);
}

TEST(ReadRange, AnErrorBeforeAnyByteIsMinusOne)
{
    std::vector<std::uint8_t> buffer(10 * kMB);
    for (std::uint64_t count : { std::uint64_t { 100 }, 10 * kMB })
        EXPECT_EQ(platform::readRange(-1, buffer.data(), count, 0), -1) << count;
}

} // namespace

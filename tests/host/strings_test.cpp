/*
 * Checks how the host finds a string by list and number in the string table of the current
 * resource module. stringModule builds the resource bytes by hand, the fixture registers them as a
 * module and makes it current, and get() reads a string into a guarded buffer. The entry wanted is
 * ten times the list plus the number.
 */
#include "host/zelminfo.h"
#include "platform/kernel/resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A module whose string table has strings 10000-10015 (block 626) and 7000
// (block 438), string 10003 being 255 characters, the longest possible.
Bytes stringModule()
{
    // A block holds 16 strings, and string id belongs to block id / 16 + 1. 10000 / 16 is 625 with
    // no remainder, so block 626 starts with string 10000 and index i here is string 10000 + i.
    std::vector<std::string> strings(16);
    strings[1] = "Analyze Movie";
    strings[2] = "Analysis of ";
    strings[3] = std::string(255, 'L');
    strings[15] = "Movie: %s\r\n";
    Bytes block;
    for (const std::string& s : strings) {
        // Each string is a length byte followed by its characters, without a terminator. The byte
        // limits a string to 255, and an empty slot is a single zero.
        block.push_back(static_cast<std::uint8_t>(s.size()));
        block.insert(block.end(), s.begin(), s.end());
    }
    Bytes res = { 0xFF, 6, 0, 0xFF, 626 & 0xFF, 626 >> 8, 0x30, 0x10 };
    auto size = static_cast<std::uint32_t>(block.size());
    // The block's length follows as four bytes, lowest first.
    for (int shift = 0; shift < 32; shift += 8)
        res.push_back(static_cast<std::uint8_t>(size >> shift));
    res.insert(res.end(), block.begin(), block.end());
    // Block 438: string 7000 is its 9th (7000 = 437 * 16 + 8).
    Bytes other(8, 0);
    // Eight empty slots, "other" and seven more empty slots make up the 16, in 21 bytes.
    other.insert(other.end(), { 5, 'o', 't', 'h', 'e', 'r' });
    other.resize(other.size() + 7, 0);
    res.insert(res.end(), { 0xFF, 6, 0, 0xFF, 438 & 0xFF, 438 >> 8, 0x30, 0x10, static_cast<std::uint8_t>(other.size()), 0, 0, 0 });
    res.insert(res.end(), other.begin(), other.end());
    return res;
}

class IndexedStrings : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = HostGetResourceModule();
        module = platform::registerResourceModule(stringModule());
        ASSERT_NE(module, 0);
        HostSetResourceModule(module);
    }
    void TearDown() override
    {
        // The former module is made current again before this one is unregistered, so the host is
        // not left pointing at a module that is gone.
        HostSetResourceModule(previous_);
        platform::unregisterResourceModule(module);
    }

    // The string in a 256-byte buffer, and whether the bytes after it survived.
    static std::string get(std::int16_t list, std::int16_t n, bool* guardIntact = nullptr)
    {
        // The 44 bytes beyond the 256 are a guard that keeps its '#' filling if the call stays
        // within the buffer.
        char buffer[300];
        std::memset(buffer, '#', sizeof buffer);
        HostGetIndexedString(buffer, list, n);
        if (guardIntact)
            *guardIntact = std::all_of(buffer + 256, buffer + sizeof buffer, [](char c) { return c == '#'; });
        // The bounded length keeps the read inside the buffer even if no terminator was written.
        return std::string(buffer, strnlen(buffer, 256));
    }

    HINSTANCE module = 0;

private:
    HINSTANCE previous_ = 0;
};

TEST_F(IndexedStrings, StringNOfListLIsEntryTenLPlusN)
{
    EXPECT_EQ(HostGetResourceModule(), module);
    struct Case {
        std::int16_t list;
        std::int16_t n;
        std::string text;
    } cases[] = {
        { 1000, 1, "Analyze Movie" },
        { 1000, 2, "Analysis of " },
        { 1000, 15, "Movie: %s\r\n" },
        { 1001, 5, "Movie: %s\r\n" }, // 10015 again
        { 700, 0, "other" },
        { 1000, 4, "" },    // an empty slot
        { 1000, 16, "" },   // no such block
        { 1000, -1, "" },   // entry 9999
        { 7000, 1, "" },    // 70001 is beyond the table
        { -1, 5, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(get(c.list, c.n), c.text) << "list " << c.list << " string " << c.n;
}

TEST_F(IndexedStrings, LongestStringFillsTheBuffer)
{
    bool guardIntact = false;
    EXPECT_EQ(get(1000, 3, &guardIntact), std::string(255, 'L'));
    EXPECT_TRUE(guardIntact);
}

TEST_F(IndexedStrings, OtherModuleOrNone)
{
    HostSetResourceModule(0);
    EXPECT_EQ(HostGetResourceModule(), 0);
    // The buffer starts full of '#', so an empty result means that the call wrote a terminator
    // although there was no module to search.
    EXPECT_EQ(get(1000, 1), "");
    HostSetResourceModule(module);
    EXPECT_EQ(get(1000, 1), "Analyze Movie");
}

} // namespace

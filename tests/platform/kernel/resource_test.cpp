/*
 * Builds resource files in memory, registers them as modules and reads them back through the
 * resource calls. A lookup by type and name gives a resource handle, loading that gives a shared,
 * counted memory handle, and locking that gives the bytes. The fixture remembers every module that
 * was registered and unregisters it after the test. Further tests cover string tables and files
 * that must be refused as a whole.
 */
#include "platform/kernel/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends one .RES record: type and name are ordinals or names, as `id` builds them.
struct ResId {
    // 0 means that the name is used instead, so an ordinal of 0 cannot be built this way and the
    // malformed case for it is written in bytes.
    WORD ordinal = 0;
    std::string name;
};
ResId id(WORD ordinal) { return { ordinal, {} }; }
ResId id(const char* name) { return { 0, name }; }

void appendId(Bytes& out, const ResId& value)
{
    // 0xFF marks an ordinal, which follows low byte first: 1000 is 0x03E8 and becomes FF E8 03. A
    // name is its characters and a NUL.
    if (value.ordinal != 0) {
        out.insert(out.end(), { 0xFF, static_cast<std::uint8_t>(value.ordinal & 0xFF), static_cast<std::uint8_t>(value.ordinal >> 8) });
    } else {
        out.insert(out.end(), value.name.begin(), value.name.end());
        out.push_back(0);
    }
}

// Records follow each other without padding. An ordinal type and name with 3 data bytes take 3 + 3
// + 2 + 4 + 3 = 15 bytes.
void appendResource(Bytes& out, const ResId& type, const ResId& name, WORD flags, const Bytes& data)
{
    appendId(out, type);
    appendId(out, name);
    out.push_back(static_cast<std::uint8_t>(flags & 0xFF));
    out.push_back(static_cast<std::uint8_t>(flags >> 8));
    auto size = static_cast<std::uint32_t>(data.size());
    // Writes the size low byte first, as the cast keeps just the lowest 8 bits of each shift.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(size >> shift));
    out.insert(out.end(), data.begin(), data.end());
}

// A string table block from up to 16 strings.
Bytes stringBlock(const std::vector<std::string>& strings)
{
    Bytes block;
    // All 16 slots are written, each as a length byte and its text without a terminator. A slot
    // without a string is a single 0, so "zero" and "one" give 5 + 4 + 14 = 23 bytes. The length
    // byte limits a string to 255 characters.
    for (std::size_t i = 0; i < 16; ++i) {
        std::string text = i < strings.size() ? strings[i] : "";
        block.push_back(static_cast<std::uint8_t>(text.size()));
        block.insert(block.end(), text.begin(), text.end());
    }
    return block;
}

// Unregisters whatever a test registered.
class ResourceTest : public ::testing::Test {
protected:
    HINSTANCE registerModule(Bytes bytes)
    {
        HINSTANCE instance = platform::registerResourceModule(std::move(bytes));
        // A refused file gives 0 and leaves nothing to unregister.
        if (instance != 0)
            registered_.push_back(instance);
        return instance;
    }
    void TearDown() override
    {
        // A test may have unregistered its module already; the second call then just returns
        // false.
        for (HINSTANCE instance : registered_)
            platform::unregisterResourceModule(instance);
    }

private:
    std::vector<HINSTANCE> registered_;
};

TEST_F(ResourceTest, FindsResourcesByOrdinalNameAndNumberString)
{
    // Written out once by hand; the other tests use appendResource.
    Bytes res = {
        0xFF, 0x0A, 0x00,             // type: ordinal 10, RT_RCDATA
        0xFF, 0xE8, 0x03,             // name: ordinal 1000
        0x30, 0x00,                   // flags: moveable | pure
        0x03, 0x00, 0x00, 0x00,       // size 3
        'a', 'b', 'c',                // data
        'H', 'D', 'L', 'R', 0x00,     // type: named HDLR
        'Z', 'E', 'Z', 'O', 0x00,     // name: named ZEZO
        0x30, 0x10,                   // flags: moveable | pure | discardable
        0x02, 0x00, 0x00, 0x00,       // size 2
        0x2A, 0x00,                   // data
    };
    HINSTANCE instance = registerModule(res);
    ASSERT_GE(instance, 32);

    HRSRC rcdata = FindResource(instance, MAKEINTRESOURCE(1000), RT_RCDATA);
    ASSERT_NE(rcdata, 0);
    // "#" and a decimal number names the same resource as the ordinal, for the name as well as for
    // the type.
    EXPECT_EQ(FindResource(instance, "#1000", RT_RCDATA), rcdata);
    EXPECT_EQ(FindResource(instance, MAKEINTRESOURCE(1000), "#10"), rcdata);
    EXPECT_EQ(SizeofResource(instance, rcdata), 3u);
    EXPECT_EQ(platform::resourceMemoryFlags(instance, rcdata), platform::kResourceMoveable | platform::kResourcePure);

    // Stored as ZEZO and HDLR: names are found in either case.
    HRSRC named = FindResource(instance, "zezo", "Hdlr");
    ASSERT_NE(named, 0);
    EXPECT_NE(named, rcdata);
    EXPECT_EQ(SizeofResource(instance, named), 2u);
    EXPECT_EQ(platform::resourceMemoryFlags(instance, named),
              platform::kResourceMoveable | platform::kResourcePure | platform::kResourceDiscardable);

    EXPECT_EQ(FindResource(instance, MAKEINTRESOURCE(1001), RT_RCDATA), 0);
    EXPECT_EQ(FindResource(instance, MAKEINTRESOURCE(1000), RT_DIALOG), 0);
    // A part of a name is no match. 65536 does not fit in a 16-bit ordinal and must not be cut
    // down to 0.
    EXPECT_EQ(FindResource(instance, "ZEZ", "HDLR"), 0);
    EXPECT_EQ(FindResource(instance, "#65536", RT_RCDATA), 0);
    EXPECT_EQ(FindResource(static_cast<HINSTANCE>(instance + 1), MAKEINTRESOURCE(1000), RT_RCDATA), 0);
    EXPECT_EQ(SizeofResource(instance, 0), 0u);
    EXPECT_EQ(SizeofResource(instance, 99), 0u);
    // An empty optional tells an unknown resource from one whose flags are 0.
    EXPECT_EQ(platform::resourceMemoryFlags(instance, 99), std::nullopt);
}

TEST_F(ResourceTest, LoadingCountsUsesAndLockGivesTheBytes)
{
    Bytes res;
    appendResource(res, id(10), id(1), 0x30, { 1, 2, 3, 4 });
    appendResource(res, id(10), id(2), 0x30, { 9 });
    HINSTANCE instance = registerModule(res);
    ASSERT_NE(instance, 0);
    HRSRC first = FindResource(instance, MAKEINTRESOURCE(1), RT_RCDATA);
    HRSRC second = FindResource(instance, MAKEINTRESOURCE(2), RT_RCDATA);

    HGLOBAL loaded = LoadResource(instance, first);
    ASSERT_NE(loaded, 0);
    // Gives the same handle but counts a second use, so it takes two FreeResource calls below to
    // let it go.
    EXPECT_EQ(LoadResource(instance, first), loaded) << "a loaded resource is shared";
    HGLOBAL other = LoadResource(instance, second);
    EXPECT_NE(other, loaded);
    EXPECT_EQ(LoadResource(instance, 0), 0);

    auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes { 1, 2, 3, 4 }));
    EXPECT_EQ(UnlockResource(loaded), FALSE);
    EXPECT_EQ(*static_cast<const std::uint8_t*>(LockResource(other)), 9);

    // FALSE means success here, and TRUE that there was nothing to free.
    EXPECT_EQ(FreeResource(loaded), FALSE);
    EXPECT_NE(LockResource(loaded), nullptr) << "one use is left";
    EXPECT_EQ(FreeResource(loaded), FALSE);
    EXPECT_EQ(LockResource(loaded), nullptr);
    EXPECT_EQ(FreeResource(loaded), TRUE) << "freeing too often fails";

    // other still has one use, but unregistering the module ends it all the same.
    ASSERT_TRUE(platform::unregisterResourceModule(instance));
    EXPECT_EQ(LockResource(other), nullptr) << "resources go with their module";
    EXPECT_EQ(FindResource(instance, MAKEINTRESOURCE(2), RT_RCDATA), 0);
    EXPECT_FALSE(platform::unregisterResourceModule(instance));
}

TEST_F(ResourceTest, ModulesHaveTheirOwnResources)
{
    Bytes a, b;
    // Both modules use the same type and name, so only the module handle can tell the two
    // resources apart.
    appendResource(a, id(10), id(1), 0x30, { 'a' });
    appendResource(b, id(10), id(1), 0x30, { 'b' });
    HINSTANCE first = registerModule(a);
    HINSTANCE second = registerModule(b);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    for (auto [instance, expected] : { std::pair { first, 'a' }, std::pair { second, 'b' } }) {
        HGLOBAL loaded = LoadResource(instance, FindResource(instance, MAKEINTRESOURCE(1), RT_RCDATA));
        EXPECT_EQ(*static_cast<const char*>(LockResource(loaded)), expected);
        FreeResource(loaded);
    }
    EXPECT_EQ(registerModule({}) != 0, true) << "a module may have no resources";
}

// Adds one module with three string blocks. Its clean-up is the inherited TearDown, because the
// module goes through registerModule.
class LoadStringTest : public ResourceTest {
protected:
    void SetUp() override
    {
        Bytes res;
        // Block 1 holds strings 0-15, block 626 strings 10000-10015.
        appendResource(res, id(6), id(1), 0x1030, stringBlock({ "zero", "one" }));
        // A string's block is its number / 16 + 1 and its slot the remainder: 10001 / 16 is 625
        // with 1 left, so it is slot 1 of block 626.
        appendResource(res, id(6), id(626), 0x1030, stringBlock({ "", "Analyze Movie", "Analysis of " }));
        // Block 3 (strings 32-47) claims a 200-character string 34 but ends first.
        Bytes cut = { 3, 'a', 'b', 'c', 0, 200, 'x', 'y' };
        // String 32 is "abc" and 33 is empty. 34 claims 200 characters where two are left, so 35
        // cannot be reached either.
        appendResource(res, id(6), id(3), 0x1030, cut);
        instance = registerModule(res);
        ASSERT_NE(instance, 0);
    }
    HINSTANCE instance = 0;
};

TEST_F(LoadStringTest, CopiesTheStringOrNothing)
{
    // The length leaves out the terminator, so "Analyze Movie" in a buffer of 8 gives 7
    // characters, and in a buffer of 1 nothing but the NUL.
    struct Case {
        UINT id;
        int bufferSize;
        const char* expected;
        int length;
    } cases[] = {
        { 0, 32, "zero", 4 },
        { 1, 32, "one", 3 },
        { 10001, 32, "Analyze Movie", 13 },
        { 10002, 32, "Analysis of ", 12 },
        { 10001, 8, "Analyze", 7 }, // cut to fit with its terminator
        { 10001, 1, "", 0 },
        { 2, 32, "", 0 },     // an empty slot of a present block
        { 10000, 32, "", 0 }, // an empty string
        { 16, 32, "", 0 },    // no block 2
        { 32, 32, "abc", 3 },
        { 33, 32, "", 0 },
        { 34, 32, "", 0 }, // runs past its block
        { 35, 32, "", 0 },
    };
    for (const Case& c : cases) {
        // Larger than the largest bufferSize, 32, so the byte just behind the stated size can be
        // checked for its filler.
        char buffer[40];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(LoadString(instance, c.id, buffer, c.bufferSize), c.length) << "string " << c.id;
        EXPECT_STREQ(buffer, c.expected) << "string " << c.id;
        EXPECT_EQ(buffer[c.bufferSize], '#') << "nothing written past the buffer for string " << c.id;
    }
    char untouched[4] = "abc";
    // A size of 0 leaves no room even for a terminator, so the buffer stays as it was. The unknown
    // module below has room and gets an empty string.
    EXPECT_EQ(LoadString(instance, 0, untouched, 0), 0);
    EXPECT_STREQ(untouched, "abc");
    EXPECT_EQ(LoadString(static_cast<HINSTANCE>(instance + 1), 0, untouched, 4), 0);
    EXPECT_STREQ(untouched, "");
}

TEST_F(ResourceTest, MalformedResourceFilesAreRefused)
{
    Bytes good;
    appendResource(good, id(10), id(1), 0x30, { 1, 2, 3 });
    Bytes tooLong;
    appendResource(tooLong, id(std::string(256, 'N').c_str()), id(1), 0x30, {});
    // The second record has the same type and name but other data, so the key alone makes it a
    // duplicate.
    Bytes duplicate = good;
    appendResource(duplicate, id(10), id(1), 0x30, { 4 });
    Bytes sameNameOtherCase;
    appendResource(sameNameOtherCase, id("abc"), id(1), 0x30, {});
    appendResource(sameNameOtherCase, id("ABC"), id(1), 0x30, {});

    // Each case has one defect. The header cut keeps 9 bytes of good, which is type, name, flags
    // and one of the four size bytes. The size near 4 GiB is 0xFFFFFFFF at offset 12, where a
    // 32-bit sum would wrap to 11 and seem to fit.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "ordinal cut short", { 0xFF, 0x0A } },
        { "type ordinal 0", { 0xFF, 0x00, 0x00, 0xFF, 0x01, 0x00, 0x30, 0x00, 0, 0, 0, 0 } },
        { "name never terminated", { 'T', 'Y', 'P', 'E' } },
        { "empty name", { 0x00, 0xFF, 0x01, 0x00, 0x30, 0x00, 0, 0, 0, 0 } },
        { "header cut short", Bytes(good.begin(), good.begin() + 9) },
        { "data cut short", Bytes(good.begin(), good.end() - 1) },
        { "size near 4 GiB", { 0xFF, 0x0A, 0x00, 0xFF, 0x01, 0x00, 0x30, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0 } },
        { "name of 256 characters", tooLong },
        { "resource twice", duplicate },
        { "name twice in other case", sameNameOtherCase },
    };
    std::size_t before = platform::resourceModuleCount();
    for (const Case& c : cases) {
        EXPECT_EQ(registerModule(c.bytes), 0) << c.what;
        // A refused file must not leave a half-registered module behind.
        EXPECT_EQ(platform::resourceModuleCount(), before) << c.what;
    }
    // The undamaged file is accepted, so the refusals come from the defects and not from the
    // common part.
    EXPECT_NE(registerModule(good), 0);
}

TEST_F(ResourceTest, TooManyResourcesAreRefused)
{
    Bytes res;
    // The ordinals all differ and the data is empty, so neither duplicates nor size can be the
    // reason for the refusal.
    for (std::size_t i = 1; i <= platform::kMaxResourceCount; ++i)
        appendResource(res, id(10), id(static_cast<WORD>(i)), 0x30, {});
    // The limit itself is still allowed. registerModule takes its bytes by value, so res stays
    // whole and one more record puts it over the limit.
    EXPECT_NE(registerModule(res), 0);
    appendResource(res, id(10), id(static_cast<WORD>(platform::kMaxResourceCount + 1)), 0x30, {});
    EXPECT_EQ(registerModule(res), 0);
}

} // namespace

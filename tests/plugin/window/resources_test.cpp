// The library's resources as the host sees them: loaded from the built module
// through LoadLibrary.

#include "host/zelminfo.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "plugin/module/resource_ids.h"
#include "plugin/module/string_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The tests expect this set for all resources but two, the "MFLG" one and the RT_RCDATA button
// row, which are not discardable.
constexpr WORD kMoveablePureDiscardable = platform::kResourceMoveable | platform::kResourcePure | platform::kResourceDiscardable;
constexpr WORD kMoveablePure = platform::kResourceMoveable | platform::kResourcePure;

// Loads the built module once for the suite and shares its handle among the tests through a static
// member. A fixture derived from this one forms its own suite, so the module is loaded and freed
// again for it.
class LibraryResources : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto path = std::filesystem::path(MA_BIN_DIR) / "analysis.zlx";
        instance = LoadLibrary(path.c_str());
    }
    static void TearDownTestSuite()
    {
        // Values below 32 are LoadLibrary's error codes, not handles, and must not be freed.
        if (instance >= 32)
            FreeLibrary(instance);
        instance = 0;
    }
    // A failed load stops each test here, before its body could look for resources in a module
    // that isn't there.
    void SetUp() override { ASSERT_GE(instance, 32) << platform::lastLoadLibraryError(); }

    struct Resource {
        bool found = false;
        Bytes bytes;
        WORD flags = 0;
    };
    // Copies the resource out before unlocking and freeing it, so the result stays valid on its
    // own. A resource that is missing or can't be locked comes back with found false and no bytes.
    static Resource resource(LPCSTR type, LPCSTR name)
    {
        Resource r;
        HRSRC found = FindResource(instance, name, type);
        if (found == 0)
            return r;
        HGLOBAL loaded = LoadResource(instance, found);
        auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
        r.found = data != nullptr;
        if (data)
            r.bytes.assign(data, data + SizeofResource(instance, found));
        // 0xFFFF marks flags that could not be read, so that they fail the comparison instead of
        // passing for zero.
        r.flags = platform::resourceMemoryFlags(instance, found).value_or(0xFFFF);
        UnlockResource(loaded);
        FreeResource(loaded);
        return r;
    }

    static HINSTANCE instance;
};
HINSTANCE LibraryResources::instance = 0;

// The start of a 32-byte unit; the rest of it is zero.
Bytes unit(Bytes start)
{
    // Pads with zeros up to 32 bytes, and would cut anything longer, so the start must fit.
    start.resize(32, 0);
    return start;
}

TEST_F(LibraryResources, RegistrationResources)
{
    // Two zero bytes, the 18 characters of the label and its terminator make 21 bytes; unit adds
    // the other 11.
    Bytes text = { 0x00, 0x00 };
    for (char c : std::string("Movie &Analysis..."))
        text.push_back(static_cast<std::uint8_t>(c));
    text.push_back(0);

    struct Case {
        const char* type;
        WORD name;
        Bytes bytes;
        WORD flags;
    } cases[] = {
        { "TYPE", 1000, unit({ 0x00, 0x00, 0x52, 0x4C, 0x44, 0x48 }), kMoveablePureDiscardable },
        { "HDLR", 1000, unit({ 0x00, 0x00, 0x41, 0x4C, 0x59, 0x5A, 0x2A, 0x00 }), kMoveablePureDiscardable },
        { "SUBT", 1000, unit({ 0x00, 0x00, 0x33, 0x43, 0x43, 0x43 }), kMoveablePureDiscardable },
        { "TEXT", 1000, unit(text), kMoveablePureDiscardable },
        { "MFLG", 1, unit({ 0x03, 0x00, 0x41, 0x4C, 0x59, 0x5A, 0x00, 0x22, 0x02, 0x23, 0x02, 0x1D, 0x02, 0x1E, 0x02 }), kMoveablePure },
        { "STR#", 1000, unit({ 0x00, 0x00, 0x01, 0x00, 0xE8, 0x03, 0x64, 0x00 }), kMoveablePureDiscardable },
        { "HDVS", 1000, unit({ 0x00, 0x00, 0x02, 0x00 }), kMoveablePureDiscardable },
    };
    // Whole resources are compared, padding included, so a changed length fails as surely as a
    // changed byte. A missing one ends the test, while a wrong one lets the rest be checked.
    for (const Case& c : cases) {
        Resource r = resource(c.type, MAKEINTRESOURCE(c.name));
        ASSERT_TRUE(r.found) << c.type;
        EXPECT_EQ(r.bytes, c.bytes) << c.type;
        EXPECT_EQ(r.flags, c.flags) << c.type;
    }
}

TEST_F(LibraryResources, ButtonRow)
{
    // Numbers wider than a byte are stored low byte first: the child id 50 is 0x32, 0x00. Both
    // strings carry their terminating zero, and the offsets beside the rows depend on their
    // lengths.
    const Bytes expected = {
        0x00, 0x00, 0x00, 0xCC, 0x44, 0x00, 0x00, 0x00, 0x00,                         // 0-8
        'D', 'a', 't', 'a', ' ', 'R', 'a', 't', 'e', '.', '.', '.', 0x00,              // 9-21 label
        'B', 'U', 'T', 'T', 'O', 'N', 0x00,                                            // 22-28 class
        0x32, 0x00,                                                                    // 29-30 child id 50
        0x00, 0x00, 0x00, 0x50,                                                        // 31-34 WS_CHILD | WS_VISIBLE
        110, 0, 38, 0, 60, 0, 12, 0,                                                   // 35-42
        0, 0, 0, 0, 0, 0, 0,                                                           // 43-49
        0x40, 0x00,                                                                    // 50-51
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                            // 52-63
    };
    // Checks the table above rather than the module: a byte added or dropped while editing it
    // shows up here first.
    ASSERT_EQ(expected.size(), 64u);
    Resource r = resource(RT_RCDATA, MAKEINTRESOURCE(1000));
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.bytes, expected);
    EXPECT_EQ(r.flags, kMoveablePure);
}

// Reads a resource field by field; any read past the end marks it broken.
struct Reader {
    // Only a reference, so the bytes must outlive the reader.
    const Bytes& bytes;
    std::size_t pos = 0;
    bool broken = false;

    // Puts the value together low byte first, so C0 00 C8 90 gives 0x90C800C0. count may be at
    // most 4, the width of the result. pos never passes the end, so the subtraction can't wrap. A
    // short read moves pos to the end, which makes every later read fail too and return 0.
    std::uint32_t take(std::size_t count)
    {
        if (bytes.size() - pos < count) {
            broken = true;
            pos = bytes.size();
            return 0;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= static_cast<std::uint32_t>(bytes[pos + i]) << (8 * i);
        pos += count;
        return value;
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(take(1)); }
    std::uint16_t word() { return static_cast<std::uint16_t>(take(2)); }
    std::uint32_t dword() { return take(4); }
    // Reads up to a zero byte and steps over it. A string without one ends where the bytes do,
    // with broken set.
    std::string text()
    {
        std::string s;
        for (std::uint8_t c = byte(); c != 0 && !broken; c = byte())
            s += static_cast<char>(c);
        return s;
    }
    // Also true when nothing is left, as after a failed read, so the tests check broken
    // separately.
    bool restIsZero() const
    {
        return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end(), [](std::uint8_t b) { return b == 0; });
    }
};

// What is expected of one control. The coordinates are signed because a control may lie outside
// the dialog, as one in the table below does with y -100.
struct DialogItem {
    WORD id;
    BYTE classCode;
    std::string text;
    std::int16_t x, y, cx, cy;
    DWORD style;
};

// What is expected of one dialog; the items stand in the order in which the resource stores them.
struct DialogTemplate {
    WORD name;
    DWORD style;
    std::int16_t x, y, cx, cy;
    std::string caption;
    WORD pointSize; // 0: no font
    std::string face;
    std::vector<DialogItem> items;
};

TEST_F(LibraryResources, DialogTemplates)
{
    // The last item of dialog 1001 ends at y -90, above the dialog's top edge and so out of sight;
    // its text is a format with a place for a number.
    const DialogTemplate dialogs[] = {
        { 1000, 0x90C800C0, 0, 0, 310, 191, "Data Rate Graph", 8, "MS Sans Serif",
          {
              { 1, 0x80, "&Done", 246, 170, 50, 14, 0x50010001 },
              { 11, 0x80, "&Print...", 170, 170, 50, 14, 0x50010000 },
              { 10, 0x82, "", 7, 6, 298, 156, 0x50000007 },
              { 12, 0x80, "Show &Keyframes", 7, 170, 80, 12, 0x50030002 },
          } },
        { 1001, 0x90C80000, 20, 32, 158, 35, "Printing", 0, "",
          {
              { 1000, 0x82, "0% done", 10, 3, 138, 10, 0x50020001 },
              { 2, 0x80, "Cancel", 64, 15, 30, 12, 0x50010001 },
              { 1001, 0x82, "%3d%% done", 10, -100, 138, 10, 0x50020001 },
          } },
    };
    // Reads each template from front to back in its stored order. Nothing in it is found by
    // offset, so one field read at the wrong width would shift all that follow; the first mismatch
    // reported is the one to look at.
    for (const DialogTemplate& d : dialogs) {
        SCOPED_TRACE("dialog " + std::to_string(d.name));
        Resource r = resource(RT_DIALOG, MAKEINTRESOURCE(d.name));
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.flags, kMoveablePureDiscardable);
        Reader in { r.bytes };
        EXPECT_EQ(in.dword(), d.style);
        EXPECT_EQ(in.byte(), d.items.size());
        // Words are read unsigned and cast back to signed, so that 0xFF9C compares equal to -100.
        EXPECT_EQ(static_cast<std::int16_t>(in.word()), d.x);
        EXPECT_EQ(static_cast<std::int16_t>(in.word()), d.y);
        EXPECT_EQ(static_cast<std::int16_t>(in.word()), d.cx);
        EXPECT_EQ(static_cast<std::int16_t>(in.word()), d.cy);
        EXPECT_EQ(in.byte(), 0) << "no menu";
        EXPECT_EQ(in.byte(), 0) << "the standard dialog class";
        EXPECT_EQ(in.text(), d.caption);
        // The font's size and face are stored only when the style has the DS_SETFONT bit, 0x40.
        // The first dialog's 0x90C800C0 has it and the second's 0x90C80000 does not, so reading
        // them there would eat into the first item.
        if (d.pointSize != 0) {
            EXPECT_EQ(in.word(), d.pointSize);
            EXPECT_EQ(in.text(), d.face);
        }
        for (const DialogItem& item : d.items) {
            SCOPED_TRACE("item " + std::to_string(item.id));
            EXPECT_EQ(static_cast<std::int16_t>(in.word()), item.x);
            EXPECT_EQ(static_cast<std::int16_t>(in.word()), item.y);
            EXPECT_EQ(static_cast<std::int16_t>(in.word()), item.cx);
            EXPECT_EQ(static_cast<std::int16_t>(in.word()), item.cy);
            EXPECT_EQ(in.word(), item.id);
            EXPECT_EQ(in.dword(), item.style);
            EXPECT_EQ(in.byte(), item.classCode);
            EXPECT_EQ(in.text(), item.text);
            EXPECT_EQ(in.byte(), 0) << "no extra bytes";
        }
        // A broken reader also stands at the end, where the check for zeros passes by itself, so
        // both are needed.
        EXPECT_FALSE(in.broken);
        EXPECT_TRUE(in.restIsZero());
        // Resources are padded to units of 32 bytes.
        EXPECT_EQ(r.bytes.size() % 32, 0u);
    }
}

TEST_F(LibraryResources, WindowMenu)
{
    struct Item {
        WORD flags;
        WORD id;
        std::string text;
    };
    // The order counts, as the items are read one after another. Only the last carries the end
    // flag 0x80; a new item at the end would have to take it over.
    const Item expected[] = {
        { 0x00, 0xF120, "&Restore" },
        { 0x00, 0xF010, "&Move" },
        { 0x00, 0xF000, "&Size" },
        { 0x00, 0xF020, "Mi&nimize" },
        { 0x00, 0, "" }, // separator
        { 0x80, 0xF060, "&Close\tCtrl+F4" }, // MF_END
    };
    Resource r = resource(RT_MENU, "ZEZO");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.flags, kMoveablePureDiscardable);
    Reader in { r.bytes };
    EXPECT_EQ(in.word(), 0) << "version";
    EXPECT_EQ(in.word(), 0) << "header size";
    // The separator is a full entry too: two zero words and an empty string, five bytes in all.
    for (const Item& item : expected) {
        EXPECT_EQ(in.word(), item.flags) << item.text;
        EXPECT_EQ(in.word(), item.id) << item.text;
        EXPECT_EQ(in.text(), item.text);
    }
    EXPECT_FALSE(in.broken);
    EXPECT_TRUE(in.restIsZero());
}

// Strings go through the host as the plug-in reads them.
class LibraryStrings : public LibraryResources {
protected:
    // Makes the library the host's resource module for the length of a test and keeps the one set
    // before, which TearDown puts back so that later tests find the host unchanged.
    void SetUp() override
    {
        LibraryResources::SetUp();
        previous_ = HostGetResourceModule();
        HostSetResourceModule(instance);
    }
    void TearDown() override { HostSetResourceModule(previous_); }

    // n counts from 1 within the plug-in's list; it is not a resource id.
    static std::string indexed(std::int16_t n)
    {
        char buffer[256];
        HostGetIndexedString(buffer, PLUGIN_STRING_LIST, n);
        return buffer;
    }

private:
    HINSTANCE previous_ = 0;
};

TEST_F(LibraryStrings, StringTable)
{
    // Format strings are compared with their placeholders unfilled. The last two cases lie just
    // outside the list on either side, where the host is expected to give an empty string.
    struct Case {
        std::int16_t n;
        const char* text;
    } cases[] = {
        { IDS_OPEN_PROMPT, "Analyze Movie" },
        { IDS_MOVIE_LINE, "Movie: %s\r\n" },
        { IDS_VIDEO_HEADING, "\r\nVideo track %d:\r\n" },
        { IDS_DROPPED_FRAMES, "This movie appears to have DROPPED FRAMES\r\n" },
        { IDS_COMPRESSOR_NAME, "Compressor: '%s'" },
        { IDS_LINE_END, "\r\n" },
        { IDS_SAVE_FILTER, "Text file#*.txt##" },
        { IDS_KILOBYTES_PER_SECOND, "K/Sec" },
        { IDS_NO_INDEX, "The movie has no index: its chunks were counted in the file, and only frames of compressors that code "
              "every frame alone count as keyframes.\r\n" },
        { IDS_CUT_SHORT, "The file is cut short: it ends at byte %s, where its RIFF forms and index claim %s bytes.\r\n" },
        { PLUGIN_STRING_COUNT + 1, "" },
        { 0, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(indexed(c.n), c.text) << "string " << c.n;
    // Covers the strings the table above doesn't spell out: each number in the list must at least
    // have some text.
    for (std::int16_t n = 1; n <= PLUGIN_STRING_COUNT; ++n)
        EXPECT_FALSE(indexed(n).empty()) << "string " << n;
    // String resources are stored in blocks of 16, and the block holding an id is id / 16 + 1; an
    // id of 1000, for example, would be in block 63. The loop runs from the block of the base to
    // that of the base plus the count, so each one in between must exist.
    for (WORD block = PLUGIN_STRING_BASE / 16 + 1; block <= (PLUGIN_STRING_BASE + PLUGIN_STRING_COUNT) / 16 + 1; ++block) {
        HRSRC found = FindResource(instance, MAKEINTRESOURCE(block), RT_STRING);
        ASSERT_NE(found, 0) << "block " << block;
        EXPECT_EQ(platform::resourceMemoryFlags(instance, found), kMoveablePureDiscardable) << "block " << block;
    }
}

} // namespace

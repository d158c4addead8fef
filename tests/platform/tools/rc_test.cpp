// The resource compiler, run as the build runs it; its output is read back
// through the platform's resource loader.

#include "platform/kernel/resource.h"
#include "tests/platform/tools/tool_runner.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Scripts are compiled with the real tool, and the result is registered with the loader, so most
// tests compare the bytes and flags the loader hands out rather than the .res file. One registered
// module is kept per test.
class ResourceCompiler : public ::testing::Test {
protected:
    // An instance of 0 means nothing was registered, as in the tests that only look at errors.
    void TearDown() override
    {
        if (instance_ != 0)
            platform::unregisterResourceModule(instance_);
    }

    // `options` come before the script on the command line, as the build passes them.
    tool_test::ToolRun compile(const std::string& script, const std::string& options = "")
    {
        folder.write("script.rc", script);
        // A leftover script.res would hide a failed run: it could be registered in place of the
        // new one, or be taken for output where none may exist.
        std::filesystem::remove(folder.file("script.res"));
        return folder.run("zrc", options + "'" + folder.file("script.rc").string() + "' -o '"
                                     + folder.file("script.res").string() + "'");
    }

    // Compiles and registers the script; 0 when either fails.
    HINSTANCE compileAndRegister(const std::string& script, const std::string& options = "")
    {
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns one. Callers therefore assert on the handle themselves.
        tool_test::ToolRun run = compile(script, options);
        EXPECT_EQ(run.status, 0) << run.errors;
        if (run.status != 0)
            return 0;
        // TearDown knows only the handle stored last, so call this once per test.
        instance_ = platform::registerResourceModule(folder.read("script.res"));
        EXPECT_NE(instance_, 0) << "the loader refused the compiler's output";
        return instance_;
    }

    struct Resource {
        Bytes bytes;
        std::optional<WORD> flags;
    };
    // Fetches a resource the way a program would: find, load, lock, copy. The bytes stay empty
    // when nothing could be locked.
    Resource resource(LPCSTR type, LPCSTR name) const
    {
        HRSRC found = FindResource(instance_, name, type);
        HGLOBAL loaded = LoadResource(instance_, found);
        auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
        Resource r;
        // The bytes are copied before FreeResource, so the returned value does not depend on the
        // loaded block.
        if (data)
            r.bytes.assign(data, data + SizeofResource(instance_, found));
        r.flags = platform::resourceMemoryFlags(instance_, found);
        FreeResource(loaded);
        return r;
    }

    tool_test::ScratchFolder folder { "rc_test" };

private:
    HINSTANCE instance_ = 0;
};

// Data padded with zeros to whole 32-byte units.
Bytes padded(Bytes bytes)
{
    // Rounds up: 34 bytes give (34 + 31) / 32 * 32 = 64, 32 stay 32, and 0 stays 0.
    bytes.resize((bytes.size() + 31) / 32 * 32, 0);
    return bytes;
}

TEST_F(ResourceCompiler, RawDataWordsLongsStringsAndEscapes)
{
    // The raw string hands the backslashes to the compiler untouched, so its own escape handling
    // is tested and not that of C++. Resource 2 is empty, and resource 3 uses braces in place of
    // BEGIN and END.
    HINSTANCE instance = compileAndRegister(R"(
        #define BASE 100
        #define TWICE (BASE + BASE)
        1 RCDATA
        BEGIN
            1, -1, 0x12345678L, TWICE | 1, ~0 & 0xFF, 017,
            "a\tb\0\r\n\\\"\101\x42", "q""q"
        END
        2 RCDATA BEGIN END
        3 RCDATA { "0123456789012345678901234567890123" }
    )");
    ASSERT_NE(instance, 0);
    // A plain number takes two bytes and one with the L suffix four, low byte first. Strings are
    // written without a closing zero, and a doubled quote inside one stands for a single quote.
    // These 27 bytes are padded to 32.
    Bytes expected = {
        0x01, 0x00,             // 1
        0xFF, 0xFF,             // -1
        0x78, 0x56, 0x34, 0x12, // a long
        0xC9, 0x00,             // 200 | 1
        0xFF, 0x00,             // ~0 & 0xFF
        0x0F, 0x00,             // octal 017
        'a', '\t', 'b', 0, '\r', '\n', '\\', '"', 'A', 'B',
        'q', '"', 'q',
    };
    EXPECT_EQ(resource(RT_RCDATA, MAKEINTRESOURCE(1)).bytes, padded(expected));
    EXPECT_EQ(resource(RT_RCDATA, MAKEINTRESOURCE(2)).bytes.size(), 0u);
    EXPECT_EQ(resource(RT_RCDATA, MAKEINTRESOURCE(3)).bytes.size(), 64u) << "34 bytes take two units";
}

TEST_F(ResourceCompiler, MemoryFlags)
{
    // The types differ in their defaults: data without options is moveable and pure, while dialogs
    // and string tables are discardable as well.
    HINSTANCE instance = compileAndRegister(R"(
        1 RCDATA BEGIN 0 END
        2 RCDATA PRELOAD BEGIN 0 END
        3 RCDATA FIXED IMPURE BEGIN 0 END
        4 RCDATA DISCARDABLE BEGIN 0 END
        5 MYTYPE LOADONCALL MOVEABLE PURE BEGIN 0 END
        6 DIALOG 0, 0, 10, 10 BEGIN END
        7 MENU FIXED BEGIN MENUITEM "x", 1 END
        STRINGTABLE BEGIN 1 "one" END
        STRINGTABLE PRELOAD BEGIN 16, "sixteen" END
    )");
    ASSERT_NE(instance, 0);
    // Moveable is 0x10, pure 0x20, preload 0x40 and discardable 0x1000. FIXED takes away moveable
    // and discardable but leaves pure, so the menu ends at 0x0020; only FIXED with IMPURE gives 0.
    // Strings are stored in blocks of 16 named id / 16 + 1, so string 1 lies in block 1 and string
    // 16 in block 2.
    struct Case {
        LPCSTR type;
        WORD name;
        WORD flags;
    } cases[] = {
        { RT_RCDATA, 1, 0x0030 },
        { RT_RCDATA, 2, 0x0070 },
        { RT_RCDATA, 3, 0x0000 },
        { RT_RCDATA, 4, 0x1030 },
        { "MYTYPE", 5, 0x0030 },
        { RT_DIALOG, 6, 0x1030 },
        { RT_MENU, 7, 0x0020 },
        { RT_STRING, 1, 0x1030 },
        { RT_STRING, 2, 0x1070 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(resource(c.type, MAKEINTRESOURCE(c.name)).flags, c.flags) << "resource " << c.name;

    char text[16];
    // The result is the length without the closing zero. String 17 shares a block with string 16
    // but was never defined, so it gives 0.
    EXPECT_EQ(LoadString(instance, 1, text, sizeof text), 3);
    EXPECT_STREQ(text, "one");
    EXPECT_EQ(LoadString(instance, 16, text, sizeof text), 7);
    EXPECT_STREQ(text, "sixteen");
    EXPECT_EQ(LoadString(instance, 17, text, sizeof text), 0);
}

TEST_F(ResourceCompiler, DialogWithMenuClassAndGenericControls)
{
    // CONTROL names its text, id, class and style before the rectangle, while EDITTEXT starts with
    // the id. Both are stored in one order: rectangle, id, style, class, text.
    HINSTANCE instance = compileAndRegister(R"(
        10 DIALOG 1, 2, 3, 4
        STYLE WS_POPUP
        CAPTION "C"
        MENU 7
        CLASS "MyClass"
        BEGIN
            CONTROL "t", 5, "MyCtl", 0x0F, 1, 2, 3, 4
            EDITTEXT 6, 5, 6, 7, 8, ES_READONLY
        END
    )");
    ASSERT_NE(instance, 0);
    // Styles are four bytes, low byte first: 0x80000000 for WS_POPUP and 0x00C00000 for WS_CAPTION
    // give 00 00 C0 80. A menu given by number is written as 0xFF and a word. A class given by
    // name is a string ending in zero, whereas the edit control's is the single byte 0x81.
    Bytes expected = {
        0x00, 0x00, 0xC0, 0x80, // WS_POPUP, and WS_CAPTION for the caption
        2,                      // items
        1, 0, 2, 0, 3, 0, 4, 0, // x, y, cx, cy
        0xFF, 7, 0,             // menu 7
        'M', 'y', 'C', 'l', 'a', 's', 's', 0,
        'C', 0,                 // caption; no font
        1, 0, 2, 0, 3, 0, 4, 0, 5, 0,
        0x0F, 0x00, 0x00, 0x50, // WS_CHILD | WS_VISIBLE added
        'M', 'y', 'C', 't', 'l', 0,
        't', 0, 0,
        5, 0, 6, 0, 7, 0, 8, 0, 6, 0,
        0x00, 0x08, 0x81, 0x50, // WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_READONLY
        0x81,                   // edit
        0, 0,
    };
    EXPECT_EQ(resource(RT_DIALOG, MAKEINTRESOURCE(10)).bytes, padded(expected));
}

TEST_F(ResourceCompiler, MenuWithPopup)
{
    HINSTANCE instance = compileAndRegister(R"(
        Main MENU
        BEGIN
            POPUP "&File"
            BEGIN
                MENUITEM "&Open", 1, CHECKED
                MENUITEM SEPARATOR
                MENUITEM "E&xit", 2, GRAYED
            END
            MENUITEM "&Help", 3, HELP
        END
    )");
    ASSERT_NE(instance, 0);
    // An item has a flags word, an id and its text; a pop-up has no id, and its items follow it
    // directly. Bit 0x80 marks the last item of each level: GRAYED 0x0001 becomes 0x0081 and HELP
    // 0x4000 becomes 0x4080, while the pop-up itself stays 0x10 because Help follows it. A
    // separator is all zeros with empty text.
    Bytes expected = {
        0, 0, 0, 0, // header
        0x10, 0x00, '&', 'F', 'i', 'l', 'e', 0,
        0x08, 0x00, 1, 0, '&', 'O', 'p', 'e', 'n', 0,
        0x00, 0x00, 0, 0, 0,
        0x81, 0x00, 2, 0, 'E', '&', 'x', 'i', 't', 0, // GRAYED, last of the pop-up
        0x80, 0x40, 3, 0, '&', 'H', 'e', 'l', 'p', 0, // HELP, last of the menu
    };
    // The script's Main is found under the name in capitals.
    EXPECT_EQ(resource(RT_MENU, "MAIN").bytes, padded(expected));
}

TEST_F(ResourceCompiler, IncludesAndConditionals)
{
    // The comment after the 5 must not become part of the macro's value.
    folder.write("ids.h", "#ifndef IDS_H\n#define IDS_H\n#define FIRST 5 // five\n#endif\n");
    // The second include is emptied by the header's guard. In the skipped part the nested #ifdef
    // still has to be counted; otherwise its #else would switch the text back on and its #endif
    // would close the outer block. VALUE goes through FIRST to 5.
    HINSTANCE instance = compileAndRegister(R"(
        #include "ids.h"
        #include "ids.h"
        #ifdef FIRST
        #define VALUE FIRST
        #else
        #define VALUE 99
        #endif
        #ifndef FIRST
        this is skipped
        #ifdef NESTED
        #else
        and so is this
        #endif
        #else
        #define SECOND 7
        #endif
        1 RCDATA BEGIN VALUE, SECOND END
    )");
    ASSERT_NE(instance, 0);
    EXPECT_EQ(resource(RT_RCDATA, MAKEINTRESOURCE(1)).bytes, padded({ 5, 0, 7, 0 }));
}

// An include is looked for beside the including file first, then in the -I
// folders in the order given; the folder an included file lies in is where its
// own includes are looked for first.
TEST_F(ResourceCompiler, IncludeFoldersAreSearchedInOrder)
{
    // Each header exists so that a wrong search order yields a different number. near.h must come
    // from first/sub, beside the header that includes it (3), not from the script's folder (5).
    // beside.h must come from beside the script (6), not from the first -I folder (7). only.h is
    // found only in the second folder.
    std::filesystem::create_directories(folder.file("first/sub"));
    std::filesystem::create_directories(folder.file("second/sub"));
    folder.write("first/sub/ids.h", "#include \"near.h\"\n#define FROM_FIRST 1\n");
    folder.write("first/sub/near.h", "#define NEAR 3\n");
    folder.write("second/sub/ids.h", "#define FROM_FIRST 2\n");
    folder.write("second/only.h", "#define ONLY_SECOND 4\n");
    folder.write("near.h", "#define NEAR 5\n");
    folder.write("beside.h", "#define BESIDE 6\n");
    folder.write("first/beside.h", "#define BESIDE 7\n");
    // The trailing space is needed: compile puts the script's path directly after the options.
    std::string options = "-I '" + folder.file("first").string() + "' -I '" + folder.file("second").string() + "' ";
    HINSTANCE instance = compileAndRegister(R"(
        #include "sub/ids.h"
        #include "only.h"
        #include "beside.h"
        1 RCDATA BEGIN FROM_FIRST, NEAR, ONLY_SECOND, BESIDE END
    )",
                                            options);
    ASSERT_NE(instance, 0);
    EXPECT_EQ(resource(RT_RCDATA, MAKEINTRESOURCE(1)).bytes, padded({ 1, 0, 3, 0, 4, 0, 6, 0 }));

    // This replaces script.rc and deletes script.res, which does no harm because the module was
    // registered from bytes already read.
    tool_test::ToolRun run = compile("#include \"nowhere.h\"\n", options);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("cannot open"), std::string::npos) << run.errors;
}

TEST_F(ResourceCompiler, ErrorsNameTheLine)
{
    // The script is a std::string because one case is built at run time: 256 characters, one more
    // than a string may have. Unclosed comments and #ifdefs are reported where they open,
    // duplicates at the second definition, and a macro cycle where the macro is used. Strings 1
    // and 2 share a block, which is a single resource with one set of flags, so the two tables may
    // not disagree.
    struct Case {
        std::string script;
        int line;
        const char* message;
    } cases[] = {
        { "1 RCDATA BEGIN 70000 END", 1, "does not fit in 16 bits" },
        { "\n1 RCDATA BEGIN NO_SUCH_NAME END", 2, "unknown name 'NO_SUCH_NAME'" },
        { "1 RCDATA BEGIN 1", 1, "',' expected between data items (found end of file)" },
        { "1 RCDATA BEGIN \"abc END", 1, "unterminated string" },
        { "1 RCDATA BEGIN \"\\q\" END", 1, "unknown escape \\q" },
        { "/* never closed\n1 RCDATA BEGIN 1 END", 1, "unterminated comment" },
        { "1 RCDATA BEGIN 1 END\n\n1 RCDATA BEGIN 2 END", 3, "resource 1 of type 10 is defined twice" },
        { "STRINGTABLE BEGIN\n 1 \"a\"\n 1 \"b\"\nEND", 3, "string 1 is defined twice" },
        { "STRINGTABLE BEGIN 1 \"" + std::string(256, 'x') + "\" END", 1, "longer than 255 characters" },
        { "STRINGTABLE BEGIN 1 \"a\" END\nSTRINGTABLE PRELOAD BEGIN 2 \"b\" END", 2, "other memory flags" },
        { "1 DIALOG 0, 0, 1, 1\nBEGIN\n  BUTTON \"x\", 1, 0, 0, 1, 1\nEND", 3, "control statement or END expected" },
        { "1 DIALOG 0, 0, 1, 1\nSTYLE DS_SETFONT\nBEGIN END", 3, "DS_SETFONT needs a FONT statement" },
        { "1 DIALOG 0, 0, 1 BEGIN END", 1, "',' expected after width" },
        { "1 MENU\nBEGIN\nEND", 2, "a menu needs at least one item" },
        { "1 ICON \"a.ico\"", 1, "ICON resources are not supported" },
        { "#pragma once", 1, "unsupported directive #pragma" },
        { "#include \"missing.h\"", 1, "cannot open" },
        { "#ifdef X\n1 RCDATA BEGIN 1 END\n", 1, "#ifdef without #endif" },
        { "#define A B\n#define B A\n1 RCDATA BEGIN A END", 3, "expands into itself" },
        { "#define F(x) x", 1, "macros with arguments are not supported" },
    };
    for (const Case& c : cases) {
        tool_test::ToolRun run = compile(c.script);
        EXPECT_EQ(run.status, 1) << c.script;
        std::string where = folder.file("script.rc").string() + ":" + std::to_string(c.line) + ": error: ";
        EXPECT_NE(run.errors.find(where), std::string::npos) << run.errors << "\nexpected at line " << c.line;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors << "\nexpected " << c.message;
        // A script with an error must leave no output for a later build step to pick up.
        EXPECT_FALSE(std::filesystem::exists(folder.file("script.res"))) << "no output for " << c.script;
    }
}

TEST_F(ResourceCompiler, UsageErrors)
{
    // A bad command line ends with status 2, which keeps it apart from the 1 given for an error in
    // a script. The files named here are never written.
    EXPECT_EQ(folder.run("zrc", "").status, 2);
    EXPECT_EQ(folder.run("zrc", "a.rc").status, 2) << "no output named";
    EXPECT_EQ(folder.run("zrc", "a.rc -o x.res -q").status, 2);
}

} // namespace

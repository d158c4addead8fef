// The module-definition converter, run as the build runs it.

#include "tests/platform/tools/tool_runner.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test writes module.res itself, then hands a definition to convert and looks at what the
// tool left in the same scratch folder.
class ModuleDefinitionTool : public ::testing::Test {
protected:
    tool_test::ToolRun convert(const std::string& definition)
    {
        folder.write("module.def", definition);
        // Outputs of an earlier run go first, so a file found afterwards was written by this run.
        // Removing a file that does not exist is no error.
        for (const char* output : { "module.map", "module_image.cpp", "module.bin" })
            std::filesystem::remove(folder.file(output));
        // The paths stand in single quotes because the command line goes through a shell.
        return folder.run("zdef", "'" + folder.file("module.def").string() + "'"
                              + " --resources '" + folder.file("module.res").string() + "'"
                              + " --version-script '" + folder.file("module.map").string() + "'"
                              + " --image-source '" + folder.file("module_image.cpp").string() + "'"
                              + " --image '" + folder.file("module.bin").string() + "'");
    }

    tool_test::ScratchFolder folder { "def_test" };
};

TEST_F(ModuleDefinitionTool, VersionScriptAndImage)
{
    folder.write("module.res", "abc");
    // The semicolon inside the quoted DESCRIPTION must not start a comment; if it did, the closing
    // quote would be lost and the line refused as unterminated.
    tool_test::ToolRun run = convert(
        "; a comment\n"
        "LIBRARY Probe\n"
        "DESCRIPTION 'A probe; not a real one'\n"
        "EXETYPE WINDOWS\n"
        "CODE PRELOAD MOVEABLE DISCARDABLE\n"
        "DATA PRELOAD MOVEABLE SINGLE\n"
        "HEAPSIZE 0x200\n"
        "EXPORTS\n"
        "    Second @2\n"
        "    First\n"
        "    Third @1 RESIDENTNAME\n");
    ASSERT_EQ(run.status, 0) << run.errors;

    // Exports are listed by ordinal, not in the order written: Third @1, Second @2, then First,
    // which gets 3. LibMain is added although the definition does not name it, and everything else
    // stays local.
    auto map = folder.read("module.map");
    std::string script(map.begin(), map.end());
    std::string globals = "  global:\n    Third;\n    Second;\n    First;\n    LibMain;\n  local:\n    *;\n};\n";
    EXPECT_NE(script.find(globals), std::string::npos) << script;

    // Numbers are stored low byte first. Each name follows its length and is followed by a
    // two-byte ordinal; the module name comes first, in capitals, with 0. A zero length ends the
    // names, and the bytes of module.res come last.
    Bytes expected = {
        'Z', 'L', 'X', 'I', 1, 0, // signature, layout version
        0x00, 0x02,               // heap size 0x200
        3, 0, 0, 0,               // resource bytes
        5, 'P', 'R', 'O', 'B', 'E', 0, 0,
        5, 'T', 'h', 'i', 'r', 'd', 1, 0,
        6, 'S', 'e', 'c', 'o', 'n', 'd', 2, 0,
        5, 'F', 'i', 'r', 's', 't', 3, 0, // the lowest ordinal left free
        0,
        'a', 'b', 'c',
    };
    EXPECT_EQ(folder.read("module.bin"), expected);
    auto source = folder.read("module_image.cpp");
    EXPECT_NE(std::string(source.begin(), source.end()).find("section(\".zlx_image\")"), std::string::npos);
}

TEST_F(ModuleDefinitionTool, ErrorsNameTheLine)
{
    folder.write("module.res", "");
    // Lines count from 1, and a duplicate is reported where it appears the second time. Export
    // names that differ only in case clash, and 70000 is refused because the heap size has two
    // bytes in the image.
    struct Case {
        const char* definition;
        int line;
        const char* message;
    } cases[] = {
        { "LIBRARY X\nEXPORTS\n  A @1\n  B @1\n", 4, "ordinal 1 used twice" },
        { "LIBRARY X\nEXPORTS\n  A\n  a\n", 4, "'a' exported twice" },
        { "LIBRARY X\nEXPORTS\n  A @0\n", 3, "bad export option '@0'" },
        { "LIBRARY X\nEXPORTS\n  A=B @1\n", 3, "internal name" },
        { "LIBRARY X\nHEAPSIZE 70000\n", 2, "HEAPSIZE must be a number" },
        { "LIBRARY X\nFOO BAR\n", 2, "unknown statement 'FOO'" },
        { "LIBRARY X\nWEP @1\n", 2, "unknown statement 'WEP'" },
        { "LIBRARY X\nEXETYPE OS2\n", 2, "EXETYPE must be WINDOWS" },
        { "LIBRARY X\nCODE SINGLE\n", 2, "unknown CODE attribute 'SINGLE'" },
        { "LIBRARY X\nLIBRARY Y\n", 2, "LIBRARY given twice" },
        { "LIBRARY X\nSTACKSIZE 4096\n", 2, "no stack" },
        { "LIBRARY X\nDESCRIPTION 'open\n", 2, "unterminated quoted text" },
        { "HEAPSIZE 10\n", 1, "no LIBRARY statement" },
        { "LIBRARY NINECHARS\n", 1, "at most 8 characters" },
    };
    for (const Case& c : cases) {
        tool_test::ToolRun run = convert(c.definition);
        EXPECT_EQ(run.status, 1) << c.definition;
        std::string where = folder.file("module.def").string() + ":" + std::to_string(c.line) + ": error: ";
        EXPECT_NE(run.errors.find(where), std::string::npos) << run.errors << "\nexpected at line " << c.line;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors << "\nexpected " << c.message;
        // A refused definition must leave no version script behind.
        EXPECT_FALSE(std::filesystem::exists(folder.file("module.map"))) << c.definition;
    }
}

} // namespace

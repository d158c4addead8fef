/*
 * Checks the library's entry points in two ways. The fixture tests call LibMain and WEP directly
 * and watch the shared moduleInstance, which the fixture restores after each test. The export test
 * instead reads the built analysis.zlx as an ELF file, collects the global and weak names its
 * dynamic symbol table defines, and compares them with a fixed set.
 */
#include "plugin/module/module.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// LibMain and WEP of the library as the test program links them.
class LibraryModule : public ::testing::Test {
protected:
    void SetUp() override { saved_ = moduleInstance; }
    void TearDown() override { moduleInstance = saved_; }

private:
    HINSTANCE saved_ = 0;
};

TEST_F(LibraryModule, LibMainStoresTheInstanceHandle)
{
    char commandLine[] = "";
    // Each heap size gives its own handle, 0x2740 and then 0x2340, so a value left from the first
    // call cannot pass the second.
    for (WORD heapSize : { WORD { 1024 }, WORD { 0 } }) {
        HINSTANCE instance = static_cast<HINSTANCE>(0x2340 + heapSize);
        EXPECT_EQ(LibMain(instance, instance, heapSize, commandLine), 1);
        EXPECT_EQ(moduleInstance, instance) << "heap size " << heapSize;
    }
}

TEST_F(LibraryModule, WepDoesNothingButSucceed)
{
    moduleInstance = 0x1230;
    EXPECT_EQ(WEP(0), 1);
    EXPECT_EQ(WEP(1), 1);
    EXPECT_EQ(moduleInstance, 0x1230);
}

// The names the built module's dynamic symbol table defines.
std::set<std::string> definedDynamicSymbols(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
    std::set<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    // The offset is compared first so that the subtraction cannot wrap, and dividing avoids an
    // overflowing product.
    if (header.e_shoff > file.size() || (file.size() - header.e_shoff) / sizeof(Elf64_Shdr) < header.e_shnum)
        return names;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[section.sh_link];
        if (section.sh_offset > file.size() || file.size() - section.sh_offset < section.sh_size
            || strings.sh_offset > file.size() || file.size() - strings.sh_offset < strings.sh_size)
            return names;
        for (std::size_t i = 0; i < section.sh_size / sizeof(Elf64_Sym); ++i) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, file.data() + section.sh_offset + i * sizeof symbol, sizeof symbol);
            int binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined symbols are imports, not exports.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) || symbol.st_name >= strings.sh_size)
                continue;
            const char* name = file.data() + strings.sh_offset + symbol.st_name;
            // The length stops at the end of the string table, even if no terminator lies before
            // it.
            names.insert(std::string(name, strnlen(name, strings.sh_size - symbol.st_name)));
        }
    }
    return names;
}

TEST(LibraryExports, ExactlyTheEntryPointsAndTheInitialisationRoutine)
{
    auto names = definedDynamicSymbols(std::filesystem::path(MA_BIN_DIR) / "analysis.zlx");
    // Comparing whole sets makes an extra export fail as well as a missing one; an unreadable file
    // gives an empty set and fails too.
    EXPECT_EQ(names, (std::set<std::string> { "WEP", "XNEW", "XDISPOSE", "XMESSAGE", "ALYZWNDPROC", "LibMain" }));
}

} // namespace

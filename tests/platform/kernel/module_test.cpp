/*
 * Loads real module files through LoadLibrary and checks their whole life: initialisation, use
 * counts, exports, resources, and the final WEP call. The fixture records the routine calls
 * through an observer and compares the module counts before and after each test, so a test must
 * free every use it takes. Damaged files are made by patching bytes of the built module in memory
 * and writing the result to a temporary folder.
 */
#include "platform/kernel/module.h"

#include "platform/kernel/resource.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kModulePath = fs::path(MA_BIN_DIR) / "analysis.zlx";

// A file that cannot be opened gives an empty vector, which the size check in the error test
// catches.
Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Records what the loader calls in modules and checks nothing is left loaded.
// Tests load copies of the module of their own, since other tests may keep the
// built module itself loaded.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        modulesBefore_ = platform::loadedModuleCount();
        resourceModulesBefore_ = platform::resourceModuleCount();
        // The observer holds this fixture's address, so TearDown has to take it away before the
        // fixture is gone.
        platform::setModuleCallObserver([this](const platform::ModuleCall& call) { calls.push_back(call); });
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder = fs::path(::testing::TempDir()) / ("module_test_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }

    fs::path copyOfModule(const std::string& name) const
    {
        // The test's name in the file name keeps copies of different tests apart even if they ask
        // for the same name. The copy stays until TearDown removes the folder.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::path copy = folder / (test + "_" + name);
        fs::copy_file(kModulePath, copy, fs::copy_options::overwrite_existing);
        return copy;
    }
    void TearDown() override
    {
        platform::setModuleCallObserver({});
        EXPECT_EQ(platform::loadedModuleCount(), modulesBefore_);
        EXPECT_EQ(platform::resourceModuleCount(), resourceModulesBefore_);
        // With an error code remove_all does not throw, so a failed clean-up does not fail the
        // test.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::vector<platform::ModuleCall> calls;
    fs::path folder;

private:
    std::size_t modulesBefore_ = 0;
    std::size_t resourceModulesBefore_ = 0;
};

TEST_F(ModuleTest, LoadsInitialisesCountsUsesAndFrees)
{
    fs::path module = copyOfModule("analysis.zlx");
    HINSTANCE instance = LoadLibrary(module.c_str());
    // Values below 32 are error codes, so a handle of 32 or more means success.
    ASSERT_GE(instance, 32) << platform::lastLoadLibraryError();
    EXPECT_EQ(calls, (std::vector<platform::ModuleCall> { { platform::ModuleRoutine::LibMain, instance, 1024, 1 } }))
        << "LibMain gets the heap size of the module definition";
    EXPECT_EQ(GetModuleUsage(instance), 1);
    EXPECT_NE(FindResource(instance, MAKEINTRESOURCE(1000), RT_RCDATA), 0) << "resources are registered";

    // The same file under another spelling of its path is the same module.
    fs::path roundabout = module.parent_path() / "." / module.filename();
    EXPECT_EQ(LoadLibrary(roundabout.c_str()), instance);
    EXPECT_EQ(GetModuleUsage(instance), 2);
    EXPECT_EQ(calls.size(), 1u) << "initialised only once";

    char path[512];
    int length = GetModuleFileName(instance, path, sizeof path);
    EXPECT_EQ(std::string(path), fs::canonical(module).string());
    EXPECT_EQ(length, static_cast<int>(std::strlen(path)));
    char shortPath[5];
    // The return value leaves out the terminator: a buffer of 5 takes 4 characters and the NUL.
    EXPECT_EQ(GetModuleFileName(instance, shortPath, sizeof shortPath), 4);
    EXPECT_EQ(std::string(shortPath), std::string(path, 4));

    // The second LoadLibrary raised the use count to 2, so this brings it to 1 and the next call
    // unloads the module.
    FreeLibrary(instance);
    EXPECT_EQ(calls.size(), 1u) << "no WEP while a use is left";
    EXPECT_EQ(GetModuleUsage(instance), 1);
    FreeLibrary(instance);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], (platform::ModuleCall { platform::ModuleRoutine::Wep, instance, WEP_FREE_DLL, 1 }));
    EXPECT_EQ(GetModuleUsage(instance), 0);
    EXPECT_EQ(FindResource(instance, MAKEINTRESOURCE(1000), RT_RCDATA), 0) << "resources are dropped";
    // A failed query still writes the terminator, so the path from before does not stay in the
    // buffer.
    EXPECT_EQ(GetModuleFileName(instance, path, sizeof path), 0);
    EXPECT_STREQ(path, "");
    FreeLibrary(instance); // no longer loaded: nothing happens
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ModuleTest, ProcAddressesByNameAndOrdinal)
{
    HINSTANCE instance = LoadLibrary(copyOfModule("analysis.zlx").c_str());
    ASSERT_GE(instance, 32) << platform::lastLoadLibraryError();
    const char* names[] = { "WEP", "XNEW", "XDISPOSE", "XMESSAGE", "ALYZWNDPROC" };
    std::vector<FARPROC> seen;
    // Ordinals start at 1 while the array starts at 0, hence the ordinal - 1. Looking each address
    // up in seen makes sure that no two exports share one.
    for (WORD ordinal = 1; ordinal <= 5; ++ordinal) {
        FARPROC byName = GetProcAddress(instance, names[ordinal - 1]);
        EXPECT_NE(byName, nullptr) << names[ordinal - 1];
        EXPECT_EQ(GetProcAddress(instance, MAKEINTRESOURCE(ordinal)), byName) << names[ordinal - 1];
        EXPECT_EQ(std::count(seen.begin(), seen.end(), byName), 0) << names[ordinal - 1];
        seen.push_back(byName);
    }
    // Names match without regard to case but as a whole, so XNEWX finds nothing. Ordinals 0 and 6
    // lie just outside the five exports.
    EXPECT_EQ(GetProcAddress(instance, "xnew"), GetProcAddress(instance, "XNEW"));
    EXPECT_EQ(GetProcAddress(instance, MAKEINTRESOURCE(6)), nullptr);
    EXPECT_EQ(GetProcAddress(instance, MAKEINTRESOURCE(0)), nullptr);
    EXPECT_EQ(GetProcAddress(instance, "XNEWX"), nullptr);
    EXPECT_EQ(GetProcAddress(instance, "LibMain"), nullptr) << "the initialisation routine is not an export";
    EXPECT_EQ(GetProcAddress(0, "XNEW"), nullptr);

    auto wep = reinterpret_cast<WEPPROC>(GetProcAddress(instance, "WEP"));
    EXPECT_EQ(wep(WEP_SYSTEM_EXIT), 1);
    FreeLibrary(instance);
}

// Finds the image section's bytes in a module file by their signature.
std::size_t imageOffset(const Bytes& file)
{
    // The four letters are followed by the version, 1, at offset 4, which one of the cases below
    // changes to 2.
    const std::uint8_t signature[] = { 'Z', 'L', 'X', 'I', 1, 0 };
    auto it = std::search(file.begin(), file.end(), std::begin(signature), std::end(signature));
    // 0 can stand for "not found", because an ELF file begins with its own header and so the image
    // cannot start there.
    return it == file.end() ? 0 : static_cast<std::size_t>(it - file.begin());
}

TEST_F(ModuleTest, ErrorValuesForWhatCannotBeLoaded)
{
    Bytes module = readFile(kModulePath);
    ASSERT_GT(module.size(), sizeof(Elf64_Ehdr));
    std::size_t image = imageOffset(module);
    ASSERT_NE(image, 0u);
    Elf64_Ehdr header;
    // Copied out instead of cast, because a byte vector is not typed as a header.
    std::memcpy(&header, module.data(), sizeof header);

    // Changes a fresh copy, so each case differs from the working module by its own damage alone.
    auto patched = [&](auto change) {
        Bytes copy = module;
        change(copy);
        return copy;
    };
    auto setHeader = [&](Elf64_Ehdr changed) {
        return patched([&](Bytes& b) { std::memcpy(b.data(), &changed, sizeof changed); });
    };
    Elf64_Ehdr farSections = header;
    // Near the top of 64 bits, so that adding even one header of 64 bytes wraps round to 55 and
    // would look as if it lay inside the file.
    farSections.e_shoff = UINT64_MAX - 8;
    Elf64_Ehdr badNames = header;
    // Indices end at e_shnum - 1, so this is the first one out of range.
    badNames.e_shstrndx = header.e_shnum;
    Elf64_Ehdr manySections = header;
    manySections.e_shnum = 0xFFFF;

    // The patches rely on the image's layout: signature at 0, version at 4, resource size at 8,
    // name table from 12. Flipping the lowest bit of the resource size makes it wrong by one. 0xFF
    // as the first name's length claims 255 characters.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "empty file", {} },
        { "text file", { 'h', 'e', 'l', 'l', 'o', '\n' } },
        { "cut after the ELF header", Bytes(module.begin(), module.begin() + sizeof(Elf64_Ehdr)) },
        { "cut before its section headers", Bytes(module.begin(), module.begin() + static_cast<std::ptrdiff_t>(header.e_shoff)) },
        { "section headers past the end", setHeader(farSections) },
        { "section name table out of range", setHeader(badNames) },
        { "too many sections", setHeader(manySections) },
        { "image signature broken", patched([&](Bytes& b) { b[image] = 'Q'; }) },
        { "image version unknown", patched([&](Bytes& b) { b[image + 4] = 2; }) },
        { "resource size wrong", patched([&](Bytes& b) { b[image + 8] ^= 1; }) },
        { "module name entry broken", patched([&](Bytes& b) { b[image + 12] = 0xFF; }) },
        { "first resource's size too large", patched([&](Bytes& b) {
              // Skip the name table: length, name, ordinal per entry.
              std::size_t pos = image + 12;
              // A zero length ends the table. An entry such as WEP takes 1 + 3 + 2 = 6 bytes, its
              // length, its letters and its ordinal.
              while (b[pos] != 0)
                  pos += 1u + b[pos] + 2u;
              // The first resource is TYPE 1000: "TYPE\0", 0xFF and 1000,
              // the flags, then its size.
              std::size_t size = pos + 1 + 5 + 3 + 2;
              // The highest of the size's four bytes, as the lowest comes first. With 0x7F the
              // resource claims almost 2 GB, far more than the image holds.
              b[size + 3] = 0x7F;
          }) },
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file. That works because no load succeeds, so nothing
        // stays loaded under this path.
        fs::path file = folder / "bad.zlx";
        writeFile(file, c.bytes);
        EXPECT_EQ(LoadLibrary(file.c_str()), kLoadErrorInvalidModule) << c.what;
    }
    EXPECT_TRUE(calls.empty()) << "no LibMain was called";

    // A missing file in an existing folder and a missing folder have different error values.
    EXPECT_EQ(LoadLibrary((folder / "missing.zlx").c_str()), kLoadErrorFileNotFound);
    EXPECT_EQ(LoadLibrary((folder / "missing" / "x.zlx").c_str()), kLoadErrorPathNotFound);
    EXPECT_EQ(LoadLibrary(""), kLoadErrorFileNotFound);
    EXPECT_EQ(LoadLibrary(nullptr), kLoadErrorFileNotFound);
    EXPECT_EQ(LoadLibrary(folder.c_str()), kLoadErrorFileNotFound) << "a folder is not a module";
    EXPECT_EQ(LoadLibrary((fs::path(MA_BIN_DIR) / "libzelminfo.so").c_str()), kLoadErrorInvalidModule)
        << "a shared object without an image section";
}

TEST_F(ModuleTest, TwoCopiesOfTheModuleAreTwoModules)
{
    HINSTANCE first = LoadLibrary(copyOfModule("first.zlx").c_str());
    HINSTANCE second = LoadLibrary(copyOfModule("second.zlx").c_str());
    ASSERT_GE(first, 32) << platform::lastLoadLibraryError();
    ASSERT_GE(second, 32) << platform::lastLoadLibraryError();
    // Equal content does not make two files one module: each copy has its own handle, code
    // addresses and initialisation.
    EXPECT_NE(first, second);
    EXPECT_NE(GetProcAddress(first, "XNEW"), GetProcAddress(second, "XNEW"));
    EXPECT_EQ(calls.size(), 2u);
    FreeLibrary(second);
    FreeLibrary(first);
    // Two LibMain calls from loading and two WEP calls from freeing.
    EXPECT_EQ(calls.size(), 4u);
}

} // namespace

/*
 * Loads shared objects as modules and keeps them in one table keyed by instance handle. A load
 * checks the image section in the file before the object is opened, and binds the exports before
 * LibMain runs, so a bad module fails without any routine of its own being called by name. Until
 * LibMain succeeds, a PendingLoad owns what was taken and gives it back on return. Later loads of
 * the same module only raise its use count, and FreeLibrary takes everything down when that count
 * reaches zero.
 */
#include "platform/kernel/module.h"

#include "platform/kernel/resource.h"

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace {

#if UINTPTR_MAX == UINT64_MAX
using ElfHeader = Elf64_Ehdr;
using SectionHeader = Elf64_Shdr;
// The class readImageSection demands of a file, so that the header structs chosen here match its
// layout.
constexpr unsigned char kElfClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using SectionHeader = Elf32_Shdr;
constexpr unsigned char kElfClass = ELFCLASS32;
#endif

// Limits on what is read from a module file before it is trusted.
constexpr std::size_t kMaxSections = 4096;
constexpr std::size_t kMaxSectionNames = 1u << 20;
// The resource limit plus 65536 bytes for the header and name table that stand before the
// resources.
constexpr std::size_t kMaxImageSize = platform::kMaxResourceBytes + (1u << 16);

// The address is null after parsing and is filled in by bindExports.
struct Export {
    std::string name;
    WORD ordinal = 0;
    FARPROC address = nullptr;
};

// The resources are here only between parsing and registration; readModule then moves them to the
// resource registry.
struct ModuleImage {
    WORD heapSize = 0;
    std::string moduleName;
    std::vector<Export> exports;
    std::vector<std::uint8_t> resources;
};

// Holds one dlopen reference however high the use count goes, so a single dlclose ends it. The
// path is the canonical one, which useLoaded compares.
struct LoadedModule {
    std::string path;
    void* library = nullptr;
    int uses = 0;
    ModuleImage image;
};

struct ModuleTable {
    std::map<HINSTANCE, LoadedModule> modules;
    std::function<void(const platform::ModuleCall&)> observer;
    std::string lastError;

    void report(const platform::ModuleCall& call) const
    {
        // Calling an empty std::function would throw.
        if (observer)
            observer(call);
    }
};

// Built on first use, so it is ready even for a call made during static initialisation.
ModuleTable& table()
{
    static ModuleTable instance;
    return instance;
}

// Records the reason and passes the code through, so a caller can do both in its return statement.
HINSTANCE fail(HINSTANCE error, std::string why)
{
    table().lastError = std::move(why);
    return error;
}

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
bool sameName(const std::string& a, const char* b)
{
    std::size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Reads `size` bytes at `offset` of a file `fileSize` long; false if they are not
// all inside the file.
bool readAt(std::ifstream& file, std::uint64_t fileSize, std::uint64_t offset, std::size_t size, void* out)
{
    // Comparing with what is left avoids the wraparound that offset + size could have. In a file
    // of 100 bytes, offset 90 leaves 10, so a size of 11 is refused.
    if (offset > fileSize || fileSize - offset < size)
        return false;
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(file.gcount()) == size;
}

// Finds the image section through the section headers. The file is untrusted:
// every offset and size in it is checked against the file before it is used.
std::optional<std::vector<std::uint8_t>> readImageSection(const std::filesystem::path& path, std::string& why)
{
    std::ifstream file(path, std::ios::binary);
    std::error_code error;
    std::uint64_t fileSize = std::filesystem::file_size(path, error);
    if (!file || error) {
        why = "cannot read the file";
        return std::nullopt;
    }
    ElfHeader header;
    if (!readAt(file, fileSize, 0, sizeof header, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        why = "not an ELF file";
        return std::nullopt;
    }
    // Header fields are used without byte swapping, so only little-endian files can be read.
    if (header.e_ident[EI_CLASS] != kElfClass || header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_type != ET_DYN) {
        why = "not a shared object for this machine";
        return std::nullopt;
    }
    // Extended section numbering (e_shnum 0) is not used by modules we build.
    if (header.e_shentsize != sizeof(SectionHeader) || header.e_shnum == 0 || header.e_shnum > kMaxSections
        || header.e_shstrndx >= header.e_shnum) {
        why = "bad section header table";
        return std::nullopt;
    }
    std::vector<SectionHeader> sections(header.e_shnum);
    if (!readAt(file, fileSize, header.e_shoff, sections.size() * sizeof(SectionHeader), sections.data())) {
        why = "section header table outside the file";
        return std::nullopt;
    }
    const SectionHeader& namesSection = sections[header.e_shstrndx];
    // The size comes from the file, so it is bounded before it decides an allocation.
    if (namesSection.sh_type != SHT_STRTAB || namesSection.sh_size > kMaxSectionNames) {
        why = "bad section name table";
        return std::nullopt;
    }
    std::vector<char> names(static_cast<std::size_t>(namesSection.sh_size));
    if (!readAt(file, fileSize, namesSection.sh_offset, names.size(), names.data())) {
        why = "section name table outside the file";
        return std::nullopt;
    }
    const SectionHeader* image = nullptr;
    for (const SectionHeader& section : sections) {
        if (section.sh_name >= names.size())
            continue;
        const char* name = names.data() + section.sh_name;
        std::size_t room = names.size() - section.sh_name;
        // A result equal to room means no zero before the end of the table, and strcmp would then
        // read past it.
        if (strnlen(name, room) == room || std::strcmp(name, platform::kModuleImageSection) != 0)
            continue;
        // With two there is no telling which one describes the module, so neither is taken.
        if (image) {
            why = "two image sections";
            return std::nullopt;
        }
        image = &section;
    }
    if (!image) {
        why = "no image section";
        return std::nullopt;
    }
    // A NOBITS section occupies no space in the file, so there would be nothing to read at its
    // offset.
    if (image->sh_type == SHT_NOBITS || image->sh_size > kMaxImageSize) {
        why = "bad image section";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(image->sh_size));
    if (!readAt(file, fileSize, image->sh_offset, bytes.size(), bytes.data())) {
        why = "image section outside the file";
        return std::nullopt;
    }
    return bytes;
}

// Low byte first: 0x34 0x12 gives 0x1234. The caller must have checked that both bytes are there.
WORD readWord(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8));
}

// Sets the reason first so that every failing return shares it; it means nothing when the result
// is true. On failure the image may be partly filled and must be dropped.
bool parseModuleImage(std::span<const std::uint8_t> bytes, ModuleImage& image, std::string& why)
{
    why = "bad image section";
    if (bytes.size() < platform::kModuleImageHeaderSize
        || std::memcmp(bytes.data(), platform::kModuleImageMagic, sizeof platform::kModuleImageMagic) != 0
        || readWord(bytes, 4) != platform::kModuleImageVersion)
        return false;
    image.heapSize = readWord(bytes, 6);
    std::uint32_t resourceSize = readWord(bytes, 8) | (static_cast<std::uint32_t>(readWord(bytes, 10)) << 16);
    std::size_t pos = platform::kModuleImageHeaderSize;
    for (std::size_t entries = 0;; ++entries) {
        if (pos >= bytes.size() || entries > platform::kMaxModuleExports)
            return false;
        std::size_t length = bytes[pos++];
        if (length == 0)
            break;
        // The length byte is already passed, so a name of 3 characters needs 5 more bytes: the
        // name and its ordinal.
        if (bytes.size() - pos < length + 2)
            return false;
        std::string name(reinterpret_cast<const char*>(bytes.data() + pos), length);
        WORD ordinal = readWord(bytes, pos + length);
        pos += length + 2;
        // bindExports passes the name as a C string, which an embedded zero would cut short.
        if (name.find('\0') != std::string::npos)
            return false;
        if (entries == 0) {
            if (ordinal != 0)
                return false;
            image.moduleName = std::move(name);
            continue;
        }
        // Ordinal 0 is kept for the module name. A repeated ordinal or name could never be
        // reached, because GetProcAddress stops at the first match.
        bool clash = ordinal == 0 || std::any_of(image.exports.begin(), image.exports.end(), [&](const Export& e) {
            return e.ordinal == ordinal || sameName(e.name, name.c_str());
        });
        if (clash)
            return false;
        image.exports.push_back(Export { std::move(name), ordinal, nullptr });
    }
    // The name is empty if the table ended at its first byte. The resources must fill the rest
    // exactly, with no bytes over.
    if (image.moduleName.empty() || bytes.size() - pos != resourceSize)
        return false;
    image.resources.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
    return true;
}

template <typename Function>
Function symbolAddress(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

// The command line a library's initialisation routine is given; libraries have none.
char emptyCommandLine[1] = "";

// What a load has taken so far, the resources registered and the shared
// object opened, given back when the load ends without a module.
class PendingLoad {
public:
    PendingLoad() = default;
    // Closes the object while its resources are still registered, the order FreeLibrary keeps too.
    // Either member may be unset, depending on how far the load got.
    ~PendingLoad()
    {
        if (library)
            dlclose(library);
        if (instance)
            platform::unregisterResourceModule(instance);
    }
    // A copy would release the same object and resources a second time.
    PendingLoad(const PendingLoad&) = delete;
    PendingLoad& operator=(const PendingLoad&) = delete;

    // The load succeeded: the module keeps both.
    void keep()
    {
        instance = 0;
        library = nullptr;
    }

    HINSTANCE instance = 0;
    void* library = nullptr;
};

// The module's file, followed through links, or the error LoadLibrary gives.
HINSTANCE resolvePath(LPCSTR path, std::filesystem::path& canonical)
{
    if (!path || !*path)
        return fail(kLoadErrorFileNotFound, "no path");
    std::error_code error;
    canonical = std::filesystem::canonical(path, error);
    if (error) {
        // A bare file name has no parent folder of its own; made absolute, it gets the current
        // directory. An existing folder then means the file is missing, otherwise the path is
        // wrong.
        std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path();
        if (!error && std::filesystem::is_directory(folder, error))
            return fail(kLoadErrorFileNotFound, "no such file");
        return fail(kLoadErrorPathNotFound, "no such folder");
    }
    return 0;
}

// A module loaded already, now used once more; 0 for none. A shared object
// opened under another path (a hard link) is the same module.
HINSTANCE useLoaded(const std::string& path, void* library)
{
    // Without a library the paths are compared. With one, the handles are, since dlopen returns
    // the same handle for an object that is already open.
    for (auto& [instance, module] : table().modules) {
        if ((library && module.library == library) || (!library && module.path == path)) {
            ++module.uses;
            return instance;
        }
    }
    return 0;
}

// The module image read from the file and its resources registered; the
// error LoadLibrary gives, or 0.
HINSTANCE readModule(const std::filesystem::path& canonical, LoadedModule& module, PendingLoad& pending)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(canonical, error))
        return fail(kLoadErrorFileNotFound, "not a file");
    std::string why;
    auto imageBytes = readImageSection(canonical, why);
    if (!imageBytes || !parseModuleImage(*imageBytes, module.image, why))
        return fail(kLoadErrorInvalidModule, why);
    // The parser has copied what it needs, so the raw section is freed before the resources are
    // registered.
    imageBytes.reset();
    // Stored in pending at once, so that any later failure unregisters it.
    pending.instance = platform::registerResourceModule(std::move(module.image.resources));
    module.image.resources.clear();
    if (pending.instance == 0)
        return fail(kLoadErrorInvalidModule, "bad resources");
    return 0;
}

// Every export the image names, and the initialisation routine, found in the
// shared object; the error LoadLibrary gives, or 0.
HINSTANCE bindExports(LoadedModule& module, LIBMAINPROC& libMain)
{
    // Finding all of them now makes a missing export fail the load instead of a later
    // GetProcAddress.
    for (Export& e : module.image.exports) {
        e.address = symbolAddress<FARPROC>(module.library, e.name.c_str());
        if (!e.address)
            return fail(kLoadErrorInvalidModule, "export " + e.name + " missing from the object");
    }
    libMain = symbolAddress<LIBMAINPROC>(module.library, platform::kLibraryEntryName);
    if (!libMain)
        return fail(kLoadErrorInvalidModule, "no initialisation routine");
    return 0;
}

} // namespace

HINSTANCE LoadLibrary(LPCSTR path)
{
    std::filesystem::path canonical;
    if (HINSTANCE error = resolvePath(path, canonical))
        return error;
    // A module known by its path is not read again and its LibMain does not run again.
    if (HINSTANCE loaded = useLoaded(canonical.string(), nullptr))
        return loaded;

    // From here on each early return releases what pending holds at that point.
    PendingLoad pending;
    LoadedModule module;
    if (HINSTANCE error = readModule(canonical, module, pending))
        return error;
    module.path = canonical.string();
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a call; RTLD_LOCAL
    // keeps one module's symbols, such as LibMain, from being used to resolve another's.
    module.library = dlopen(module.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module.library) {
        const char* message = dlerror();
        return fail(kLoadErrorInvalidModule, message ? message : "cannot open the shared object");
    }
    pending.library = module.library;
    // The file was already open under another path. Pending then drops the extra dlopen reference
    // and the second registration of the resources, and the first instance is returned.
    if (HINSTANCE loaded = useLoaded(module.path, module.library))
        return loaded;
    LIBMAINPROC libMain = nullptr;
    if (HINSTANCE error = bindExports(module, libMain))
        return error;

    HINSTANCE instance = pending.instance;
    module.uses = 1;
    WORD heapSize = module.image.heapSize;
    auto& modules = table().modules;
    // Entered before LibMain runs, so that the routine can already use its own instance handle,
    // for example with GetProcAddress or GetModuleFileName.
    modules.emplace(instance, std::move(module));
    // A library's instance handle is also its data segment, as on the real system.
    int result = libMain(instance, instance, heapSize, emptyCommandLine);
    table().report({ platform::ModuleRoutine::LibMain, instance, heapSize, result });
    if (result == 0) {
        // A library that cannot initialise itself is unloaded without its WEP.
        modules.erase(instance);
        return fail(kLoadErrorInitFailed, "initialisation routine failed");
    }
    // Must wait until LibMain has succeeded: on failure pending still has to close the object and
    // unregister the resources.
    pending.keep();
    return instance;
}

void FreeLibrary(HINSTANCE instance)
{
    auto& modules = table().modules;
    auto it = modules.find(instance);
    // An unknown handle is ignored, and any use but the last only lowers the count.
    if (it == modules.end() || --it->second.uses > 0)
        return;
    // Looked up among the exports the image lists, so a WEP that the object defines but the image
    // does not name is not called. The entry is still in the table, so WEP can use its own
    // instance.
    auto wep = reinterpret_cast<WEPPROC>(GetProcAddress(instance, "WEP"));
    if (wep) {
        int result = wep(WEP_FREE_DLL);
        table().report({ platform::ModuleRoutine::Wep, instance, WEP_FREE_DLL, result });
    }
    // WEP may have loaded or freed modules itself, so look the module up again.
    it = modules.find(instance);
    if (it == modules.end())
        return;
    // Copied out because erasing the entry destroys it. The object is closed after the entry is
    // gone and before its resources go.
    void* library = it->second.library;
    modules.erase(it);
    dlclose(library);
    platform::unregisterResourceModule(instance);
}

FARPROC GetProcAddress(HINSTANCE instance, LPCSTR name)
{
    auto& modules = table().modules;
    auto it = modules.find(instance);
    // A null name would read as ordinal 0, which the parser lets no export have.
    if (it == modules.end() || !name)
        return nullptr;
    for (const Export& e : it->second.image.exports) {
        // A name that is really a small integer must not be read as a string, so the ordinal case
        // is decided first.
        bool match = IS_INTRESOURCE(name) ? e.ordinal == static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name))
                                          : sameName(e.name, name);
        if (match)
            return e.address;
    }
    return nullptr;
}

int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // An unknown instance thus leaves an empty string.
    buffer[0] = '\0';
    auto& modules = table().modules;
    auto it = modules.find(instance);
    if (it == modules.end())
        return 0;
    // A path longer than the buffer is cut: with size 5, four characters are copied and 4 is
    // returned.
    std::size_t copied = std::min(it->second.path.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, it->second.path.data(), copied);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
}

// The count falls before WEP is called, so a WEP asking about its own module on the last release
// gets 0.
int GetModuleUsage(HINSTANCE instance)
{
    auto& modules = table().modules;
    auto it = modules.find(instance);
    return it == modules.end() ? 0 : it->second.uses;
}

namespace platform {

std::size_t loadedModuleCount()
{
    return table().modules.size();
}

// A successful load does not clear this, so it may describe an earlier failure.
std::string lastLoadLibraryError()
{
    return table().lastError;
}

void setModuleCallObserver(std::function<void(const ModuleCall&)> observer)
{
    table().observer = std::move(observer);
}

} // namespace platform

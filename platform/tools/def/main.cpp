// zdef: turns a library's module-definition file into what the ELF build needs.
//
//   zdef library.def --resources library.res --version-script out.map
//        --image-source out.cpp [--image out.bin] [--entry LibMain]
//
// The version script makes the exports and the initialisation routine the only
// global symbols of the shared object; the image source puts the heap size, the
// name table with the export ordinals and the resources into the image section.

#include "platform/kernel/module.h"
#include "platform/tools/def/module_definition.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

// Reads the whole file in binary mode, so line ends and resource bytes arrive unchanged. An empty
// file gives empty contents and true: the insertion then sets failbit on text, which is not what
// decides the result. When the file cannot be opened, contents stays as it was.
bool readFile(const std::string& path, std::string& contents)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    contents = text.str();
    return true;
}

// Writes beside the target and renames over it, so an earlier output stays in place until the new
// text has been written. The inner scope closes the stream, and with it flushes the buffer, before
// the rename.
bool writeFile(const std::string& path, const std::string& contents)
{
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << contents;
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

int usage()
{
    std::cerr << "usage: zdef library.def --resources library.res --version-script out.map "
                 "--image-source out.cpp [--image out.bin] [--entry name]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string definitionPath;
    std::map<std::string, std::string> options { { "--entry", platform::kLibraryEntryName } };
    // An argument with "--" takes the next one as its value whatever that looks like, and a
    // repeated option keeps its last value. A trailing "--image" without a value, or a second
    // definition path, ends in the usage text.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0 && i + 1 < argc)
            options[arg] = argv[++i];
        else if (definitionPath.empty() && arg.rfind("-", 0) != 0)
            definitionPath = arg;
        else
            return usage();
    }
    for (const auto& [name, value] : options) {
        if (name != "--resources" && name != "--version-script" && name != "--image-source" && name != "--image" && name != "--entry")
            return usage();
    }
    if (definitionPath.empty() || !options.contains("--version-script") || !options.contains("--image-source"))
        return usage();

    std::string text;
    if (!readFile(definitionPath, text)) {
        std::cerr << definitionPath << ": error: cannot read\n";
        return 1;
    }
    def::ModuleDefinition definition;
    try {
        definition = def::parseModuleDefinition(text);
    } catch (const def::DefinitionError& error) {
        std::cerr << definitionPath << ":" << error.line << ": error: " << error.what() << "\n";
        return 1;
    }
    // Without --resources this stays empty, and the image then records a resource size of 0.
    std::string resourceText;
    if (options.contains("--resources") && !readFile(options["--resources"], resourceText)) {
        std::cerr << options["--resources"] << ": error: cannot read\n";
        return 1;
    }
    std::vector<std::uint8_t> resources(resourceText.begin(), resourceText.end());
    std::vector<std::uint8_t> image = def::moduleImage(definition, resources);

    // File names alone go into the generated comment, so it does not depend on the directories
    // given: "lib/a.def" and "out/a.res" become "a.def and a.res".
    std::string origin = std::filesystem::path(definitionPath).filename().string();
    if (options.contains("--resources"))
        origin += " and " + std::filesystem::path(options["--resources"]).filename().string();
    // The && chain stops at the first file that fails; those renamed into place before it remain.
    bool ok = writeFile(options["--version-script"], def::versionScript(definition, options["--entry"]))
        && writeFile(options["--image-source"], def::imageSource(image, origin))
        && (!options.contains("--image") || writeFile(options["--image"], std::string(image.begin(), image.end())));
    if (!ok) {
        std::cerr << "zdef: error: cannot write the outputs\n";
        return 1;
    }
    return 0;
}

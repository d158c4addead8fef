// Module-definition (.def) files of 16-bit libraries, and what the build makes
// of them: the linker's version script and the module's image information.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace def {

class DefinitionError : public std::runtime_error {
public:
    DefinitionError(int lineNumber, const std::string& message)
        : std::runtime_error(message)
        , line(lineNumber)
    {
    }
    int line;
};

struct ExportEntry {
    std::string name;
    std::uint16_t ordinal = 0;
    bool residentName = false;
};

struct ModuleDefinition {
    std::string libraryName;
    std::uint16_t heapSize = 0;
    std::vector<ExportEntry> exports; // in ordinal order
};

// Parses the text of a .def file. Throws DefinitionError.
ModuleDefinition parseModuleDefinition(const std::string& text);

// The exports and the initialisation routine are global, everything else local.
std::string versionScript(const ModuleDefinition& definition, const std::string& entryName);

// The image section's bytes (layout in platform/module.h).
std::vector<std::uint8_t> moduleImage(const ModuleDefinition& definition, const std::vector<std::uint8_t>& resources);

// A C++ source that places `image` in the image section.
std::string imageSource(const std::vector<std::uint8_t>& image, const std::string& origin);

} // namespace def

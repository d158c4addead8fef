#include "platform/tools/def/module_definition.h"

#include "platform/kernel/module.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>

namespace def {

namespace {

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Words of one line, without its ';' comment; a quoted 'text' is one word.
std::vector<std::string> splitLine(const std::string& line, int number)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ';')
            break;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        std::size_t start = i;
        if (c == '\'' || c == '"') {
            std::size_t close = line.find(c, i + 1);
            if (close == std::string::npos)
                throw DefinitionError(number, "unterminated quoted text");
            words.push_back(line.substr(start, close + 1 - start));
            i = close + 1;
            continue;
        }
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ';')
            ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool parseNumber(const std::string& text, unsigned long limit, unsigned long& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    int base = 10;
    std::size_t start = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        int digit = std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0'
            : base == 16 && std::isxdigit(static_cast<unsigned char>(text[i]))
            ? std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 10
            : -1;
        if (digit < 0)
            return false;
        value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
        if (value > limit)
            return false;
    }
    return true;
}

bool validName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

const std::set<std::string> kCodeAttributes = {
    "PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED", "DISCARDABLE", "NONDISCARDABLE",
    "SHARED", "NONSHARED", "EXECUTEONLY", "EXECUTEREAD", "READONLY", "READWRITE", "IMPURE", "PURE",
};
const std::set<std::string> kDataAttributes = {
    "PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED", "SINGLE", "MULTIPLE", "NONE",
    "SHARED", "NONSHARED", "READONLY", "READWRITE",
};
const std::set<std::string> kStatements = {
    "LIBRARY", "NAME", "DESCRIPTION", "EXETYPE", "CODE", "DATA", "HEAPSIZE", "STACKSIZE",
    "EXPORTS", "IMPORTS", "SEGMENTS", "STUB", "PROTMODE", "REALMODE",
};

} // namespace

ModuleDefinition parseModuleDefinition(const std::string& text)
{
    ModuleDefinition definition;
    std::set<std::string> seen;
    bool inExports = false;
    struct PendingExport {
        ExportEntry entry;
        bool numbered = false;
        int line = 0;
    };
    std::vector<PendingExport> pending;

    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::vector<std::string> words = splitLine(line, number);
        if (words.empty())
            continue;
        std::string keyword = upper(words[0]);
        if (!kStatements.contains(keyword)) {
            if (!inExports)
                throw DefinitionError(number, "unknown statement '" + words[0] + "'");
            // name [@ordinal] [RESIDENTNAME] [NODATA]
            PendingExport e { {}, false, number };
            e.entry.name = words[0];
            if (e.entry.name.find('=') != std::string::npos)
                throw DefinitionError(number, "exports under another internal name are not supported");
            if (!validName(e.entry.name))
                throw DefinitionError(number, "bad export name '" + e.entry.name + "'");
            for (std::size_t i = 1; i < words.size(); ++i) {
                std::string option = upper(words[i]);
                unsigned long ordinal = 0;
                if (option[0] == '@' && !e.numbered && parseNumber(option.substr(1), 0xFFFF, ordinal) && ordinal != 0) {
                    e.entry.ordinal = static_cast<std::uint16_t>(ordinal);
                    e.numbered = true;
                } else if (option == "RESIDENTNAME") {
                    e.entry.residentName = true;
                } else if (option != "NODATA") {
                    throw DefinitionError(number, "bad export option '" + words[i] + "'");
                }
            }
            pending.push_back(std::move(e));
            continue;
        }
        inExports = false;
        if (keyword != "EXPORTS" && !seen.insert(keyword).second)
            throw DefinitionError(number, keyword + " given twice");
        auto needArguments = [&](std::size_t least, std::size_t most) {
            if (words.size() - 1 < least || words.size() - 1 > most)
                throw DefinitionError(number, "wrong number of arguments for " + keyword);
        };
        if (keyword == "LIBRARY") {
            needArguments(1, 1);
            if (!validName(words[1]))
                throw DefinitionError(number, "bad library name '" + words[1] + "'");
            definition.libraryName = upper(words[1]);
        } else if (keyword == "DESCRIPTION") {
            needArguments(1, 1);
            if (words[1][0] != '\'' && words[1][0] != '"')
                throw DefinitionError(number, "DESCRIPTION needs quoted text");
        } else if (keyword == "EXETYPE") {
            needArguments(1, 2);
            if (upper(words[1]) != "WINDOWS")
                throw DefinitionError(number, "EXETYPE must be WINDOWS");
        } else if (keyword == "CODE" || keyword == "DATA") {
            needArguments(1, 8);
            const auto& allowed = keyword == "CODE" ? kCodeAttributes : kDataAttributes;
            for (std::size_t i = 1; i < words.size(); ++i) {
                if (!allowed.contains(upper(words[i])))
                    throw DefinitionError(number, "unknown " + keyword + " attribute '" + words[i] + "'");
            }
        } else if (keyword == "HEAPSIZE") {
            needArguments(1, 1);
            unsigned long size = 0;
            if (!parseNumber(words[1], 0xFFFF, size))
                throw DefinitionError(number, "HEAPSIZE must be a number from 0 to 65535");
            definition.heapSize = static_cast<std::uint16_t>(size);
        } else if (keyword == "EXPORTS") {
            needArguments(0, 0);
            inExports = true;
        } else if (keyword == "NAME") {
            throw DefinitionError(number, "NAME describes an application; a library needs LIBRARY");
        } else if (keyword == "STACKSIZE") {
            throw DefinitionError(number, "a library has no stack of its own");
        } else {
            throw DefinitionError(number, keyword + " is not supported");
        }
    }
    if (definition.libraryName.empty())
        throw DefinitionError(number, "no LIBRARY statement");
    if (definition.libraryName.size() > 8)
        throw DefinitionError(number, "a module name has at most 8 characters");

    // Unnumbered exports take the lowest ordinals the numbered ones left free.
    std::set<std::uint16_t> used;
    std::set<std::string> names;
    for (const PendingExport& e : pending) {
        if (!names.insert(upper(e.entry.name)).second)
            throw DefinitionError(e.line, "'" + e.entry.name + "' exported twice");
        if (e.numbered && !used.insert(e.entry.ordinal).second)
            throw DefinitionError(e.line, "ordinal " + std::to_string(e.entry.ordinal) + " used twice");
    }
    if (pending.size() > platform::kMaxModuleExports)
        throw DefinitionError(number, "too many exports");
    std::uint16_t next = 1;
    for (PendingExport& e : pending) {
        if (!e.numbered) {
            while (used.contains(next))
                ++next;
            e.entry.ordinal = next;
            used.insert(next);
        }
        definition.exports.push_back(e.entry);
    }
    std::sort(definition.exports.begin(), definition.exports.end(),
              [](const ExportEntry& a, const ExportEntry& b) { return a.ordinal < b.ordinal; });
    return definition;
}

std::string versionScript(const ModuleDefinition& definition, const std::string& entryName)
{
    std::string script = "/* Exports of " + definition.libraryName + "; generated from its module definition. */\n{\n  global:\n";
    for (const ExportEntry& e : definition.exports)
        script += "    " + e.name + ";\n";
    script += "    " + entryName + ";\n  local:\n    *;\n};\n";
    return script;
}

std::vector<std::uint8_t> moduleImage(const ModuleDefinition& definition, const std::vector<std::uint8_t>& resources)
{
    std::vector<std::uint8_t> image;
    auto word = [&](std::uint32_t v) {
        image.push_back(static_cast<std::uint8_t>(v & 0xFF));
        image.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    auto entry = [&](const std::string& name, std::uint16_t ordinal) {
        image.push_back(static_cast<std::uint8_t>(name.size()));
        image.insert(image.end(), name.begin(), name.end());
        word(ordinal);
    };
    for (char c : platform::kModuleImageMagic)
        image.push_back(static_cast<std::uint8_t>(c));
    word(platform::kModuleImageVersion);
    word(definition.heapSize);
    auto resourceSize = static_cast<std::uint32_t>(resources.size());
    word(resourceSize & 0xFFFF);
    word(resourceSize >> 16);
    // Every export goes in the one name table; on the real system only those
    // marked RESIDENTNAME stayed in memory, which makes no difference here.
    entry(definition.libraryName, 0);
    for (const ExportEntry& e : definition.exports)
        entry(e.name, e.ordinal);
    image.push_back(0);
    image.insert(image.end(), resources.begin(), resources.end());
    return image;
}

std::string imageSource(const std::vector<std::uint8_t>& image, const std::string& origin)
{
    std::string source = "// The module's image information, generated from " + origin + ".\n"
        "// LoadLibrary reads it from the file by its section name; no symbol names it.\n"
        "[[gnu::section(\"" + std::string(platform::kModuleImageSection) + "\"), gnu::used]]\n"
        "static const unsigned char moduleImage[] = {";
    for (std::size_t i = 0; i < image.size(); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x,", image[i]);
        source += (i % 16 == 0 ? "\n    " : " ");
        source += hex;
    }
    source += "\n};\n";
    return source;
}

} // namespace def

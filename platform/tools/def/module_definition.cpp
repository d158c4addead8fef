/*
 * Parses the text of a module-definition file and turns the result into a linker version script, a
 * binary module image and C++ source holding that image. Each line is split into words and looked
 * up in a statement table, whose handlers fill one ParseState; a line that starts with no keyword
 * is an export while an EXPORTS list is open. Exports wait in that state until the last line,
 * because free ordinals are known only then. The three generators work from the finished
 * definition or image and check nothing again, so they rely on the limits enforced while parsing.
 * The first error ends parsing with a DefinitionError that carries a line number.
 */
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
            // The search for the closing quote runs before comments are looked for again, so a ';'
            // inside quotes is text. Only the same kind of quote closes it: "it's" in double
            // quotes is one word.
            std::size_t close = line.find(c, i + 1);
            if (close == std::string::npos)
                throw DefinitionError(number, "unterminated quoted text");
            // The quotes stay on the word, which is how descriptionStatement tells quoted text
            // from a bare word.
            words.push_back(line.substr(start, close + 1 - start));
            i = close + 1;
            continue;
        }
        // A quote in the middle of a bare word is an ordinary character, while a ';' ends the word
        // even without a space before it.
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ';')
            ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Accepts decimal or 0x digits without a sign, up to and including limit. On false, value may hold
// a partial result, so callers use it only after true.
bool parseNumber(const std::string& text, unsigned long limit, unsigned long& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    int base = 10;
    std::size_t start = 0;
    // "0x" alone is too short for this test, so it is read as decimal and fails at the 'x'.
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
        // For "0x1F" value goes 1, then 1 * 16 + 15 = 31. Checking the limit after each digit
        // keeps value small enough for the next multiplication with the limits used here: "65536"
        // under 0xFFFF passes at 6553 and fails at the last digit.
        value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
        if (value > limit)
            return false;
    }
    return true;
}

// The 255 limit matters to moduleImage, which stores a name's length in one byte. The character
// set lets versionScript write names without quoting them.
bool validName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// These attributes are checked for spelling only; nothing of CODE or DATA is kept in the
// definition.
const std::set<std::string> kCodeAttributes = {
    "PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED", "DISCARDABLE", "NONDISCARDABLE",
    "SHARED", "NONSHARED", "EXECUTEONLY", "EXECUTEREAD", "READONLY", "READWRITE", "IMPURE", "PURE",
};
const std::set<std::string> kDataAttributes = {
    "PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED", "SINGLE", "MULTIPLE", "NONE",
    "SHARED", "NONSHARED", "READONLY", "READWRITE",
};
// An export as read, before its ordinal is final. The entry's ordinal counts only when numbered is
// set; line is kept so that duplicates found after the last line are still reported where they
// stand.
struct PendingExport {
    ExportEntry entry;
    bool numbered = false;
    int line = 0;
};

struct ParseState {
    ModuleDefinition definition;
    // Upper-case keywords of the statements met so far, without the repeatable ones.
    std::set<std::string> seen;
    // True from an EXPORTS statement until the next known keyword.
    bool inExports = false;
    std::vector<PendingExport> pending;
};

using Words = std::vector<std::string>;

// The handlers index words[1] without a check because parseLine has already compared the argument
// count with the table. The length limit for the name is applied at the end, in
// parseModuleDefinition.
void libraryStatement(const Words& words, int line, ParseState& state)
{
    if (!validName(words[1]))
        throw DefinitionError(line, "bad library name '" + words[1] + "'");
    state.definition.libraryName = upper(words[1]);
}

void descriptionStatement(const Words& words, int line, ParseState&)
{
    if (words[1][0] != '\'' && words[1][0] != '"')
        throw DefinitionError(line, "DESCRIPTION needs quoted text");
}

// The table allows a second argument, as in "EXETYPE WINDOWS 3.1", which is accepted without being
// looked at.
void exeTypeStatement(const Words& words, int line, ParseState&)
{
    if (upper(words[1]) != "WINDOWS")
        throw DefinitionError(line, "EXETYPE must be WINDOWS");
}

void attributes(const Words& words, int line, const std::set<std::string>& allowed)
{
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (!allowed.contains(upper(words[i])))
            throw DefinitionError(line, "unknown " + upper(words[0]) + " attribute '" + words[i] + "'");
    }
}

void codeStatement(const Words& words, int line, ParseState&)
{
    attributes(words, line, kCodeAttributes);
}

void dataStatement(const Words& words, int line, ParseState&)
{
    attributes(words, line, kDataAttributes);
}

void heapSizeStatement(const Words& words, int line, ParseState& state)
{
    unsigned long size = 0;
    if (!parseNumber(words[1], 0xFFFF, size))
        throw DefinitionError(line, "HEAPSIZE must be a number from 0 to 65535");
    state.definition.heapSize = static_cast<std::uint16_t>(size);
}

void exportsStatement(const Words&, int, ParseState& state)
{
    state.inExports = true;
}

void nameStatement(const Words&, int line, ParseState&)
{
    throw DefinitionError(line, "NAME describes an application; a library needs LIBRARY");
}

void stackSizeStatement(const Words&, int line, ParseState&)
{
    throw DefinitionError(line, "a library has no stack of its own");
}

void unsupportedStatement(const Words& words, int line, ParseState&)
{
    throw DefinitionError(line, upper(words[0]) + " is not supported");
}

// The largest size_t, so the test for too many arguments cannot succeed for these statements and
// their handler gets to give its own message.
constexpr std::size_t kAny = static_cast<std::size_t>(-1);

struct Statement {
    const char* keyword;
    std::size_t leastArguments;
    std::size_t mostArguments;
    bool repeatable;
    void (*handle)(const Words& words, int line, ParseState& state);
};

// Every statement a .def file may hold; the ones a library cannot use are
// known so that they are refused by name.
const Statement kStatements[] = {
    { "LIBRARY", 1, 1, false, libraryStatement },
    { "NAME", 0, kAny, false, nameStatement },
    { "DESCRIPTION", 1, 1, false, descriptionStatement },
    { "EXETYPE", 1, 2, false, exeTypeStatement },
    { "CODE", 1, 8, false, codeStatement },
    { "DATA", 1, 8, false, dataStatement },
    { "HEAPSIZE", 1, 1, false, heapSizeStatement },
    { "STACKSIZE", 0, kAny, false, stackSizeStatement },
    { "EXPORTS", 0, 0, true, exportsStatement },
    { "IMPORTS", 0, kAny, false, unsupportedStatement },
    { "SEGMENTS", 0, kAny, false, unsupportedStatement },
    { "STUB", 0, kAny, false, unsupportedStatement },
    { "PROTMODE", 0, kAny, false, unsupportedStatement },
    { "REALMODE", 0, kAny, false, unsupportedStatement },
};

// Compares exactly, so the keyword must already be in upper case. A null result is no error in
// itself: the line may be an export.
const Statement* findStatement(const std::string& keyword)
{
    for (const Statement& statement : kStatements) {
        if (keyword == statement.keyword)
            return &statement;
    }
    return nullptr;
}

// name [@ordinal] [RESIDENTNAME] [NODATA]
void exportLine(const Words& words, int line, ParseState& state)
{
    PendingExport e { {}, false, line };
    e.entry.name = words[0];
    // Tested before validName, which would refuse the '=' too but with a less exact message.
    if (e.entry.name.find('=') != std::string::npos)
        throw DefinitionError(line, "exports under another internal name are not supported");
    if (!validName(e.entry.name))
        throw DefinitionError(line, "bad export name '" + e.entry.name + "'");
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string option = upper(words[i]);
        unsigned long ordinal = 0;
        // A second ordinal, "@0", a number above 65535 or an "@" separated from its digits fails
        // this condition and ends as a bad export option.
        if (option[0] == '@' && !e.numbered && parseNumber(option.substr(1), 0xFFFF, ordinal) && ordinal != 0) {
            e.entry.ordinal = static_cast<std::uint16_t>(ordinal);
            e.numbered = true;
        } else if (option == "RESIDENTNAME") {
            e.entry.residentName = true;
        } else if (option != "NODATA") {
            throw DefinitionError(line, "bad export option '" + words[i] + "'");
        }
    }
    state.pending.push_back(std::move(e));
}

void parseLine(const Words& words, int line, ParseState& state)
{
    std::string keyword = upper(words[0]);
    const Statement* statement = findStatement(keyword);
    // Keywords are tried first, so a word from the statement table is taken as that statement even
    // inside an EXPORTS list.
    if (!statement) {
        if (!state.inExports)
            throw DefinitionError(line, "unknown statement '" + words[0] + "'");
        exportLine(words, line, state);
        return;
    }
    // Any statement closes the list; EXPORTS opens it again through its handler, so exports may be
    // spread over several lists.
    state.inExports = false;
    if (!statement->repeatable && !state.seen.insert(keyword).second)
        throw DefinitionError(line, keyword + " given twice");
    std::size_t arguments = words.size() - 1;
    if (arguments < statement->leastArguments || arguments > statement->mostArguments)
        throw DefinitionError(line, "wrong number of arguments for " + keyword);
    statement->handle(words, line, state);
}

// Unnumbered exports take the lowest ordinals the numbered ones left free; the
// exports come out in the order of their ordinals.
void assignOrdinals(ParseState& state, int lastLine)
{
    std::set<std::uint16_t> used;
    std::set<std::string> names;
    // The first pass collects every explicit ordinal before one is handed out, so an unnumbered
    // export cannot take a number that a later line asks for. Names are compared in upper case:
    // "Draw" and "DRAW" clash.
    for (const PendingExport& e : state.pending) {
        if (!names.insert(upper(e.entry.name)).second)
            throw DefinitionError(e.line, "'" + e.entry.name + "' exported twice");
        if (e.numbered && !used.insert(e.entry.ordinal).second)
            throw DefinitionError(e.line, "ordinal " + std::to_string(e.entry.ordinal) + " used twice");
    }
    if (state.pending.size() > platform::kMaxModuleExports)
        throw DefinitionError(lastLine, "too many exports");
    std::uint16_t next = 1;
    // With a, b @1, c @3 and d, a skips 1 and takes 2, and d skips 2 and 3 and takes 4; sorted,
    // the order is b, a, c, d. next need not go back, since all numbers below it are taken.
    for (PendingExport& e : state.pending) {
        if (!e.numbered) {
            while (used.contains(next))
                ++next;
            e.entry.ordinal = next;
            used.insert(next);
        }
        state.definition.exports.push_back(e.entry);
    }
    std::sort(state.definition.exports.begin(), state.definition.exports.end(),
              [](const ExportEntry& a, const ExportEntry& b) { return a.ordinal < b.ordinal; });
}

} // namespace

ModuleDefinition parseModuleDefinition(const std::string& text)
{
    ParseState state;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        Words words = splitLine(line, number);
        if (!words.empty())
            parseLine(words, number, state);
    }
    // Checked after the last line because LIBRARY may stand anywhere in the file; number is then
    // the count of lines read.
    if (state.definition.libraryName.empty())
        throw DefinitionError(number, "no LIBRARY statement");
    if (state.definition.libraryName.size() > 8)
        throw DefinitionError(number, "a module name has at most 8 characters");
    assignOrdinals(state, number);
    return state.definition;
}

// The entry routine is listed beside the exports because "local: *" hides every symbol not named
// under global.
std::string versionScript(const ModuleDefinition& definition, const std::string& entryName)
{
    std::string script = "/* Exports of " + definition.libraryName + "; generated from its module definition. */\n{\n  global:\n";
    for (const ExportEntry& e : definition.exports)
        script += "    " + e.name + ";\n";
    script += "    " + entryName + ";\n  local:\n    *;\n};\n";
    return script;
}

// The layout is magic, version, heap size, resource size, name table, resources. A reader finds
// the parts by walking in this order, so a change here must be matched by the code that reads the
// image.
std::vector<std::uint8_t> moduleImage(const ModuleDefinition& definition, const std::vector<std::uint8_t>& resources)
{
    std::vector<std::uint8_t> image;
    // Low byte first, and only the low 16 bits: 0x1234 becomes 0x34, 0x12.
    auto word = [&](std::uint32_t v) {
        image.push_back(static_cast<std::uint8_t>(v & 0xFF));
        image.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    // Length byte, characters without a NUL, then the ordinal: "ABC" with 5 gives 3, 'A', 'B',
    // 'C', 5, 0.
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
    // The size takes two words, low one first, so resources may exceed 64 KB: 0x00012345 is stored
    // as 0x45, 0x23, 0x01, 0x00.
    word(resourceSize & 0xFFFF);
    word(resourceSize >> 16);
    // Every export goes in the one name table; on the real system only those
    // marked RESIDENTNAME stayed in memory, which makes no difference here.
    entry(definition.libraryName, 0);
    // The library's own name comes first with ordinal 0, which no export can have; the exports
    // follow in ascending order.
    for (const ExportEntry& e : definition.exports)
        entry(e.name, e.ordinal);
    // A zero length byte ends the table. It cannot be confused with an entry, because validName
    // refuses empty names.
    image.push_back(0);
    image.insert(image.end(), resources.begin(), resources.end());
    return image;
}

std::string imageSource(const std::vector<std::uint8_t>& image, const std::string& origin)
{
    // The array is static and nothing refers to it, so gnu::used is needed to keep it in the
    // object file.
    std::string source = "// The module's image information, generated from " + origin + ".\n"
        "// LoadLibrary reads it from the file by its section name; no symbol names it.\n"
        "[[gnu::section(\"" + std::string(platform::kModuleImageSection) + "\"), gnu::used]]\n"
        "static const unsigned char moduleImage[] = {";
    for (std::size_t i = 0; i < image.size(); ++i) {
        // "0xff," is five characters and a NUL, which fits in the eight.
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x,", image[i]);
        // Sixteen bytes to a line; the comma after the last one is allowed in an initialiser list.
        source += (i % 16 == 0 ? "\n    " : " ");
        source += hex;
    }
    source += "\n};\n";
    return source;
}

} // namespace def

/*
 * Turns the statements of a script into a list of typed, named resources, and lays such a list out
 * as .RES records. ScriptCompiler pulls tokens through its parser and branches on the first token
 * of each statement; dialogs, menus and raw data become resources at once. Strings are gathered in
 * a map first, because several tables may feed one block of 16, and become resources after the
 * last statement. writeResFile() is independent of this and works on whatever list it is given.
 */
#include "platform/tools/rc/compiler.h"

#include "platform/tools/rc/parser.h"

#include <algorithm>
#include <map>
#include <optional>

namespace rc {

namespace {

// Memory flags a resource gets when its statement names none.
constexpr std::uint16_t kDefaultFlags = kMemMoveable | kMemPure;
constexpr std::uint16_t kDefaultDiscardableFlags = kMemMoveable | kMemPure | kMemDiscardable;

// appendStringBlocks() stores a string's length in one byte, so 255 is the most it can express.
constexpr std::size_t kMaxStringLength = 255;
// The loader refuses modules with more resource data than this.
constexpr std::size_t kMaxResourceData = 16u << 20;

struct StringEntry {
    std::string text;
    std::uint16_t flags = 0;
    SourcePosition where;
};

class ScriptCompiler {
public:
    explicit ScriptCompiler(Lexer& lexer)
        : parser_(lexer)
    {
    }

    // Call it once per object: it moves the collected resources out and leaves the string map
    // filled.
    std::vector<CompiledResource> run()
    {
        while (parser_.peek().kind != TokenKind::End) {
            Token first = parser_.next();
            // STRINGTABLE has no name in front of it, so it has to be recognised before the first
            // token is taken for a resource name.
            if (first.isName("STRINGTABLE"))
                stringTable();
            else
                resource(first);
        }
        appendStringBlocks();
        return std::move(resources_);
    }

private:
    void resource(const Token& nameToken)
    {
        CompiledResource r;
        r.name = parser_.resourceName(nameToken, "resource name");
        Token type = parser_.next();
        if (type.kind == TokenKind::End)
            parser_.fail(type, "resource type expected after " + r.name.describe());
        // Without this list these words would fall through to the last branch below and be
        // compiled as user-defined types holding raw data.
        static const char* const unsupported[] = {
            "ACCELERATORS", "BITMAP", "CURSOR", "ICON", "FONT", "VERSIONINFO", "DIALOGEX", "MENUEX", "MESSAGETABLE",
        };
        for (const char* word : unsupported) {
            if (type.isName(word))
                parser_.fail(type, std::string(word) + " resources are not supported");
        }
        if (type.isName("DIALOG")) {
            r.type.ordinal = kRtDialog;
            r.flags = parser_.memoryFlags(kDefaultDiscardableFlags);
            r.data = compileDialog(parser_);
        } else if (type.isName("MENU")) {
            r.type.ordinal = kRtMenu;
            r.flags = parser_.memoryFlags(kDefaultDiscardableFlags);
            r.data = compileMenu(parser_);
        } else {
            if (type.isName("RCDATA"))
                r.type.ordinal = kRtRcdata;
            else
                r.type = parser_.resourceName(type, "resource type");
            r.flags = parser_.memoryFlags(kDefaultFlags);
            r.data = rawData();
        }
        if (r.data.size() > kMaxResourceData)
            throw CompileError(nameToken.where, "resource " + r.name.describe() + " is too large");
        // Type and name together form the key, so menu 1 and dialog 1 can exist side by side.
        bool duplicate = std::any_of(resources_.begin(), resources_.end(), [&](const CompiledResource& other) {
            return other.type == r.type && other.name == r.name;
        });
        if (duplicate)
            throw CompileError(nameToken.where, "resource " + r.name.describe() + " of type " + r.type.describe() + " is defined twice");
        resources_.push_back(std::move(r));
    }

    // BEGIN item, item, ... END: words, L-suffixed double words and strings
    // (their bytes only; a terminator must be written as \0).
    std::vector<std::uint8_t> rawData()
    {
        if (parser_.peek().kind == TokenKind::String)
            parser_.fail(parser_.peek(), "resource data from a file is not supported");
        parser_.expectBegin("for the resource data");
        ByteWriter out;
        // END is looked for here and after an item, but not after a comma, so a comma has to be
        // followed by another item.
        if (parser_.acceptEnd())
            return {};
        while (true) {
            if (parser_.peek().kind == TokenKind::String) {
                out.raw(parser_.next().text);
            } else {
                Value v = parser_.expression();
                if (v.isLong)
                    out.dword(parser_.dwordOf(v, "value"));
                else
                    out.word(parser_.wordOf(v, "value (add an L suffix for 32 bits)"));
            }
            if (parser_.acceptEnd())
                break;
            parser_.expectComma("between data items");
        }
        return std::move(out.bytes());
    }

    void stringTable()
    {
        std::uint16_t flags = parser_.memoryFlags(kDefaultDiscardableFlags);
        parser_.expectBegin("for the string table");
        while (!parser_.acceptEnd()) {
            Value id = parser_.expression();
            std::uint16_t number = parser_.wordOf(id, "string id");
            // The sign is tested on the parsed value, since the unsigned number cannot show it.
            if (id.value < 0)
                throw CompileError(id.where, "string id cannot be negative");
            parser_.acceptComma();
            Token text = parser_.expectString("string");
            if (text.text.size() > kMaxStringLength)
                parser_.fail(text, "string " + std::to_string(number) + " is longer than 255 characters");
            if (strings_.contains(number))
                throw CompileError(id.where, "string " + std::to_string(number) + " is defined twice");
            // All strings of a block share one resource and so its memory flags.
            auto sameBlock = strings_.lower_bound(static_cast<std::uint16_t>(number & ~0xF));
            // One neighbour is enough to compare with, because the strings already in the block
            // passed this same test. For id 37 the search starts at 32; if it finds 50, then 50 /
            // 16 is 3 and not 2, so the block is still empty and the flags are free.
            if (sameBlock != strings_.end() && sameBlock->first / 16 == number / 16 && sameBlock->second.flags != flags)
                throw CompileError(id.where, "string " + std::to_string(number) + " has other memory flags than the strings in its block of 16");
            strings_.emplace(number, StringEntry { text.text, flags, id.where });
        }
    }

    // Strings id/16*16 to id/16*16+15 are block id/16 + 1: 16 length-prefixed
    // strings, the missing ones empty.
    void appendStringBlocks()
    {
        // The map is sorted by id, so the strings of a block are adjacent and the blocks come out
        // in ascending order.
        auto it = strings_.begin();
        while (it != strings_.end()) {
            // Id 37 gives block 2, resource ordinal 3 and index 5. Adding 1 also keeps the first
            // block from getting ordinal 0, which would mark a named resource.
            unsigned block = it->first / 16u;
            CompiledResource r;
            r.type.ordinal = kRtString;
            r.name.ordinal = static_cast<std::uint16_t>(block + 1);
            // The first string can speak for the block, because stringTable() refuses differing
            // flags within one.
            r.flags = it->second.flags;
            ByteWriter out;
            for (unsigned index = 0; index < 16; ++index) {
                auto entry = strings_.find(static_cast<std::uint16_t>(block * 16 + index));
                const std::string empty;
                const std::string& text = entry == strings_.end() ? empty : entry->second.text;
                out.byte(static_cast<std::uint8_t>(text.size()));
                out.raw(text);
            }
            r.data = std::move(out.bytes());
            resources_.push_back(std::move(r));
            while (it != strings_.end() && it->first / 16u == block)
                ++it;
        }
    }

    Parser parser_;
    std::vector<CompiledResource> resources_;
    std::map<std::uint16_t, StringEntry> strings_;
};

} // namespace

std::vector<CompiledResource> compileScript(const std::filesystem::path& script,
                                            std::vector<std::filesystem::path> includeFolders)
{
    Lexer lexer(script, std::move(includeFolders));
    return ScriptCompiler(lexer).run();
}

std::vector<std::uint8_t> writeResFile(const std::vector<CompiledResource>& resources)
{
    ByteWriter out;
    for (const CompiledResource& r : resources) {
        // Rounds up to whole units: 33 bytes become 64, 32 stay 32 and 0 stay 0.
        std::size_t padded = (r.data.size() + kResourceAlignment - 1) / kResourceAlignment * kResourceAlignment;
        out.name(r.type);
        out.name(r.name);
        out.word(r.flags);
        // The record carries the padded size, so a reader cannot tell the padding from zeros that
        // belong to the data.
        out.dword(static_cast<std::uint32_t>(padded));
        out.bytes().insert(out.bytes().end(), r.data.begin(), r.data.end());
        out.bytes().resize(out.bytes().size() + (padded - r.data.size()), 0);
    }
    return std::move(out.bytes());
}

} // namespace rc

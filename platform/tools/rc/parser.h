// What the statement compilers share: token helpers, numeric expressions, names,
// memory flags and a little-endian byte writer.
#pragma once

#include "platform/tools/rc/compiler.h"
#include "platform/tools/rc/lexer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

struct Value {
    std::int64_t value = 0;
    bool isLong = false; // some number in the expression had an L suffix
    SourcePosition where;
};

class ByteWriter {
public:
    void byte(std::uint8_t value) { bytes_.push_back(value); }
    void word(std::uint16_t value);
    void dword(std::uint32_t value);
    void raw(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void text(const std::string& text); // with a terminating NUL
    void name(const ResourceName& name);
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

class Parser {
public:
    explicit Parser(Lexer& lexer)
        : lexer_(lexer)
    {
    }

    Token next() { return lexer_.next(); }
    const Token& peek() { return lexer_.peek(); }
    [[noreturn]] void fail(const Token& at, const std::string& message) const;

    void expectComma(const char* context);
    bool acceptComma();
    void expectBegin(const char* context);
    // True and consumes it when the next token is END or '}'.
    bool acceptEnd();
    Token expectString(const char* what);

    Value expression();
    std::uint16_t word(const char* what);
    std::uint32_t dword(const char* what);
    std::uint16_t wordOf(const Value& value, const char* what) const;
    std::uint32_t dwordOf(const Value& value, const char* what) const;

    // A number, an upper-cased name or a quoted name.
    ResourceName resourceName(const Token& token, const char* what) const;
    // Memory-flag keywords after a resource's type, applied to `flags`.
    std::uint16_t memoryFlags(std::uint16_t flags);

private:
    Value orExpression(int depth);
    Value andExpression(int depth);
    Value additive(int depth);
    Value unary(int depth);

    Lexer& lexer_;
};

// Statement compilers; each starts after the resource's type keyword.
std::vector<std::uint8_t> compileDialog(Parser& parser);
std::vector<std::uint8_t> compileMenu(Parser& parser);

// Words of the script language that cannot name a resource.
bool isReservedWord(const Token& token);

} // namespace rc

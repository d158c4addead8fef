// Tokens of a resource script, after the preprocessor: #define and #undef of
// object-like macros, #include "file" (looked for beside the including file,
// then in each include folder in turn), #ifdef, #ifndef, #else and #endif; C
// and C++ comments.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

struct SourcePosition {
    std::string file;
    int line = 0;
};

// A fault in the script, with the place it was found.
class CompileError : public std::runtime_error {
public:
    CompileError(SourcePosition where, const std::string& message);
    SourcePosition where;
};

enum class TokenKind { End, Number, String, Name, Punct };

struct Token {
    TokenKind kind = TokenKind::End;
    // Name: as written. String: the bytes after escapes. Punct: the character.
    std::string text;
    std::int64_t value = 0; // Number
    bool isLong = false;    // Number written with an L suffix
    SourcePosition where;

    bool isPunct(char c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
    // Names are keywords without regard to case, as the resource compiler has them.
    bool isName(const char* keyword) const;
};

class Lexer {
public:
    // Throws CompileError when the file cannot be read.
    explicit Lexer(const std::filesystem::path& file, std::vector<std::filesystem::path> includeFolders = {});

    Token next();
    const Token& peek();
    SourcePosition position() const;

private:
    struct Source {
        std::string name;
        std::filesystem::path folder;
        std::string text;
        std::size_t pos = 0;
        int line = 1;
        bool atLineStart = true;
    };
    struct Conditional {
        bool active = true;
        bool seenElse = false;
        SourcePosition where;
    };

    void open(const std::filesystem::path& file, const SourcePosition& includedFrom);
    // The file an #include names: beside the including file if it is there,
    // else in the first include folder that has it, else beside the including
    // file (where opening it then fails).
    std::filesystem::path findInclude(const std::filesystem::path& folder, const std::string& name) const;
    Token scan();
    // Reads one token of `source`; with `withinLine` it stops at the end of the line.
    Token scanToken(Source& source, bool withinLine);
    // Skips blanks and comments and runs directives; true right after a
    // directive, so that the caller continues with sources_.back().
    bool skipBlank(Source& source, bool withinLine);
    void directive(Source& source);
    std::string restOfLine(Source& source);
    void skipInactive(Source& source);
    void expand(const Token& name, int depth, std::vector<Token>& out, std::size_t& work) const;
    bool active() const;

    std::vector<std::filesystem::path> includeFolders_;
    std::vector<Source> sources_;
    std::map<std::string, std::vector<Token>> macros_;
    std::vector<Conditional> conditionals_;
    std::deque<Token> ahead_;
};

} // namespace rc

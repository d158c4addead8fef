/*
 * Turns script text into tokens, carrying out a small set of preprocessor directives on the way.
 * Callers use peek() and next(), which draw on the queue ahead_; when it is empty, scan() reads a
 * token from the innermost open source, and a macro name is replaced by its body. Directives run
 * inside skipBlank(), as a side effect of looking for the next token, and change the shared
 * source, macro and conditional state. An #include grows the source stack, so a reference to a
 * source must be fetched again after a directive has run.
 */
#include "platform/tools/rc/lexer.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace rc {

namespace {

// The script itself counts too, so 15 levels of #include fit below it.
constexpr std::size_t kMaxIncludeDepth = 16;
// Also what stops a macro that names itself, directly or through others.
constexpr int kMaxMacroDepth = 32;
// Most tokens one macro use may pass through; nested macros could otherwise
// grow exponentially.
constexpr std::size_t kMaxExpansion = 1u << 16;
constexpr std::uintmax_t kMaxSourceSize = 4u << 20;
constexpr std::int64_t kMaxNumber = 0xFFFFFFFF;

bool isNameStart(char c)
{
    // The cast matters: a plain char may be negative for bytes above 0x7F, which the <cctype>
    // functions do not accept.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

// Names may hold '#' and '$' after the first character, so that user-defined
// types such as STR# can be written as they are.
bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == '$';
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Larger than the bases in use, so a loop testing digitValue(c) < base stops at a character
    // that is no digit.
    return 99;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The scanners of one kind of token each: `t` is the source's text, `pos` is
// where the token starts and is left after it; `token` comes with its place.

Token scanNumber(const std::string& t, std::size_t& pos, Token token)
{
    char c = t[pos];
    int base = 10;
    if (c == '0' && pos + 1 < t.size() && (t[pos + 1] == 'x' || t[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    } else if (c == '0') {
        // The 0 is left in place and counted as a digit below, so a plain "0" is a valid octal
        // number. "08" stops at the 8 and is then refused as a bad number.
        base = 8;
    }
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (pos < t.size() && digitValue(t[pos]) < base) {
        value = value * base + digitValue(t[pos]);
        // Checked after each digit, so the 64-bit value cannot overflow however long the number
        // is. 4294967295 passes, 4294967296 does not.
        if (value > kMaxNumber)
            throw CompileError(token.where, "number too large");
        ++pos;
        ++digits;
    }
    if (digits == 0 && base == 16)
        throw CompileError(token.where, "hexadecimal number without digits");
    // Suffixes may be mixed and repeated; L is recorded in the token, while U is accepted without
    // effect.
    while (pos < t.size() && (t[pos] == 'L' || t[pos] == 'l' || t[pos] == 'U' || t[pos] == 'u')) {
        if (t[pos] == 'L' || t[pos] == 'l')
            token.isLong = true;
        ++pos;
    }
    // Without this, "12ab" would quietly become the number 12 followed by the name ab.
    if (pos < t.size() && isNameChar(t[pos]))
        throw CompileError(token.where, "bad number");
    token.kind = TokenKind::Number;
    token.value = value;
    return token;
}

Token scanName(const std::string& t, std::size_t& pos, Token token)
{
    std::size_t start = pos;
    while (pos < t.size() && isNameChar(t[pos]))
        ++pos;
    token.kind = TokenKind::Name;
    token.text = t.substr(start, pos - start);
    return token;
}

// The digits of a \x escape, one or two, `pos` on the first.
char hexEscape(const std::string& t, std::size_t& pos, const Token& token)
{
    int value = 0;
    int count = 0;
    // Stopping after two digits keeps the value within a byte: \x411 is 'A' (0x41) followed by the
    // character 1.
    while (count < 2 && pos < t.size() && digitValue(t[pos]) < 16) {
        value = value * 16 + digitValue(t[pos++]);
        ++count;
    }
    if (count == 0)
        throw CompileError(token.where, "\\x without hexadecimal digits");
    return static_cast<char>(value);
}

// An octal escape of up to three digits, `pos` after the first.
char octalEscape(const std::string& t, std::size_t& pos, char first, const Token& token)
{
    int value = first - '0';
    // The first digit is already in `value`, hence the count from 1. \101 gives 1, 8, 65, which is
    // 'A'.
    for (int count = 1; count < 3 && pos < t.size() && t[pos] >= '0' && t[pos] <= '7'; ++count)
        value = value * 8 + (t[pos++] - '0');
    // Three octal digits can reach 511, so \400 (256) is refused rather than cut down to a byte.
    if (value > 0xFF)
        throw CompileError(token.where, "octal escape out of range");
    return static_cast<char>(value);
}

// The character a backslash escape stands for, `pos` right after the backslash.
char escapedCharacter(const std::string& t, std::size_t& pos, const Token& token)
{
    if (pos >= t.size())
        throw CompileError(token.where, "unterminated string");
    char escape = t[pos++];
    switch (escape) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'a': return '\a';
    case '\\': return '\\';
    case '"': return '"';
    case 'x':
    case 'X':
        return hexEscape(t, pos, token);
    default:
        if (escape >= '0' && escape <= '7')
            return octalEscape(t, pos, escape, token);
        throw CompileError(token.where, std::string("unknown escape \\") + escape);
    }
}

Token scanString(const std::string& t, std::size_t& pos, Token token)
{
    // Steps over the opening quote.
    ++pos;
    token.kind = TokenKind::String;
    while (true) {
        // A string cannot run over a line end, so the line count needs no care here.
        if (pos >= t.size() || t[pos] == '\n')
            throw CompileError(token.where, "unterminated string");
        char ch = t[pos++];
        if (ch == '"') {
            // Two quotes in a row stand for one quote character.
            if (pos < t.size() && t[pos] == '"') {
                // "a""b" is therefore one string holding a"b, not two strings side by side.
                token.text += '"';
                ++pos;
                continue;
            }
            return token;
        }
        token.text += ch == '\\' ? escapedCharacter(t, pos, token) : ch;
    }
}

} // namespace

CompileError::CompileError(SourcePosition place, const std::string& message)
    : std::runtime_error(message)
    , where(std::move(place))
{
}

bool Token::isName(const char* keyword) const
{
    // Just the token's text is upper-cased, so `keyword` must be given in upper case. Macro names,
    // in contrast, are looked up with their case as written.
    return kind == TokenKind::Name && upper(text) == keyword;
}

Lexer::Lexer(const std::filesystem::path& file, std::vector<std::filesystem::path> includeFolders)
    : includeFolders_(std::move(includeFolders))
{
    open(file, SourcePosition { file.string(), 0 });
}

std::filesystem::path Lexer::findInclude(const std::filesystem::path& folder, const std::string& name) const
{
    // `folder` is that of the including file, so nested includes are resolved from where they are
    // written. If `name` is an absolute path, the / operator yields that path alone.
    std::filesystem::path beside = folder / name;
    std::error_code error;
    // With an error code, a failed lookup counts as "not a file" instead of throwing, and the
    // search goes on.
    if (std::filesystem::is_regular_file(beside, error))
        return beside;
    for (const std::filesystem::path& includeFolder : includeFolders_) {
        std::filesystem::path candidate = includeFolder / name;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    // Nothing was found; returning this path lets open() fail and name the place looked at first.
    return beside;
}

void Lexer::open(const std::filesystem::path& file, const SourcePosition& includedFrom)
{
    // Tested before the file is touched; this is also what ends a file that keeps including
    // itself.
    if (sources_.size() >= kMaxIncludeDepth)
        throw CompileError(includedFrom, "#include nested too deeply");
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    // Binary mode leaves any '\r' in the text; skipBlank() treats it as a blank.
    std::ifstream in(file, std::ios::binary);
    if (error || !in)
        throw CompileError(includedFrom, "cannot open '" + file.string() + "'");
    if (size > kMaxSourceSize)
        throw CompileError(includedFrom, "'" + file.string() + "' is too large");
    std::ostringstream text;
    text << in.rdbuf();
    Source source;
    source.name = file.string();
    source.folder = file.parent_path();
    source.text = text.str();
    // Pushed last, so a failure above leaves the stack as it was. The push may move the sources
    // already there.
    sources_.push_back(std::move(source));
}

SourcePosition Lexer::position() const
{
    if (sources_.empty())
        return {};
    // This is how far scanning has got, which can be past a token still waiting in ahead_.
    return { sources_.back().name, sources_.back().line };
}

const Token& Lexer::peek()
{
    // A macro defined as nothing leaves nothing; then look further.
    while (ahead_.empty()) {
        // Scanning starts only once the queue is empty, so a directive further on takes effect no
        // sooner than the tokens before it are used up. The reference returned below holds until
        // next() removes that token.
        Token token = scan();
        if (token.kind != TokenKind::Name || !macros_.contains(token.text)) {
            ahead_.push_back(std::move(token));
            break;
        }
        std::vector<Token> expanded;
        std::size_t work = 0;
        expand(token, 0, expanded, work);
        for (Token& t : expanded)
            ahead_.push_back(std::move(t));
    }
    return ahead_.front();
}

Token Lexer::next()
{
    // Makes sure that ahead_ has a front element to take.
    peek();
    Token token = std::move(ahead_.front());
    ahead_.pop_front();
    return token;
}

void Lexer::expand(const Token& name, int depth, std::vector<Token>& out, std::size_t& work) const
{
    if (depth >= kMaxMacroDepth)
        throw CompileError(name.where, "macro '" + name.text + "' expands into itself");
    // Bodies are stored unexpanded, so the macros named in them are resolved as they are defined
    // at the time of use. The loop variable is a copy, so moving it out below leaves the stored
    // body intact.
    for (Token token : macros_.at(name.text)) {
        // `work` is shared by the whole recursion and counts macro names as well as finished
        // tokens. Sixteen macros that each name the previous one twice would already pass 65536
        // tokens, well inside the depth limit, and the count also catches such a chain when it
        // ends in an empty macro.
        if (++work > kMaxExpansion)
            throw CompileError(name.where, "macro '" + name.text + "' expands to too much text");
        // Set before the recursion, so that tokens from nested macros also carry the place of the
        // outermost use and errors point there.
        token.where = name.where;
        if (token.kind == TokenKind::Name && macros_.contains(token.text))
            expand(token, depth + 1, out, work);
        else
            out.push_back(std::move(token));
    }
}

Token Lexer::scan()
{
    while (!sources_.empty()) {
        Source& source = sources_.back();
        Token token = scanToken(source, false);
        if (token.kind != TokenKind::End)
            return token;
        if (sources_.size() == 1 && !conditionals_.empty())
            throw CompileError(conditionals_.back().where, "#ifdef without #endif");
        // The outermost source stays on the stack at its end, so further calls keep returning an
        // End token.
        if (sources_.size() == 1)
            return token;
        // Reading resumes in the including file, right behind its #include line.
        sources_.pop_back();
    }
    return {};
}

bool Lexer::skipBlank(Source& s, bool withinLine)
{
    // Returns true only when a directive has run, and the caller must then fetch the current
    // source again. With `withinLine`, false can also mean the line end was reached.
    while (s.pos < s.text.size()) {
        char c = s.text[s.pos];
        if (c == '\n') {
            // The newline is left unread, so that repeated calls within a directive keep seeing
            // the end of its line.
            if (withinLine)
                return false;
            ++s.line;
            ++s.pos;
            s.atLineStart = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++s.pos;
        } else if (c == '/' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '/') {
            while (s.pos < s.text.size() && s.text[s.pos] != '\n')
                ++s.pos;
        } else if (c == '/' && s.pos + 1 < s.text.size() && s.text[s.pos + 1] == '*') {
            int startLine = s.line;
            s.pos += 2;
            while (true) {
                if (s.pos + 1 >= s.text.size())
                    throw CompileError({ s.name, startLine }, "unterminated comment");
                if (s.text[s.pos] == '*' && s.text[s.pos + 1] == '/')
                    break;
                // Newlines in a comment are counted but do not end a directive's line, even with
                // `withinLine`.
                if (s.text[s.pos] == '\n')
                    ++s.line;
                ++s.pos;
            }
            s.pos += 2;
        } else if (c == '#' && s.atLineStart && !withinLine) {
            // The directive may push an included file, which leaves `s` dangling.
            directive(s);
            return true;
        } else {
            return false;
        }
    }
    return false;
}

Token Lexer::scanToken(Source& source, bool withinLine)
{
    Source* current = &source;
    // After an #include, the token comes from the new file, hence the fetch from the top of the
    // stack.
    while (skipBlank(*current, withinLine))
        current = &sources_.back();
    Source& s = *current;
    Token token;
    token.where = { s.name, s.line };
    // The untouched token serves as End: at the end of the source, or of the line when reading
    // within one.
    if (s.pos >= s.text.size() || s.text[s.pos] == '\n')
        return token;
    // From here on, a '#' on this line is no directive and ends up as an unexpected character.
    s.atLineStart = false;
    char c = s.text[s.pos];
    if (std::isdigit(static_cast<unsigned char>(c)))
        return scanNumber(s.text, s.pos, std::move(token));
    if (isNameStart(c))
        return scanName(s.text, s.pos, std::move(token));
    if (c == '"')
        return scanString(s.text, s.pos, std::move(token));
    static const std::string punctuation = ",|&+-~(){}";
    if (punctuation.find(c) != std::string::npos) {
        ++s.pos;
        token.kind = TokenKind::Punct;
        token.text = std::string(1, c);
        return token;
    }
    throw CompileError(token.where, std::string("unexpected character '") + c + "'");
}

std::string Lexer::restOfLine(Source& s)
{
    std::size_t start = s.pos;
    while (s.pos < s.text.size() && s.text[s.pos] != '\n')
        ++s.pos;
    return s.text.substr(start, s.pos - start);
}

bool Lexer::active() const
{
    for (const Conditional& c : conditionals_) {
        if (!c.active)
            return false;
    }
    return true;
}

void Lexer::directive(Source& s)
{
    // Copied up front, because `s` may be gone by the time an error needs the place.
    SourcePosition where { s.name, s.line };
    ++s.pos; // '#'
    s.atLineStart = false;
    // Directive words come straight from scanToken(), not from peek(), so they are not
    // macro-expanded; #ifdef and #undef depend on seeing the name itself.
    Token word = scanToken(s, true);
    if (word.kind != TokenKind::Name)
        throw CompileError(where, "directive name expected after '#'");
    std::string name = word.text;
    auto expectEndOfLine = [&] {
        if (scanToken(s, true).kind != TokenKind::End)
            throw CompileError(where, "unexpected text after #" + name);
    };
    auto macroName = [&] {
        Token t = scanToken(s, true);
        if (t.kind != TokenKind::Name)
            throw CompileError(where, "#" + name + " needs a macro name");
        return t.text;
    };

    if (name == "define") {
        std::string macro = macroName();
        // The scan stopped right behind the name, so a space makes the difference: "#define A(x)"
        // is refused, "#define A (x)" defines A as three tokens.
        if (s.pos < s.text.size() && s.text[s.pos] == '(')
            throw CompileError(where, "macros with arguments are not supported");
        std::vector<Token> body;
        for (Token t = scanToken(s, true); t.kind != TokenKind::End; t = scanToken(s, true))
            body.push_back(std::move(t));
        // Replaces an earlier definition without complaint. An empty body is valid and makes the
        // name vanish in peek().
        macros_[macro] = std::move(body);
    } else if (name == "undef") {
        macros_.erase(macroName());
        expectEndOfLine();
    } else if (name == "include") {
        // The result can be ignored: within a line no directive is run, so `s` stays valid.
        skipBlank(s, true);
        // Taken as raw text, not as a string token, so a backslash in the file name is not an
        // escape and the <...> form works too.
        std::string rest = restOfLine(s);
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
            rest.pop_back();
        bool quoted = rest.size() >= 2 && ((rest.front() == '"' && rest.back() == '"') || (rest.front() == '<' && rest.back() == '>'));
        if (!quoted)
            throw CompileError(where, "#include needs a file name in quotes");
        // The line has been read to its end before this call, so the including file is ready to go
        // on once the new one is finished.
        open(findInclude(s.folder, rest.substr(1, rest.size() - 2)), where);
        // `s` may dangle from here on: the source stack has grown.
    } else if (name == "ifdef" || name == "ifndef") {
        bool defined = macros_.contains(macroName());
        expectEndOfLine();
        // For #ifdef the condition is `defined == true`, for #ifndef `defined == false`; an
        // undefined name thus makes #ifndef active.
        conditionals_.push_back({ defined == (name == "ifdef"), false, where });
        if (!conditionals_.back().active)
            skipInactive(s);
    } else if (name == "else") {
        expectEndOfLine();
        if (conditionals_.empty() || conditionals_.back().seenElse)
            throw CompileError(where, "#else without #ifdef");
        // Arriving here means the part before #else was in use, so the part after it is skipped.
        conditionals_.back().seenElse = true;
        conditionals_.back().active = false;
        skipInactive(s);
    } else if (name == "endif") {
        expectEndOfLine();
        if (conditionals_.empty())
            throw CompileError(where, "#endif without #ifdef");
        conditionals_.pop_back();
    } else {
        throw CompileError(where, "unsupported directive #" + name);
    }
}

// Skips the lines of a region whose condition is false, up to its #else or
// #endif; regions nested inside it are skipped whole.
void Lexer::skipInactive(Source& s)
{
    // Example with A undefined: in "#ifdef A, #ifdef B, #else, #endif, #endif" the inner #ifdef
    // raises this to 1, so the #else is passed over, the first #endif brings it back to 0 and the
    // second ends the region.
    int nesting = 0;
    while (s.pos < s.text.size()) {
        std::size_t lineStart = s.pos;
        int line = s.line;
        // Lines are examined as raw text, so an unclosed quote or unsupported directive in a
        // skipped region raises no error. The first pass sees just the empty rest of the
        // directive's own line.
        std::string text = restOfLine(s);
        if (s.pos < s.text.size()) {
            ++s.pos;
            ++s.line;
        }
        std::size_t hash = text.find_first_not_of(" \t\r");
        if (hash == std::string::npos || text[hash] != '#')
            continue;
        std::size_t wordStart = text.find_first_not_of(" \t", hash + 1);
        std::string word;
        if (wordStart != std::string::npos) {
            std::size_t wordEnd = wordStart;
            while (wordEnd < text.size() && isNameChar(text[wordEnd]))
                ++wordEnd;
            word = text.substr(wordStart, wordEnd - wordStart);
        }
        // #if is counted although directive() does not support it, so that its #endif is not taken
        // for the end of this region.
        if (word == "ifdef" || word == "ifndef" || word == "if") {
            ++nesting;
        } else if (word == "endif" && nesting > 0) {
            --nesting;
        } else if (nesting == 0 && (word == "else" || word == "endif")) {
            // Let the directive itself run, in the active state.
            s.pos = lineStart;
            // The rewind undoes the line count. For #endif, the restored line start makes
            // skipBlank() recognise the '#', and directive() then pops the conditional.
            s.line = line;
            s.atLineStart = true;
            if (word == "else") {
                if (conditionals_.back().seenElse)
                    throw CompileError({ s.name, line }, "#else without #ifdef");
                // Entering the #else part: mark it so that directive() turns it on.
                conditionals_.back().seenElse = true;
                // The #else line is used up here, up to its newline; were it read again,
                // directive() would refuse it because seenElse is now set.
                conditionals_.back().active = true;
                s.pos = s.text.find('\n', lineStart);
                if (s.pos == std::string::npos)
                    s.pos = s.text.size();
            }
            return;
        }
    }
    // The region must end in the source it began in; the error names the place where the
    // conditional was opened.
    throw CompileError(conditionals_.back().where, "#ifdef without #endif");
}

} // namespace rc

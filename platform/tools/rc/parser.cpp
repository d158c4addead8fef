/*
 * Turns tokens pulled from the lexer into what the statement compilers need: checked punctuation
 * and strings, 16-bit and 32-bit numbers, resource names, memory flags and little-endian output.
 * Expressions are evaluated while they are parsed, by recursive descent from | through & and then
 * + and - down to the unary operators. Each level looks one token ahead and leaves the first token
 * it cannot use to its caller. Sums are kept in 64 bits, and the range is checked only at the end,
 * by wordOf and dwordOf. Faults are thrown as CompileError with a place in the script.
 */
#include "platform/tools/rc/parser.h"

#include "platform/tools/rc/constants.h"

#include <algorithm>
#include <cctype>

namespace rc {

namespace {

// Bounds the recursion through unary, so a long run of prefixes or brackets cannot exhaust the
// stack: 64 nested levels pass and the 65th fails.
constexpr int kMaxExpressionDepth = 64;

std::string upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 0x7F have where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string describe(const Token& token)
{
    switch (token.kind) {
    case TokenKind::End: return "end of file";
    case TokenKind::Number: return "number " + std::to_string(token.value);
    case TokenKind::String: return "string \"" + token.text + "\"";
    case TokenKind::Name: return "'" + token.text + "'";
    case TokenKind::Punct: return "'" + token.text + "'";
    }
    return "?";
}

} // namespace

std::string ResourceName::describe() const
{
    // Ordinal 0 means "named by string"; resourceName refuses the number 0, so the two cannot be
    // confused.
    return ordinal != 0 ? std::to_string(ordinal) : name;
}

// Shifts rather than copies, so the low byte comes first on any machine: 0x1234 gives 34 12.
void ByteWriter::word(std::uint16_t value)
{
    byte(static_cast<std::uint8_t>(value & 0xFF));
    byte(static_cast<std::uint8_t>(value >> 8));
}

// Low word first, and word puts the low byte first, so 0x12345678 gives 78 56 34 12.
void ByteWriter::dword(std::uint32_t value)
{
    word(static_cast<std::uint16_t>(value & 0xFFFF));
    word(static_cast<std::uint16_t>(value >> 16));
}

void ByteWriter::text(const std::string& text)
{
    raw(text);
    byte(0);
}

void ByteWriter::name(const ResourceName& name)
{
    // An ordinal is marked by a leading 0xFF byte: 10 is written as FF 0A 00, while a string is
    // written as its bytes and a NUL.
    if (name.ordinal != 0) {
        byte(0xFF);
        word(name.ordinal);
    } else {
        text(name.name);
    }
}

bool isReservedWord(const Token& token)
{
    static const char* const words[] = {
        "BEGIN", "END", "STRINGTABLE", "DIALOG", "MENU", "RCDATA", "MENUITEM", "POPUP", "CONTROL",
        "STYLE", "CAPTION", "FONT", "CLASS", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD",
        "LOADONCALL", "DISCARDABLE",
    };
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return token.isName(w); });
}

// Both the place and the "found" part come from `at`, so callers pass the offending token itself,
// not the one before it.
void Parser::fail(const Token& at, const std::string& message) const
{
    throw CompileError(at.where, message + " (found " + describe(at) + ")");
}

void Parser::expectComma(const char* context)
{
    Token token = next();
    if (!token.isPunct(','))
        fail(token, std::string("',' expected ") + context);
}

bool Parser::acceptComma()
{
    if (!peek().isPunct(','))
        return false;
    next();
    return true;
}

void Parser::expectBegin(const char* context)
{
    Token token = next();
    if (!token.isName("BEGIN") && !token.isPunct('{'))
        fail(token, std::string("BEGIN expected ") + context);
}

bool Parser::acceptEnd()
{
    // This refers to the lexer's lookahead, so it must not be used once next() has been called.
    const Token& token = peek();
    if (!token.isName("END") && !token.isPunct('}'))
        return false;
    next();
    return true;
}

Token Parser::expectString(const char* what)
{
    Token token = next();
    if (token.kind != TokenKind::String)
        fail(token, std::string(what) + " in quotes expected");
    return token;
}

// Stops at the first token that cannot continue the expression and leaves it unread; the caller
// checks what follows, such as a comma.
Value Parser::expression()
{
    return orExpression(0);
}

// The loosest level: 1 | 2 & 3 is 1 | (2 & 3), which is 3. Here and in the two levels below, the
// result is long if either side is, and it keeps the place of its first operand.
Value Parser::orExpression(int depth)
{
    Value value = andExpression(depth);
    while (peek().isPunct('|')) {
        next();
        Value right = andExpression(depth);
        value.value |= right.value;
        value.isLong |= right.isLong;
    }
    return value;
}

Value Parser::andExpression(int depth)
{
    Value value = additive(depth);
    while (peek().isPunct('&')) {
        next();
        Value right = additive(depth);
        value.value &= right.value;
        value.isLong |= right.isLong;
    }
    return value;
}

// Works from left to right, so 10 - 3 - 2 is 5, not 9.
Value Parser::additive(int depth)
{
    Value value = unary(depth);
    while (peek().isPunct('+') || peek().isPunct('-')) {
        bool plus = next().isPunct('+');
        Value right = unary(depth);
        // Operands are at most 32 bits wide and the lexer caps how many tokens
        // an expression can have, so the sum cannot overflow.
        value.value = plus ? value.value + right.value : value.value - right.value;
        value.isLong |= right.isLong;
    }
    return value;
}

// Reads one operand with its prefixes. Depth grows with each '-', '~' or '(' and is checked after
// the token is read, so the error has a place to point at.
Value Parser::unary(int depth)
{
    Token token = next();
    if (depth > kMaxExpressionDepth)
        fail(token, "expression nested too deeply");
    if (token.isPunct('-') || token.isPunct('~')) {
        Value operand = unary(depth + 1);
        // Works on 64 bits: ~0 becomes -1, which wordOf later turns into 0xFFFF and dwordOf into
        // 0xFFFFFFFF.
        operand.value = token.isPunct('-') ? -operand.value : ~operand.value;
        operand.where = token.where;
        return operand;
    }
    if (token.isPunct('(')) {
        // Brackets start again at the loosest level but carry the depth on, so brackets and
        // prefixes count towards the same limit.
        Value inner = orExpression(depth + 1);
        Token close = next();
        if (!close.isPunct(')'))
            fail(close, "')' expected");
        inner.where = token.where;
        return inner;
    }
    if (token.kind == TokenKind::Number)
        return { token.value, token.isLong, token.where };
    if (token.kind == TokenKind::Name) {
        // A named constant is not marked long, however large its value.
        if (auto constant = standardConstant(token.text))
            return { static_cast<std::int64_t>(*constant), false, token.where };
        fail(token, "unknown name '" + token.text + "'");
    }
    fail(token, "number expected");
}

// Accepts the signed and the unsigned reading of 16 bits, -32768 to 65535: both -1 and 65535 give
// 0xFFFF, while 65536 is an error at the expression's start.
std::uint16_t Parser::wordOf(const Value& value, const char* what) const
{
    if (value.value < -0x8000 || value.value > 0xFFFF)
        throw CompileError(value.where, std::string(what) + " " + std::to_string(value.value) + " does not fit in 16 bits");
    return static_cast<std::uint16_t>(value.value & 0xFFFF);
}

std::uint32_t Parser::dwordOf(const Value& value, const char* what) const
{
    // The LL suffix matters: a plain 0x80000000 is unsigned where int has 32 bits, so its negation
    // would be a positive bound and refuse small values.
    if (value.value < -0x80000000LL || value.value > 0xFFFFFFFFLL)
        throw CompileError(value.where, std::string(what) + " " + std::to_string(value.value) + " does not fit in 32 bits");
    return static_cast<std::uint32_t>(value.value & 0xFFFFFFFF);
}

std::uint16_t Parser::word(const char* what)
{
    return wordOf(expression(), what);
}

std::uint32_t Parser::dword(const char* what)
{
    return dwordOf(expression(), what);
}

// Works on a token already read and takes a single number, not an expression.
ResourceName Parser::resourceName(const Token& token, const char* what) const
{
    ResourceName name;
    if (token.kind == TokenKind::Number) {
        if (token.value < 1 || token.value > 0xFFFF)
            fail(token, std::string(what) + " must be a number from 1 to 65535");
        name.ordinal = static_cast<std::uint16_t>(token.value);
    } else if ((token.kind == TokenKind::Name && !isReservedWord(token)) || token.kind == TokenKind::String) {
        // Quoted strings skip the reserved-word test, so "MENU" in quotes can name a resource
        // although the bare word cannot. A NUL is refused because the name is written
        // NUL-terminated.
        if (token.text.empty() || token.text.size() > 255 || token.text.find('\0') != std::string::npos)
            fail(token, std::string(what) + " must be 1 to 255 characters");
        name.name = upper(token.text);
    } else {
        fail(token, std::string(what) + " expected");
    }
    return name;
}

// Keywords act in the order written, so a later one overrides an earlier one: DISCARDABLE FIXED
// ends with both bits clear, FIXED DISCARDABLE with both set. The first other name ends the list
// and stays unread.
std::uint16_t Parser::memoryFlags(std::uint16_t flags)
{
    while (peek().kind == TokenKind::Name) {
        const Token& t = peek();
        if (t.isName("MOVEABLE"))
            flags |= kMemMoveable;
        else if (t.isName("FIXED"))
            flags &= static_cast<std::uint16_t>(~(kMemMoveable | kMemDiscardable));
        else if (t.isName("PURE"))
            flags |= kMemPure;
        else if (t.isName("IMPURE"))
            flags &= static_cast<std::uint16_t>(~kMemPure);
        else if (t.isName("PRELOAD"))
            flags |= kMemPreload;
        else if (t.isName("LOADONCALL"))
            flags &= static_cast<std::uint16_t>(~kMemPreload);
        // A discardable segment has to be moveable.
        else if (t.isName("DISCARDABLE"))
            flags |= kMemDiscardable | kMemMoveable;
        else
            break;
        next();
    }
    return flags;
}

} // namespace rc

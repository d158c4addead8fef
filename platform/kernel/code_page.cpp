/*
 * Turns text that mixes UTF-8 and Windows-1252 bytes into Unicode characters, and characters into
 * UTF-8. decodeText walks the text once: at a byte from 0x80 up it tries utf8Sequence, and where
 * that finds nothing it passes the single byte to codePageCharacter. textAsUtf8 runs the same
 * decoding and hands each character to appendUtf8. No state is kept between calls.
 */
#include "platform/kernel/code_page.h"

#include <array>
#include <cstdint>

namespace platform {

namespace {

// Windows-1252 from 0x80 to 0x9F, 0 where the code page defines no character;
// every other byte is the Latin-1 character of the same number.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
    0x0178,
};

// The length of the UTF-8 sequence of more than one byte at the start of
// `bytes` and its character; 0 when there is none there (overlong forms,
// surrogates and values past U+10FFFF are not sequences).
std::size_t utf8Sequence(const unsigned char* bytes, std::size_t available, char32_t* code)
{
    unsigned char lead = bytes[0];
    std::size_t count = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end when the text stops
    // inside a sequence.
    if (available < count)
        return 0;
    for (std::size_t k = 1; k < count; ++k) {
        unsigned char next = bytes[k];
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        value = (value << 6) | (next & 0x3Fu);
    }
    // The lead byte alone can't rule these out: E0 80 80 passes the loop with value 0, below the
    // minimum of 0x800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return count;
}

} // namespace

char32_t codePageCharacter(unsigned char byte)
{
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    char16_t mapped = kWindows1252High[byte - 0x80];
    return mapped ? mapped : kReplacementCharacter;
}

std::vector<TextCharacter> decodeText(const char* text, std::size_t length)
{
    std::vector<TextCharacter> characters;
    if (!text)
        return characters;
    characters.reserve(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < length;) {
        char32_t code = 0;
        // A failed sequence costs one byte only, so the bytes after it are tried afresh: in E9 74
        // the 74 is no continuation, E9 becomes U+00E9 and 74 stays a "t".
        std::size_t n = bytes[i] >= 0x80 ? utf8Sequence(bytes + i, length - i, &code) : 0;
        if (n == 0) {
            code = codePageCharacter(bytes[i]);
            n = 1;
        }
        characters.push_back({ code, i, n });
        i += n;
    }
    return characters;
}

// The value is not checked for surrogates or the upper limit; decodeText yields neither.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string textAsUtf8(const char* text, std::size_t length)
{
    std::string out;
    // Only a first guess: a lone 0x80 grows to three bytes.
    out.reserve(length);
    for (const TextCharacter& c : decodeText(text, length))
        appendUtf8(out, c.code);
    return out;
}

} // namespace platform

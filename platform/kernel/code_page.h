// The system's 8-bit code page, Windows-1252, and its way to Unicode. Every
// place that shows the plug-in's text (the GDI's fonts, the front end's
// standard output, printing) decodes it here, so a byte is the same character
// on screen, on a terminal and on paper.
//
// A text may also hold UTF-8 (INFO items written by newer tools): each valid
// UTF-8 sequence is taken as the character it encodes, and every other byte as
// the code page's character. The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD, the replacement character:
// shown as such rather than passed on as C1 control codes, which a terminal
// may obey.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code page's character for one byte.
char32_t codePageCharacter(unsigned char byte);

struct TextCharacter {
    char32_t code = 0;
    std::size_t byte = 0; // where it starts in the text
    std::size_t length = 1; // how many bytes it takes
};

// The characters of a text, by the rule above; every byte belongs to exactly
// one character, NUL included.
std::vector<TextCharacter> decodeText(const char* text, std::size_t length);
inline std::vector<TextCharacter> decodeText(std::string_view text)
{
    return decodeText(text.data(), text.size());
}

void appendUtf8(std::string& out, char32_t code);

// The text as UTF-8, by the same rule.
std::string textAsUtf8(const char* text, std::size_t length);
inline std::string textAsUtf8(std::string_view text)
{
    return textAsUtf8(text.data(), text.size());
}

} // namespace platform

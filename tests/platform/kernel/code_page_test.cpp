// The system's code page to Unicode: every byte's character, and texts that
// mix UTF-8 with code-page bytes.

#include "platform/kernel/code_page.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// 0x80 to 0x9F as Windows-1252 defines them; U+FFFD for the five it leaves
// undefined.
constexpr char32_t kHighHalf[32] = {
    U'€', 0xFFFD, U'‚', U'ƒ', U'„', U'…', U'†', U'‡', U'ˆ', U'‰', U'Š', U'‹', U'Œ', 0xFFFD, U'Ž', 0xFFFD,
    0xFFFD, U'‘', U'’', U'“', U'”', U'•', U'–', U'—', U'˜', U'™', U'š', U'›', U'œ', 0xFFFD, U'ž', U'Ÿ',
};

TEST(CodePage, EveryByteIsItsWindows1252Character)
{
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        char32_t expected = byte >= 0x80 && byte < 0xA0 ? kHighHalf[byte - 0x80] : static_cast<char32_t>(byte);
        EXPECT_EQ(platform::codePageCharacter(static_cast<unsigned char>(byte)), expected);
        // A byte alone is never UTF-8, so a text of it decodes the same way.
        std::string text(1, static_cast<char>(byte));
        std::vector<platform::TextCharacter> decoded = platform::decodeText(text);
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_EQ(decoded[0].code, expected);
    }
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<char32_t> codes;
    std::vector<std::size_t> starts; // where each character starts
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodeText : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(DecodeText, GivesEachCharacterWithItsBytes)
{
    const DecodeCase& c = GetParam();
    std::vector<platform::TextCharacter> decoded = platform::decodeText(c.bytes);
    std::vector<char32_t> codes;
    std::vector<std::size_t> starts;
    std::size_t covered = 0;
    for (const platform::TextCharacter& ch : decoded) {
        codes.push_back(ch.code);
        starts.push_back(ch.byte);
        EXPECT_EQ(ch.byte, covered) << "every byte belongs to one character";
        covered = ch.byte + ch.length;
    }
    EXPECT_EQ(covered, c.bytes.size());
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(starts, c.starts);
}

INSTANTIATE_TEST_SUITE_P(Texts, DecodeText,
    ::testing::Values(
        DecodeCase { "Empty", "", {}, {} },
        DecodeCase { "NulIsACharacter", "a\0b"s, { U'a', 0, U'b' }, { 0, 1, 2 } },
        DecodeCase { "ApostropheAndEuro", "It\x92s 5\x80", { U'I', U't', U'’', U's', U' ', U'5', U'€' },
                     { 0, 1, 2, 3, 4, 5, 6 } },
        // Valid UTF-8 sequences beside code-page bytes: é as UTF-8, then é as one byte.
        DecodeCase { "Utf8BesideCodePage", "\xC3\xA9\xE9", { U'é', U'é' }, { 0, 2 } },
        DecodeCase { "FourByteSequence", "\xF0\x9F\x98\x80!", { 0x1F600, U'!' }, { 0, 4 } },
        // Shaped like UTF-8 but not: each byte is its code-page character.
        DecodeCase { "CutShort", "\xE2\x82", { U'â', U'‚' }, { 0, 1 } },
        DecodeCase { "Overlong", "\xC0\xAF", { U'À', U'¯' }, { 0, 1 } },
        DecodeCase { "Surrogate", "\xED\xA0\x80", { U'í', U'\u00A0', U'€' }, { 0, 1, 2 } },
        DecodeCase { "BeyondUnicode", "\xF4\x90\x80\x80", { U'ô', 0xFFFD, U'€', U'€' }, { 0, 1, 2, 3 } }),
    [](const ::testing::TestParamInfo<DecodeCase>& p) { return std::string(p.param.name); });

TEST(CodePage, TextAsUtf8)
{
    EXPECT_EQ(platform::textAsUtf8("It\x92s 5\x80"), "It\xE2\x80\x99s 5\xE2\x82\xAC");
    EXPECT_EQ(platform::textAsUtf8("\x81"), "\xEF\xBF\xBD");
    EXPECT_EQ(platform::textAsUtf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(platform::textAsUtf8(nullptr, 3), "");
}

} // namespace

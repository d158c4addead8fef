#include "app/text_output.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct TerminalCase {
    const char* name;
    std::string report; // bytes as the text control holds them
    std::string shown; // UTF-8
};

void PrintTo(const TerminalCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToTerminalText : public ::testing::TestWithParam<TerminalCase> { };

TEST_P(ToTerminalText, GivesUtf8WithLfLineEnds)
{
    EXPECT_EQ(toTerminalText(GetParam().report), GetParam().shown);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(Bytes, ToTerminalText,
    ::testing::Values(
        TerminalCase { "Empty", "", "" },
        TerminalCase { "CrLfBecomesLf", "Movie: a.avi\r\n\r\nFile size\r\n", "Movie: a.avi\n\nFile size\n" },
        TerminalCase { "LoneCrAndLoneLfStay", "a\rb\nc\r", "a\rb\nc\r" },
        TerminalCase { "CrBeforeCrLf", "a\r\r\nb", "a\r\nb" },
        TerminalCase { "ZeroByteKept", "a\0b"s, "a\0b"s },
        // Valid UTF-8 of every length passes untouched: é, €, U+1F600.
        TerminalCase { "ValidUtf8", "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80", "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80" },
        TerminalCase { "LargestCodePoint", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF" },
        // Windows-1252 0x80-0x9F: the euro sign, the low and curly quotes, the
        // trade mark sign, the last one (Y with diaeresis).
        TerminalCase { "Windows1252High", "\x80\x82\x93\x94\x99\x9F",
                       "\xE2\x82\xAC\xE2\x80\x9A\xE2\x80\x9C\xE2\x80\x9D\xE2\x84\xA2\xC5\xB8" },
        // 0xA0-0xFF are Latin-1: no-break space, é in "Café", ÿ.
        TerminalCase { "Windows1252Latin1", "\xA0 Caf\xE9 \xFF", "\xC2\xA0 Caf\xC3\xA9 \xC3\xBF" },
        TerminalCase { "UndefinedBytes", "\x81\x8D\x8F\x90\x9D",
                       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        // A sequence cut short is Windows-1252 byte by byte: â then the low quote.
        TerminalCase { "TruncatedAtEnd", "x\xE2\x82", "x\xC3\xA2\xE2\x80\x9A" },
        TerminalCase { "TruncatedBeforeAscii", "\xC3" "a", "\xC3\x83" "a" },
        TerminalCase { "TruncatedFourByte", "\xF0\x9F\x98!", "\xC3\xB0\xC5\xB8\xCB\x9C!" },
        // Not UTF-8 although shaped like it: an overlong '/', a surrogate, a code
        // point past U+10FFFF, a stray continuation byte.
        TerminalCase { "Overlong", "\xC0\xAF", "\xC3\x80\xC2\xAF" },
        TerminalCase { "Surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC" },
        TerminalCase { "BeyondUnicode", "\xF4\x90\x80\x80", "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC" },
        TerminalCase { "StrayContinuation", "a\xA9", "a\xC2\xA9" }),
    [](const ::testing::TestParamInfo<TerminalCase>& p) { return std::string(p.param.name); });

} // namespace

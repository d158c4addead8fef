/*
 * Checks a bounded printf-style formatter by comparing its output text and returned length with
 * fixed expectations. The table test hands wvsprintfBounded a size and an argument span, while the
 * others use wsprintf, which is given no size, or wsprintfBounded. The length checked is the
 * number of characters stored, without the terminator.
 */
#include "platform/kernel/wsprintf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Wsprintf, ConversionsTakeTheirArgumentWidths)
{
    struct Case {
        const char* format;
        WsprintfArg arg;
        const char* expected;
    };
    // Without "l" a conversion sees 16 bits, so 0x8000 reads as -32768 and "%u" turns -1 into
    // 65535. With "l" it sees 32, so 0x100000001 leaves 1.
    const Case cases[] = {
        { "%d", 42, "42" },
        { "%d", -7, "-7" },
        { "%d", 70000, "4464" },   // only the low 16 bits reach "%d"
        { "%d", 0x8000, "-32768" },
        { "%ld", 70000, "70000" },
        { "%ld", -2147483647 - 1, "-2147483648" },
        { "%ld", 0x100000001LL, "1" },
        { "%u", -1, "65535" },
        { "%lu", -1, "4294967295" },
        { "%x", 0xBEEF, "beef" },
        { "%lX", 0xDEADBEEF, "DEADBEEF" },
        { "%#x", 255, "0xff" },
        { "%3d", 5, "  5" },
        { "%-3d|", 5, "5  |" },
        { "%03d", 5, "005" },
        { "%.3d", 5, "005" },
        { "%3d%%", 100, "100%" },
        { "%c", 'Q', "Q" },
        { "%s", "text", "text" },
        { "%6s", "ab", "    ab" },
        { "%-4s|", "ab", "ab  |" },
        { "%.2s", "abcdef", "ab" },
        { "%s", static_cast<const char*>(nullptr), "(null)" },
    };
    for (const auto& c : cases) {
        char out[64];
        int length = wvsprintfBounded(out, sizeof out, c.format, std::span<const WsprintfArg>(&c.arg, 1));
        EXPECT_STREQ(out, c.expected) << c.format;
        EXPECT_EQ(length, static_cast<int>(std::string(c.expected).size())) << c.format;
    }
}

TEST(Wsprintf, SeveralArgumentsAndLiterals)
{
    char out[64];
    wsprintf(out, "Frame size is %d x %d\r\n", std::int16_t { 320 }, std::int16_t { 240 });
    EXPECT_STREQ(out, "Frame size is 320 x 240\r\n");
    wsprintf(out, "%ld%c0%ld", 2, '.', 3);
    EXPECT_STREQ(out, "2.03");
}

TEST(Wsprintf, NeverWritesPastTheBuffer)
{
    char out[8];
    std::memset(out, 'x', sizeof out);
    std::string longName(255, 'n');
    int length = wsprintf(out, "Movie: %s\r\n", longName.c_str());
    EXPECT_EQ(length, 7);
    EXPECT_STREQ(out, "Movie: ");

    char guarded[12] = "0123456789";
    // Size 4 holds three digits and the terminator at index 3. Size 0, further down, must not
    // store even a terminator, so the first byte is still the '1' from this call.
    EXPECT_EQ(wsprintfBounded(guarded, 4, "%ld", 123456), 3);
    EXPECT_STREQ(guarded, "123");
    EXPECT_EQ(guarded[5], '5') << "bytes past the given size stay untouched";
    EXPECT_EQ(wsprintfBounded(guarded, 0, "%ld", 1), 0);
    EXPECT_EQ(guarded[0], '1');
}

TEST(Wsprintf, MissingArgumentsAndOddFormats)
{
    char out[32];
    wsprintf(out, "%d and %s");
    EXPECT_STREQ(out, "0 and (null)");
    wsprintf(out, "50%");
    EXPECT_STREQ(out, "50%");
    wsprintf(out, "%q");
    EXPECT_STREQ(out, "q");
}

TEST(Wsprintf, OutputStopsAtTheRealCallsLimit)
{
    // Buffer and text are both longer than 1024, so neither of them can be what ends the output.
    char out[2000];
    std::string text(1500, 'a');
    EXPECT_EQ(wsprintf(out, "%s", text.c_str()), 1024);
}

} // namespace

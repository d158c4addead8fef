/*
 * Checks how numbers become short text for display. One table runs plain reals, scaled reals and
 * byte counts through the two formatters and compares the strings exactly. The other tests change
 * the host's decimal separator between calls and feed in values that no 32-bit integer can hold.
 * The fixture brings up the plugin module, since the formatters read the separator from the host's
 * globals.
 */
#include "plugin/report/number_format.h"

#include "host/zelminfo.h"
#include "tests/support/plugin_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

class NumberFormat : public PluginModuleTest {
};

TEST_F(NumberFormat, RealsAndByteCounts)
{
    struct Case {
        enum { RealPlain, RealUnits, Bytes } kind;
        // A double holds every 32-bit integer exactly, so the byte rows lose nothing in the cast
        // back, even at -2147483648.
        double value;
        const char* expected;
    };
    // Two decimals are cut, not rounded, and dropped when both are zero: 1075 / 1024 is 1.0498 and
    // gives 1.04K, while 0.5 / 1024 gives 0K. The unit changes to M at exactly 1048576, so one
    // less still reads 1023.99K.
    const Case cases[] = {
        { Case::RealPlain, 7.0, "7" },
        { Case::RealPlain, 0.0, "0" },
        { Case::RealPlain, 1.5, "1.50" },
        { Case::RealPlain, 2.03125, "2.03" },
        { Case::RealPlain, 12.999, "12.99" },
        { Case::RealUnits, 0.5, "0K" },
        { Case::RealUnits, 512.0, "0.50K" },
        { Case::RealUnits, 1536.0, "1.50K" },
        { Case::RealUnits, 153600.0, "150K" },
        { Case::RealUnits, 1048575.0, "1023.99K" },
        { Case::RealUnits, 1048576.0, "1M" },
        { Case::RealUnits, 3670016.0, "3.50M" },
        { Case::Bytes, 0, "0K" },
        { Case::Bytes, 500, "0.48K" },
        { Case::Bytes, 1024, "1K" },
        { Case::Bytes, 1075, "1.04K" },
        { Case::Bytes, 1000000, "976.56K" },
        { Case::Bytes, 1048575, "1023.99K" },
        { Case::Bytes, 1048576, "1M" },
        { Case::Bytes, 1100000, "1.04M" },
        { Case::Bytes, 5505024, "5.25M" },
        { Case::Bytes, 2147483647, "2047.99M" },
        // Beyond what callers pass: hostile figures keep a readable form.
        { Case::RealPlain, -1.5, "-1.50" },
        { Case::RealPlain, -0.001, "0" },
        { Case::RealUnits, -512.0, "-0.50K" },
        { Case::RealUnits, -3670016.0, "-3.50M" },
        { Case::RealUnits, 2147483648.0 * 1.5, "2047.99M" },
        { Case::RealPlain, 1e12, "2147483647.99" },
        { Case::Bytes, -1024, "-1K" },
        { Case::Bytes, -2147483647.0 - 1.0, "-2048M" },
        { Case::Bytes, -1100000, "-1.04M" },
    };
    for (const auto& c : cases) {
        // Text already in the buffer makes a formatter that writes nothing fail, even where a
        // short result is expected.
        char out[30] = "garbage";
        if (c.kind == Case::Bytes)
            FormatByteCount(static_cast<std::int32_t>(c.value), out);
        else
            FormatReal(c.value, out, c.kind == Case::RealUnits ? 1 : 0);
        EXPECT_STREQ(out, c.expected) << c.value;
    }
}

TEST_F(NumberFormat, UsesTheHostsSeparatorOnEveryCall)
{
    char out[30];
    // The separator changes between two calls in one test, so a formatter that kept the first one
    // it read would fail here.
    HostGlobals()->decimalSeparator = ',';
    FormatReal(1536.0, out, 1);
    EXPECT_STREQ(out, "1,50K");
    HostGlobals()->decimalSeparator = '.';
    FormatByteCount(1075, out);
    EXPECT_STREQ(out, "1.04K");
}

TEST_F(NumberFormat, ValuesOutsideTheLongRangeStayDefined)
{
    // Callers keep below 2^31, but a hostile movie can push a rate or a ratio
    // anywhere; the result must stay a short, terminated text.
    const double values[] = { 1e300, -1e300, std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), 4294967296.0 };
    for (double v : values) {
        for (int units = 0; units <= 1; ++units) {
            char out[kFormattedNumberSize + 8];
            // The fill holds no zero byte, so the length measured below can only end at a
            // terminator the formatter wrote itself.
            std::memset(out, 'x', sizeof out);
            FormatReal(v, out, static_cast<std::int16_t>(units));
            EXPECT_LT(std::strlen(out), static_cast<std::size_t>(kFormattedNumberSize)) << v;
        }
    }
    // Converting NaN or an out-of-range double straight to an integer is undefined in C++. NaN
    // must give 0, fractions are cut toward zero, and 3e9 stops at the largest 32-bit value.
    EXPECT_EQ(TruncateToLong(std::nan("")), 0);
    EXPECT_EQ(TruncateToLong(-2.9), -2);
    EXPECT_EQ(TruncateToLong(3e9), INT32_MAX);
}

} // namespace

/*
 * Turns numbers into short decimal text for the report, with up to two decimals and an optional
 * unit. FormatReal and FormatByteCount each split a value into a whole part and hundredths,
 * picking kilobytes or megabytes as the divisor, and WriteNumber joins the parts with the host's
 * decimal separator. Digits beyond the hundredths are cut off, not rounded.
 */
#include "report/number_format.h"

#include "host/zelminfo.h"
#include "platform/wsprintf.h"

#include <cmath>
#include <cstring>

namespace {

inline constexpr std::int16_t kPluginStringList = 1000;
inline constexpr std::int16_t kStringMegabytes = 11;
inline constexpr std::int16_t kStringKilobytes = 12;
inline constexpr std::int32_t kKilobyte = 1024;
inline constexpr std::int32_t kMegabyte = 1048576;

// Writes whole, the separator and the hundredths, then the unit letter if any.
void WriteNumber(char* out, std::int32_t whole, std::int32_t hundredths, std::int16_t unitString)
{
    char separator = HostGlobals()->decimalSeparator;
    int length;
    // Zero hundredths drop the separator too, giving 12; the next case adds the zero that makes 5
    // hundredths read 12.05 and not 12.5.
    if (hundredths == 0)
        length = wsprintfBounded(out, kFormattedNumberSize, "%ld", whole);
    else if (hundredths >= 1 && hundredths <= 9)
        length = wsprintfBounded(out, kFormattedNumberSize, "%ld%c0%ld", whole, separator, hundredths);
    else
        length = wsprintfBounded(out, kFormattedNumberSize, "%ld%c%ld", whole, separator, hundredths);

    if (unitString == 0)
        return;
    char unit[256];
    HostGetIndexedString(unit, kPluginStringList, unitString);
    // One byte is held back for the NUL that strncat adds after the characters it copies.
    std::size_t room = kFormattedNumberSize - 1 - static_cast<std::size_t>(length);
    std::strncat(out, unit, room);
}

} // namespace

// Converting a double outside the 32-bit range is undefined in C++, so such values are clamped
// first and NaN becomes 0.
std::int32_t TruncateToLong(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

void FormatReal(double value, char* out, std::int16_t useUnits)
{
    std::int32_t divisor = 1;
    std::int16_t unit = 0;
    if (useUnits != 0) {
        if (value < 1048576.0) {
            divisor = kKilobyte;
            unit = kStringKilobytes;
        } else {
            divisor = kMegabyte;
            unit = kStringMegabytes;
        }
    }
    // With units, 1536 gives whole 1, remainder 512 and hundredths 50.
    std::int32_t whole = TruncateToLong(value) / divisor;
    double remainder = value - static_cast<double>(whole * divisor);
    std::int32_t hundredths = TruncateToLong(remainder / divisor * 100.0);
    WriteNumber(out, whole, hundredths, unit);
}

void FormatByteCount(std::int32_t count, char* out)
{
    std::int32_t divisor = count >= kMegabyte ? kMegabyte : kKilobyte;
    std::int16_t unit = count >= kMegabyte ? kStringMegabytes : kStringKilobytes;
    std::int32_t whole = count / divisor;
    // The remainder is below 1048576, so multiplying it by 100 before dividing still fits 32 bits.
    std::int32_t hundredths = (count - whole * divisor) * 100 / divisor;
    WriteNumber(out, whole, hundredths, unit);
}

#include "plugin/report/number_format.h"

#include "host/zelminfo.h"
#include "plugin/module/resource_ids.h"
#include "plugin/module/string_ids.h"
#include "platform/kernel/wsprintf.h"

#include <cmath>
#include <cstring>

namespace {
inline constexpr std::int32_t kKilobyte = 1024;
inline constexpr std::int32_t kMegabyte = 1048576;

// Writes a minus for a negative number, whole, the separator and the
// hundredths, then the unit letter if any. Whole and hundredths are the
// magnitude's; hundredths are 0 to 99.
void WriteNumber(char* out, bool negative, std::int32_t whole, std::int32_t hundredths, std::int16_t unitString)
{
    char separator = HostGlobals()->decimalSeparator;
    // A number that shows as zero shows without its sign.
    const char* sign = negative && (whole != 0 || hundredths != 0) ? "-" : "";
    int length;
    if (hundredths == 0)
        length = wsprintfBounded(out, kFormattedNumberSize, "%s%ld", sign, whole);
    else if (hundredths >= 1 && hundredths <= 9)
        length = wsprintfBounded(out, kFormattedNumberSize, "%s%ld%c0%ld", sign, whole, separator, hundredths);
    else
        length = wsprintfBounded(out, kFormattedNumberSize, "%s%ld%c%ld", sign, whole, separator, hundredths);

    if (unitString == 0)
        return;
    char unit[256];
    HostGetIndexedString(unit, PLUGIN_STRING_LIST, unitString);
    std::size_t room = kFormattedNumberSize - 1 - static_cast<std::size_t>(length);
    std::strncat(out, unit, room);
}

} // namespace

// Callers pass values from 0 to below 2^31, but figures of hostile movies go
// anywhere: a negative value is written as its magnitude after a minus, and one
// beyond the 32-bit range as the largest whole part with 99 hundredths.
void FormatReal(double value, char* out, std::int16_t useUnits)
{
    const bool negative = value < 0.0;
    if (negative)
        value = -value;
    std::int32_t divisor = 1;
    std::int16_t unit = 0;
    if (useUnits != 0) {
        if (value < 1048576.0) {
            divisor = kKilobyte;
            unit = IDS_KILOBYTES;
        } else {
            divisor = kMegabyte;
            unit = IDS_MEGABYTES;
        }
    }
    std::int32_t whole = TruncateToLong(value) / divisor;
    double remainder = value - static_cast<double>(whole * divisor);
    std::int32_t hundredths = TruncateToLong(remainder / divisor * 100.0);
    if (hundredths > 99)
        hundredths = 99;
    WriteNumber(out, negative, whole, hundredths, unit);
}

// A negative count (a size past 2 GB, or sums of a hostile index) is written
// as its magnitude after a minus.
void FormatByteCount(std::int32_t count, char* out)
{
    const bool negative = count < 0;
    const std::int64_t magnitude = negative ? -static_cast<std::int64_t>(count) : count;
    std::int32_t divisor = magnitude >= kMegabyte ? kMegabyte : kKilobyte;
    std::int16_t unit = magnitude >= kMegabyte ? IDS_MEGABYTES : IDS_KILOBYTES;
    auto whole = static_cast<std::int32_t>(magnitude / divisor);
    auto hundredths = static_cast<std::int32_t>((magnitude - std::int64_t { whole } * divisor) * 100 / divisor);
    WriteNumber(out, negative, whole, hundredths, unit);
}

void FormatByteTotal(std::uint64_t count, char* out)
{
    if (count <= static_cast<std::uint64_t>(INT32_MAX)) {
        FormatByteCount(static_cast<std::int32_t>(count), out);
        return;
    }
    const std::uint64_t whole = count / kMegabyte;
    // Beyond 2^31 megabytes the whole part no longer fits the formatter's
    // 32-bit number; no file is that large.
    if (whole > static_cast<std::uint64_t>(INT32_MAX)) {
        WriteNumber(out, false, INT32_MAX, 99, IDS_MEGABYTES);
        return;
    }
    const auto hundredths = static_cast<std::int32_t>((count % kMegabyte) * 100 / kMegabyte);
    WriteNumber(out, false, static_cast<std::int32_t>(whole), hundredths, IDS_MEGABYTES);
}

void FormatWholeNumber(std::uint64_t value, char* out)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    out[n] = '\0';
}

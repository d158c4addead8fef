// Numbers as the report and the graph show them: at most two decimals, truncated
// toward zero, the host's decimal separator, K = 1024 and M = 1,048,576 bytes.
#pragma once

#include <cstdint>

// Every formatted number fits in this many characters with its terminator.
inline constexpr int kFormattedNumberSize = 20;

// `out` must hold kFormattedNumberSize characters. With useUnits nonzero the
// value is a byte quantity shown in K or M.
void FormatReal(double value, char* out, std::int16_t useUnits);
void FormatByteCount(std::int32_t count, char* out);
// A byte count of a file or track, which may pass 2 and 4 GB: below 2 GB it is
// written as FormatByteCount writes it, beyond in the same units, never
// negative.
void FormatByteTotal(std::uint64_t count, char* out);

// A count in decimal digits, without separators or units; `out` must hold 21
// characters.
void FormatWholeNumber(std::uint64_t value, char* out);

// A real number truncated toward zero to 32 bits, the way every real value of
// the plug-in becomes an integer. Values outside the 32-bit range saturate and
// NaN gives 0, where a plain conversion would be undefined. Inline: the
// data-rate series takes one for every frame.
inline std::int32_t TruncateToLong(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}
